/*
 * Checks how frame times, time steps and camera numbers are read from the text attributes of a
 * buffer's frames. Each test builds a small buffer, writes attributes such as AcqTime or
 * CameraName as text, then constructs a helper or mapping on it and compares return codes and
 * output values. Zero is success; the other codes tell a missing text, a missing part of it and a
 * missing frame apart. Outputs are compared exactly, which works because the chosen values have
 * exact binary forms.
 */
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/C_FrameTimesHelper.h"
#include "Stratum/CameraFrameMapping.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace frame_times_test_file {

using namespace BufferApi;

namespace {

void SetText(I_Frame* frame, const std::string& name, const char* value)
{
    C_FrameAttributes(frame).SetString(name, QString::fromLatin1(value));
}

// One row of attribute texts and the expected results. A null text leaves the attribute unset,
// which is a different case from a text without a number.
struct TimeCase
{
    const char* acqTime;
    const char* series;
    int absResult;
    double time;
    double seriesTime;
    int intraResult;
    double intra;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimeCase. Null texts print as a dash because streaming a null char pointer is undefined.
void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << "AcqTime '" << (c.acqTime ? c.acqTime : "-") << "' series '" << (c.series ? c.series : "-") << "'";
}

class FrameTimes : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(FrameTimes, ReadFromTheTexts)
{
    auto buffer = ImageBuffer(1);
    I_Frame* frame = buffer->GetFrame(0);
    if (GetParam().acqTime)
        SetText(frame, "AcqTime", GetParam().acqTime);
    if (GetParam().series)
        SetText(frame, "AcqTimeSeries", GetParam().series);
    const C_FrameTimesHelper helper(frame);
    // No row expects -1, so an output that the call leaves unwritten fails the comparison.
    double time = -1;
    double series = -1;
    EXPECT_EQ(helper.GetAbsFrameTime(time, series), GetParam().absResult);
    EXPECT_EQ(time, GetParam().time);
    EXPECT_EQ(series, GetParam().seriesTime);
    double dt = -1;
    EXPECT_EQ(helper.GetIntraFrameTime(dt), GetParam().intraResult);
    EXPECT_EQ(dt, GetParam().intra);
}

// The number after the colon is the end time: "100:350" gives time 100 and step 350 - 100 = 250,
// and "+3:-1e1" gives -10 - 3 = -13. Without a colon the step is 0 with code 16; without AcqTime
// the code is 2. Text after a number is ignored, and a part with no number counts as 0, so "us:5"
// gives a step of 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameTimes,
    ::testing::Values(TimeCase{"100:350", nullptr, 0, 100, 0, 0, 250}, TimeCase{"100", nullptr, 0, 100, 0, 16, 0},
                      TimeCase{nullptr, nullptr, 3, 0, 0, 2, 0},
                      TimeCase{nullptr, "no acquisition time series value", 0, 0, 0, 2, 0},
                      TimeCase{"12.5 us", "2000", 0, 12.5, 2000, 16, 0}, TimeCase{" 7:9", nullptr, 0, 7, 0, 0, 2},
                      TimeCase{"+3:-1e1", " -4", 0, 3, -4, 0, -13}, TimeCase{"us:5", nullptr, 0, 0, 0, 0, 5}));

TEST(FrameTimesBetweenFrames, DifferenceOfSeriesAndTimes)
{
    auto buffer = ImageBuffer(3);
    I_Frame* a = buffer->GetFrame(0);
    I_Frame* b = buffer->GetFrame(1);
    SetText(a, "AcqTimeSeries", "1000");
    SetText(a, "AcqTime", "10:14");
    SetText(b, "AcqTimeSeries", "2000");
    SetText(b, "AcqTime", "30");

    const C_FrameTimesHelper helper(a);
    double dt = 0;
    EXPECT_EQ(helper.GetInterFrameTime(b, dt), 0);
    // Series and start time are added per frame: (2000 + 30) - (1000 + 10) = 1020.
    EXPECT_EQ(dt, 1020.0);
    EXPECT_EQ(helper.GetInterFrameTime(nullptr, dt), 0);
    // With no other frame the result is the frame's own absolute time, 1000 + 10.
    EXPECT_EQ(dt, 1010.0);
    EXPECT_EQ(helper.GetInterFrameTime(a, dt), 0);
    // Given its own frame, the helper returns the step within it, 14 - 10, not 0.
    EXPECT_EQ(dt, 4.0);
    EXPECT_EQ(helper.GetInterFrameTime(buffer->GetFrame(2), dt), 3);
    // The failed call also resets dt, which still held 4.
    EXPECT_EQ(dt, 0.0);
    EXPECT_EQ(C_FrameTimesHelper(buffer->GetFrame(2)).GetInterFrameTime(a, dt), 3);
}

