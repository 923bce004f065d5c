/*
 * Defines a unit set whose one unit is the base unit; its identifier stays plain ASCII while the
 * label shows a superscript four.
 */
#include "Keel/SwirlingStrengthDimensionfulUnits.h"

#include "Trellis/Unicode.h"

namespace RTE {

const QString SwirlingStrengthDimensionfulUnits::TypeIdentifier = QStringLiteral("SwirlingStrengthDimensionful");
const QString SwirlingStrengthDimensionfulUnits::OnePerSecond4 = QStringLiteral("1/s^4");

SwirlingStrengthDimensionfulUnits::SwirlingStrengthDimensionfulUnits()
{
    SetBaseUnitId(OnePerSecond4, QStringLiteral("1/s%1").arg(Mv::Unicode::superscriptFour), 0.0);
}

} // namespace RTE
