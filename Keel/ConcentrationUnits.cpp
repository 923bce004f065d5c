/*
 * Registers pH as the base unit of the concentration unit set on construction.
 */
#include "Keel/ConcentrationUnits.h"

namespace RTE {

const QString ConcentrationUnits::TypeIdentifier = QStringLiteral("Concentration");
const QString ConcentrationUnits::pH = QStringLiteral("pH");

ConcentrationUnits::ConcentrationUnits()
{
    SetBaseUnitId(pH, pH, 0.0);
}

} // namespace RTE
