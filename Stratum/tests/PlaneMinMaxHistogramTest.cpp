/*
 * Checks C_PlaneMinMaxHistogram, which finds the value range of one or more planes, optionally
 * leaving out a percentage at both ends. The order of calls matters: settings first, then Process
 * for each plane, then Finish with a mode, and only then the getters. Values and Ramp build
 * one-row frames with known contents, and Statistics runs the whole sequence for a single plane.
 * At 100 percent the exact extremes are expected; below that the bounds are edges of histogram
 * bins, which explains the odd factors and tolerances.
 */
#include "Stratum/C_CompatibleVectorPlaneAccess.h"
#include "Stratum/C_PlaneMinMaxHistogram.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace plane_min_max_histogram_test_file {

using namespace BufferApi;
using Histogram = C_PlaneMinMaxHistogram;

namespace {

// Puts the values side by side in a frame one pixel high, so the x position is the index into the
// list.
std::unique_ptr<I_FrameImage> Values(E_DataType type, const std::vector<double>& values)
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(type, unsigned(values.size()), 1, 1));
    for (unsigned x = 0; x < values.size(); ++x)
        frame->SetPixel(x, 0, 0, values[x]);
    return frame;
}

std::vector<double> Ramp(unsigned count)
{
    std::vector<double> values;
    for (unsigned i = 0; i < count; ++i)
        values.push_back(i);
    return values;
}

// The three results of a finished histogram, copied out so that they outlive it.
struct Result
{
    double min;
    double max;
    std::uint32_t count;
};

// One full pass over plane 0 with neither mask use nor a vector component set.
Result Statistics(double percent, I_FrameImage* frame, Histogram::CMMode_t mode = Histogram::CMMode_MinMax)
{
    Histogram histogram(percent);
    histogram.Process(frame, 0u);
    histogram.Finish(mode);
    return {histogram.GetMin(), histogram.GetMax(), histogram.GetCount()};
}

// Each element type goes its own way through the histogram: 16-bit values are counted per
// value, the others read one by one.
TEST(PlaneStatistics, PercentileBoundsAreLowerBinEdges)
{
    // The range 0 to 999 is divided into 65536 bins, each about 0.01524 wide.
    const double width = 999.0 / 65536.0;
    for (E_DataType type : {DT_WORD, DT_FLOAT, DT_INT32, DT_DOUBLE, DT_UINT32}) {
        auto frame = Values(type, Ramp(1000));
        // 99 percent leaves out 1 percent, ten of the 1000 values, at each end. The lowest value
        // kept is 10, and 10 / width = 656.02 puts it in bin 656; the highest is 989, in bin
        // 64879. The bounds are the lower edges of these bins, about 9.9998 and 988.985.
        const Result cut = Statistics(99.0, frame.get());
        EXPECT_DOUBLE_EQ(cut.min, 656 * width) << type;
        EXPECT_DOUBLE_EQ(cut.max, 64879 * width) << type;
        EXPECT_EQ(cut.count, 1000u);
        // At 100 percent nothing is left out, and the bounds are the true extremes rather than bin
        // edges.
        const Result whole = Statistics(100.0, frame.get());
        EXPECT_EQ(whole.min, 0.0);
        EXPECT_EQ(whole.max, 999.0);
    }
}

TEST(PlaneStatistics, EqualValuesWidenTheRangeByOne)
{
    for (E_DataType type : {DT_WORD, DT_FLOAT, DT_BYTE})
        for (double percent : {100.0, 99.0}) {
            // Minimum and maximum coincide at 7, so the maximum is raised by one to keep the range
            // from being empty.
            auto frame = Values(type, {7, 7, 7, 7});
            const Result r = Statistics(percent, frame.get());
            EXPECT_EQ(r.min, 7.0) << type << " " << percent;
            EXPECT_EQ(r.max, 8.0) << type << " " << percent;
            EXPECT_EQ(r.count, 4u);
        }
}

