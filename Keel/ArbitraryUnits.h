#pragma once

#include "Keel/Units.h"

namespace RTE {

// A set around a caller's unit, given as its base; an empty label stands for the id.
class ArbitraryUnits : public Units
{
public:
    static const QString TypeIdentifier;

    ArbitraryUnits(const QString& id, const QString& label);
    // Takes the other's base unit and its visible target units; the own filter stays.
    ArbitraryUnits(const ArbitraryUnits& other);
    ArbitraryUnits& operator=(const ArbitraryUnits& other);

    // The same base unit and every target unit, visible or not; no filter.
    std::unique_ptr<Units> Clone() const override;
    QString GetTypeIdentifier() const override { return TypeIdentifier; }

    // Sets the base id and label (sort order 0), dropping the targets when asked to.
    void ChangeBaseUnit(const Unit& unit, bool clearTargets);
    void ChangeBaseUnit(const QString& id, const QString& label, bool clearTargets);
};

} // namespace RTE
