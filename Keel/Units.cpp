/*
 * Holds a base unit and its target units, converts between them by way of the base unit, and lists
 * them in sort order. Look-ups that span the whole set go through FindUnit, while listing,
 * counting and indexing go through GetAllUnits, which applies the filter and sorts afresh on each
 * call. An empty filter means that nothing is hidden. Lists are returned as copies, but indexing
 * hands out a reference into the set itself.
 */
#include "Keel/Units.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace RTE {

namespace {

// The first target with the id, or the end.
template <class Targets>
auto findTarget(Targets& targets, const QString& id)
{
    return std::find_if(targets.begin(), targets.end(), [&](const Unit& unit) { return unit.id == id; });
}

} // namespace

const QString Units::UNIT_INVALID = QStringLiteral("__invalid__");

Units::~Units() = default;

void Units::SetBaseUnitId(const QString& id, const QString& label, double sortOrder)
{
    m_baseUnit.id = id;
    m_baseUnit.label = label;
    m_baseUnit.sortOrder = sortOrder;
}

void Units::AppendTargetUnit(const Unit& unit)
{
    m_targetUnits.push_back(unit);
}

void Units::AppendTargetUnit(const QString& id, const QString& label, double factor, double offset)
{
    Unit unit(id, label, factor, offset);
    // Taken before the unit is added and counting the base unit: in an unfiltered set with only a
    // base unit, the first target gets 1 and the next 2.
    unit.sortOrder = GetUnitCount();
    m_targetUnits.push_back(unit);
}

void Units::SetTargetUnit(const QString& id, const QString& label, double factor, double offset)
{
    const auto target = findTarget(m_targetUnits, id);
    if (target == m_targetUnits.end()) {
        AppendTargetUnit(id, label, factor, offset);
        return;
    }
    target->label = label;
    target->factor = factor;
    target->offset = offset;
}

void Units::RemoveTargetUnit(const QString& id)
{
    const auto target = findTarget(m_targetUnits, id);
    if (target == m_targetUnits.end())
        return;
    m_targetUnits.erase(target);
    // A leftover id would keep the filter active for a unit that is gone. When the last entry
    // goes, the filter is empty and the remaining units are all visible again.
    const auto listed = std::find(m_filter.begin(), m_filter.end(), id);
    if (listed != m_filter.end())
        m_filter.erase(listed);
}

void Units::ClearAllTargetUnits()
{
    m_targetUnits.clear();
}

void Units::SetFilter(const std::vector<QString>& ids)
{
    m_filter.clear();
    // HasUnitId looks at the stored units, not at the filter just emptied. An id given twice is
    // kept twice.
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(m_filter), [this](const QString& id) { return HasUnitId(id); });
}

void Units::ClearFilter()
{
    m_filter.clear();
}

void Units::SetSortOrder(const QString& id, double sortOrder)
{
    // An id that matches neither the base unit nor a target is ignored.
    if (id == m_baseUnit.id) {
        m_baseUnit.sortOrder = sortOrder;
        return;
    }
    const auto target = findTarget(m_targetUnits, id);
    if (target != m_targetUnits.end())
        target->sortOrder = sortOrder;
}

bool Units::ContainsUnitId(const QString& id, bool ignoreFilter) const
{
    // The set must be asked first: without a filter, IsUnitIdPartOfFilter accepts even an id that
    // the set does not hold.
    return HasUnitId(id) && (ignoreFilter || IsUnitIdPartOfFilter(id));
}

bool Units::CanScale(const QString& from, const QString& to) const
{
    return HasUnitId(from) && HasUnitId(to);
}

Mv::LinearScale Units::GetScale(const QString& from, const QString& to) const
{
    // Must come before the look-ups, since GetUnitForUnitId answers an unknown id with a default
    // unit of factor 1 and offset 0, which would give a plausible but meaningless scale.
    RTE_VERIFY(CanScale(from, to), QStringLiteral("At least one unit id is not part of the units object."));
    const Unit source = GetUnitForUnitId(from);
    const Unit target = GetUnitForUnitId(to);
    // Solves value * source.factor + source.offset = result * target.factor + target.offset for
    // the result. With source 2 and 10, target 4 and 2, the factor is 0.5 and the offset 2, so 6
    // becomes 5 (22 in the base unit). The target's factor must not be zero.
    return Mv::LinearScale(source.factor / target.factor, (source.offset - target.offset) / target.factor, target.id,
                           QString());
}