TEST(PlaneStatistics, PercentagesOutOfRange)
{
    auto frame = Values(DT_FLOAT, Ramp(1000));
    // 0.1 percent serves as the reference: zero, negative and minus infinite percentages must give
    // the same bounds.
    const Result smallest = Statistics(0.1, frame.get());
    for (double percent : {0.0, -5.0, -std::numeric_limits<double>::infinity()}) {
        const Result r = Statistics(percent, frame.get());
        EXPECT_EQ(r.min, smallest.min) << percent;
        EXPECT_EQ(r.max, smallest.max) << percent;
    }
    // Percentages above 100 and NaN act like 100 and return the full range.
    for (double percent : {250.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Result r = Statistics(percent, frame.get());
        EXPECT_EQ(r.min, 0.0) << percent;
        EXPECT_EQ(r.max, 999.0) << percent;
    }
}

TEST(PlaneStatistics, Modes)
{
    struct Case
    {
        std::vector<double> values;
        Histogram::CMMode_t mode;
        double min, max;
    };
    // CMMode_ZeroMin sets the minimum to 0. CMMode_MirroredMin lowers it to minus the maximum, so
    // -3 to 5 becomes -5 to 5, but -9 to 5 stays because -9 is already lower. A mode outside the
    // enumeration behaves like CMMode_MinMax.
    for (const Case& c : {Case{{5, 9}, Histogram::CMMode_ZeroMin, 0, 9}, Case{{-3, 5}, Histogram::CMMode_MirroredMin, -5, 5},
                          Case{{-9, 5}, Histogram::CMMode_MirroredMin, -9, 5}, Case{{-9, 5}, Histogram::CMMode_MinMax, -9, 5},
                          Case{{-9, 5}, Histogram::CMMode_t(7), -9, 5}}) {
        auto frame = Values(DT_FLOAT, c.values);
        const Result r = Statistics(100.0, frame.get(), c.mode);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.max, c.max);
    }
}

TEST(PlaneStatistics, RgbPlanesCountThreeColoursPerPixel)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_RGB, 10, 10, 1));
    auto* frame = dynamic_cast<I_FrameRGB32*>(image.get());
    frame->FillRgb(RgbQuad{10, 20, 30, 0});
    const Result whole = Statistics(100.0, image.get());
    // The 100 pixels give 300 colour values, and at 100 percent the range is the full byte range 0
    // to 255, not the colours present.
    EXPECT_EQ(whole.count, 300u);
    EXPECT_EQ(whole.min, 0.0);
    EXPECT_EQ(whole.max, 255.0);
    // Each colour byte counts in the bin of its own value.
    const Result cut = Statistics(90.0, image.get());
    // Each colour occurs 100 times and only 30 values are left out per end, so the cuts stop
    // within the 10s and the 30s.
    EXPECT_EQ(cut.min, 10.0);
    EXPECT_EQ(cut.max, 30.0);
}

TEST(PlaneStatistics, MaskSelectsTheValues)
{
    for (E_DataType type : {DT_WORD, DT_FLOAT}) {
        for (double percent : {100.0, 90.0}) {
            // The masked values 50 and 60 lie outside 1 to 3, so a single one slipping in would
            // change the maximum.
            auto frame = Values(type, {50, 1, 2, 3, 60});
            frame->CreateMask();
            frame->SetValid(0, 0, 0, false);
            frame->SetValid(4, 0, 0, false);
            Histogram histogram(percent);
            histogram.SetMaskUsage(true);
            histogram.Process(frame.get(), "PIXEL");
            histogram.Finish(Histogram::CMMode_MinMax);
            EXPECT_EQ(histogram.GetCount(), 3u) << type;
            EXPECT_EQ(histogram.GetMin(), 1.0) << type << " " << percent;
            // At 90 percent the maximum is the lower edge of the top bin, just under 3, hence a
            // window instead of an exact value.
            EXPECT_LT(histogram.GetMax(), 3.0 + 1e-9) << type << " " << percent;
            EXPECT_GT(histogram.GetMax(), 2.9) << type << " " << percent;

            // Without mask use the mask is not consulted.
            Histogram all(percent);
            all.Process(frame.get(), 0u);
            all.Finish(Histogram::CMMode_MinMax);
            EXPECT_EQ(all.GetCount(), 5u);
        }
    }
}

TEST(PlaneStatistics, NothingCountedGivesZeros)
{
    auto frame = Values(DT_WORD, {5, 6});
    frame->CreateMask();
    frame->SetValid(0, 0, 0, false);
    frame->SetValid(1, 0, 0, false);
    for (double percent : {100.0, 50.0}) {
        Histogram masked(percent);
        masked.SetMaskUsage(true);
        masked.Process(frame.get(), "PIXEL");
        // The casts pick the overload, since a bare nullptr would fit both a plane and a frame.
        // Null pointers, an unknown plane name and a missing plane index must all add nothing.
        masked.Process(static_cast<I_PlaneBase*>(nullptr), nullptr);
        masked.Process(static_cast<I_Frame*>(nullptr), "PIXEL");
        masked.Process(frame.get(), "NONE");
        masked.Process(frame.get(), 5u);
        masked.Finish(Histogram::CMMode_MinMax);
        EXPECT_EQ(masked.GetCount(), 0u);
        EXPECT_EQ(masked.GetMin(), 0.0);
        EXPECT_EQ(masked.GetMax(), 0.0);
    }
}

