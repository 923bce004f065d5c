/*
 * Checks how CycleTimestamps turns the times of an engine cycle, its CDMs and its exposures into
 * crank angles, speeds, PPR steps and averaged samples. Small helpers build settings and time
 * lists from plain microseconds, and the tests construct a cycle from them and compare its answers
 * with values worked out by hand. A complete 720-degree cycle runs from -360 to 360 degrees; with
 * one end unknown, the angles are counted from the end that is given. Inputs that must be refused
 * are rows of a table, run through one parameterized test that checks both exception type and
 * message.
 */
#include "Keel/CycleTimestamps.h"

#include "Keel/Exception.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace cycle_timestamps_test_file {

namespace {

using RTE::CycleTimestamps;
using RTE::TimeSpan;

// TimeSpan ticks in one microsecond, so Us(250) holds 250000000 ticks.
constexpr std::int64_t us = 1000000;

// The cast drops any fraction of a tick; the whole microseconds used in these tests convert
// exactly.
TimeSpan Us(double microseconds)
{
    return TimeSpan(static_cast<std::int64_t>(microseconds * us));
}

// Keeps the given order and does not sort, so a descending list reaches the constructor as
// written.
std::vector<TimeSpan> Times(std::initializer_list<double> microseconds)
{
    std::vector<TimeSpan> times;
    for (double t : microseconds)
        times.push_back(Us(t));
    return times;
}

// An end passed as nullopt is not assigned, which is how a test asks for a cycle with an open
// start or end. Settings not named here, such as the PPR steps, keep their defaults.
CycleTimestamps::Settings Cycle(double degrees, std::optional<double> start, std::optional<double> nextStart,
                                unsigned int cdmsPerCycle = 720)
{
    CycleTimestamps::Settings settings;
    settings.degreesPerCycle = degrees;
    settings.cdmsPerCycle = cdmsPerCycle;
    if (start)
        settings.start = Us(*start);
    if (nextStart)
        settings.nextStart = Us(*nextStart);
    return settings;
}

// Stops at the first index without an angle, so the length of the result also tells how many
// angles there are.
std::vector<double> Angles(const CycleTimestamps& cycle)
{
    std::vector<double> angles;
    for (unsigned i = 0; cycle.crankAngleAt(i); ++i)
        angles.push_back(*cycle.crankAngleAt(i));
    return angles;
}

// The full cycle of the examples: 0 to 1000 µs, CDMs every 250 µs, 720 degrees, so 180 degrees per CDM.
CycleTimestamps FullCycle(std::initializer_list<double> exposures)
{
    return CycleTimestamps(Cycle(720, 0, 1000), Times({0, 250, 500, 750}), Times(exposures));
}

// The exposure at 125 lies halfway between the CDMs at 0 (-360 degrees) and 250 (-180), giving
// -270. The one at 875 has no later CDM and is placed halfway between 750 (180 degrees) and the
// next start (360), giving 270.
TEST(CycleTimestamps, FullCycleInterpolatesBetweenCdmsAndTowardTheNextStart)
{
    const CycleTimestamps cycle = FullCycle({125, 375, 875});
    EXPECT_EQ(Angles(cycle), (std::vector<double>{-270, -90, 270}));
    EXPECT_TRUE(cycle.isFullCycle());
    EXPECT_FALSE(cycle.isIncomplete());
    EXPECT_TRUE(cycle.isPrePprCycle());
    EXPECT_EQ(cycle.cyclePeriod(), Us(1000));
    // 720 degrees are two revolutions; two in 1 ms make 2000 per second, or 120000 per minute.
    EXPECT_EQ(cycle.rpm()->get(), 120000.0);
    EXPECT_EQ(cycle.crankAngleAt(0)->degreesPerCycle(), RTE::DegreesPerCycle(720));
    EXPECT_EQ(cycle.exposureTimeAt(2), Us(875));
    EXPECT_FALSE(cycle.exposureTimeAt(3));
    EXPECT_FALSE(cycle.crankAngleAt(3));
}

// The CDM at 100 counts as -360 degrees although the cycle starts at 0. The exposure at 225 is
// halfway to the CDM at 350, one step of 360 degrees later, and so gets -180. The exposure at 50
// still counts in exposureCount.
TEST(CycleTimestamps, FullCyclePassesOverExposuresBeforeTheFirstCdm)
{
    const CycleTimestamps cycle(Cycle(720, 0, 1000), Times({100, 350}), Times({50, 225}));
    // The CDM step is 720 / 2 recorded CDMs; the first exposure gets no angle.
    EXPECT_EQ(Angles(cycle), (std::vector<double>{-360 + 0.5 * 360}));
    EXPECT_EQ(cycle.exposureCount(), 2u);
}

// The exposure at -100 precedes the first CDM and takes that CDM's angle, 0 degrees. The one at
// 125 is half a step further, at 45, and the one at 875 is half a step past the last CDM at 270,
// at 315.
TEST(CycleTimestamps, StartMissingCountsBackFromTheNextStart)
{
    const CycleTimestamps cycle(Cycle(720, std::nullopt, 1000, 8), Times({0, 250, 500, 750}),
                                Times({-100, 125, 875}));
    // CDM step 90 degrees; the first recorded CDM is number 4 of 8, at 0 degrees.
    EXPECT_EQ(Angles(cycle), (std::vector<double>{0, 45, 315}));
    EXPECT_TRUE(cycle.isStartMissing());
    // A period needs both starts; the speed below can do with one.
    EXPECT_FALSE(cycle.cyclePeriod());
    // [0, 360] between the first CDM and the next start: 360 degrees in 1 ms.
    EXPECT_EQ(cycle.rpm()->get(), 60000.0);
}

// Counting back needs the number of CDMs in a full cycle to be at least the number recorded; here
// 4 are recorded and 3 allowed. The expected message quotes the checked expression, so renaming
// its members changes this text too.
TEST(CycleTimestamps, StartMissingRefusesMoreCdmsThanACycleHolds)
{
    try {
        CycleTimestamps(Cycle(720, std::nullopt, 1000, 3), Times({0, 250, 500, 750}), Times({125}));
        ADD_FAILURE() << "no exception";
    } catch (const RTE::PostconditionFailed& e) {
        EXPECT_EQ(e.message(), "Postcondition failed: m_settings.cdmsPerCycle >= m_cdms.size()");
    }
}

// With 8 CDMs per cycle the step is 90 degrees, which puts the last CDM, at 500, at -360 + 2 * 90
// = -180. Without a next start there is nothing to interpolate toward, so the exposures at 600 and
// 900 both stay there.
TEST(CycleTimestamps, EndMissingGivesLateExposuresTheLastCdmAngle)
{
    const CycleTimestamps cycle(Cycle(720, 0, std::nullopt, 8), Times({0, 250, 500}), Times({125, 600, 900}));
    EXPECT_EQ(Angles(cycle), (std::vector<double>{-315, -180, -180}));
    EXPECT_TRUE(cycle.isEndMissing());
    // [-360, -180] between the start and the last CDM: 180 degrees in 500 µs.
    EXPECT_EQ(cycle.rpm()->get(), 60000.0);
    // A single CDM at the start spans no time and no angle, so no speed can be given.
    EXPECT_FALSE(CycleTimestamps(Cycle(720, 0, std::nullopt, 8), Times({0}), {}).rpm());
}

// One refused input: the constructor arguments, the check for the exception type and the exact
// message.
struct InvalidCase
{
    const char* name;
    CycleTimestamps::Settings settings;
    std::vector<TimeSpan> cdms;
    std::vector<TimeSpan> exposures;
    // The exception type is a template argument and cannot be stored in a row, so each row holds a
    // function that already has it built in.
    std::function<void(const CycleTimestamps::Settings&, const std::vector<TimeSpan>&, const std::vector<TimeSpan>&)>
        expectThrow;
    QString message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InvalidCase. Failures then show the case name instead of the raw bytes of the object.
void PrintTo(const InvalidCase& c, std::ostream* os)
{
    *os << c.name;
}

class CycleTimestampsInvalid : public ::testing::TestWithParam<InvalidCase>
{
};

// The returned lambda captures nothing and fits the std::function of InvalidCase. EXPECT_THROW
// reports a wrong or absent exception without ending the test, so the message is still compared
// afterwards.
template <class E>
auto Throws()
{
    return [](const CycleTimestamps::Settings& s, const std::vector<TimeSpan>& c, const std::vector<TimeSpan>& e) {
        EXPECT_THROW(CycleTimestamps(s, c, e), E);
    };
}

// Builds the cycle twice because EXPECT_THROW does not hand out the exception it caught: the first
// run checks the type, the second reads the message. If nothing is thrown, the first run has
// already reported it.
TEST_P(CycleTimestampsInvalid, AreRefusedWithTheirReason)
{
    const InvalidCase& c = GetParam();
    c.expectThrow(c.settings, c.cdms, c.exposures);
    try {
        CycleTimestamps(c.settings, c.cdms, c.exposures);
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), c.message);
    }
}

