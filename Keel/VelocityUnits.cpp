/*
 * Fills the velocity unit set with m/s as its base; the factors express one target unit in m/s, so
 * 1 mm/s is 0.001.
 */
#include "Keel/VelocityUnits.h"

namespace RTE {

const QString VelocityUnits::TypeIdentifier = QStringLiteral("Velocity");
const QString VelocityUnits::MeterPerSecond = QStringLiteral("m/s");
const QString VelocityUnits::MillimeterPerSecond = QStringLiteral("mm/s");
// Byte B5 is the micro sign in Latin-1.
const QString VelocityUnits::MicrometerPerSecond = QString::fromLatin1("\xb5" "m/s");

VelocityUnits::VelocityUnits()
{
    SetBaseUnitId(MeterPerSecond, MeterPerSecond, 0.0);
    AppendTargetUnit(MillimeterPerSecond, MillimeterPerSecond, 0.001, 0.0);
    AppendTargetUnit(MicrometerPerSecond, MicrometerPerSecond, 1e-06, 0.0);
}

} // namespace RTE
