/*
 * Checks the process-wide registry of unit sets, the conversions built on it and the preferred
 * units derived from a scale. Sets are registered first, then looked up by unit id or by type. A
 * missing set gives a neutral answer in the label and scale lookups but an exception where a set
 * itself is asked for. The time-related units multiply or divide a registered unit by a time, and
 * the preferred units combine that result with the inverse of a linear scale. The last test works
 * on unit sets alone and does not register anything.
 */
#include "QStringPrinter.h"

#include "Keel/LengthUnits.h"
#include "Keel/PreferredUnits.h"
#include "Keel/StrainRate2Units.h"
#include "Keel/StrainUnits.h"
#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace units_registry_test_file {

namespace {

using RTE::Unit;
using RTE::UnitsRegistry;

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct Expected
{
    const char* id;
    double factor;
    double offset;
};

// Order matters, as both lists are walked by the same index. The size check comes first and leaves
// the helper on a mismatch, so the loop does not read past the shorter list.
void expectUnits(const std::vector<Unit>& units, const std::vector<Expected>& expected)
{
    ASSERT_EQ(units.size(), expected.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].id, q(expected[i].id)) << i;
        EXPECT_DOUBLE_EQ(units[i].factor, expected[i].factor) << expected[i].id;
        EXPECT_DOUBLE_EQ(units[i].offset, expected[i].offset) << expected[i].id;
    }
}

// The registry is one per process: every test starts from the state it needs.
class UnitsRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { registry().clear(); }
    // Clearing afterwards too keeps sets of the last test away from other tests in the same
    // process.
    void TearDown() override { registry().clear(); }

    static UnitsRegistry& registry() { return UnitsRegistry::getInstance(); }
};

TEST_F(UnitsRegistryTest, StartsWithoutSets)
{
    EXPECT_EQ(UnitsRegistry::getSharedInstance().get(), &registry());
    EXPECT_FALSE(registry().containsUnitId(q("mm"), false));
    // Without a set that knows the id, the id stands in as its own label and base unit, so texts
    // can still be built.
    EXPECT_EQ(registry().getLabelForUnitId(q("mm")), q("mm"));
    EXPECT_EQ(registry().getBaseUnitForUnitId(q("mm"), true), q("mm"));
    EXPECT_TRUE(registry().getLabelsForUnitId(q("mm")).empty());
    // The fallback scale is the identity with an empty unit. The empty unit is what tells a caller
    // that nothing was converted, since a factor of 1 could also be a real result.
    const Mv::LinearScale identity = registry().findScale(q("mm"), q("m"), false);
    EXPECT_EQ(identity.getFactor(), 1);
    EXPECT_EQ(identity.getOffset(), 0);
    EXPECT_TRUE(identity.getUnit().isEmpty());
    EXPECT_FALSE(registry().contains(q("EmptyUnits")));
    // The empty set can be had at any time, although it does not count as a registered one.
    EXPECT_EQ(registry().getEmptyUnits().GetBaseUnitId(), q("None"));
    EXPECT_FALSE(registry().containsUnitsOfType<RTE::LengthUnits>());
    EXPECT_TRUE(registry().isSameUnits(q("mm"), q("mm")));
    EXPECT_FALSE(RTE::isVelocityBasedUnit(q("m/s")));
    EXPECT_TRUE(RTE::getTimeRelatedUnits(q("mm"), 2, q("s")).empty());
    try {
        registry().getUnitsOfType<RTE::TimeUnits>();
        ADD_FAILURE();
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), q("Units not found."));
    }
}

