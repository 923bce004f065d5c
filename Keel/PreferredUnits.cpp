/*
 * Builds and maintains the set of units in which one stored value can be shown. Copies take over
 * only what the other set shows through its filter. The main work is done in fromLinearScale,
 * which looks up the scale's unit in the registry and chains each related unit's conversion with
 * the inverse of the scale. The preferred id is stored apart from the unit list and checked only
 * when asked for.
 */
#include "Keel/PreferredUnits.h"

#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"

#include <algorithm>

namespace RTE {

const QString PreferredUnits::TypeIdentifier = QStringLiteral("PreferredUnits");

PreferredUnits::PreferredUnits(const QString& baseId, const QString& baseLabel)
{
    SetBaseUnitId(baseId, baseLabel, 0.0);
}

PreferredUnits::PreferredUnits(const Units& units) : m_preferredUnitId(units.GetBaseUnitId())
{
    CopyVisibleUnits(units);
}

// The base class starts out empty instead of being copied, so targets hidden by the other set's
// filter are not carried over. Clone inherits this.
PreferredUnits::PreferredUnits(const PreferredUnits& other) : Units(), m_preferredUnitId(other.m_preferredUnitId)
{
    CopyVisibleUnits(other);
}

PreferredUnits& PreferredUnits::operator=(const PreferredUnits& other)
{
    // Without this check a self-assignment would clear the targets before reading them.
    if (this != &other) {
        CopyVisibleUnits(other);
        m_preferredUnitId = other.m_preferredUnitId;
    }
    return *this;
}

std::unique_ptr<Units> PreferredUnits::Clone() const
{
    return std::make_unique<PreferredUnits>(*this);
}

void PreferredUnits::CopyVisibleUnits(const Units& other)
{
    const Unit base = other.GetBaseUnit();
    SetBaseUnitId(base.id, base.label, base.sortOrder);
    ClearAllTargetUnits();
    for (const Unit& unit : other.GetTargetUnits(false))
        AppendTargetUnit(unit);
    SetFilter(other.GetFilter());
}

void PreferredUnits::changeBaseUnit(const QString& id, const QString& label)
{
    SetBaseUnitId(id, label.isEmpty() ? id : label, 0.0);
    ClearAllTargetUnits();
}

void PreferredUnits::clear()
{
    ClearAllTargetUnits();
    // The old sort order is kept, whereas changeBaseUnit resets it to 0.
    SetBaseUnitId(QString(), QString(), GetBaseUnit().sortOrder);
}

QString PreferredUnits::getPreferredUnitId() const
{
    // The stored id can outlive its unit, for example after changeBaseUnit, so it is checked on
    // every call.
    if (!m_preferredUnitId.isEmpty() && ContainsUnitId(m_preferredUnitId, false))
        return m_preferredUnitId;
    return GetBaseUnitId();
}

bool PreferredUnits::isEmpty() const
{
    return GetBaseUnitId().isEmpty() && GetTargetUnits(false).empty();
}

PreferredUnits PreferredUnits::fromLinearScale(const Mv::LinearScale& scale, std::optional<double> time,
                                               const QString& baseId, const QString& baseLabel)
{
    PreferredUnits result(baseId, baseLabel);
    const UnitsRegistry& registry = UnitsRegistry::getInstance();
    const QString unit = scale.getUnit();
    if (!registry.containsUnitId(unit, true))
        return result;

    const Units& units = registry.getUnits(unit, true);
    // Factor and offset from the scale's unit to the set's base; 1 and 0 hold when it is the base
    // itself.
    double c = 1.0;
    double b = 0.0;
    if (unit != units.GetBaseUnitId()) {
        const std::vector<Unit> targets = units.GetTargetUnits(true);
        const auto target =
            std::find_if(targets.begin(), targets.end(), [&](const Unit& candidate) { return candidate.id == unit; });
        if (target == targets.end())
            return result;
        c = target->factor;
        b = target->offset;
    }
    const double f = scale.getFactor();
    const double d = scale.getOffset();
    // Has to come before the divisions by f below.
    if (f == 0.0)
        return result;

    // Chains shown unit, set base, scale unit and raw value. For a scale in kPa with f = 2 and d =
    // 10, c is 1000 and b is 0, so mbar (factor 100) gets factor 100 / 1000 / 2 = 0.05 and offset
    // -10 / 2 = -5. Then 300 mbar leads to raw 10, and 10 * 2 + 10 is 30 kPa again.
    for (const Unit& shown : units.GetAllUnits(true))
        result.AppendTargetUnit(shown.id, shown.label, shown.factor / c / f, ((shown.offset - b) / c - d) / f);
    // A duration of 0 is treated like a missing one.
    if (time && *time != 0.0) {
        // The related factor is inverted here, because it leads from the scale's unit to the
        // related one, opposite to the targets above.
        for (const Unit& related : getTimeRelatedUnits(unit, *time, TimeUnits::Microsecond))
            result.AppendTargetUnit(related.id, related.label, 1.0 / related.factor / f, (-b / c - d) / f);
    }
    result.setPreferredUnitId(unit);
    return result;
}

} // namespace RTE