// A time equal to the next start is refused, as 100 in a cycle from 10 to 100 shows. In the two
// descending rows the first and last times lie inside the cycle, so only the order, 20, 10, 30 or
// 50, 40, 60, can be the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Times, CycleTimestampsInvalid,
    ::testing::Values(
        InvalidCase{"NoStarts", Cycle(720, std::nullopt, std::nullopt), {}, {}, Throws<RTE::InvalidArgumentError>(),
                    "At least start or end has to be specified"},
        InvalidCase{"StartsReversed", Cycle(720, 10, 5), {}, {}, Throws<RTE::LogicError>(),
                    "Start of following cycle is before start of this cycle"},
        InvalidCase{"CdmBeforeStart", Cycle(720, 10, 100), Times({5, 20}), {}, Throws<RTE::LogicError>(),
                    "First CDM is before start of cycle"},
        InvalidCase{"ExposureBeforeStart", Cycle(720, 10, 100), {}, Times({9}), Throws<RTE::LogicError>(),
                    "First exposure is before start of cycle"},
        InvalidCase{"CdmAtNextStart", Cycle(720, 10, 100), Times({20, 100}), {}, Throws<RTE::LogicError>(),
                    "Last CDM is at or after start of next cycle"},
        InvalidCase{"ExposureAtNextStart", Cycle(720, 10, 100), {}, Times({100}), Throws<RTE::LogicError>(),
                    "Last exposure is at or after start of next cycle"},
        InvalidCase{"CdmsDescending", Cycle(720, 0, 100), Times({20, 10, 30}), {}, Throws<RTE::InvalidArgumentError>(),
                    "CDM times are not ascending"},
        InvalidCase{"ExposuresDescending", Cycle(720, 0, 100), Times({0}), Times({50, 40, 60}),
                    Throws<RTE::InvalidArgumentError>(), "Exposure times are not ascending"}));

