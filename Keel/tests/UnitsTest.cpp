/*
 * Checks the unit sets behind the common Units interface: which ids, labels and factors they hold,
 * how values scale between two units, and how filter, sort order, copying and cloning change what
 * a set shows. The larger tests walk tables whose rows hold a factory or a change to apply, and
 * compare whole id lists, so a wrong order fails just like a wrong entry. Expected texts are
 * written as UTF-8 literals and pass through q() or ids() before they are compared. Test bodies
 * build their own set objects and leave the shared id constants untouched, so the tests do not
 * depend on their order.
 */
#include "QStringPrinter.h"

#include "Keel/AccelerationUnits.h"
#include "Keel/AngleUnits.h"
#include "Keel/ArbitraryUnits.h"
#include "Keel/ConcentrationUnits.h"
#include "Keel/DimensionlessUnits.h"
#include "Keel/DiopterUnits.h"
#include "Keel/EmptyUnits.h"
#include "Keel/Exception.h"
#include "Keel/ForceUnits.h"
#include "Keel/FrequencyUnits.h"
#include "Keel/LengthUnits.h"
#include "Keel/PartsPerUnit.h"
#include "Keel/PressureUnits.h"
#include "Keel/RamanShiftUnits.h"
#include "Keel/StrainAccelerationUnits.h"
#include "Keel/StrainRate2Units.h"
#include "Keel/StrainRateUnits.h"
#include "Keel/StrainUnits.h"
#include "Keel/SwirlingStrengthDimensionfulUnits.h"
#include "Keel/SwirlingStrengthDimensionlessUnits.h"
#include "Keel/TemperaturePrecisionUnits.h"
#include "Keel/TemperatureUnits.h"
#include "Keel/TimeUnits.h"
#include "Keel/VelocityUnits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace units_test_file {

