#pragma once

#include "Keel/Units.h"
#include "Trellis/LinearScale.h"

#include <optional>

namespace RTE {

// The units of one stored value: the base is the unit of the raw value, each target leads from a
// shown unit back to the raw value (raw = shown * factor + offset), and one of them is preferred.
class PreferredUnits : public Units
{
public:
    static const QString TypeIdentifier;

    explicit PreferredUnits(const QString& baseId = QString(), const QString& baseLabel = QString());
    // The other set's base, visible targets and filter, with its base id as the preferred id.
    explicit PreferredUnits(const Units& units);
    // The other's base, visible targets, filter and preferred id in place of everything held before.
    PreferredUnits(const PreferredUnits& other);
    PreferredUnits& operator=(const PreferredUnits& other);

    std::unique_ptr<Units> Clone() const override;
    QString GetTypeIdentifier() const override { return TypeIdentifier; }

    // New base id and label (an empty label stands for the id), without targets.
    void changeBaseUnit(const QString& id, const QString& label);
    // No targets and an empty base; filter and preferred id stay.
    void clear();

    void setPreferredUnitId(const QString& id) { m_preferredUnitId = id; }
    // The preferred id when the set lists it, else the base id.
    QString getPreferredUnitId() const;
    bool isEmpty() const;

    // The units of the registered set that holds the scale's unit, each leading back to the raw value
    // through the scale; with a duration in microseconds also the units that a rate or a quantity turns
    // into over that time. Only the base unit when the scale's unit is unknown or its factor is 0.
    static PreferredUnits fromLinearScale(const Mv::LinearScale& scale, std::optional<double> time,
                                          const QString& baseId, const QString& baseLabel);

private:
    void CopyVisibleUnits(const Units& other);

    QString m_preferredUnitId;
};

} // namespace RTE
