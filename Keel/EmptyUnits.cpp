/*
 * Sets up a unit set with one base unit and clones it by building a new set.
 */
#include "Keel/EmptyUnits.h"

#include "Keel/ParticleScalarNames.h"

namespace RTE {

const QString EmptyUnits::TypeIdentifier = QStringLiteral("EmptyUnits");

EmptyUnits::EmptyUnits()
{
    SetBaseUnitId(ParticleScalarNames::none, ParticleScalarNames::off, 0.0);
}

std::unique_ptr<Units> EmptyUnits::Clone() const
{
    return std::make_unique<EmptyUnits>();
}

} // namespace RTE