// Steps [-360, -180] and [0, 180] of a 720-degree cycle; the angle of an exposure at t µs is 0.72 t - 360.
CycleTimestamps PprCycle(std::initializer_list<double> exposures, double minimalDistance = 5)
{
    CycleTimestamps::Settings settings = Cycle(720, 0, 1000);
    settings.pprSteps = {{RTE::CrankAngle(-360, 720), RTE::CrankAngle(-180, 720)},
                         {RTE::CrankAngle(0, 720), RTE::CrankAngle(180, 720)}};
    // This one distance serves two purposes: the tolerance past the end of a step and the zone at
    // the cycle's start whose exposures count as skipped.
    settings.minimalPprDistance = RTE::CrankAngle(minimalDistance, 720);
    return CycleTimestamps(settings, Times({0, 250, 500, 750}), Times(exposures));
}

TEST(CycleTimestamps, ExposuresMapToThePprStepThatHoldsThem)
{
    // -356.4, -288, -176.4 (within 5 degrees past the first step), -72 (in no step), 72, 144.
    const CycleTimestamps cycle = PprCycle({5, 100, 255, 400, 600, 700});
    EXPECT_TRUE(cycle.isPprCycle());
    // Exposure index to step index. Exposure 2 is 3.6 degrees past -180 and still belongs to step
    // 0; exposure 3 has no entry. Exposure 0 is mapped even though it also counts as skipped
    // below.
    const std::map<std::uint64_t, std::uint64_t> expected{{0, 0}, {1, 0}, {2, 0}, {4, 1}, {5, 1}};
    EXPECT_EQ(cycle.exposureToPprMap(), expected);
    EXPECT_FALSE(cycle.pprStepAt(3));
    EXPECT_EQ(cycle.pprStepAt(4), 1u);
    EXPECT_FALSE(cycle.pprStepAt(6));
    EXPECT_EQ(cycle.pprSteps().size(), 2u);
    // Only the exposure within the minimal distance of the cycle's start is skipped.
    EXPECT_EQ(cycle.skipCount(), 1u);
}

