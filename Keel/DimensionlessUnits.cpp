/*
 * Sets up a unit set that has a base unit and adds no target units.
 */
#include "Keel/DimensionlessUnits.h"

namespace RTE {

const QString DimensionlessUnits::TypeIdentifier = QStringLiteral("Dimensionless");
const QString DimensionlessUnits::Dimensionless = QStringLiteral("");

DimensionlessUnits::DimensionlessUnits()
{
    SetBaseUnitId(Dimensionless, QStringLiteral(""), 0.0);
}

} // namespace RTE