TEST_F(UnitsRegistryTest, DefaultSets)
{
    RTE::registerDefaultUnits();
    // The second call is deliberate: registering the defaults again must not disturb the lookups
    // below.
    RTE::registerDefaultUnits();
    const char* registered[] = {"Acceleration", "Angle", "Concentration", "Force", "Frequency",
                                "Length", "Parts-per", "Pressure", "StrainAcceleration", "StrainRate",
                                "Strain", "TemperaturePrecision", "Temperature", "Time", "Velocity"};
    for (const char* type : registered)
        EXPECT_TRUE(registry().contains(q(type))) << type;
    for (const char* type : {"ArbitraryUnits", "Dimensionless", "Diopter", "EmptyUnits", "PreferredUnits",
                             "Raman Shift", "StrainRate2", "SwirlingStrengthDimensionful",
                             "SwirlingStrengthDimensionless"})
        EXPECT_FALSE(registry().contains(q(type))) << type;

    EXPECT_EQ(registry().getUnits(q("mm"), false).GetTypeIdentifier(), q("Length"));
    EXPECT_EQ(registry().getBaseUnitForUnitId(q("mm"), false), q("m"));
    EXPECT_EQ(registry().getUnits(q("ms"), false).GetTypeIdentifier(), q("Time"));
    // Unit ids are case sensitive: ms is a time, mS a strain.
    EXPECT_EQ(registry().getUnits(q("mS"), false).GetTypeIdentifier(), q("Strain"));
    // The addresses are compared, so lookup by type and lookup by id must lead to the same object
    // and not to equal copies.
    EXPECT_EQ(&registry().getUnitsOfType<RTE::TimeUnits>(), &registry().getUnits(q("h"), false));
    try {
        registry().getUnits(q("x"), false);
        ADD_FAILURE();
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), q("No units object with the given unit id (x) found."));
    }

    const Mv::LinearScale mmToIn = registry().findScale(q("mm"), q("in"), false);
    // A millimetre is 0.001 m and an inch 0.0254 m, so the factor is their quotient, about
    // 0.03937.
    EXPECT_DOUBLE_EQ(mmToIn.getFactor(), 0.001 / 0.0254);
    EXPECT_EQ(mmToIn.getUnit(), q("in"));
    // Length and time have no common base, so the lookup falls back to the identity with an empty
    // unit instead of throwing.
    const Mv::LinearScale mmToS = registry().findScale(q("mm"), q("s"), false);
    EXPECT_EQ(mmToS.getFactor(), 1);
    EXPECT_TRUE(mmToS.getUnit().isEmpty());

    EXPECT_EQ(registry().getPluralUnitLabel(q("pixel")), q("pixels"));
    EXPECT_EQ(registry().getPluralUnitLabel(q("voxel")), q("voxels"));
    EXPECT_EQ(registry().getPluralUnitLabel(q("count")), q("counts"));
    // The plural of this unit is just its label, without an added s.
    EXPECT_EQ(registry().getPluralUnitLabel(q("m/s^2")), q("m/s²"));
    EXPECT_EQ(registry().getLabelForUnitId(q("1/s^2")), q("1/s²"));
    // The result holds the labels of the whole set that contains the unit, not only that of the
    // unit asked for.
    EXPECT_EQ(registry().getLabelsForUnitId(q("°C")), std::vector<QString>({q("K"), q("°C")}));

    EXPECT_TRUE(registry().isSameUnits(q("mm"), q("in")));
    EXPECT_FALSE(registry().isSameUnits(q("mm"), q("s")));
    // An id equals itself even when no set knows it, but an unknown id matches no other.
    EXPECT_TRUE(registry().isSameUnits(q("furlong"), q("furlong")));
    EXPECT_FALSE(registry().isSameUnits(q("furlong"), q("mm")));

    EXPECT_TRUE(RTE::isAccelerationBasedUnit(q("mm/s^2")));
    // Strain units count too: 1/s^2 is taken as acceleration based and 1/s, below, as velocity
    // based.
    EXPECT_TRUE(RTE::isAccelerationBasedUnit(q("1/s^2")));
    EXPECT_FALSE(RTE::isAccelerationBasedUnit(q("mm/s")));
    EXPECT_TRUE(RTE::isVelocityBasedUnit(q("µm/s")));
    EXPECT_TRUE(RTE::isVelocityBasedUnit(q("1/s")));
    EXPECT_FALSE(RTE::isVelocityBasedUnit(q("m")));
}

TEST_F(UnitsRegistryTest, ASecondSetOfARegisteredTypeIsDropped)
{
    RTE::registerDefaultUnits();
    // A set is dropped as a whole when its type is already registered. Its units are not merged,
    // so the added yard stays unknown even to the flagged query.
    auto longer = std::make_unique<RTE::LengthUnits>();
    longer->AppendTargetUnit(q("yd"), q("yd"), 0.9144, 0);
    registry().registerUnits(std::move(longer));
    EXPECT_FALSE(registry().containsUnitId(q("yd"), true));

    // Filters of registered sets count for the flagged queries.
    auto filtered = std::make_unique<RTE::StrainRate2Units>();
    // The filter lets only S^2 through. The flag makes a query see units that the filter hides, so
    // the percent unit is found with true and missed with false. The scale follows suit: 0.01 with
    // the flag, the identity factor 1 without it.
    filtered->SetFilter({q("S^2")});
    registry().registerUnits(std::move(filtered));
    EXPECT_FALSE(registry().containsUnitId(q("%_StrainRate"), false));
    EXPECT_TRUE(registry().containsUnitId(q("%_StrainRate"), true));
    EXPECT_EQ(registry().findScale(q("%_StrainRate"), q("S^2"), true).getFactor(), 0.01);
    EXPECT_EQ(registry().findScale(q("%_StrainRate"), q("S^2"), false).getFactor(), 1);
    EXPECT_EQ(registry().getPluralUnitLabel(q("%_StrainRate")), q("%_StrainRates"));
}

