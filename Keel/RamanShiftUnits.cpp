/*
 * Sets up a unit set with 1/cm as its base and no targets to convert to.
 */
#include "Keel/RamanShiftUnits.h"

namespace RTE {

const QString RamanShiftUnits::TypeIdentifier = QStringLiteral("Raman Shift");
const QString RamanShiftUnits::RamanShift = QStringLiteral("1/cm");

RamanShiftUnits::RamanShiftUnits()
{
    SetBaseUnitId(RamanShift, RamanShift, 0.0);
}

} // namespace RTE
