#pragma once

#include <QString>

// The identifiers that a ".set" file without "SetIdentifier" is opened with: without and with
// a view or load callback.
namespace SetApi::FallbackSetIds {

const QString Set = QStringLiteral("Set");
const QString SetWithCallback = QStringLiteral("SetCL");

} // namespace SetApi::FallbackSetIds
