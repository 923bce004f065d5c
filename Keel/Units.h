#pragma once

#include "Keel/Unit.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace RTE {

// The units in which one physical quantity can be shown: a base unit and target units tied to it
// by factor and offset. A filter narrows which units are listed (visible); conversions always
// reach every unit of the set. Searches take the base unit first, then the first matching target.
class Units
{
public:
    static const QString UNIT_INVALID;

    // A position over the visible units in listing order.
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Unit;
        using difference_type = std::ptrdiff_t;
        using pointer = const Unit*;
        using reference = const Unit&;

        Iterator() = default;
        Iterator(const Units* units, unsigned int index) : m_units(units), m_index(index) {}

        reference operator*() const { return (*m_units)[m_index]; }
        pointer operator->() const { return &(*m_units)[m_index]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_units == other.m_units && m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        const Units* m_units = nullptr;
        unsigned int m_index = 0;
    };

    virtual ~Units();
    // A new set of the same class.
    virtual std::unique_ptr<Units> Clone() const = 0;
    virtual QString GetTypeIdentifier() const = 0;

    Unit GetBaseUnit() const { return m_baseUnit; }
    QString GetBaseUnitId() const { return m_baseUnit.id; }

    // Adds a copy at the end, sort order included.
    void AppendTargetUnit(const Unit& unit);
    // Adds a unit at the end whose sort order is the number of units visible before it.
    void AppendTargetUnit(const QString& id, const QString& label, double factor, double offset);
    // Replaces label, factor and offset of the target with the id (keeping its sort order), or appends it.
    void SetTargetUnit(const QString& id, const QString& label, double factor, double offset);
    // Removes the first target with the id and the id's first place in the filter.
    void RemoveTargetUnit(const QString& id);
    void ClearAllTargetUnits();

    // The listed ids that the set holds, in the given order; none of them (or no ids) clears the filter.
    void SetFilter(const std::vector<QString>& ids);
    void ClearFilter();
    std::vector<QString> GetFilter() const { return m_filter; }
    void SetSortOrder(const QString& id, double sortOrder);

    bool ContainsUnitId(const QString& id, bool ignoreFilter) const;
    // Both ids are held, visible or not.
    bool CanScale(const QString& from, const QString& to) const;
    // The scale from one unit to another, with the target id as its unit text. Throws
    // VerificationFailed when the set does not hold both ids.
    Mv::LinearScale GetScale(const QString& from, const QString& to) const;
    double Convert(double value, const QString& from, const QString& to) const;
    // The label of the unit, visible or not; empty for an id that the set does not hold.
    QString GetLabelForUnitId(const QString& id) const;

    // Base and targets sorted by ascending sort order (stable).
    std::vector<Unit> GetAllUnits(bool ignoreFilter) const;
    std::vector<QString> GetAllUnitIds() const;
    std::vector<QString> GetAllUnitLabels() const;
    // Targets in stored order, not sorted.
    std::vector<Unit> GetTargetUnits(bool ignoreFilter) const;
    std::vector<QString> GetTargetUnitIds() const;
    unsigned int GetUnitCount() const;

    // The i-th visible unit in listing order; throws OutOfRangeError past the last one.
    Unit& operator[](unsigned int index);
    const Unit& operator[](unsigned int index) const;

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, GetUnitCount()); }
    Iterator cbegin() const { return begin(); }
    Iterator cend() const { return end(); }

protected:
    Units() = default;
    Units(const Units&) = default;
    Units& operator=(const Units&) = default;

    // Factor and offset of the base unit stay 1 and 0.
    void SetBaseUnitId(const QString& id, const QString& label, double sortOrder);

private:
    bool HasUnitId(const QString& id) const;
    bool IsUnitIdPartOfFilter(const QString& id) const;
    bool HasFilter() const { return !m_filter.empty(); }
    Unit GetUnitForUnitId(const QString& id) const;
    const Unit* FindUnit(const QString& id) const;
    std::vector<Unit> GetSortedAndFilteredTargetUnitList() const;

    std::vector<Unit> m_targetUnits;
    Unit m_baseUnit;
    std::vector<QString> m_filter;
};

// A unit set whose Clone copies the whole set and whose type identifier is Derived::TypeIdentifier.
template <class Derived>
class UnitSet : public Units
{
public:
    std::unique_ptr<Units> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    QString GetTypeIdentifier() const override { return Derived::TypeIdentifier; }
};

} // namespace RTE
