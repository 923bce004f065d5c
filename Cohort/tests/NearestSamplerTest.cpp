/*
 * Checks the resampling of a recording on a regular grid of crank angles, where each image shows
 * the exposure nearest to its angle. A sampler takes a source set, timestamps made of PPR step
 * intervals and exposures, a resolution and a provider that may be null. The intervals and the
 * resolution alone fix the angles; the exposures matter once an image is loaded or mapped to a
 * time. The tests follow that path: first the grid, then loading, and last the mapping between
 * image indices, times and angles.
 */
#include "Cohort/Nearest.h"

#include "RecordingTestSet.h"
#include "SamplerFixtures.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace nearest_sampler_test_file {

namespace {

using SamplerFixtures::Cycle;
using SamplerFixtures::FrameText;
using SamplerFixtures::OnEveryCdm;
using SamplerFixtures::PhaseUnits;
using SamplerFixtures::RecordingProvider;
using SamplerFixtures::Timestamps;
using SamplerFixtures::TimeUnits;
using SetApi::Private::Nearest;
using SetTest::RecordingTestSet;

// Dereferences each angle unchecked, which relies on crankAngleAt having a value for every index
// below size().
std::vector<double> SampledAngles(const Nearest& sampler)
{
    std::vector<double> angles;
    for (unsigned int i = 0; i < sampler.size(); ++i)
        angles.push_back(double(*sampler.crankAngleAt(i)));
    return angles;
}

// Each pair in steps holds the first and last angle of one PPR step, both inclusive; angles lists
// the expected grid in image order, interval after interval.
struct GridCase
{
    const char* name;
    std::vector<std::pair<double, double>> steps;
    double resolution;
    std::vector<double> angles;
};

TEST(NearestSampler, SamplesEveryPprStepByTruncatedSteps)
{
    // The walk starts at the lower bound and advances by the resolution; each position is divided
    // by the resolution, truncated and multiplied back. From 9 to 13 by 4 it visits 9 and 13,
    // which are 2.25 and 3.25 steps and so give 8 and 12: a sampled angle can lie below the start
    // of its interval.
    const GridCase cases[] = {
        // -2.5 and -1.5 truncate toward zero to -2 and -1; -0.5 and 0.5 both give 0; 1.5 lies above.
        {"negative start", {{-2.5, 1.2}}, 1.0, {-2.0, -1.0, 0.0}},
        {"single angle", {{10.0, 10.0}}, 2.0, {10.0}},
        {"bounds between steps", {{9.0, 13.0}}, 4.0, {8.0, 12.0}},
        // A repeat is dropped only within its own interval.
        {"shared end", {{0.0, 2.0}, {2.0, 4.0}}, 2.0, {0.0, 2.0, 2.0, 4.0}},
    };
    for (const GridCase& c : cases) {
        const Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({c.steps, OnEveryCdm()}),
                              c.resolution, nullptr);
        EXPECT_EQ(SampledAngles(sampler), c.angles) << c.name;
        // Past the grid the answer is an empty optional, whereas loadBuffer throws for such an
        // index.
        EXPECT_FALSE(sampler.crankAngleAt(unsigned(c.angles.size())).has_value()) << c.name;
    }
}

// Besides 0 and below, a resolution that no walk could finish is refused before any walking.
TEST(NearestSampler, RefusesAResolutionThatIsNoUsableStep)
{
    // NaN fails every ordered comparison, so a test for "not above 0" written as resolution <= 0
    // would let it through. At 1e-9 the 340 degrees of the interval below would take 3.4e11
    // strides.
    const double refused[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e-9, 1e-300};
    for (const double resolution : refused) {
        try {
            Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({{{-170.0, 170.0}}, OnEveryCdm()}),
                            resolution, nullptr);
            ADD_FAILURE() << "accepted " << resolution;
        } catch (const RTE::InvalidArgumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid resolution")) << resolution;
        }
    }
}

struct ExposureCase
{
    // Must not be 0, because its absolute value is also used as the resolution, and a resolution
    // of 0 is refused.
    double angle;
    unsigned int element; // the source element of the exposure nearest to the angle
    const char* actualPhase;
};

TEST(NearestSampler, ShowsTheExposureNearestToTheSampledAngle)
{
    // Exposure k lies at 10 k - 180 degrees; the resolution equals the angle, so it is sampled exactly.
    const ExposureCase cases[] = {
        {15.0, 19, "10.00 \u00B0CA"},    // a tie takes the earlier exposure
        {15.01, 20, "20.00 \u00B0CA"},   // just past the middle
        {10.0, 19, "10.00 \u00B0CA"},    // on an exposure
        {-180.0, 0, "-180.00 \u00B0CA"}, // the first
        {175.0, 35, "170.00 \u00B0CA"},  // above the last
    };
    for (const ExposureCase& c : cases) {
        auto source = std::make_shared<RecordingTestSet>(36, QStringLiteral("/sets/recording"), 2);
        // An angle divided by its own absolute value is exactly 1 or -1, so truncation leaves it
        // unchanged. With a resolution of 1, 15.01 would become 15 and test the tie again.
        Nearest sampler(source, Timestamps({{{c.angle, c.angle}}, OnEveryCdm()}), std::abs(c.angle), nullptr);
        ASSERT_EQ(sampler.size(), 1u) << c.angle;
        const std::unique_ptr<BufferApi::I_Buffer> buffer = sampler.loadBuffer(0);
        EXPECT_EQ(SetTest::LoadedElement(*buffer), QString::number(c.element)) << c.angle;
        for (unsigned int frame = 0; frame < 2; ++frame) {
            // AcqPhase keeps the angle asked for and AcqPhase.Actual the phase of the exposure
            // used, in both frames: 175.00 and 170.00 in the last case.
            EXPECT_EQ(FrameText(*buffer, frame, "AcqPhase"), QString::number(c.angle, 'f', 2) + " \u00B0CA");
            EXPECT_EQ(FrameText(*buffer, frame, "AcqPhase.Actual"), QString::fromUtf8(c.actualPhase)) << c.angle;
        }
    }
}