double Units::Convert(double value, const QString& from, const QString& to) const
{
    return GetScale(from, to).getScaled(value);
}

QString Units::GetLabelForUnitId(const QString& id) const
{
    const Unit* unit = FindUnit(id);
    return unit ? unit->label : QString();
}

std::vector<Unit> Units::GetAllUnits(bool ignoreFilter) const
{
    std::vector<Unit> units;
    units.reserve(m_targetUnits.size() + 1);
    if (ignoreFilter || IsUnitIdPartOfFilter(m_baseUnit.id))
        units.push_back(m_baseUnit);
    for (const Unit& unit : m_targetUnits)
        if (ignoreFilter || IsUnitIdPartOfFilter(unit.id))
            units.push_back(unit);
    // Units with equal sort order keep the order built above: base unit first, then targets as
    // stored.
    std::stable_sort(units.begin(), units.end(),
                     [](const Unit& a, const Unit& b) { return a.sortOrder < b.sortOrder; });
    return units;
}

std::vector<QString> Units::GetAllUnitIds() const
{
    std::vector<QString> ids;
    for (const Unit& unit : GetAllUnits(false))
        ids.push_back(unit.id);
    return ids;
}

std::vector<QString> Units::GetAllUnitLabels() const
{
    std::vector<QString> labels;
    for (const Unit& unit : GetAllUnits(false))
        labels.push_back(unit.label);
    return labels;
}

std::vector<Unit> Units::GetTargetUnits(bool ignoreFilter) const
{
    std::vector<Unit> units;
    for (const Unit& unit : m_targetUnits)
        if (ignoreFilter || IsUnitIdPartOfFilter(unit.id))
            units.push_back(unit);
    return units;
}

std::vector<QString> Units::GetTargetUnitIds() const
{
    std::vector<QString> ids;
    for (const Unit& unit : GetSortedAndFilteredTargetUnitList())
        ids.push_back(unit.id);
    return ids;
}

unsigned int Units::GetUnitCount() const
{
    // Without a filter the list need not be built. With one, the size of m_filter would not do, as
    // it can name an id twice.
    if (!HasFilter())
        return static_cast<unsigned int>(m_targetUnits.size() + 1);
    return static_cast<unsigned int>(GetAllUnits(false).size());
}

Unit& Units::operator[](unsigned int index)
{
    // The cast is allowed because this object is not const and the reference points into its own
    // members. Changing sortOrder through it can move the unit to another index.
    return const_cast<Unit&>(std::as_const(*this)[index]);
}

const Unit& Units::operator[](unsigned int index) const
{
    // The list is a temporary copy, so only the id is taken from it and the stored unit is looked
    // up again. Each access builds and sorts the list, which makes a loop by index or iterator
    // costly on large sets.
    const std::vector<Unit> listed = GetAllUnits(false);
    if (index >= listed.size())
        RTE_THROW(OutOfRangeError);
    return *FindUnit(listed[index].id);
}

bool Units::HasUnitId(const QString& id) const
{
    return FindUnit(id) != nullptr;
}

bool Units::IsUnitIdPartOfFilter(const QString& id) const
{
    return !HasFilter() || std::find(m_filter.begin(), m_filter.end(), id) != m_filter.end();
}

Unit Units::GetUnitForUnitId(const QString& id) const
{
    const Unit* unit = FindUnit(id);
    return unit ? *unit : Unit();
}

// The pointer leads into this set; one to a target is good only until targets are added or
// removed.
const Unit* Units::FindUnit(const QString& id) const
{
    if (id == m_baseUnit.id)
        return &m_baseUnit;
    const auto target = findTarget(m_targetUnits, id);
    return target == m_targetUnits.end() ? nullptr : &*target;
}

// Same ordering rule as GetAllUnits, but without the base unit, even if the filter names it.
std::vector<Unit> Units::GetSortedAndFilteredTargetUnitList() const
{
    std::vector<Unit> targets = GetTargetUnits(false);
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Unit& a, const Unit& b) { return a.sortOrder < b.sortOrder; });
    return targets;
}

} // namespace RTE