namespace {

using RTE::Unit;
using RTE::Units;
using Ids = std::vector<QString>;

// Decodes explicitly as UTF-8, so the two bytes of a literal "µ" become the single character
// U+00B5 that a set's id holds.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Keeps order and duplicates, which the filter tests rely on: ids({"cm", "cm"}) has two entries.
// An empty list gives an empty vector, used as the expectation for "no filter".
Ids ids(std::initializer_list<const char*> texts)
{
    Ids result;
    for (const char* text : texts)
        result.push_back(q(text));
    return result;
}

// Expected content of one freshly made set. The three lists run in parallel, base unit first, so
// entry i of each describes the same unit.
struct Catalogue
{
    // A factory instead of an object, because the set classes differ in type and the rows need one
    // common column type.
    std::function<std::unique_ptr<Units>()> make;
    const char* typeIdentifier;
    Ids listing;
    Ids labels;
    // Size of one unit in base units: 0.0254 for "in" means that 1 in is 0.0254 m. The base itself
    // has 1.
    std::vector<double> factors;
};

// Each call of the returned function default-constructs a new T, so changes made to one set cannot
// leak into the next use.
template <class T>
std::function<std::unique_ptr<Units>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

// Compares each default set with its row, then checks that a clone reports the same type and ids.
TEST(UnitSets, Catalogue)
{
    // An id can differ from its label. "%_Strain", "%_StrainRate" and "%_SwirlingStrength" are
    // three ids that share the label "%", so a lookup has to go by id.
    const Catalogue sets[] = {
        {maker<RTE::AccelerationUnits>(), "Acceleration", ids({"m/s^2", "mm/s^2", "µm/s^2"}),
         ids({"m/s²", "mm/s²", "µm/s²"}), {1, 0.001, 1e-6}},
        {maker<RTE::AngleUnits>(), "Angle", ids({"rad", "°"}), ids({"rad", "°"}), {1, 0.017453292519943295}},
        {maker<RTE::ConcentrationUnits>(), "Concentration", ids({"pH"}), ids({"pH"}), {1}},
        {maker<RTE::DimensionlessUnits>(), "Dimensionless", ids({""}), ids({""}), {1}},
        {maker<RTE::DiopterUnits>(), "Diopter", ids({"dpt", "mdpt"}), ids({"dpt", "mdpt"}), {1, 0.001}},
        {maker<RTE::EmptyUnits>(), "EmptyUnits", ids({"None"}), ids({"Off"}), {1}},
        {maker<RTE::ForceUnits>(), "Force", ids({"N", "mN", "kN", "MN", "GN"}), ids({"N", "mN", "kN", "MN", "GN"}),
         {1, 0.001, 1000, 1e6, 1e9}},
        {maker<RTE::FrequencyUnits>(), "Frequency", ids({"Hz", "kHz", "MHz", "GHz"}), ids({"Hz", "kHz", "MHz", "GHz"}),
         {1, 1000, 1e6, 1e9}},
        {maker<RTE::LengthUnits>(), "Length", ids({"m", "mm", "µm", "cm", "in", "ft"}),
         ids({"m", "mm", "µm", "cm", "in", "ft"}), {1, 0.001, 1e-6, 0.01, 0.0254, 0.3048}},
        {maker<RTE::PartsPerUnit>(), "Parts-per", ids({"ppm", "ppb", "ppt", "ppq"}), ids({"ppm", "ppb", "ppt", "ppq"}),
         {1, 0.001, 1e-6, 1e-9}},
        {maker<RTE::PressureUnits>(), "Pressure", ids({"Pa", "mPa", "kPa", "MPa", "GPa", "mbar", "bar", "kbar", "psi"}),
         ids({"Pa", "mPa", "kPa", "MPa", "GPa", "mbar", "bar", "kbar", "psi"}),
         {1, 0.001, 1000, 1e6, 1e9, 100, 100000, 1e8, 6894.65}},
        {maker<RTE::RamanShiftUnits>(), "Raman Shift", ids({"1/cm"}), ids({"1/cm"}), {1}},
        {maker<RTE::StrainAccelerationUnits>(), "StrainAcceleration", ids({"1/s^2"}), ids({"1/s²"}), {1}},
        {maker<RTE::StrainRateUnits>(), "StrainRate", ids({"1/s"}), ids({"1/s"}), {1}},
        {maker<RTE::StrainRate2Units>(), "StrainRate2", ids({"S^2", "%_StrainRate"}), ids({"S²", "%"}), {1, 0.01}},
        {maker<RTE::StrainUnits>(), "Strain", ids({"S", "µS", "mS", "%_Strain"}), ids({"S", "µS", "mS", "%"}),
         {1, 1e-6, 0.001, 0.01}},
        {maker<RTE::SwirlingStrengthDimensionfulUnits>(), "SwirlingStrengthDimensionful", ids({"1/s^4"}), ids({"1/s⁴"}),
         {1}},
        {maker<RTE::SwirlingStrengthDimensionlessUnits>(), "SwirlingStrengthDimensionless",
         ids({"S^4", "%_SwirlingStrength"}), ids({"S⁴", "%"}), {1, 0.01}},
        {maker<RTE::TemperaturePrecisionUnits>(), "TemperaturePrecision", ids({"KPrecision", "CPrecision"}),
         ids({"K", "°C"}), {1, 1}},
        {maker<RTE::TemperatureUnits>(), "Temperature", ids({"K", "°C"}), ids({"K", "°C"}), {1, 1}},
        {maker<RTE::TimeUnits>(), "Time", ids({"s", "ms", "µs", "ns", "ps", "min", "h"}),
         ids({"s", "ms", "µs", "ns", "ps", "min", "h"}), {1, 0.001, 1e-6, 1e-9, 1e-12, 60, 3600}},
        {maker<RTE::VelocityUnits>(), "Velocity", ids({"m/s", "mm/s", "µm/s"}), ids({"m/s", "mm/s", "µm/s"}),
         {1, 0.001, 1e-6}},
    };
    for (const Catalogue& c : sets) {
        const std::unique_ptr<Units> units = c.make();
        // The loop body is the same for all rows; the trace names the set in a failure message.
        SCOPED_TRACE(c.typeIdentifier);
        EXPECT_EQ(units->GetTypeIdentifier(), q(c.typeIdentifier));
        EXPECT_EQ(units->GetAllUnitIds(), c.listing);
        EXPECT_EQ(units->GetAllUnitLabels(), c.labels);
        EXPECT_EQ(units->GetUnitCount(), c.listing.size());
        std::vector<double> factors;
        // With false only visible units are returned. No filter is set here, so this is the full
        // set in the order of the listing.
        for (const Unit& unit : units->GetAllUnits(false))
            factors.push_back(unit.factor);
        // Vector comparison is exact for doubles, so the table must hold the very values the sets
        // use. Offsets are not compared: K and °C both have factor 1, and their shift of 273.15 is
        // covered by ScalesBetweenTwoUnits.
        EXPECT_EQ(factors, c.factors);
        // Targets are numbered in the order they were added, after the base.
        for (unsigned int i = 0; i < units->GetUnitCount(); ++i)
            EXPECT_EQ((*units)[i].sortOrder, i);
        const std::unique_ptr<Units> clone = units->Clone();
        EXPECT_EQ(clone->GetTypeIdentifier(), units->GetTypeIdentifier());
        EXPECT_EQ(clone->GetAllUnitIds(), c.listing);
    }
}

// Ids with a micro or degree sign are Latin-1 text: U+00B5 and U+00B0.
TEST(UnitSets, ConstantsAreLatin1TextsBuiltAtLoad)
{
    // The expected text is built from the code point here, so the check does not depend on how the
    // source file's own bytes are decoded.
    EXPECT_EQ(RTE::LengthUnits::Micrometer, QString(QChar(0x00B5)) + QLatin1String("m"));
    EXPECT_EQ(RTE::TimeUnits::Microsecond, QString(QChar(0x00B5)) + QLatin1String("s"));
    EXPECT_EQ(RTE::TemperatureUnits::Celsius, QString(QChar(0x00B0)) + QLatin1String("C"));
    EXPECT_EQ(RTE::AngleUnits::Degree, QString(QChar(0x00B0)));
    // QString's == treats a null and an empty string as equal, so only isNull() can show that this
    // constant is an empty string and not a null one.
    EXPECT_FALSE(RTE::DimensionlessUnits::Dimensionless.isNull());
    EXPECT_TRUE(RTE::DimensionlessUnits::Dimensionless.isEmpty());
    EXPECT_EQ(RTE::Units::UNIT_INVALID, q("__invalid__"));
    // This id, and the pixel, voxel and point ids below, exist as constants although the default
    // sets in the catalogue do not list them.
    EXPECT_EQ(RTE::AccelerationUnits::CentimeterPerSecond2, q("cm/s^2"));
    EXPECT_EQ(RTE::LengthUnits::Pixel, q("pixel"));
    EXPECT_EQ(RTE::LengthUnits::Voxel, q("voxel"));
    EXPECT_EQ(RTE::LengthUnits::Point, q("pt"));
    EXPECT_EQ(RTE::PressureUnits::PSI, q("psi"));
    EXPECT_EQ(RTE::StrainUnits::PercentStrain, q("%_Strain"));
    EXPECT_EQ(RTE::TemperaturePrecisionUnits::CelsiusPrecisionId, q("CPrecision"));
}

// The factor of a scale is the source unit's factor divided by the target's: min to ms is 60 /
// 0.001 = 60000. Offsets come into play for temperatures, where 0 °C plus 273.15 gives 273.15 K.
TEST(UnitSets, ScalesBetweenTwoUnits)
{
    struct Case
    {
        std::function<std::unique_ptr<Units>()> make;
        const char* from;
        const char* to;
        double factor;
        double offset;
    };
    // Factors are spelled as quotients because they are compared exactly below; a rounded decimal
    // for 0.001 / 0.0254 could differ in the last bit. The last row scales a unit to itself and
    // expects the identity.
    const Case cases[] = {
        {maker<RTE::TemperatureUnits>(), "K", "°C", 1, -273.15},
        {maker<RTE::TemperatureUnits>(), "°C", "K", 1, 273.15},
        {maker<RTE::LengthUnits>(), "mm", "m", 0.001, 0},
        {maker<RTE::LengthUnits>(), "mm", "in", 0.001 / 0.0254, 0},
        {maker<RTE::PressureUnits>(), "psi", "bar", 6894.65 / 100000, 0},
        {maker<RTE::TimeUnits>(), "min", "ms", 60 / 0.001, 0},
        {maker<RTE::AngleUnits>(), "°", "°", 1, 0},
    };
    for (const Case& c : cases) {
        const Mv::LinearScale scale = c.make()->GetScale(q(c.from), q(c.to));
        EXPECT_EQ(scale.getFactor(), c.factor) << c.from << " -> " << c.to;
        EXPECT_EQ(scale.getOffset(), c.offset) << c.from << " -> " << c.to;
        // The scale carries the id of the target unit, and its description stays empty.
        EXPECT_EQ(scale.getUnit(), q(c.to));
        EXPECT_TRUE(scale.getDescription().isEmpty());
    }
    // The decimal literal need not be the same double as the quotient 6894.65 / 100000, hence the
    // comparison that allows a few units in the last place.
    EXPECT_DOUBLE_EQ(RTE::PressureUnits().GetScale(q("psi"), q("bar")).getFactor(), 0.0689465);
    EXPECT_EQ(RTE::TemperatureUnits().Convert(0, q("°C"), q("K")), 273.15);
    // 3600 / 60 gives a factor of 60, and 1.5 * 60 is 90.
    EXPECT_EQ(RTE::TimeUnits().Convert(1.5, q("h"), q("min")), 90);
}

// GetScale and Convert throw on an id the set does not hold, while CanScale, the label lookup and
// ContainsUnitId answer with false or an empty text. Callers that are unsure of an id can
// therefore ask CanScale first.
TEST(UnitSets, UnknownIdsAreRefusedByScalesOnly)
{
    const RTE::LengthUnits length;
    // Covers an unknown target, an unknown source, and the same unknown id on both sides; equal
    // ids are no shortcut to an identity scale.
    for (const auto& [from, to] : {std::pair("mm", "inch"), std::pair("inch", "mm"), std::pair("s", "s")}) {
        try {
            length.GetScale(q(from), q(to));
            // Reached only if GetScale returns, which would otherwise pass unnoticed because the
            // check of the message sits in the handler.
            ADD_FAILURE() << from << " -> " << to;
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), q("At least one unit id is not part of the units object."));
        }
        EXPECT_THROW(length.Convert(1, q(from), q(to)), RTE::VerificationFailed);
        EXPECT_FALSE(length.CanScale(q(from), q(to)));
    }
    EXPECT_TRUE(length.GetLabelForUnitId(q("inch")).isEmpty());
    // Ids are case-sensitive: "MM" does not find "mm", even with hidden units included.
    EXPECT_FALSE(length.ContainsUnitId(q("MM"), true));
    EXPECT_EQ(RTE::AccelerationUnits().GetLabelForUnitId(q("m/s^2")), q("m/s") + QChar(0x00B2));
}

