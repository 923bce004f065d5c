/*
 * Tests the view that PassThrough lays over a recorded set, where image i of the view is source
 * image i plus the number of skipped leading exposures. Each test builds a cycle's timestamps and
 * a recording source, wraps both in a sampler, and checks the loaded buffers, the size or the
 * mapping between indices and values. The source and the provider keep a record of calls, so the
 * tests also see what was not asked for. Hooks on the source must be set before the first load,
 * since they put attributes on the buffer that the sampler then adds to.
 */
#include "Cohort/PassThrough.h"

#include "RecordingTestSet.h"
#include "SamplerFixtures.h"

#include "Keel/DeviceDataCollection.h"
#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DeviceData.h"
#include "Tessera/DeviceDataAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace pass_through_sampler_test_file {

namespace {

using SamplerFixtures::Cycle;
using SamplerFixtures::FrameText;
using SamplerFixtures::OnEveryCdm;
using SamplerFixtures::PhaseUnits;
using SamplerFixtures::RecordingProvider;
using SamplerFixtures::Timestamps;
using SamplerFixtures::TimeUnits;
using SetApi::Private::PassThrough;
using SetTest::RecordingTestSet;

// 100 exposures 0.3 microseconds apart, from -180 degrees in steps of 3 degrees; with a PPR step
// tolerance of 8 degrees the three below -172 degrees are skipped.
Cycle HundredExposures()
{
    Cycle cycle{{{-100.0, 100.0}}, {}, 8.0};
    // Time and angle advance together, 3 degrees per 0.3 microseconds, so exposure k lies at -180
    // + 3k degrees: exposure 2 at -174 is still skipped and exposure 3 at -171 is the first one
    // kept.
    for (int k = 0; k < 100; ++k)
        cycle.exposures.push_back(0.3 * k);
    return cycle;
}

TEST(PassThroughSampler, HidesTheSkippedLeadingImages)
{
    auto source = std::make_shared<RecordingTestSet>(100, QStringLiteral("/sets/recording"), 2);
    PassThrough sampler(source, Timestamps(HundredExposures()), nullptr);
    EXPECT_EQ(sampler.size(), 97u);

    const std::unique_ptr<BufferApi::I_Buffer> first = sampler.loadBuffer(0);
    EXPECT_EQ(SetTest::LoadedElement(*first), QStringLiteral("3"));
    EXPECT_EQ(FrameText(*first, 1, "AcqPhase"), QStringLiteral("-171.00 \u00B0CA"));
    EXPECT_EQ(FrameText(*first, 1, "AcqPhase.Actual"), QString());
    EXPECT_EQ(SetTest::LoadedElement(*sampler.loadBuffer(96)), QStringLiteral("99"));
    EXPECT_NEAR(double(*sampler.crankAngleAt(0)), -171.0, 1e-9);
    EXPECT_FALSE(sampler.crankAngleAt(97).has_value());
    // The message is checked as well as the type, which EXPECT_THROW alone would not do.
    // ADD_FAILURE covers the case that nothing is thrown.
    try {
        sampler.loadBuffer(97);
        ADD_FAILURE() << "index 97 accepted";
    } catch (const RTE::OutOfRangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid buffer index"));
    }
    // The record holds source indices, so view images 0 and 96 appear as 3 and 99. The refused
    // index 97 would be source image 100; its absence shows that the refusal came before any load
    // was recorded.
    EXPECT_EQ(source->loaded, (std::vector<unsigned int>{3, 99}));
}

struct SizeCase
{
    unsigned int sourceSize;
    double tolerance; // of the PPR steps, which sets the skip count
    std::uint64_t size;
};

// The size must stop at zero: with 2 images and 3 skipped, a plain unsigned subtraction would wrap
// to a huge count.
TEST(PassThroughSampler, SizeIsTheSourceLessTheSkipCount)
{
    const SizeCase cases[] = {
        {100, 0.0, 100}, // nothing skipped: the source as it is
        {10, 8.0, 7},
        {3, 8.0, 0},
        {2, 8.0, 0}, // fewer images than skipped
    };
    for (const SizeCase& c : cases) {
        // The cycle keeps its 100 exposures in every case, so the size has to follow the source's
        // image count and not the number of timestamps.
        Cycle cycle = HundredExposures();
        cycle.minimalPprDistance = c.tolerance;
        PassThrough sampler(std::make_shared<RecordingTestSet>(c.sourceSize), Timestamps(cycle), nullptr);
        EXPECT_EQ(sampler.size(), c.size) << c.sourceSize << " " << c.tolerance;
        if (c.size == 0) {
            EXPECT_THROW(sampler.loadBuffer(0), RTE::OutOfRangeError);
        }
    }
}

// Whether a cycle number is kept is decided for each frame and each attribute: frame 0 keeps its
// own AcqCycle but still receives the absolute cycle it lacks, while its old phase is overwritten.
TEST(PassThroughSampler, KeepsCycleNumbersAFrameHasAndAlwaysSetsThePhase)
{
    auto source = std::make_shared<RecordingTestSet>(36, QStringLiteral("/sets/recording"), 2);
    source->decorate = [](BufferApi::I_Buffer& buffer) {
        BufferApi::C_FrameAttributes frame(buffer.GetFrame(0));
        frame.SetString("AcqCycle", QStringLiteral("77"));
        frame.SetString("AcqPhase", QStringLiteral("old"));
    };
    Cycle cycle{{}, OnEveryCdm()};
    cycle.cycle = 4;
    cycle.absoluteCycle = 41;
    PassThrough sampler(source, Timestamps(cycle), nullptr);
    const std::unique_ptr<BufferApi::I_Buffer> buffer = sampler.loadBuffer(19);
    EXPECT_EQ(FrameText(*buffer, 0, "AcqCycle"), QStringLiteral("77"));
    // The numbers written are one higher than those in the cycle: 4 gives 5, and 41 gives 42.
    EXPECT_EQ(FrameText(*buffer, 1, "AcqCycle"), QStringLiteral("5"));
    EXPECT_EQ(FrameText(*buffer, 0, "Acq.AbsoluteCycle"), QStringLiteral("42"));
    EXPECT_EQ(FrameText(*buffer, 1, "Acq.AbsoluteCycle"), QStringLiteral("42"));
    EXPECT_EQ(FrameText(*buffer, 0, "AcqPhase"), QStringLiteral("10.00 \u00B0CA"));
}

TEST(PassThroughSampler, NumbersTheEngineSpeedsAfterTheSignalsTheBufferHolds)
{
    auto source = std::make_shared<RecordingTestSet>(36);
    source->decorate = [](BufferApi::I_Buffer& buffer) {
        RTE::DeviceDataCollection present;
        for (const char* name : {"Pressure", "Temperature"}) {
            auto properties = std::make_shared<RTE::DeviceDataStatic>();
            properties->name = QString::fromLatin1(name);
            present.Append(std::make_unique<RTE::DeviceDataT<double>>(properties, std::vector<double>{1.0}));
        }
        BufferApi::Private::C_BufferAttributeSink sink(&buffer);
        present.Write(sink);
    };
    // Kept in a variable because the expected speeds below are read from the same timestamps the
    // sampler gets.
    const RTE::CycleTimestamps timestamps = Timestamps({{}, OnEveryCdm()});
    PassThrough sampler(source, timestamps, nullptr);
    std::unique_ptr<BufferApi::I_Buffer> buffer = sampler.loadBuffer(5);

    const DataObjects::BufferAttributes global(*buffer);
    const DataObjects::DeviceData deviceSignals(global);
    // An assertion that ends the test, since the lookups at positions 2 and 3 need four signals:
    // the two already in the buffer, then the two engine speeds.
    ASSERT_EQ(deviceSignals.size(), 4);
    EXPECT_EQ(deviceSignals.nameAt(0), QStringLiteral("Pressure"));
    EXPECT_EQ(deviceSignals.nameAt(2), QStringLiteral("Engine.Speed.Average"));
    EXPECT_EQ(deviceSignals.nameAt(3), QStringLiteral("Engine.Speed"));
    const RTE::DeviceDataT<double> average = deviceSignals.at(2);
    EXPECT_EQ(average.getAlias(), QStringLiteral("Engine Speed (Cycle average)"));
    EXPECT_EQ(average.getScaleI().getUnit(), QStringLiteral("RPM"));
    EXPECT_EQ(average.getChannel(), 1u);
    ASSERT_EQ(average.getTraceData().size(), 1u);
    // The average comes from the speed of the whole cycle, while the second signal holds the speed
    // at exposure 5, the image loaded.
    EXPECT_DOUBLE_EQ(average.getTraceData()[0], timestamps.rpm()->get());
    ASSERT_EQ(deviceSignals.at(3).getTraceData().size(), 1u);
    EXPECT_DOUBLE_EQ(deviceSignals.at(3).getTraceData()[0],
                     timestamps.rpmAt(RTE::CycleTimestamps::ExposureIndex(5))->get());
}

TEST(PassThroughSampler, CallsTheProviderOnlyForExposuresWithAnAngleAmongTheCdms)
{
    auto provider = std::make_shared<RecordingProvider>();
    // 100 exposures but 36 CDMs: exposures 36 and on get no provider attributes.
    PassThrough sampler(std::make_shared<RecordingTestSet>(100, QStringLiteral("/sets/recording"), 2),
                        Timestamps(HundredExposures()), provider);
    const std::unique_ptr<BufferApi::I_Buffer> buffer = sampler.loadBuffer(0);
    // Exposure 3 at -171 degrees lies in no PPR step.
    EXPECT_EQ(provider->calls, (QStringList{"buffer", "frame 0", "frame 1"}));
    EXPECT_EQ(FrameText(*buffer, 1, "Host.Frame"), QStringLiteral("1"));
    // Cleared so that the next check sees only the second load, view image 40, which is exposure
    // 43 and so past the last CDM.
    provider->calls.clear();
    sampler.loadBuffer(40);
    EXPECT_TRUE(provider->calls.isEmpty());
}

TEST(PassThroughSampler, MapsPastTheSkippedImages)
{
    auto source = std::make_shared<RecordingTestSet>(100);
    const PassThrough sampler(source, Timestamps(HundredExposures()), nullptr);
    // View image 2 is exposure 5, 1.5 microseconds into the cycle at -165 degrees.
    EXPECT_NEAR(sampler.mapToValue(2, TimeUnits()), 1.5, 1e-9);
    EXPECT_NEAR(sampler.mapToValue(2, PhaseUnits()), -165.0, 1e-9);
    const SetApi::RangeUnits other(QStringLiteral("Other"), QString(), QString(), QString());
    // With units that are neither time nor phase, the expected values are 1000 plus a source
    // index: view image 2 is source image 5, and the index 500, far past the end, gives the last
    // image, 99.
    EXPECT_DOUBLE_EQ(sampler.mapToValue(2, other), 1005.0);
    EXPECT_DOUBLE_EQ(sampler.mapToValue(500, other), 1099.0);

    EXPECT_EQ(sampler.mapToIndex(1.5, TimeUnits()), 2u);
    EXPECT_EQ(sampler.mapToIndex(-165.0, PhaseUnits()), 2u);
    EXPECT_EQ(sampler.mapToIndex(0.3, TimeUnits()), 0u); // a skipped exposure
    EXPECT_EQ(sampler.mapToIndex(1.5, other), 0u);

    // Two images against three skipped leave an empty view. Its value is NaN, but its index is 0,
    // the same as for a valid first image, so a caller has to check the size before loading.
    const PassThrough empty(std::make_shared<RecordingTestSet>(2), Timestamps(HundredExposures()), nullptr);
    EXPECT_TRUE(std::isnan(empty.mapToValue(0, TimeUnits())));
    EXPECT_EQ(empty.mapToIndex(1.5, TimeUnits()), 0u);
}

} // namespace

} // namespace pass_through_sampler_test_file
