/*
 * Fills the set of angle units, with radian as the base and degrees at pi/180, so 180 degrees give
 * pi.
 */
#include "Keel/AngleUnits.h"

namespace RTE {

const QString AngleUnits::TypeIdentifier = QStringLiteral("Angle");
const QString AngleUnits::Radian = QStringLiteral("rad");
const QString AngleUnits::Degree = QString::fromLatin1("\xb0");

AngleUnits::AngleUnits()
{
    SetBaseUnitId(Radian, Radian, 0.0);
    AppendTargetUnit(Degree, Degree, 0.017453292519943295, 0.0);
}

} // namespace RTE