// Every case starts from a fresh length set.
TEST(UnitSets, FilterAndSortOrder)
{
    // One change applied to a set, with the visible ids and the stored filter expected afterwards.
    // The two are separate because the filter keeps its own order while the listing follows the
    // sort order.
    struct Case
    {
        const char* name;
        std::function<void(Units&)> change;
        Ids listing;
        Ids filter;
    };
    // In the first row "furlong" is dropped from the filter since the set does not hold it. The
    // filter stays {mm, m}, yet the listing reads m, mm because sort orders 0 and 1 decide it.
    const Case cases[] = {
        {"filter keeps held ids in its order", [](Units& u) { u.SetFilter(ids({"mm", "furlong", "m"})); },
         ids({"m", "mm"}), ids({"mm", "m"})},
        {"filter of unknown ids only is cleared", [](Units& u) { u.SetFilter(ids({"furlong", "league"})); },
         ids({"m", "mm", "µm", "cm", "in", "ft"}), ids({})},
        {"filter keeps duplicates", [](Units& u) { u.SetFilter(ids({"cm", "cm"})); }, ids({"cm"}), ids({"cm", "cm"})},
        {"empty list clears the filter",
         [](Units& u) {
             u.SetFilter(ids({"cm"}));
             u.SetFilter({});
         },
         ids({"m", "mm", "µm", "cm", "in", "ft"}), ids({})},
        {"sort order moves the base to the end", [](Units& u) { u.SetSortOrder(q("m"), 10); },
         ids({"mm", "µm", "cm", "in", "ft", "m"}), ids({})},
        {"equal sort orders keep the stored order",
         [](Units& u) {
             // "ft" is changed before "in", but both then tie with the base at 0, and a tie falls
             // back to stored order: m, in, ft. The order of the two calls does not matter.
             u.SetSortOrder(q("ft"), 0);
             u.SetSortOrder(q("in"), 0);
         },
         ids({"m", "in", "ft", "mm", "µm", "cm"}), ids({})},
        {"sort order of an unknown id changes nothing", [](Units& u) { u.SetSortOrder(q("furlong"), -1); },
         ids({"m", "mm", "µm", "cm", "in", "ft"}), ids({})},
        {"removing a target drops it from the filter",
         [](Units& u) {
             u.SetFilter(ids({"mm", "m"}));
             u.RemoveTargetUnit(q("mm"));
         },
         ids({"m"}), ids({"m"})},
        {"removing the base id changes nothing",
         [](Units& u) {
             u.SetFilter(ids({"mm", "m"}));
             // The base is no target, so the call leaves both the set and the filter as they were.
             u.RemoveTargetUnit(q("m"));
         },
         ids({"m", "mm"}), ids({"mm", "m"})},
        {"appended targets count the visible units",
         [](Units& u) {
             // With two units visible, "yd" is appended with sort order 2. Once the filter is
             // cleared it ties with "µm", also 2, and follows it because it was stored later, so
             // it appears before "cm" at 3.
             u.SetFilter(ids({"in", "ft"}));
             u.AppendTargetUnit(q("yd"), q("yd"), 0.9144, 0);
             u.ClearFilter();
         },
         ids({"m", "mm", "µm", "yd", "cm", "in", "ft"}), ids({})},
        {"a replaced target keeps its place",
         [](Units& u) { u.SetTargetUnit(q("mm"), q("millimetre"), 0.001, 0); },
         ids({"m", "mm", "µm", "cm", "in", "ft"}), ids({})},
        {"setting an unknown target appends it", [](Units& u) { u.SetTargetUnit(q("yd"), q("yd"), 0.9144, 0); },
         ids({"m", "mm", "µm", "cm", "in", "ft", "yd"}), ids({})},
        {"clearing targets keeps base and filter",
         [](Units& u) {
             // "cm" remains in the filter after its unit is gone. Only the base is then both held
             // and named by the filter, so the listing is just "m".
             u.SetFilter(ids({"cm", "m"}));
             u.ClearAllTargetUnits();
         },
         ids({"m"}), ids({"cm", "m"})},
    };
    for (const Case& c : cases) {
        RTE::LengthUnits units;
        c.change(units);
        EXPECT_EQ(units.GetAllUnitIds(), c.listing) << c.name;
        EXPECT_EQ(units.GetFilter(), c.filter) << c.name;
        EXPECT_EQ(units.GetUnitCount(), c.listing.size()) << c.name;
        Ids iterated;
        // Iteration has to give the same units in the same order as GetAllUnitIds, so it honours
        // filter and sort order too.
        for (const Unit& unit : units)
            iterated.push_back(unit.id);
        EXPECT_EQ(iterated, c.listing) << c.name;
    }
}

