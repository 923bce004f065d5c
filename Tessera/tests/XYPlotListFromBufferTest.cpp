/*
 * Checks how a buffer of two-row image frames is turned into a list of XY plots, one plot for each
 * image frame. AddPlotFrame writes the y values to row 0 and the x values to row 1,
 * XYPlotListFromBuffer reads them back, and Points makes the result comparable. Masks,
 * uncertainties, scales and attributes are followed on the same way. Buffers of another kind give
 * an empty list instead of an error, and the last test sends data through the real plot writer
 * first.
 */
#include "Tessera/DataLineTypeTags.h"
#include "Tessera/DataLinesWithReference.h"
#include "Tessera/DataLinesWithReferenceToBuffer.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace xy_plot_list_from_buffer_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

const double nan = std::numeric_limits<double>::quiet_NaN();

// A frame two rows high as plot buffers hold it: y values in row 0, x values in row 1.
BufferApi::I_FrameImage& AddPlotFrame(BufferApi::I_Buffer& buffer, const std::vector<double>& y,
                                      const std::vector<double>& x)
{
    // The number of y values sets the frame width and the loop, so x must hold at least as many
    // values.
    BufferApi::I_FrameImage& frame = *buffer.CreateImageFrame(unsigned(y.size()), 2, 1, BufferApi::DT_DOUBLE);
    for (unsigned int k = 0; k < y.size(); ++k) {
        frame.GetImagePlane(0)->SetValue(k, 0, y[k]);
        frame.GetImagePlane(0)->SetValue(k, 1, x[k]);
    }
    return frame;
}

BufferPtr PlotBuffer()
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferAttributes(buffer.get()).SetString("ViewPlotMode", QStringLiteral("1"));
    return buffer;
}

struct Point
{
    double x, y;
    bool valid;
    double uncertainty;
    // Compares doubles exactly, so expected values should be ones that binary fractions represent
    // exactly, such as 0.25 or 0.5. A NaN in any member makes two points unequal.
    bool operator==(const Point&) const = default;
};

// GoogleTest finds this function through the namespace of Point and uses it in failure messages,
// so it has to stay beside the struct.
void PrintTo(const Point& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ", " << p.valid << ", " << p.uncertainty << ')';
}

// Copies the members the tests care about into Point, so that a whole plot can be compared with a
// list in one expectation.
std::vector<Point> Points(const XYPlot& plot)
{
    std::vector<Point> points;
    for (const XYPlotPoint& p : plot)
        points.push_back({p.x, p.y, p.valid, p.uncertainty});
    return points;
}

TEST(XYPlotListFromBuffer, OnePlotPerImageFrame)
{
    BufferPtr buffer = PlotBuffer();
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Source", QStringLiteral("rig"));
    for (int f = 0; f < 3; ++f) {
        BufferApi::I_FrameImage& frame = AddPlotFrame(*buffer, {1.0 + f, 2, 3, 4}, {0, 1, 2, 3});
        BufferApi::C_FrameAttributes(&frame).SetString("Camera", QString::number(f));
    }
    BufferApi::I_FrameImage& first = *dynamic_cast<BufferApi::I_FrameImage*>(buffer->GetFrame(0));
    // A NaN in y removes point 1 from the plot altogether, which is why only three of the four
    // points are expected.
    first.GetImagePlane(0)->SetValue(1, 0, nan);
    first.AddMaskComponent();
    // Sets the mask for both rows of every point. Only the x row of point 2 is invalid while its y
    // row stays valid, and that alone must make the point invalid.
    for (unsigned int x = 0; x < 4; ++x)
        for (unsigned int row = 0; row < 2; ++row)
            first.SetValid(x, row, 0, !(x == 2 && row == 1));
    // The x scale of the frame becomes the x scale of the plot and the intensity scale its y
    // scale. The points themselves stay raw: the first y is expected as 1, not as 0.5 * 1 + 1 =
    // 1.5.
    first.SetScaleX(Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QStringLiteral("Position")));
    first.SetScaleI(Mv::LinearScale(0.5, 1.0, QStringLiteral("K"), QStringLiteral("T")));

    const XYPlotList list = XYPlotListFromBuffer(*buffer);
    ASSERT_EQ(list.getSize(), 3u);
    EXPECT_EQ(list.getGlobalAttributes().attributeValue("Source").toString(), QStringLiteral("rig"));
    for (unsigned int f = 0; f < 3; ++f) {
        EXPECT_EQ(list[f].getId(), QStringLiteral("Frame_%1").arg(f));
        EXPECT_EQ(list[f].getAttributes().attributeValue("Camera").toString(), QString::number(f));
    }
    // The NaN point is missing; the point masked in the x row is present and invalid.
    EXPECT_EQ(Points(list[0u]), (std::vector<Point>{{0, 1, true, 0}, {2, 3, false, 0}, {3, 4, true, 0}}));
    EXPECT_EQ(Points(list[2u]).size(), 4u);
    EXPECT_EQ(list[0u].getScaleX(), Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QStringLiteral("Position")));
    EXPECT_EQ(list[0u].getScaleY(), Mv::LinearScale(0.5, 1.0, QStringLiteral("K"), QStringLiteral("T")));
    // Scales without description get the axis names.
    EXPECT_EQ(list[1u].getScaleX().getDescription(), QStringLiteral("x"));
    EXPECT_EQ(list[1u].getScaleY().getDescription(), QStringLiteral("Intensity"));
    EXPECT_FALSE(list[1u].hasUncertainties());
}

