/*
 * Checks how C_Set turns the AnalogData.im7 file in its folder into traces. Two frames of one row
 * each give a trace per frame, with x from the pixel position and y from the pixel value; a single
 * frame of two rows gives one trace that pairs the rows. The other shapes tried here give none. An
 * object keeps its first result, including the finding that there are no traces, so a change on
 * disk is seen through a new object.
 */
#include "Cohort/C_Set.h"

#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/Trace.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace file_set_traces_test_file {

using SetApi::C_Set;

namespace {

// The two scales differ in factor and offset so that a mix-up shows: raw 4 becomes 3 mm on one and
// 7 V on the other.
const Mv::LinearScale ScaleX(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("position"));
const Mv::LinearScale ScaleI(2.0, -1.0, QStringLiteral("V"), QStringLiteral("voltage"));

// Frames of width x height float pixels, value 10 * frame + 3 * column + row.
std::unique_ptr<BufferApi::I_Buffer> Frames(unsigned int count, unsigned int width, unsigned int height)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int f = 0; f < count; ++f) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(width, height, 1, BufferApi::DT_FLOAT);
        frame->SetScaleX(ScaleX);
        frame->SetScaleI(ScaleI);
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
                frame->SetPixel(x, y, 0, 10.0 * f + 3.0 * x + y);
    }
    return buffer;
}

// With a null buffer the folder stays without AnalogData.im7. Callers may pass a pointer into a
// temporary, which lives until the full expression ends and so outlasts the export.
QString SetWithAnalogData(const QTemporaryDir& dir, const BufferApi::I_Buffer* analog)
{
    const QString folder = dir.path() + QStringLiteral("/Run");
    QDir().mkpath(folder);
    if (analog)
        BufferApi::ExportBuffer(analog, folder + QStringLiteral("/AnalogData.im7"), {});
    return folder;
}

TEST(FileSetTraces, AProfileBufferGivesOneTracePerFrame)
{
    QTemporaryDir dir;
    const C_Set set(SetWithAnalogData(dir, Frames(2, 100, 1).get()));
    EXPECT_TRUE(set.hasTraces());
    const auto traces = set.loadTraces();
    ASSERT_EQ(traces.size(), 2u);
    for (unsigned int f = 0; f < 2; ++f) {
        const auto& trace = *traces[f];
        ASSERT_EQ(trace.size(), 100u);
        EXPECT_EQ(trace.xScaleProperties().unit, QStringLiteral("mm"));
        EXPECT_EQ(trace.yScaleProperties().description, QStringLiteral("voltage"));
        for (unsigned int j : {0u, 1u, 99u}) {
            // For frame 1 and j = 99, x is 0.5 * 99 + 1 = 50.5, and y is 2 * 307 - 1 = 613.
            EXPECT_DOUBLE_EQ(trace.at(j).x(), 0.5 * j + 1.0);
            EXPECT_DOUBLE_EQ(trace.at(j).y(), 2.0 * (10.0 * f + 3.0 * j) - 1.0);
        }
    }
    // The traces are kept: a second call hands out the same trace objects.
    EXPECT_EQ(set.loadTraces()[1], traces[1]);
}

TEST(FileSetTraces, PlotDataLinesGiveOneTraceThroughTheIntensityScale)
{
    QTemporaryDir dir;
    const C_Set set(SetWithAnalogData(dir, Frames(1, 5, 2).get()));
    const auto traces = set.loadTraces();
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_EQ(traces[0]->size(), 5u);
    for (unsigned int i = 0; i < 5; ++i) {
        // Row 1 holds x and row 0 holds y, and ScaleX plays no part: at i = 4 the raw values 13
        // and 12 give 25 and 23.
        EXPECT_DOUBLE_EQ(traces[0]->at(i).x(), 2.0 * (3.0 * i + 1.0) - 1.0);
        EXPECT_DOUBLE_EQ(traces[0]->at(i).y(), 2.0 * (3.0 * i) - 1.0);
    }
}

TEST(FileSetTraces, ABufferOfNeitherFormGivesNoTraces)
{
    struct Case
    {
        unsigned int frames;
        unsigned int width;
        unsigned int height;
    };
    for (const Case& c : {Case{3, 10, 1}, Case{2, 10, 3}, Case{1, 4, 4}}) {
        QTemporaryDir dir;
        const C_Set set(SetWithAnalogData(dir, Frames(c.frames, c.width, c.height).get()));
        // Before the load, a file of the wrong shape still counts as having traces; only the load
        // finds out, and hasTraces then changes to false.
        EXPECT_TRUE(set.hasTraces());
        EXPECT_TRUE(set.loadTraces().empty()) << c.frames << " frames of " << c.width << " x " << c.height;
        EXPECT_FALSE(set.hasTraces());
    }
}

TEST(FileSetTraces, ASetWithoutTracesStaysWithout)
{
    QTemporaryDir dir;
    const QString folder = SetWithAnalogData(dir, nullptr);
    C_Set set(folder);
    EXPECT_FALSE(set.hasTraces());
    EXPECT_TRUE(set.loadTraces().empty());
    // The file comes after the first answer, so this object goes on reporting no traces, and
    // setTraceAsAverage doesn't make it look again.
    BufferApi::ExportBuffer(Frames(2, 10, 1).get(), folder + QStringLiteral("/AnalogData.im7"), {});
    EXPECT_FALSE(set.hasTraces());
    set.setTraceAsAverage(false);
    EXPECT_TRUE(set.loadTraces().empty());
    // Another object of the set finds the file.
    EXPECT_EQ(C_Set(folder).loadTraces().size(), 2u);
}

} // namespace

} // namespace file_set_traces_test_file
