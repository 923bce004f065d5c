/*
 * Key endings that DeviceDataAccess::getValue matches to pick a statistic; changing a text changes
 * the keys it accepts.
 */
#pragma once

#include <QString>

namespace DataObjects::DeviceDataStatistics {

const QString Minimum = QStringLiteral("Minimum");
const QString Maximum = QStringLiteral("Maximum");
const QString Average = QStringLiteral("Average");
const QString StandardDeviation = QStringLiteral("StandardDeviation");
const QString Reference = QStringLiteral("Reference");
const QString NamedValue = QStringLiteral("NamedValue");
// Also the end of NamedValue, so test it last.
const QString Value = QStringLiteral("Value");

} // namespace DataObjects::DeviceDataStatistics
