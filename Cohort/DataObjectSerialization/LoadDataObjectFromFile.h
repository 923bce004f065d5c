#pragma once

#include <QString>

#include <memory>

namespace SetApi {

// The IM7/VC7 file at the path as a data object of the kind T, read with byte images as unsigned
// short; empty when the file cannot be opened, is refused or holds another kind. Errors while
// reading pass through. For DataObjects::ImageBufferVariant, DataObjects::RGBImageBuffer and
// DataObjects::VectorBuffer.
template <class T>
std::unique_ptr<T> loadDataObjectFromFile(const QString& path);

} // namespace SetApi