TEST_F(UnitsRegistryTest, TimeRelatedUnits)
{
    RTE::registerDefaultUnits();
    // The factor tells how much of the listed unit one of the given unit makes over the time. 1
    // mm/s during 2 µs covers 2e-6 mm, which is 2e-9 m.
    expectUnits(RTE::getTimeRelatedUnits(q("mm/s"), 2, q("µs")),
                {{"m", 2e-9, 0}, {"mm", 2e-6, 0}, {"µm", 0.002, 0}, {"cm", 2e-7, 0}, {"in", 2e-9 / 0.0254, 0},
                 {"ft", 2e-9 / 0.3048, 0}});
    // The other way round a length is divided by the time: 0.001 m in 2e-6 s is 500 m/s.
    expectUnits(RTE::getTimeRelatedUnits(q("mm"), 2, q("µs")),
                {{"m/s", 500, 0}, {"mm/s", 500000, 0}, {"µm/s", 5e8, 0}});
    // Accelerations take the time squared: (2e-3 s)^2 is 4e-6 s^2, so 1 mm/s^2 gives 4e-6 mm.
    expectUnits(RTE::getTimeRelatedUnits(q("mm/s^2"), 2, q("ms")),
                {{"m", 4e-9, 0}, {"mm", 4e-6, 0}, {"µm", 4e-3, 0}, {"cm", 4e-7, 0}, {"in", 4e-9 / 0.0254, 0},
                 {"ft", 4e-9 / 0.3048, 0}});
    expectUnits(RTE::getTimeRelatedUnits(q("1/s^2"), 2, q("s")),
                {{"S", 4, 0}, {"µS", 4e6, 0}, {"mS", 4000, 0}, {"%_Strain", 400, 0}});
    expectUnits(RTE::getTimeRelatedUnits(q("S"), 2, q("s")), {{"1/s", 0.5, 0}});
    // The time is converted to seconds first: 0.5 min is 30 s, so a rate of 1/s gives a strain of
    // 30 S.
    expectUnits(RTE::getTimeRelatedUnits(q("1/s"), 0.5, q("min")),
                {{"S", 30, 0}, {"µS", 3e7, 0}, {"mS", 30000, 0}, {"%_Strain", 3000, 0}});
    // The list is empty for a time of zero, for a time unit that is no time, and for a unit such
    // as K that has no time-related partner.
    for (const auto& [unit, time, timeUnit] :
         {std::tuple("mm", 0.0, "s"), std::tuple("mm", 2.0, "m"), std::tuple("K", 2.0, "s")})
        EXPECT_TRUE(RTE::getTimeRelatedUnits(q(unit), time, q(timeUnit)).empty()) << unit << " " << timeUnit;

    // A squared strain rate turns into strain accelerations once both sets are there.
    EXPECT_TRUE(RTE::getTimeRelatedUnits(q("S^2"), 2, q("s")).empty());
    registry().registerUnits(std::make_unique<RTE::StrainRate2Units>());
    // The percent unit is 0.01 S^2, and dividing by the squared time gives 0.01 / 4 = 0.0025.
    expectUnits(RTE::getTimeRelatedUnits(q("%_StrainRate"), 2, q("s")), {{"1/s^2", 0.0025, 0}});
    // The sort order is still zero here; the preferred units number their entries when they take
    // these over.
    for (const Unit& unit : RTE::getTimeRelatedUnits(q("mm"), 1, q("s")))
        EXPECT_EQ(unit.sortOrder, 0);
}

