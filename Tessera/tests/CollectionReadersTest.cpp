// Readers of plots, profiles and shapes of many items: the work they do grows linearly with the
// items, names and texts of any length read without a crash, and the large inputs read within
// bounded memory.
#include "Tessera/CameraAttributes.h"
#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/ProfileDataFromBuffer.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/Shapes.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/tests/ChildPeakMemory.h"
#include "Keel/tests/ReadWorkTestSupport.h"
#include "Stratum/I_Component.h"
#include "Trellis/LinearScale.h"

#include "CountingBuffer.h"
#include "PlotInputs.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace collection_readers_test_file {

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

// The calls the reader made into the buffer and the steps it counted itself.
std::uint64_t WorkOf(const BufferApi::I_Buffer& buffer, const std::function<void(const BufferApi::I_Buffer&)>& read)
{
    // The wrapper takes a changeable reference because it also forwards the calls that alter a
    // buffer. The reader gets it back as a const buffer, so the cast doesn't open those calls to
    // it.
    CountingBuffer counting(const_cast<BufferApi::I_Buffer&>(buffer));
    return ReadWorkOf([&] { read(counting); }) + counting.Calls();
}

TEST(CollectionReaders, XYPlotListScalesLinearly)
{
    // The first lambda maps a number of items to the work of reading them, and the number after it
    // sets the size of the input.
    ExpectLinear(
        [](int frames) {
            // The buffer is a temporary that lives until the end of the whole return expression,
            // so it outlasts the read.
            return WorkOf(*PlotFrames(frames), [&](const BufferApi::I_Buffer& buffer) {
                const DataObjects::XYPlotList list = DataObjects::XYPlotListFromBuffer(buffer);
                // ASSERT_EQ needs a function returning void, which this inner lambda is. It stops
                // before the index below could run past a list that is too short.
                ASSERT_EQ(list.getSize(), unsigned(frames));
                // Frame names count from zero, so 10000 frames end with Frame_9999. Looking at the
                // last one shows that the names stay in step with the frames.
                EXPECT_EQ(list[unsigned(frames) - 1].getId(), QStringLiteral("Frame_%1").arg(frames - 1));
            });
        },
        10000);
}

TEST(CollectionReaders, DataLinesScaleLinearly)
{
    ExpectLinear(
        [](int frames) {
            // Each frame gives two data lines, so 10000 frames must give 20000.
            return WorkOf(*PlotFrames(frames), [&](const BufferApi::I_Buffer& buffer) {
                EXPECT_EQ(DataObjects::DataLinesWithReferenceFromBuffer(buffer)->GetDataLineCount(),
                          2 * std::size_t(frames));
            });
        },
        10000);
}

TEST(CollectionReaders, ProfileListScalesLinearly)
{
    ExpectLinear(
        [](int frames) {
            return WorkOf(*ProfileFrames(frames), [&](const BufferApi::I_Buffer& buffer) {
                EXPECT_EQ(DataObjects::ProfileDataFromBuffer(buffer).GetSize(), unsigned(frames));
            });
        },
        20000);
}

// Parses the text anew on each call and returns how many shapes its Overlay node holds. The node
// must exist, since the result of GetNode is dereferenced at once.
unsigned long long ReadShapes(const QString& text)
{
    const Storage::SettingsStringBasedDocument document(text);
    DataObjects::Shapes shapes;
    shapes.DeserializeFrom(*document.GetNode(QStringLiteral("Overlay")));
    return shapes.GetSize();
}

TEST(CollectionReaders, ShapeCollectionScalesLinearly)
{
    // This lambda returns nothing, unlike those handed to ExpectLinear: there is no buffer whose
    // calls could be added.
    ExpectLinearWork([](int shapes) { EXPECT_EQ(ReadShapes(ShapesText(shapes)), unsigned(shapes)); }, 5000);
}

// One plot frame whose uncertainty component has a name of 30,014 characters.
TEST(CollectionReaders, AnUncertaintyComponentWithAVeryLongNameIsFound)
{
    // The cast to a reference throws std::bad_cast if the frame is no image frame, so the test
    // can't go on with a null pointer.
    BufferPtr written = PlotFrames(1);
    auto& frame = dynamic_cast<BufferApi::I_FrameImage&>(*written->GetFrame(0));
    const std::string name = "TS:" + std::string(30000, 'U') + "Uncertainty";
    frame.AddComponent(name, BufferApi::DT_FLOAT);
    BufferApi::I_Component& component = *frame.GetComponentByName(name);
    // 0.25 has an exact binary form, so it survives the way from float to double and can be
    // compared for equality below.
    component.GetPlane(0)->SetValue(0, 0, 0.25f);
    component.SetScale(frame.GetScaleI());

    // Writing and rereading the buffer takes the long name through the file format too. Index 1
    // puts the component behind the one the frame had from the start.
    const BufferPtr buffer = ReadIM7(IM7Bytes(*written));
    ASSERT_EQ(buffer->GetFrame(0)->GetComponentIndex(name), 1);
    const DataObjects::XYPlotList list = DataObjects::XYPlotListFromBuffer(*buffer);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_TRUE(list[0u].hasUncertainties());
    const auto lines = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
    ASSERT_EQ(lines->GetDataLineCount(), 2u);
    ASSERT_TRUE(lines->GetDataLine(0).HasErrors());
    // Comparing whole lists also fixes the length: the first line has exactly one error value.
    EXPECT_EQ(lines->GetDataLine(0).GetUnscaledErrors(), QList<double>{0.25});
}

