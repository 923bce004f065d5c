#pragma once

#include "Keel/EmptyUnits.h"
#include "Keel/Exception.h"
#include "Keel/Units.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <memory>
#include <vector>

namespace RTE {

// The process-wide collection of unit sets, one per type identifier, in registration order. It starts
// empty; the host registers the default sets. Queries for an id take the first set that holds it.
// There is no lock: registering while other threads query must be ordered by the caller.
class UnitsRegistry
{
public:
    UnitsRegistry(const UnitsRegistry&) = delete;
    UnitsRegistry& operator=(const UnitsRegistry&) = delete;
    ~UnitsRegistry();

    static std::shared_ptr<UnitsRegistry> getSharedInstance();
    static UnitsRegistry& getInstance();

    // Takes the set; a set whose type identifier is registered already is dropped.
    void registerUnits(std::unique_ptr<Units> units);
    bool contains(const QString& typeIdentifier) const;
    bool containsUnitId(const QString& id, bool ignoreFilter) const;
    // Throws InvalidArgumentError when no set holds the id.
    const Units& getUnits(const QString& id, bool ignoreFilter) const;
    // The scale between two ids of one set; the identity scale for anything else.
    Mv::LinearScale findScale(const QString& from, const QString& to, bool ignoreFilter) const;
    // The base id of the set that holds the id; the id itself when none does.
    QString getBaseUnitForUnitId(const QString& id, bool ignoreFilter) const;
    // The label of the id; the id itself when no set holds it.
    QString getLabelForUnitId(const QString& id) const;
    // The labels of the visible units of the set that holds the id; empty when none does.
    std::vector<QString> getLabelsForUnitId(const QString& id) const;
    // "pixels", "voxels" and "<id>s" for ids that no set holds; the label of any other id.
    QString getPluralUnitLabel(const QString& id) const;
    // Whether the ids convert into each other; equal texts when the registry does not know both.
    bool isSameUnits(const QString& a, const QString& b) const;
    const EmptyUnits& getEmptyUnits() const { return m_emptyUnits; }
    void clear();

    // The registered set of the class T; throws InvalidArgumentError "Units not found." without one.
    template <class T>
    const T& getUnitsOfType() const
    {
        const T* units = dynamic_cast<const T*>(findType(T::TypeIdentifier));
        if (!units)
            RTE_THROW(InvalidArgumentError, QStringLiteral("Units not found."));
        return *units;
    }
    template <class T>
    bool containsUnitsOfType() const
    {
        return findType(T::TypeIdentifier) != nullptr;
    }

    // The first set with the type identifier, or none.
    const Units* findType(const QString& typeIdentifier) const;

private:
    UnitsRegistry();
    const Units* find(const QString& id, bool ignoreFilter) const;

    std::vector<std::unique_ptr<Units>> m_units;
    EmptyUnits m_emptyUnits;
};

// Registers the fifteen standard sets; a second call changes nothing.
void registerDefaultUnits();

// The units of the quantity that a value in unitId turns into over the time (given in timeUnitId):
// a distance from a speed, a speed from a distance, a strain from a strain rate and so on. Empty
// for a zero time, a time id that is none, or a unit of no related family.
std::vector<Unit> getTimeRelatedUnits(const QString& unitId, double time, const QString& timeUnitId);

// Whether a registered acceleration or strain-acceleration set lists the id.
bool isAccelerationBasedUnit(const QString& id);
// Whether a registered velocity or strain-rate set lists the id.
bool isVelocityBasedUnit(const QString& id);

} // namespace RTE