TEST_F(UnitsRegistryTest, PreferredUnitsFromALinearScale)
{
    RTE::registerDefaultUnits();
    // The scale turns a raw value into mm as raw * 0.5 + 10. The preferred units hold the inverse,
    // raw = mm * 2 - 20, so the factor for m is 1000 * 2 = 2000 while the offset stays -20 for
    // every length unit.
    const Mv::LinearScale scale(0.5, 10, q("mm"), QString());
    const RTE::PreferredUnits units = RTE::PreferredUnits::fromLinearScale(scale, std::nullopt, q("counts"), q("counts"));
    EXPECT_EQ(units.GetBaseUnitId(), q("counts"));
    expectUnits(units.GetAllUnits(false), {{"counts", 1, 0},
                                           {"m", 2000, -20},
                                           {"mm", 2, -20},
                                           {"µm", 0.002, -20},
                                           {"cm", 20, -20},
                                           {"in", 50.8, -20},
                                           {"ft", 609.6, -20}});
    EXPECT_EQ(units.getPreferredUnitId(), q("mm"));
    // Every shown unit leads back to the raw value: 3 raw counts are 11.5 mm.
    for (const Unit& unit : units.GetTargetUnits(false))
        EXPECT_NEAR(RTE::LengthUnits().Convert(11.5, q("mm"), unit.id) * unit.factor + unit.offset, 3, 1e-9) << unit.id.toStdString();

    const RTE::PreferredUnits withTime =
        RTE::PreferredUnits::fromLinearScale(scale, 2.0, q("counts"), q("counts"));
    // The raw unit, six lengths and three velocities. With a time given, the velocities follow the
    // lengths in the list.
    EXPECT_EQ(withTime.GetUnitCount(), 1u + 6u + 3u);
    EXPECT_EQ(withTime[7].id, q("m/s"));
    // 1 mm over the given time is 500 m/s and one raw step is 0.5 mm, thus 250 m/s; the factor
    // back to raw is 1 / 250 = 0.004.
    EXPECT_DOUBLE_EQ(withTime[7].factor, 1.0 / 500.0 / 0.5);
    EXPECT_DOUBLE_EQ(withTime[7].offset, -20);
    EXPECT_EQ(withTime[9].sortOrder, 9);

    const RTE::PreferredUnits celsius =
        RTE::PreferredUnits::fromLinearScale(Mv::LinearScale(1, 0, q("°C")), std::nullopt, q("raw"), q("raw"));
    // Entry 1 is K, the base of the temperature set, and entry 2 is °C, which equals the raw value
    // here.
    EXPECT_DOUBLE_EQ(celsius[1].offset, -273.15); // raw °C = K - 273.15
    EXPECT_DOUBLE_EQ(celsius[2].offset, 0);

    // Neither scale can be used: no registered set knows the pixel, and a factor of zero has no
    // inverse. Only the raw unit remains, even though a time is given, and it becomes the
    // preferred one.
    for (const Mv::LinearScale& unknown : {Mv::LinearScale(0.5, 10, q("pixel")), Mv::LinearScale(0, 10, q("mm"))}) {
        const RTE::PreferredUnits only = RTE::PreferredUnits::fromLinearScale(unknown, 2.0, q("counts"), q("counts"));
        EXPECT_EQ(only.GetAllUnitIds(), std::vector<QString>({q("counts")}));
        EXPECT_EQ(only.getPreferredUnitId(), q("counts"));
    }
}

TEST(PreferredUnits, CopiesAndPreferredId)
{
    RTE::PreferredUnits empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.GetTypeIdentifier(), q("PreferredUnits"));

    RTE::LengthUnits length;
    // The filter leaves the base m and one target, mm. The preferred unit starts as the base.
    length.SetFilter({q("mm"), q("m")});
    RTE::PreferredUnits fromSet(length);
    EXPECT_EQ(fromSet.GetBaseUnitId(), q("m"));
    EXPECT_EQ(fromSet.GetTargetUnits(true).size(), 1u);
    EXPECT_EQ(fromSet.getPreferredUnitId(), q("m"));
    EXPECT_FALSE(fromSet.isEmpty());

    fromSet.setPreferredUnitId(q("mm"));
    EXPECT_EQ(fromSet.getPreferredUnitId(), q("mm"));
    // An id outside the set does not keep the earlier choice: the preferred unit falls back to the
    // base. It is therefore set to mm again before the copies are checked.
    fromSet.setPreferredUnitId(q("cm"));
    EXPECT_EQ(fromSet.getPreferredUnitId(), q("m"));
    fromSet.setPreferredUnitId(q("mm"));

    RTE::PreferredUnits target(q("V"), QString());
    EXPECT_TRUE(target.GetBaseUnit().label.isEmpty());
    target.AppendTargetUnit(q("mV"), q("mV"), 0.001, 0);
    // Assignment replaces everything the target had, including V and mV, and brings the filter and
    // the preferred unit along.
    target = fromSet;
    EXPECT_EQ(target.GetAllUnitIds(), std::vector<QString>({q("m"), q("mm")}));
    EXPECT_EQ(target.getPreferredUnitId(), q("mm"));
    EXPECT_EQ(target.GetFilter(), fromSet.GetFilter());

    const std::unique_ptr<RTE::Units> clone = target.Clone();
    // The clone comes back as the base type, so the cast proves that the derived type survived,
    // and with it the preferred unit.
    const auto* preferred = dynamic_cast<const RTE::PreferredUnits*>(clone.get());
    ASSERT_TRUE(preferred);
    EXPECT_EQ(preferred->getPreferredUnitId(), q("mm"));

    // The target units go, as their factors referred to the old base. An empty label is replaced
    // by the id here, whereas the constructor above keeps it empty.
    target.changeBaseUnit(q("N"), QString());
    EXPECT_EQ(target.GetBaseUnit().label, q("N"));
    EXPECT_TRUE(target.GetTargetUnits(true).empty());
    target.clear();
    EXPECT_TRUE(target.GetBaseUnitId().isEmpty());
    // Clearing removes the units but not the filter.
    EXPECT_EQ(target.GetFilter(), fromSet.GetFilter());
}

} // namespace

} // namespace units_registry_test_file
