#pragma once

#include <QString>

namespace SetApi {

// Type identifier of the stream sets.
const QString StreamSetIdentifier = QStringLiteral("StreamSet");

} // namespace SetApi
