/*
 * Sets up one base unit and uses "1/s" for both of its texts.
 */
#include "Keel/StrainRateUnits.h"

namespace RTE {

const QString StrainRateUnits::TypeIdentifier = QStringLiteral("StrainRate");
const QString StrainRateUnits::OnePerSecond = QStringLiteral("1/s");

StrainRateUnits::StrainRateUnits()
{
    SetBaseUnitId(OnePerSecond, OnePerSecond, 0.0);
}

} // namespace RTE
