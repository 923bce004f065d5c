/*
 * Sets up a unit set with "dpt" as the base unit and "mdpt" as its one added target unit.
 */
#include "Keel/DiopterUnits.h"

namespace RTE {

const QString DiopterUnits::TypeIdentifier = QStringLiteral("Diopter");
const QString DiopterUnits::Diopter = QStringLiteral("dpt");
const QString DiopterUnits::MilliDiopter = QStringLiteral("mdpt");

DiopterUnits::DiopterUnits()
{
    SetBaseUnitId(Diopter, Diopter, 0.0);
    AppendTargetUnit(MilliDiopter, MilliDiopter, 0.001, 0.0);
}

} // namespace RTE