TEST(PlaneStatistics, NotANumberIsCountedButBoundsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto frame = Values(DT_DOUBLE, {nan, 2, nan, 4});
    const Result r = Statistics(100.0, frame.get());
    // All four values count, but only 2 and 4 set the range.
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.min, 2.0);
    EXPECT_EQ(r.max, 4.0);
    // In the histogram NaN falls into the lowest bin.
    const Result cut = Statistics(60.0, frame.get());
    EXPECT_EQ(cut.min, 2.0);
}

TEST(PlaneStatistics, VectorsTakeTheChosenValueOfActiveVectors)
{
    std::unique_ptr<I_FrameVector2C> frame(CreateVectorFrame2C(3, 1, 1, 1));
    C_CompatibleVectorPlaneAccess access(frame.get(), 0);
    access.SetVector3D(0, 0, 3.0f, 4.0f, 0.0f, VA_Choice0);
    access.SetVector3D(1, 0, 0.0f, 0.0f, 0.0f, VA_Choice0);
    // The largest vector is marked VA_NoVector, so it must affect neither the count nor the
    // bounds.
    access.SetVector3D(2, 0, 100.0f, 100.0f, 0.0f, VA_NoVector);

    struct Case
    {
        Histogram::VectorComponent_t component;
        double min, max;
    };
    // The active vectors are (3, 4) and (0, 0), giving lengths 5 and 0. W is 0 for both, and an
    // unknown component gives the same result; equal values widen the range to 0 to 1.
    for (const Case& c : {Case{Histogram::VectorComponent_Length, 0, 5}, Case{Histogram::VectorComponent_U, 0, 3},
                          Case{Histogram::VectorComponent_V, 0, 4}, Case{Histogram::VectorComponent_W, 0, 1},
                          Case{Histogram::VectorComponent_t(9), 0, 1}}) {
        for (double percent : {100.0, 99.0}) {
            Histogram histogram(percent);
            histogram.SetVectorComponent(c.component);
            histogram.Process(frame.get(), 0u);
            // The frame has one plane, so plane 1 adds nothing and the count stays at 2.
            histogram.Process(frame.get(), 1u);
            histogram.Finish(Histogram::CMMode_MinMax);
            EXPECT_EQ(histogram.GetCount(), 2u);
            EXPECT_EQ(histogram.GetMin(), c.min) << c.component << " " << percent;
            // At 99 percent the maximum is a lower bin edge, for the length 5 - 5 / 65536, so a
            // small tolerance is needed.
            EXPECT_NEAR(histogram.GetMax(), c.max, 1e-3) << c.component << " " << percent;
        }
    }

    frame->CreateMask();
    // This masks out (3, 4); of the two active vectors only (0, 0) is left to count.
    frame->SetValid(0, 0, 0, false);
    Histogram masked(100.0);
    masked.SetMaskUsage(true);
    masked.Process(frame.get(), 0u);
    masked.Finish(Histogram::CMMode_MinMax);
    EXPECT_EQ(masked.GetCount(), 1u);
}

TEST(PlaneStatistics, ResultsOnlyAfterFinish)
{
    Histogram histogram;
    // Each getter has to give this message instead of a number while Finish() has not been called.
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { histogram.GetMin(); }, [&] { histogram.GetMax(); }, [&] { histogram.GetCount(); }})
        EXPECT_EQ(MessageOf(read), QStringLiteral("Finish() not called"));
}

TEST(PlaneStatistics, CopiesKeepTheirOwnBins)
{
    auto first = Values(DT_FLOAT, Ramp(1000));
    auto second = Values(DT_FLOAT, {0, 0, 0, 0});
    Histogram histogram(99.0);
    histogram.Process(first.get(), 0u);
    Histogram copy(histogram);
    Histogram assigned;
    assigned = histogram;
    // Processing after the copies were taken shows that they share no bins: only the original
    // grows to 1004 values.
    histogram.Process(second.get(), 0u);
    for (Histogram* h : {&histogram, &copy, &assigned})
        h->Finish(Histogram::CMMode_MinMax);
    EXPECT_EQ(histogram.GetCount(), 1004u);
    EXPECT_EQ(copy.GetCount(), 1000u);
    EXPECT_EQ(copy.GetMin(), assigned.GetMin());
    EXPECT_EQ(copy.GetMax(), assigned.GetMax());
    EXPECT_DOUBLE_EQ(copy.GetMin(), 656 * 999.0 / 65536.0);
    // The four added zeros use up part of the 1 percent left out at the low end, so the original's
    // minimum moves away from the copies'.
    EXPECT_NE(histogram.GetMin(), copy.GetMin());
}

} // namespace

} // namespace plane_min_max_histogram_test_file
