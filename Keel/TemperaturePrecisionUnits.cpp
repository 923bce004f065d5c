/*
 * Defines a unit set for temperature differences in kelvin and degrees Celsius.
 */
#include "Keel/TemperaturePrecisionUnits.h"

namespace RTE {

const QString TemperaturePrecisionUnits::TypeIdentifier = QStringLiteral("TemperaturePrecision");
const QString TemperaturePrecisionUnits::KelvinPrecisionId = QStringLiteral("KPrecision");
const QString TemperaturePrecisionUnits::CelsiusPrecisionId = QStringLiteral("CPrecision");

TemperaturePrecisionUnits::TemperaturePrecisionUnits()
{
    SetBaseUnitId(KelvinPrecisionId, QStringLiteral("K"), 0.0);
    // A difference of 5 K is also 5 degrees Celsius, hence no 273.15 offset. The literal is split
    // because the C would otherwise count as a hex digit of the escape.
    AppendTargetUnit(CelsiusPrecisionId, QString::fromLatin1("\xb0" "C"), 1.0, 0.0);
}

} // namespace RTE