// A filter limits what a set lists, not what it can convert. The bool arguments choose whether
// hidden units are included.
TEST(UnitSets, HiddenUnitsStillConvert)
{
    RTE::LengthUnits units;
    units.SetFilter(ids({"mm", "m"}));
    EXPECT_FALSE(units.ContainsUnitId(q("cm"), false));
    EXPECT_TRUE(units.ContainsUnitId(q("cm"), true));
    EXPECT_TRUE(units.CanScale(q("cm"), q("mm")));
    EXPECT_EQ(units.Convert(1, q("cm"), q("mm")), 10);
    EXPECT_EQ(units.GetLabelForUnitId(q("cm")), q("cm"));
    // The filter shows "mm" and "m", but the base is not a target, which leaves one id. With
    // hidden units included there are five targets, six units with the base.
    EXPECT_EQ(units.GetTargetUnitIds(), ids({"mm"}));
    EXPECT_EQ(units.GetTargetUnits(true).size(), 5u);
    EXPECT_EQ(units.GetTargetUnits(false).size(), 1u);
    EXPECT_EQ(units.GetAllUnits(true).size(), 6u);

    // The appended unit counts the two visible units.
    units.AppendTargetUnit(q("yd"), q("yd"), 0.9144, 0);
    EXPECT_EQ(units.GetTargetUnits(true).back().sortOrder, 2);
}