// The exposure at 255 is 3.6 degrees past the first step, more than the 1 degree allowed here, so
// index 1 is absent from the map.
TEST(CycleTimestamps, WithoutTheToleranceAnExposureJustPastAStepStaysUnmapped)
{
    const CycleTimestamps cycle = PprCycle({100, 255, 600}, 1);
    const std::map<std::uint64_t, std::uint64_t> expected{{0, 0}, {2, 1}};
    EXPECT_EQ(cycle.exposureToPprMap(), expected);
}

// The single step runs from the first exposure's angle to the last one's. It is not entered in the
// exposure map, and without exposures there is no step at all.
TEST(CycleTimestamps, WithoutPprStepsTheExposuresSpanOneStep)
{
    const CycleTimestamps cycle = FullCycle({125, 875});
    const auto steps = cycle.pprSteps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(double(steps[0].lower()), -270.0);
    EXPECT_EQ(double(steps[0].upper()), 270.0);
    EXPECT_EQ(cycle.skipCount(), 0u);
    EXPECT_TRUE(cycle.exposureToPprMap().empty());
    EXPECT_TRUE(FullCycle({}).pprSteps().empty());
}

// A default-made interval has neither bound, and reading one raises the standard library's
// exception, not one of the RTE types.
TEST(CycleTimestamps, PprStepsWithAnUnknownBoundCannotBeUsed)
{
    CycleTimestamps::Settings settings = Cycle(720, 0, 1000);
    settings.pprSteps = {Mv::Interval<RTE::CrankAngle>()};
    EXPECT_THROW(CycleTimestamps(settings, Times({0}), Times({10})), std::bad_optional_access);
}

// -180 is 90 degrees from both -270 and -90 and goes to exposure 0; likewise 625 µs is 250 from
// both 375 and 875 and goes to exposure 1, while 626 goes to 2. Values outside the exposures take
// the first or last one.
TEST(CycleTimestamps, NearestExposureTiesGoToTheEarlierOne)
{
    const CycleTimestamps cycle = FullCycle({125, 375, 875}); // -270, -90, 270 degrees
    const std::pair<double, std::uint64_t> byAngle[] = {{-180, 0}, {-300, 0}, {-200, 0}, {-170, 1}, {0, 1}, {90, 1}, {300, 2}};
    for (const auto& [angle, exposure] : byAngle)
        EXPECT_EQ(cycle.nearestExposure(RTE::CrankAngle(angle, 720)), exposure) << angle;
    const std::pair<double, std::uint64_t> byTime[] = {{250, 0}, {0, 0}, {626, 2}, {625, 1}, {999, 2}};
    for (const auto& [time, exposure] : byTime)
        EXPECT_EQ(cycle.nearestExposure(Us(time)), exposure) << time;

    EXPECT_EQ(FullCycle({600}).nearestExposure(RTE::CrankAngle(-300, 720)), 0u);
    EXPECT_FALSE(FullCycle({}).nearestExposure(Us(5)));
}

