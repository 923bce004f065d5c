/*
 * Defines a unit set based on kelvin, with each identifier doubling as its label.
 */
#include "Keel/TemperatureUnits.h"

namespace RTE {

const QString TemperatureUnits::TypeIdentifier = QStringLiteral("Temperature");
const QString TemperatureUnits::Kelvin = QStringLiteral("K");
const QString TemperatureUnits::Celsius = QString::fromLatin1("\xb0" "C");

TemperatureUnits::TemperatureUnits()
{
    SetBaseUnitId(Kelvin, Kelvin, 0.0);
    // 20 degrees Celsius are 20 * 1.0 + 273.15 = 293.15 K.
    AppendTargetUnit(Celsius, Celsius, 1.0, 273.15);
}

} // namespace RTE