TEST(UnitSets, IndexReachesTheStoredUnit)
{
    RTE::LengthUnits units;
    units.SetSortOrder(q("m"), 10);
    // An index is a position in the sorted listing, not in storage: with sort order 10 the base
    // comes last, at 5 of 0 to 5. The value 10 itself is kept and not renumbered.
    EXPECT_EQ(units[5].id, q("m"));
    EXPECT_EQ(units.GetBaseUnit().sortOrder, 10);
    // The non-const operator[] gives a reference into the set, so writing the label changes what
    // later lookups return. Index 0 is "mm" now that the base has moved.
    units[0].label = q("millimetre");
    EXPECT_EQ(units.GetLabelForUnitId(q("mm")), q("millimetre"));
    EXPECT_THROW(units[6], RTE::OutOfRangeError);
    try {
        // as_const selects the const overload, which must throw as well; its exception has no
        // message.
        std::as_const(units)[100];
        ADD_FAILURE();
    } catch (const RTE::OutOfRangeError& e) {
        EXPECT_TRUE(e.message().isEmpty());
    }
    EXPECT_EQ(std::distance(units.cbegin(), units.cend()), 6);
}

// Lookup by id tries the base first and then the targets in the order they were added. A later
// unit with the same id is stored but not found.
TEST(UnitSets, DuplicateIdsFindTheFirstUnit)
{
    RTE::ArbitraryUnits units(q("counts"), QString());
    units.AppendTargetUnit(q("counts"), q("shadow"), 2, 0);
    units.AppendTargetUnit(q("k"), q("first"), 1000, 0);
    units.AppendTargetUnit(q("k"), q("second"), 1, 0);
    EXPECT_EQ(units.GetLabelForUnitId(q("counts")), q("counts"));
    EXPECT_EQ(units.GetLabelForUnitId(q("k")), q("first"));
    // Uses factor 1000 of the first "k" and 1 of the base. The second "k" would give 1 here, and
    // the shadowing "counts" target 500.
    EXPECT_EQ(units.Convert(1, q("k"), q("counts")), 1000);
}