TEST(XYPlotListFromBuffer, FramesThatAreNoImagesGiveNoPlot)
{
    BufferPtr buffer = PlotBuffer();
    AddPlotFrame(*buffer, {1, 2}, {0, 1});
    // A profile frame between two image frames. It yields no plot but still takes up a frame
    // number.
    buffer->CreateProfileFrame(2, 2, BufferApi::DT_DOUBLE);
    AddPlotFrame(*buffer, {3, 4}, {0, 1});
    const XYPlotList list = XYPlotListFromBuffer(*buffer);
    ASSERT_EQ(list.getSize(), 2u);
    EXPECT_EQ(list[0u].getId(), QStringLiteral("Frame_0"));
    // The id carries the index in the buffer and not the position in the list, so the second plot
    // is Frame_2.
    EXPECT_EQ(list[1u].getId(), QStringLiteral("Frame_2"));
}

TEST(XYPlotListFromBuffer, UncertaintiesWhateverTheirScale)
{
    BufferPtr buffer = PlotBuffer();
    BufferApi::I_FrameImage& frame = AddPlotFrame(*buffer, {1, 2, 3}, {0, 1, 2});
    frame.AddComponent("TS:Uncertainty", BufferApi::DT_FLOAT);
    BufferApi::I_Component& component = *frame.GetComponentByName("TS:Uncertainty");
    // The negative value in the middle is expected as uncertainty 0, and its point stays valid.
    const float values[] = {0.5f, -1.0f, 2.0f};
    for (unsigned int x = 0; x < 3; ++x)
        component.GetPlane(0)->SetValue(x, 0, values[x]);
    // This scale must have no effect. Applied to the first value it would give -2 * 0.5 + 0.5 =
    // -0.5, but 0.5 is expected.
    component.SetScale(Mv::LinearScale(-2.0, 0.5, QStringLiteral("other")));

    const XYPlotList list = XYPlotListFromBuffer(*buffer);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(Points(list[0u]), (std::vector<Point>{{0, 1, true, 0.5}, {1, 2, true, 0}, {2, 3, true, 2}}));
    EXPECT_TRUE(list[0u].hasUncertainties());
}

TEST(XYPlotListFromBuffer, OtherBuffersGiveAnEmptyList)
{
    // Three reasons for an empty result: a plot-shaped buffer marked as a recording, a frame with
    // three rows instead of two, and a buffer without frames.
    BufferPtr recording = PlotBuffer();
    BufferApi::C_BufferAttributes(recording.get()).SetString("LoadSetType", QStringLiteral("SET_TYPE_ID_RECORDING"));
    AddPlotFrame(*recording, {1, 2}, {0, 1});
    BufferPtr rows = PlotBuffer();
    rows->CreateImageFrame(2, 3, 1, BufferApi::DT_DOUBLE);
    const BufferPtr empty(BufferApi::CreateBuffer());
    // Only borrows the buffers; the smart pointers above keep ownership through the loop.
    for (const BufferApi::I_Buffer* buffer : {recording.get(), rows.get(), empty.get()}) {
        const XYPlotList list = XYPlotListFromBuffer(*buffer);
        EXPECT_TRUE(list.isEmpty());
        // The recording has attributes of its own, so this also shows that they are not carried
        // over when no plot is read.
        EXPECT_TRUE(list.getGlobalAttributes().isEmpty());
    }
}

// Plot lines written by the plot-buffer writer come back as XY plots over their x values.
TEST(XYPlotListFromBuffer, ReadsWhatThePlotWriterWrites)
{
    // The reference supplies the x values, here 0, 10 and 20.
    ReferenceData reference(Mv::LinearScale(1.0, 0.0, QStringLiteral("s"), QStringLiteral("Time")), 3);
    for (std::size_t i = 0; i < 3; ++i)
        reference.SetUnscaledValue(i, 10.0 * double(i));
    DataLinesWithReference lines(DataLineTypeTags::FlexuraXYPlot, reference);
    DataLine line(Mv::LinearScale(2.0, 0.0, QStringLiteral("N"), QStringLiteral("Force")),
                  {DataLineTypeTags::FlexuraXYPlot}, 0, true);
    // Values, validity flags and uncertainties belong together by position. The middle point is
    // invalid but comes back with its value 2 and uncertainty 0.5, unlike a NaN, which would drop
    // the point.
    line.AppendUnscaled(std::vector<double>{1, 2, 3}, std::vector<unsigned char>{1, 0, 1},
                        std::vector<double>{0.25, 0.5, 0});
    lines.AppendDataLine(line);
    const BufferPtr buffer = CreateBufferFromDataLinesWithReference(lines);

    const XYPlotList list = XYPlotListFromBuffer(*buffer);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(Points(list[0u]), (std::vector<Point>{{0, 1, true, 0.25}, {10, 2, false, 0.5}, {20, 3, true, 0}}));
    // The factor 2 returns as part of the scale and is not multiplied into the y values, which are
    // still 1, 2 and 3.
    EXPECT_EQ(list[0u].getScaleY().getFactor(), 2.0);
    EXPECT_EQ(list[0u].getScaleY().getUnit(), QStringLiteral("N"));
    // The title matches the description and unit of the line's own scale.
    EXPECT_EQ(list[0u].getTitle(), QStringLiteral("Force [N]"));
}

} // namespace

} // namespace xy_plot_list_from_buffer_test_file