TEST(NearestSampler, PhaseTextHasTwoDecimalsAndTheDegreeSign)
{
    Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({{{12.5, 12.5}}, OnEveryCdm()}), 12.5,
                    nullptr);
    EXPECT_EQ(FrameText(*sampler.loadBuffer(0), 0, "AcqPhase"), QStringLiteral("12.50 \u00B0CA"));
}

TEST(NearestSampler, RefusesAnIndexPastTheSampledAngles)
{
    // The grid is 8 and 12, so 2 is the lowest index to be refused.
    Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({{{9.0, 13.0}}, OnEveryCdm()}), 4.0, nullptr);
    try {
        sampler.loadBuffer(2);
        ADD_FAILURE() << "index 2 accepted";
    } catch (const RTE::OutOfRangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid buffer index"));
    }
}

TEST(NearestSampler, ARecordingWithoutExposuresIsAFailedPrecondition)
{
    // The grid 0, 5, 10 comes from the PPR step alone, so the sampler has a size even without
    // exposures. Loading an image or finding its time needs an exposure to choose, and throws.
    Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({{{0.0, 10.0}}, {}}), 5.0, nullptr);
    ASSERT_EQ(sampler.size(), 3u);
    EXPECT_THROW(sampler.loadBuffer(0), RTE::PreconditionFailed);
    EXPECT_THROW(sampler.mapToValue(0, TimeUnits()), RTE::PreconditionFailed);
}

TEST(NearestSampler, GivesTheProviderThePprStepOfTheShownExposure)
{
    auto provider = std::make_shared<RecordingProvider>();
    // The second PPR step holds exposure 20 at 20 degrees, its end within the step tolerance.
    Nearest sampler(std::make_shared<RecordingTestSet>(36, QStringLiteral("/sets/recording"), 2),
                    Timestamps({{{-30.0, -10.0}, {20.0, 20.0}}, OnEveryCdm(), 1.0}), 20.0, provider);
    // The first PPR step gives -1.5 and -0.5 steps, hence the angles -20 and 0; image 2 is
    // therefore the 20 degrees of the second.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = sampler.loadBuffer(2);
    EXPECT_EQ(SetTest::LoadedElement(*buffer), QStringLiteral("20"));
    // Step indices count from 0. The provider is asked once for the buffer and then once for each
    // frame, in this order.
    EXPECT_EQ(provider->calls, (QStringList{"buffer step 1", "frame 0 step 1", "frame 1 step 1"}));
    EXPECT_EQ(FrameText(*buffer, 1, "Host.Frame"), QStringLiteral("1"));
}

TEST(NearestSampler, MapsBetweenImagesTimesAndAngles)
{
    auto source = std::make_shared<RecordingTestSet>(36);
    const Nearest sampler(source, Timestamps({{{-20.0, 20.0}}, OnEveryCdm()}), 10.0, nullptr);
    // These images show exposures 16 to 20, so their times run from 16 to 20 microseconds.
    ASSERT_EQ(SampledAngles(sampler), (std::vector<double>{-20.0, -10.0, 0.0, 10.0, 20.0}));
    // Image 3 shows 10 degrees, exposure 19, taken 19 microseconds into the cycle.
    EXPECT_DOUBLE_EQ(sampler.mapToValue(3, TimeUnits()), 19.0);
    EXPECT_DOUBLE_EQ(sampler.mapToValue(3, PhaseUnits()), 10.0);
    // An index past the end is taken as the last image.
    EXPECT_DOUBLE_EQ(sampler.mapToValue(99, PhaseUnits()), 20.0);
    const SetApi::RangeUnits other(QStringLiteral("Other"), QString(), QString(), QString());
    EXPECT_DOUBLE_EQ(sampler.mapToValue(1, other), 1001.0);

    // -15 lies halfway between images 0 and 1 and gives the later one, while a tie between
    // exposures takes the earlier.
    EXPECT_EQ(sampler.mapToIndex(-15.0, PhaseUnits()), 1u);
    EXPECT_EQ(sampler.mapToIndex(90.0, PhaseUnits()), 4u);
    EXPECT_EQ(sampler.mapToIndex(19.2, TimeUnits()), 3u);
    // Converting 1e30 or NaN directly to an integer would be undefined behaviour in C++; the
    // expected results are the last image and image 0.
    EXPECT_EQ(sampler.mapToIndex(1e30, TimeUnits()), 4u);
    EXPECT_EQ(sampler.mapToIndex(std::numeric_limits<double>::quiet_NaN(), TimeUnits()), 0u);
    EXPECT_EQ(sampler.mapToIndex(19.2, other), 0u);
}

TEST(NearestSampler, AnEmptySamplerMapsToNothing)
{
    // Without PPR steps and exposures there is no interval to sample.
    const Nearest sampler(std::make_shared<RecordingTestSet>(36), Timestamps({{}, {}}), 1.0, nullptr);
    EXPECT_EQ(sampler.size(), 0u);
    // With no angles the time is NaN and nothing is thrown, unlike a grid without exposures. Index
    // 0 comes back although no image 0 exists, so a caller has to look at size() first.
    EXPECT_TRUE(std::isnan(sampler.mapToValue(0, TimeUnits())));
    EXPECT_EQ(sampler.mapToIndex(5.0, PhaseUnits()), 0u);
}

} // namespace

} // namespace nearest_sampler_test_file