// The gaps are 10, 5 and 25, so the answer is 5. Asking again and asking a copy must give the
// same; fewer than two times leave no gap to measure.
TEST(CycleTimestamps, ImagePeriodIsTheShortestGap)
{
    const CycleTimestamps cycle(Cycle(720, 0, 100), {}, Times({0, 10, 15, 40}));
    EXPECT_EQ(cycle.imagePeriod(), Us(5));
    EXPECT_EQ(cycle.imagePeriod(), Us(5));
    EXPECT_EQ(CycleTimestamps(cycle).imagePeriod(), Us(5));
    EXPECT_FALSE(CycleTimestamps(Cycle(720, 0, 100), {}, Times({3})).imagePeriod());
    EXPECT_EQ(FullCycle({}).minimalCdmDistance(), Us(250));
    EXPECT_FALSE(CycleTimestamps(Cycle(720, 0, 100), Times({1}), {}).minimalCdmDistance());
}

// From 125 to 375 the crank turns 180 degrees in 250 µs, from 375 to 875 it turns 360 in 500 µs;
// both are 120000 rpm. A lone exposure has no neighbour and gets no speed.
TEST(CycleTimestamps, RpmAtUsesTheNeighbouringExposures)
{
    const CycleTimestamps cycle = FullCycle({125, 375, 875}); // -270, -90, 270 degrees
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(cycle.rpmAt(i)->get(), 120000.0) << i;
    EXPECT_FALSE(cycle.rpmAt(3));
    EXPECT_FALSE(FullCycle({600}).rpmAt(0));
}

TEST(CycleTimestamps, MapToCrankAngleAveragesEachCdmWindow)
{
    const CycleTimestamps cycle = FullCycle({});
    std::vector<RTE::TimeSample> series;
    // Each value equals its time in microseconds, which lets the expected means be read straight
    // from the window times.
    for (int t = 0; t <= 750; t += 50)
        series.emplace_back(Us(t), t);

    const std::vector<RTE::CrankAngleSample> samples = cycle.mapToCrankAngle(series);
    ASSERT_EQ(samples.size(), 4u);
    const double angles[] = {-360, -180, 0, 180};
    // Windows [0, 125], [125, 375], [375, 625], [625, 750]; a value interpolated at an
    // upper end that no sample hits joins the mean.
    const double means[] = {(0 + 50 + 100 + 125) / 4.0, (150 + 200 + 250 + 300 + 350 + 375) / 6.0,
                            (400 + 450 + 500 + 550 + 600 + 625) / 6.0, (650 + 700 + 750) / 3.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(double(samples[i].angle), angles[i]) << i;
        EXPECT_FLOAT_EQ(float(samples[i].value), float(means[i])) << i;
    }

    // The series now covers only the windows [125, 375] and [375, 625] completely. The first and
    // last CDM drop out, so the result begins at -180 degrees.
    const std::vector<RTE::TimeSample> inner(series.begin() + 2, series.end() - 1); // 100 to 700 µs
    const auto inside = cycle.mapToCrankAngle(inner);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(double(inside[0].angle), -180.0);
    EXPECT_TRUE(cycle.mapToCrankAngle({}).empty());
}

// The step is 90 degrees and 6 of the 8 CDMs are absent before the first recorded one, giving -360
// + 6 * 90 = 180.
TEST(CycleTimestamps, MapToCrankAngleCountsMissingCdmsOfAnOpenStart)
{
    const CycleTimestamps cycle(Cycle(720, std::nullopt, 1000, 8), Times({0, 250}), {});
    std::vector<RTE::TimeSample> series{{Us(0), 1}, {Us(500), 3}};
    const auto samples = cycle.mapToCrankAngle(series);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(double(samples[0].angle), 180.0); // CDM 6 of 8
    EXPECT_EQ(double(samples[1].angle), 270.0);
}

} // namespace

} // namespace cycle_timestamps_test_file
