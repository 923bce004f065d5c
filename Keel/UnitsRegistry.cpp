/*
 * Answers questions about a unit id by finding the set that holds it and passing the question on,
 * and works out which units a value turns into over a span of time. The registry owns its sets;
 * find searches them by unit id and findType by type identifier, both in registration order and
 * both returning borrowed pointers. The free functions at the end work on the shared instance, so
 * their answers depend on which sets are registered and on the filters of those sets.
 */
#include "Keel/UnitsRegistry.h"

#include "Keel/AccelerationUnits.h"
#include "Keel/AngleUnits.h"
#include "Keel/ConcentrationUnits.h"
#include "Keel/ForceUnits.h"
#include "Keel/FrequencyUnits.h"
#include "Keel/LengthUnits.h"
#include "Keel/PartsPerUnit.h"
#include "Keel/PressureUnits.h"
#include "Keel/StrainAccelerationUnits.h"
#include "Keel/StrainRate2Units.h"
#include "Keel/StrainRateUnits.h"
#include "Keel/StrainUnits.h"
#include "Keel/TemperaturePrecisionUnits.h"
#include "Keel/TemperatureUnits.h"
#include "Keel/TimeUnits.h"
#include "Keel/VelocityUnits.h"

namespace RTE {

UnitsRegistry::UnitsRegistry() = default;

UnitsRegistry::~UnitsRegistry() = default;

std::shared_ptr<UnitsRegistry> UnitsRegistry::getSharedInstance()
{
    // The constructor is private, which rules out std::make_shared. Initialisation of the static
    // is thread-safe, and a caller that keeps a copy of the pointer keeps the registry alive
    // beyond the static's own end.
    static const std::shared_ptr<UnitsRegistry> instance(new UnitsRegistry());
    return instance;
}

UnitsRegistry& UnitsRegistry::getInstance()
{
    return *getSharedInstance();
}

void UnitsRegistry::registerUnits(std::unique_ptr<Units> units)
{
    // The null test must come first, as the second test dereferences the pointer. A rejected
    // duplicate is destroyed on return, while the set registered earlier stays, so references to
    // it remain good.
    if (!units || contains(units->GetTypeIdentifier()))
        return;
    m_units.push_back(std::move(units));
}

bool UnitsRegistry::contains(const QString& typeIdentifier) const
{
    return findType(typeIdentifier) != nullptr;
}

bool UnitsRegistry::containsUnitId(const QString& id, bool ignoreFilter) const
{
    return find(id, ignoreFilter) != nullptr;
}

const Units& UnitsRegistry::getUnits(const QString& id, bool ignoreFilter) const
{
    // With ignoreFilter false, an id hidden by its set's filter counts as not found and throws as
    // well.
    const Units* units = find(id, ignoreFilter);
    if (!units)
        RTE_THROW(InvalidArgumentError, QStringLiteral("No units object with the given unit id (%1) found.").arg(id));
    return *units;
}

Mv::LinearScale UnitsRegistry::findScale(const QString& from, const QString& to, bool ignoreFilter) const
{
    const Units* units = find(from, ignoreFilter);
    // The two tests on the target differ: containsUnitId searches all sets and respects the
    // filter, whereas CanScale ignores the filter but demands that this very set holds both ids.
    if (units && containsUnitId(to, ignoreFilter) && units->CanScale(from, to))
        return units->GetScale(from, to);
    return Mv::LinearScale(1.0, 0.0, QString(), QString());
}

QString UnitsRegistry::getBaseUnitForUnitId(const QString& id, bool ignoreFilter) const
{
    const Units* units = find(id, ignoreFilter);
    return units ? units->GetBaseUnitId() : id;
}

QString UnitsRegistry::getLabelForUnitId(const QString& id) const
{
    // The filter applies here, so a hidden unit comes back as its id, not its label.
    const Units* units = find(id, false);
    return units ? units->GetLabelForUnitId(id) : id;
}

std::vector<QString> UnitsRegistry::getLabelsForUnitId(const QString& id) const
{
    const Units* units = find(id, false);
    return units ? units->GetAllUnitLabels() : std::vector<QString>();
}

QString UnitsRegistry::getPluralUnitLabel(const QString& id) const
{
    const Units* units = find(id, false);
    // Pixel and voxel take the plural from the id even when registered. An unknown id such as
    // "frame" becomes "frames"; a known one keeps its label unchanged.
    if (id == LengthUnits::Pixel || id == LengthUnits::Voxel || !units)
        return QStringLiteral("%1s").arg(id);
    return units->GetLabelForUnitId(id);
}

bool UnitsRegistry::isSameUnits(const QString& a, const QString& b) const
{
    // Two known ids are the same kind only if the set found for the first also holds the second.
    // Otherwise the texts decide, so an unknown id still matches itself.
    const Units* units = find(a, false);
    if (units && containsUnitId(b, false))
        return units->CanScale(a, b);
    return a == b;
}

void UnitsRegistry::clear()
{
    // Destroys the sets, so references and pointers obtained from getUnits, getUnitsOfType or
    // findType dangle afterwards. The empty set is a separate member and stays.
    m_units.clear();
}

const Units* UnitsRegistry::findType(const QString& typeIdentifier) const
{
    for (const auto& units : m_units)
        if (units->GetTypeIdentifier() == typeIdentifier)
            return units.get();
    return nullptr;
}

// With the filter in force, a set that hides the id is passed over and a later set that lists it
// can answer.
const Units* UnitsRegistry::find(const QString& id, bool ignoreFilter) const
{
    for (const auto& units : m_units)
        if (units->ContainsUnitId(id, ignoreFilter))
            return units.get();
    return nullptr;
}

void registerDefaultUnits()
{
    UnitsRegistry& registry = UnitsRegistry::getInstance();
    // The order matters: find returns the first match, so an id shared by two sets is answered by
    // the one registered earlier.
    registry.registerUnits(std::make_unique<AccelerationUnits>());
    registry.registerUnits(std::make_unique<AngleUnits>());
    registry.registerUnits(std::make_unique<ConcentrationUnits>());
    registry.registerUnits(std::make_unique<ForceUnits>());
    registry.registerUnits(std::make_unique<FrequencyUnits>());
    registry.registerUnits(std::make_unique<LengthUnits>());
    registry.registerUnits(std::make_unique<PartsPerUnit>());
    registry.registerUnits(std::make_unique<PressureUnits>());
    registry.registerUnits(std::make_unique<StrainAccelerationUnits>());
    registry.registerUnits(std::make_unique<StrainRateUnits>());
    registry.registerUnits(std::make_unique<StrainUnits>());
    registry.registerUnits(std::make_unique<TemperaturePrecisionUnits>());
    registry.registerUnits(std::make_unique<TemperatureUnits>());
    registry.registerUnits(std::make_unique<TimeUnits>());
    registry.registerUnits(std::make_unique<VelocityUnits>());
}

namespace {

// A rule of the related-units search: a value in a unit of `from` becomes a quantity in the units
// of `to` by multiplying with time^power (from a rate) or dividing by it (from the quantity).
struct Relation
{
    // Both identifiers are references, so the strings must outlive the relation.
    const QString& from;
    const QString& to;
    int power;
    bool fromRate;
};

std::vector<Unit> relatedUnits(const Units& from, const Units& to, const QString& unitId, double seconds,
                               const Relation& relation)
{
    // How many base units one unitId is worth. Only the factor is used; offsets play no part in
    // these conversions.
    const double g = from.GetScale(unitId, from.GetBaseUnitId()).getFactor();
    const double timeFactor = relation.power == 2 ? seconds * seconds : seconds;
    std::vector<Unit> result;
    for (const Unit& unit : to.GetAllUnits(false)) {
        // Unlike a set's own factor, which leads to the base unit, this one turns a value in
        // unitId directly into the listed unit. With g = 0.001, 10 seconds and a unit factor of
        // 0.01, a rate gives 10 * 0.001 / 0.01 = 1, and a quantity gives 0.001 / (10 * 0.01) =
        // 0.01. It relies on the base units of both sets matching through seconds.
        const double factor = relation.fromRate ? timeFactor * g / unit.factor : g / (timeFactor * unit.factor);
        // The sort order stays 0 for each entry; the listing order survives only as the position
        // in the vector.
        result.emplace_back(unit.id, unit.label, factor, 0.0);
    }
    return result;
}

} // namespace

std::vector<Unit> getTimeRelatedUnits(const QString& unitId, double time, const QString& timeUnitId)
{
    // A local set, so the time converts even when the registry holds no time units or filters
    // them.
    const TimeUnits timeUnits;
    // Zero would divide by zero in the rules that start from a quantity, and Convert would throw
    // for an unknown time id. A negative time is accepted and gives negative factors where the
    // power is 1.
    if (time == 0.0 || !timeUnits.CanScale(timeUnitId, TimeUnits::Second))
        return {};
    const double seconds = timeUnits.Convert(time, timeUnitId, TimeUnits::Second);

    const UnitsRegistry& registry = UnitsRegistry::getInstance();
    // Tried in this order; the first rule whose source set lists the unit decides.
    const Relation relations[] = {
        {VelocityUnits::TypeIdentifier, LengthUnits::TypeIdentifier, 1, true},
        {LengthUnits::TypeIdentifier, VelocityUnits::TypeIdentifier, 1, false},
        {AccelerationUnits::TypeIdentifier, LengthUnits::TypeIdentifier, 2, true},
        {LengthUnits::TypeIdentifier, AccelerationUnits::TypeIdentifier, 2, false},
        {StrainRateUnits::TypeIdentifier, StrainUnits::TypeIdentifier, 1, true},
        {StrainUnits::TypeIdentifier, StrainRateUnits::TypeIdentifier, 1, false},
        {StrainAccelerationUnits::TypeIdentifier, StrainUnits::TypeIdentifier, 2, true},
        {StrainRate2Units::TypeIdentifier, StrainAccelerationUnits::TypeIdentifier, 2, false},
    };
    for (const Relation& relation : relations) {
        const Units* from = registry.findType(relation.from);
        const Units* to = registry.findType(relation.to);
        // A rule with an unregistered set on either side is skipped, as is one whose source set
        // hides the unit, and the next rule gets its chance.
        if (from && to && from->ContainsUnitId(unitId, false))
            return relatedUnits(*from, *to, unitId, seconds, relation);
    }
    return {};
}

namespace {

bool listedByType(const QString& typeIdentifier, const QString& id)
{
    // Asks the one set of this type, since a search by id could stop at another set that lists the
    // same id. An unregistered type or a unit hidden by the filter gives false.
    const Units* units = UnitsRegistry::getInstance().findType(typeIdentifier);
    return units && units->ContainsUnitId(id, false);
}

} // namespace

bool isAccelerationBasedUnit(const QString& id)
{
    return listedByType(AccelerationUnits::TypeIdentifier, id) ||
           listedByType(StrainAccelerationUnits::TypeIdentifier, id);
}

bool isVelocityBasedUnit(const QString& id)
{
    return listedByType(VelocityUnits::TypeIdentifier, id) || listedByType(StrainRateUnits::TypeIdentifier, id);
}

} // namespace RTE
