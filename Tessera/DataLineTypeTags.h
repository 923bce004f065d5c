#pragma once

#include <QString>

// The values a data line's type tag may take.
namespace DataObjects::DataLineTypeTags {

const QString Invalid = QStringLiteral("Invalid");
const QString NoRixXYPlot = QStringLiteral("NoRix XY-Plot");
const QString FlexuraXYPlot = QStringLiteral("Flexura XY-Plot");

} // namespace DataObjects::DataLineTypeTags
