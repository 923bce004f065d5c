#pragma once

#include <QString>

// Names of the system attributes stamped into what the library writes.
namespace SetApi::SystemAttributeNames {

// The version of the program that wrote the data.
const QString NoRixVersion = QStringLiteral("_NoRixVersion");
const QString ProcessedByHost = QStringLiteral("ProcessedByHost");

} // namespace SetApi::SystemAttributeNames
