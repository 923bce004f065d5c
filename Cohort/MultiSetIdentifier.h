#pragma once

#include <QString>

namespace SetApi {

// Type identifier of the multi-sets.
const QString MultiSetIdentifier = QStringLiteral("RecordingLoop");

} // namespace SetApi
