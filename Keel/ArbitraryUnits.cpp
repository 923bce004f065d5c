/*
 * Holds a unit set whose base unit the caller names, on top of the storage in Units. The
 * constructors, assignment and Clone all lead to ChangeBaseUnit, so the base is set before any
 * target unit is appended.
 */
#include "Keel/ArbitraryUnits.h"

namespace RTE {

const QString ArbitraryUnits::TypeIdentifier = QStringLiteral("ArbitraryUnits");

ArbitraryUnits::ArbitraryUnits(const QString& id, const QString& label)
{
    ChangeBaseUnit(id, label, true);
}

ArbitraryUnits::ArbitraryUnits(const ArbitraryUnits& other) : Units()
{
    *this = other;
}

ArbitraryUnits& ArbitraryUnits::operator=(const ArbitraryUnits& other)
{
    // Without this exit, self-assignment would clear the target units before the loop could read
    // them.
    if (this == &other)
        return *this;
    ChangeBaseUnit(other.GetBaseUnitId(), other.GetBaseUnit().label, true);
    for (const Unit& unit : other.GetTargetUnits(false))
        AppendTargetUnit(unit);
    return *this;
}

std::unique_ptr<Units> ArbitraryUnits::Clone() const
{
    // The constructor carries over only id and label, so the target units have to be appended
    // afterwards.
    auto clone = std::make_unique<ArbitraryUnits>(GetBaseUnitId(), GetBaseUnit().label);
    for (const Unit& unit : GetTargetUnits(true))
        clone->AppendTargetUnit(unit);
    return clone;
}

void ArbitraryUnits::ChangeBaseUnit(const Unit& unit, bool clearTargets)
{
    ChangeBaseUnit(unit.id, unit.label, clearTargets);
}

void ArbitraryUnits::ChangeBaseUnit(const QString& id, const QString& label, bool clearTargets)
{
    SetBaseUnitId(id, label.isEmpty() ? id : label, 0.0);
    if (clearTargets)
        ClearAllTargetUnits();
}

} // namespace RTE
