#pragma once

#include <QString>

#include <string>

namespace RTE::String {

// The Latin-1 bytes of the text ('?' for what Latin-1 cannot hold), cut at the first NUL.
std::string ToLatin1String(const QString& text);

} // namespace RTE::String
