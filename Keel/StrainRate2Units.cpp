/*
 * Sets up a base unit and a percent unit with the factor 0.01; the id "%_StrainRate" keeps that
 * percent apart from the "%_Strain" of StrainUnits.
 */
#include "Keel/StrainRate2Units.h"

#include "Trellis/Unicode.h"

namespace RTE {

const QString StrainRate2Units::TypeIdentifier = QStringLiteral("StrainRate2");
const QString StrainRate2Units::StrainSquared = QStringLiteral("S^2");
const QString StrainRate2Units::Percent = QStringLiteral("%_StrainRate");

StrainRate2Units::StrainRate2Units()
{
    SetBaseUnitId(StrainSquared, QStringLiteral("S%1").arg(Mv::Unicode::square), 0.0);
    AppendTargetUnit(Percent, QStringLiteral("%"), 0.01, 0.0);
}

} // namespace RTE
