/*
 * Fills the set of acceleration units, with m/s^2 as the base; ids are written with ^2, display
 * texts with the superscript character.
 */
#include "Keel/AccelerationUnits.h"

#include "Trellis/Unicode.h"

namespace RTE {

const QString AccelerationUnits::TypeIdentifier = QStringLiteral("Acceleration");
const QString AccelerationUnits::MeterPerSecond2 = QStringLiteral("m/s^2");
const QString AccelerationUnits::MillimeterPerSecond2 = QStringLiteral("mm/s^2");
const QString AccelerationUnits::MicrometerPerSecond2 = QString::fromLatin1("\xb5" "m/s^2");
const QString AccelerationUnits::CentimeterPerSecond2 = QStringLiteral("cm/s^2");

AccelerationUnits::AccelerationUnits()
{
    SetBaseUnitId(MeterPerSecond2, QStringLiteral("m/s%1").arg(Mv::Unicode::square), 0.0);
    // The factor leads to the base unit: 500 mm/s^2 times 0.001 is 0.5 m/s^2.
    AppendTargetUnit(MillimeterPerSecond2, QStringLiteral("mm/s%1").arg(Mv::Unicode::square), 0.001, 0.0);
    AppendTargetUnit(MicrometerPerSecond2, QString::fromLatin1("\xb5" "m/s%1").arg(Mv::Unicode::square), 1e-06, 0.0);
}

} // namespace RTE