// The one-pass test answers as the regular expression it stands for, on names short enough for it.
TEST(CollectionReaders, UncertaintyNamesAnswerAsThePattern)
{
    // regex_match must cover the whole name, and the ECMAScript dot takes no line break. A newline
    // after the word or a carriage return before it therefore makes a name fail, and so does any
    // text ahead of "TS:".
    const std::regex pattern("TS:.*Uncertainty.*", std::regex::ECMAScript | std::regex::icase);
    // The name with a zero byte is built with its length, 3 + 1 + 11 = 15, because a plain literal
    // would end at the zero.
    const std::string names[] = {"TS:Uncertainty",   "ts:uncertainty",  "tS:my UNCERTAINTY values",
                                 "TS:Uncertaint",    "Uncertainty",     "TS Uncertainty",
                                 "xTS:Uncertainty",  "TS:",             "",
                                 "TS:Uncertainty\n", "TS:\rUncertainty", "TS:Un\ncertainty",
                                 std::string("TS:\0Uncertainty", 15), "TS:UncertaintyUncertainty",
                                 "TS:UNCERTAINTY\t", "TS:\xc3\x9cUncertainty\xff", "TT:Uncertainty"};
    for (const std::string& name : names)
        EXPECT_EQ(DataObjects::Private::IsUncertaintyComponentName(name), std::regex_match(name, pattern)) << name;
    // Without regard to case, each filler letter could begin the word, so the search meets a
    // million false starts. The second name lacks just the final y and must be refused.
    EXPECT_TRUE(DataObjects::Private::IsUncertaintyComponentName("TS:" + std::string(1000000, 'u') + "Uncertainty"));
    EXPECT_FALSE(DataObjects::Private::IsUncertaintyComponentName("TS:" + std::string(1000000, 'u') + "Uncertaint"));
}

// Camera names and pixel sizes of a million characters take their number in one pass.
TEST(CollectionReaders, LongCameraTextsAreRead)
{
    // 99 and, for the pixel size, -1.0 are the fallbacks that come back when the text yields no
    // usable number.
    const auto camera = [](const std::string& text) {
        return DataObjects::GetCameraNumber(DataObjects::Attribute{"CameraName", DataObjects::AttributeValue(text)}, 99);
    };
    const auto pixelSize = [](const std::string& text) {
        return DataObjects::GetCameraPixelSizeInMm(
            DataObjects::Attribute{"CamPixelSize", DataObjects::AttributeValue(text)}, -1.0);
    };
    const std::string many(1000000, 'x');
    EXPECT_EQ(camera(many), 99);
    // The minus sign belongs to the number. A row of minus signs without a digit gives the
    // fallback, as does a number too large for an int.
    EXPECT_EQ(camera(many + "-7"), -7);
    EXPECT_EQ(camera(std::string(1000000, '-')), 99);
    EXPECT_EQ(camera(std::string(1000000, '7')), 99);
    // The number is found between other characters and divided by 1000: 6.5 becomes 0.0065.
    EXPECT_EQ(pixelSize(many + "6.5" + many), 0.0065);
    EXPECT_EQ(pixelSize(std::string(1000000, '-')), -1.0);
}

// The inputs at twice the sizes above, read from IM7 files and settings texts, stay well
// within 256 MB.
TEST(CollectionReaders, LargeInputsReadWithinBoundedMemory)
{
    // The inputs are built outside the lambda, so the child's own task is just the reading.
    const std::vector<char> plots = IM7Bytes(*PlotFrames(20000));
    const std::vector<char> profiles = IM7Bytes(*ProfileFrames(40000));
    const QString shapes = ShapesText(10000);
    const ChildOutcome outcome = RunInChild([&] {
        const BufferPtr plotBuffer = ReadIM7(plots);
        return std::to_string(DataObjects::XYPlotListFromBuffer(*plotBuffer).getSize()) + " "
             + std::to_string(DataObjects::DataLinesWithReferenceFromBuffer(*plotBuffer)->GetDataLineCount()) + " "
             + std::to_string(DataObjects::ProfileDataFromBuffer(*ReadIM7(profiles)).GetSize()) + " "
             + std::to_string(ReadShapes(shapes));
    });
    // The counts prove that the reads took place; otherwise a read that stopped early could pass
    // with a low peak. The 20000 plot frames give 40000 data lines.
    EXPECT_EQ(outcome.answer, "20000 40000 40000 10000");
    EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
}

} // namespace

} // namespace collection_readers_test_file
