/*
 * Sets up a single base unit with the plain id "1/s^2" and a second text using Mv::Unicode::square
 * instead of "^2".
 */
#include "Keel/StrainAccelerationUnits.h"

#include "Trellis/Unicode.h"

namespace RTE {

const QString StrainAccelerationUnits::TypeIdentifier = QStringLiteral("StrainAcceleration");
const QString StrainAccelerationUnits::OnePerSecond2 = QStringLiteral("1/s^2");

StrainAccelerationUnits::StrainAccelerationUnits()
{
    SetBaseUnitId(OnePerSecond2, QStringLiteral("1/s%1").arg(Mv::Unicode::square), 0.0);
}

} // namespace RTE
