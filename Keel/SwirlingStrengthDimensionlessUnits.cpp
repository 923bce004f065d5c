/*
 * Defines a unit set with a fourth-power strain as base unit and percent beside it.
 */
#include "Keel/SwirlingStrengthDimensionlessUnits.h"

#include "Trellis/Unicode.h"

namespace RTE {

const QString SwirlingStrengthDimensionlessUnits::TypeIdentifier = QStringLiteral("SwirlingStrengthDimensionless");
const QString SwirlingStrengthDimensionlessUnits::StrainFourthPower = QStringLiteral("S^4");
const QString SwirlingStrengthDimensionlessUnits::Percent = QStringLiteral("%_SwirlingStrength");

SwirlingStrengthDimensionlessUnits::SwirlingStrengthDimensionlessUnits()
{
    SetBaseUnitId(StrainFourthPower, QStringLiteral("S%1").arg(Mv::Unicode::superscriptFour), 0.0);
    // One percent is 0.01 of the base unit, so 25 % stands for 0.25.
    AppendTargetUnit(Percent, QStringLiteral("%"), 0.01, 0.0);
}

} // namespace RTE