TEST(ArbitraryUnits, CopiesTakeVisibleTargetsClonesTakeAll)
{
    RTE::ArbitraryUnits units(q("counts"), QString());
    // The set was made with a null label, so the base takes its id as label.
    EXPECT_EQ(units.GetBaseUnit().label, q("counts"));
    EXPECT_EQ(units.GetTypeIdentifier(), q("ArbitraryUnits"));
    units.AppendTargetUnit(q("kcounts"), q("kcounts"), 1000, 0);
    units.AppendTargetUnit(q("Mcounts"), q("Mcounts"), 1e6, 0);
    // Hides "kcounts", which makes the difference between assigning, copying and cloning visible
    // below.
    units.SetFilter(ids({"counts", "Mcounts"}));

    RTE::ArbitraryUnits assigned(q("V"), q("Volt"));
    assigned.AppendTargetUnit(q("mV"), q("mV"), 0.001, 0);
    assigned.SetFilter(ids({"mV"}));
    // Assignment replaces the base and takes over the source's visible targets, here "Mcounts"
    // alone. The filter of the assigned set is left as it was, so it still names "mV".
    assigned = units;
    EXPECT_EQ(assigned.GetBaseUnitId(), q("counts"));
    EXPECT_EQ(assigned.GetTargetUnits(true).size(), 1u);
    EXPECT_EQ(assigned.GetTargetUnits(true).front().id, q("Mcounts"));
    EXPECT_EQ(assigned.GetFilter(), ids({"mV"}));

    // The copy constructor also leaves the hidden target behind, but starts without a filter.
    const RTE::ArbitraryUnits copied(units);
    EXPECT_EQ(copied.GetTargetUnits(true).size(), 1u);
    EXPECT_TRUE(copied.GetFilter().empty());

    // Clone keeps both targets, including the hidden one, and does not take the filter along.
    const std::unique_ptr<Units> clone = units.Clone();
    EXPECT_EQ(clone->GetTargetUnits(true).size(), 2u);
    EXPECT_TRUE(clone->GetFilter().empty());
    EXPECT_TRUE(dynamic_cast<RTE::ArbitraryUnits*>(clone.get()));

    // The factor 5 given with the new base is not taken over, since a base unit has factor 1, and
    // the null label again falls back to the id. The false keeps the targets; the true further
    // down removes them.
    units.ChangeBaseUnit(Unit(q("V"), QString(), 5, 5), false);
    EXPECT_EQ(units.GetBaseUnit().label, q("V"));
    EXPECT_EQ(units.GetBaseUnit().factor, 1);
    EXPECT_EQ(units.GetTargetUnits(true).size(), 2u);
    units.ChangeBaseUnit(q("A"), q("Ampere"), true);
    EXPECT_EQ(units.GetBaseUnit().label, q("Ampere"));
    EXPECT_EQ(units.GetAllUnits(true).size(), 1u);
    // The filter stays and lists nothing that the set still holds.
    EXPECT_EQ(units.GetUnitCount(), 0u);
}