TEST(FrameTimesOfVectors, TimeStepOfTheFrame)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    buffer->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    buffer->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    // FrameDt takes precedence: AcqTime alone would give 9 - 1 = 8. The second frame has neither
    // text and yields code 2.
    SetText(buffer->GetFrame(0), "FrameDt", "0.5");
    SetText(buffer->GetFrame(0), "AcqTime", "1:9");
    double dt = 0;
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 0).GetIntraFrameTime(dt), 0);
    EXPECT_EQ(dt, 0.5);
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 0).GetVectorIntraFrameTime(dt), 0);
    EXPECT_EQ(dt, 0.5);
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 1).GetIntraFrameTime(dt), 2);
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 1).GetVectorIntraFrameTime(dt), 2);
}

TEST(FrameTimesWithoutFrame, EveryOperationSaysSo)
{
    auto buffer = ImageBuffer(1);
    // Three ways to have no frame: an index past the end, a null buffer and a null frame.
    for (const C_FrameTimesHelper& helper : {C_FrameTimesHelper(buffer.get(), 1), C_FrameTimesHelper(nullptr, 0),
                                             C_FrameTimesHelper(static_cast<I_Frame*>(nullptr))}) {
        double a = 1;
        double b = 1;
        EXPECT_EQ(helper.GetAbsFrameTime(a, b), 4);
        EXPECT_EQ(a, 0.0);
        EXPECT_EQ(b, 0.0);
        EXPECT_EQ(helper.GetIntraFrameTime(a), 4);
        EXPECT_EQ(helper.GetVectorIntraFrameTime(a), 4);
        EXPECT_EQ(helper.GetInterFrameTime(nullptr, a), 4);
        EXPECT_EQ(helper.GetCameraOfFrame(), -1);
        EXPECT_EQ(helper.GetCameraOfFrame0Based(), -1);
    }
}

TEST(Cameras, NumberFromTheCameraName)
{
    // Leading spaces, a plus sign and trailing text are accepted, text without a number gives 0,
    // and a too large number is clamped to the int maximum.
    const std::pair<const char*, int> cases[] = {{"2", 2}, {" +3x", 3}, {"abc", 0}, {"-2", -2}, {"99999999999", 2147483647}};
    auto buffer = ImageBuffer(1);
    for (const auto& [text, camera] : cases) {
        SetText(buffer->GetFrame(0), "CameraName", text);
        const C_FrameTimesHelper helper(buffer.get(), 0);
        EXPECT_EQ(helper.GetCameraOfFrame(), camera) << text;
        // Negative numbers all become -1, so "-2" does not give -3; "abc" also ends at -1, through
        // 0 - 1.
        EXPECT_EQ(helper.GetCameraOfFrame0Based(), camera < 0 ? -1 : camera - 1) << text;
    }
    buffer->GetFrame(0)->RemoveAttribute("CameraName");
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 0).GetCameraOfFrame(), -1);
    EXPECT_EQ(C_FrameTimesHelper(buffer.get(), 0).GetCameraOfFrame0Based(), -1);
}

TEST(Cameras, FramesOfACamera)
{
    auto buffer = ImageBuffer(6);
    EXPECT_TRUE(C_CameraFrameMapping(buffer.get()).GetFramesOfCamera(1).empty());
    // Frames without a camera name count as camera -1, so asking for -1 lists them all.
    EXPECT_EQ(C_CameraFrameMapping(buffer.get()).GetFramesOfCamera(-1),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    for (unsigned i = 0; i < 6; ++i)
        SetText(buffer->GetFrame(i), "CameraName", i % 2 == 0 ? "1" : "2");
    const C_CameraFrameMapping mapping(buffer.get());
    EXPECT_EQ(mapping.GetFramesOfCamera(1), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(mapping.GetCameraOfFrame(3), 2);
    EXPECT_EQ(mapping.GetCameraOfFrame(6), -1);
    // Unlike the helper, which takes a null buffer and answers with codes, the mapping refuses one
    // on construction.
    EXPECT_EQ(MessageOf([] { C_CameraFrameMapping none(nullptr); }), QStringLiteral("Buffer must not be NULL."));
}

} // namespace

} // namespace frame_times_test_file