// Cloning this set does not copy its state: the appended "x" and the filter are both missing from
// the clone.
TEST(EmptyUnits, CloneIsAFreshSet)
{
    RTE::EmptyUnits units;
    EXPECT_EQ(units.GetBaseUnitId(), q("None"));
    units.AppendTargetUnit(q("x"), q("x"), 2, 0);
    units.SetFilter(ids({"x"}));
    const std::unique_ptr<Units> clone = units.Clone();
    EXPECT_EQ(clone->GetAllUnitIds(), ids({"None"}));
    EXPECT_TRUE(clone->GetFilter().empty());
    EXPECT_TRUE(dynamic_cast<RTE::EmptyUnits*>(clone.get()));
}

// In contrast to ArbitraryUnits, the clone of a length set carries the filter along. "yd" is
// hidden by that filter but still copied: five default targets plus one make six.
TEST(UnitSets, CloneCopiesTheWholeSet)
{
    RTE::LengthUnits units;
    units.SetFilter(ids({"mm", "m"}));
    units.AppendTargetUnit(q("yd"), q("yd"), 0.9144, 0);
    const std::unique_ptr<Units> clone = units.Clone();
    EXPECT_TRUE(dynamic_cast<RTE::LengthUnits*>(clone.get()));
    EXPECT_EQ(clone->GetFilter(), units.GetFilter());
    EXPECT_EQ(clone->GetTargetUnits(true).size(), 6u);
}

} // namespace

} // namespace units_test_file
