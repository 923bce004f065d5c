/*
 * Converts plots of data lines to buffers and back, and checks how a buffer is recognised as a
 * plot. The writer knows two layouts, chosen by the plot's tag. In the reference form each line
 * has its own frame, with the values in row 0 and the common reference in row 1. In the pair form
 * two lines share a frame, one in each row, and the reader supplies an index as reference. The
 * tests check the written layout directly, then round trips in memory and through files, then
 * refusals and buffers assembled by hand. The last test reads by way of an ImageBufferVariant.
 */
#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/DataLinesWithReferenceToBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataLineTypeTags.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "PixelTestSupport.h"

#include "Stratum/tests/BufferFileForms.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plot_buffer_test_file {

using DataObjects::DataLine;
using DataObjects::DataLinesWithReference;
using DataObjects::ReferenceData;
namespace TypeTags = DataObjects::DataLineTypeTags;
using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

namespace {

// The attribute is created through its untyped base. AT_STRING has to go with the QString
// interface, or the cast to a reference throws std::bad_cast.
void SetText(BufferApi::I_Buffer& buffer, const std::string& name, const QString& value)
{
    dynamic_cast<BufferApi::I_Attribute<QString>&>(*buffer.CreateAttribute(name, BufferApi::AT_STRING)).Set(value);
}

// A missing attribute yields a marker text, so a comparison fails with a readable message instead
// of dereferencing a null pointer.
QString TextOf(BufferApi::I_AttributeBase* attribute)
{
    if (attribute == nullptr)
        return QStringLiteral("<missing>");
    return dynamic_cast<BufferApi::I_Attribute<QString>&>(*attribute).Get();
}

// Frame of width x 2 doubles, row 0 and row 1 given, as the plot frame layout puts them.
BufferApi::I_FrameImage& AddFrame(BufferApi::I_Buffer& buffer, const std::vector<double>& row0,
                                  const std::vector<double>& row1)
{
    BufferApi::I_FrameImage& frame =
        *buffer.CreateImageFrame(unsigned(row0.size()), 2, 1, BufferApi::DT_DOUBLE);
    // The width comes from row0 alone, so row1 must have at least as many values.
    for (unsigned x = 0; x < row0.size(); ++x) {
        frame.GetImagePlane(0)->SetValue(x, 0, row0[x]);
        frame.GetImagePlane(0)->SetValue(x, 1, row1[x]);
    }
    return frame;
}

// Fills row 0 only, the row of the line values that the errors belong to. The name and the scale
// are left to the caller, because the reader decides by them whether it takes the component as
// errors.
BufferApi::I_Component& AddUncertainty(BufferApi::I_Frame& frame, const std::string& name,
                                       const std::vector<float>& row0, const Mv::LinearScale& scale)
{
    frame.AddComponent(name, BufferApi::DT_FLOAT);
    BufferApi::I_Component& component = *frame.GetComponentByName(name);
    for (unsigned x = 0; x < row0.size(); ++x)
        component.GetPlane(0)->SetValue(x, 0, row0[x]);
    component.SetScale(scale);
    return component;
}

// An empty error list stands for a line without errors, and the constructor is told so in its last
// argument. The line starts with length 0 and gets its length from the appended values. Values and
// errors are raw numbers, to which the scale has not been applied.
DataLine Line(const Mv::LinearScale& scale, const QList<QString>& tags, const std::vector<double>& values,
              const std::vector<unsigned char>& flags, const std::vector<double>& errors)
{
    DataLine line(scale, tags, 0, !errors.empty());
    if (errors.empty())
        line.AppendUnscaled(values, flags);
    else
        line.AppendUnscaled(values, flags, errors);
    return line;
}

// Component 0 holds the line values; the uncertainty component is read with the same helper by
// passing its index. The numbers are the stored ones, without scale.
std::vector<double> Row(const BufferApi::I_Frame& frame, int component, unsigned y)
{
    std::vector<double> values;
    for (unsigned x = 0; x < frame.GetSizeX(); ++x)
        values.push_back(frame.GetPlane(component, 0)->GetValue(x, y));
    return values;
}

// Row 0 gives the flags of the frame's first line. Row 1 gives those of the reference or, in the
// pair form, of the second line.
std::vector<bool> MaskRow(const BufferApi::I_Frame& frame, unsigned y)
{
    std::vector<bool> flags;
    for (unsigned x = 0; x < frame.GetSizeX(); ++x)
        flags.push_back(frame.IsValid(x, y, 0));
    return flags;
}

// Compares everything a round trip keeps of a line.
void ExpectSameLine(const DataLine& read, const DataLine& written, const QString& content)
{
    EXPECT_EQ(read.GetUnscaledValues(), written.GetUnscaledValues());
    EXPECT_EQ(read.GetValidFlags(), written.GetValidFlags());
    // The content of a line travels as the description of its scale. A line without description
    // comes back with a default such as "Intensity", so the caller states the expected text and
    // the remaining parts of the scale are compared with the original. Tags and errors are left to
    // the caller, as they depend on the form.
    Mv::LinearScale scale = written.GetScale();
    scale.setDescription(content);
    EXPECT_EQ(read.GetScale(), scale);
    EXPECT_EQ(read.GetContent(), content);
}

// The texts contain letters outside ASCII, so the file round trips also test the encoding. The two
// scales differ in sign, factor, offset, unit and description, so a mix-up between line and
// reference would show.
const Mv::LinearScale micrometres(0.5, 2.0, QStringLiteral("µm"), QStringLiteral("Länge"));
const Mv::LinearScale seconds(-2.0, 1.0, QStringLiteral("s"), QStringLiteral("Zeit"));

// Two lines of three points over a reference in seconds, one with errors, as in the layout tables.
DataLinesWithReference ReferencePlot()
{
    ReferenceData reference(seconds, 0);
    // The reference needs as many values as the lines have, since both fill rows of the same frame
    // and the writer refuses a line of another length.
    reference.SetUnscaledValues(std::vector<double>{0.0, 0.5, 1.5});
    DataLinesWithReference plot(TypeTags::FlexuraXYPlot, reference);
    // 0.25 and 0.5 are exact in float, but 0.1 is not. The errors are stored as float, so the
    // tests expect double(0.1f) for the third one. The point in the middle is invalid yet has an
    // error, which must survive as well.
    DataLine first = Line(micrometres, {"Source=cam1", "Typ=µ"}, {1, 2, 3}, {1, 0, 1}, {0.25, 0.5, 0.1});
    first.SetErrorDescription(QStringLiteral("Spread"));
    plot.AppendDataLine(first);
    plot.AppendDataLine(Line(Mv::LinearScale(1, 0, QStringLiteral("N")), {}, {-4, 5, 6}, {1, 1, 0}, {}));
    return plot;
}

} // namespace

TEST(PlotBuffer, PlotBufferTestOnHeightCountAndAttributes)
{
    using Attributes = std::map<std::string, std::string>;
    // The expected answer for a buffer described by the height of its frames, their number and its
    // text attributes.
    struct Case
    {
        const char* name;
        unsigned height;
        unsigned frames;
        Attributes attributes;
        bool expected;
    };
    // The cases fix an order of decision. Height 2 and at least one frame are required whatever
    // the attributes say. Then the set type decides if it is the recording type (no plot) or the
    // flame front type (plot), in exact spelling. Otherwise a version that is not empty makes the
    // answer depend on the mode: mode 2 gives a plot, mode 0 or no mode does not. Without a
    // version the buffer is a plot even with mode 0.
    const Case cases[] = {
        {"no deciding attribute", 2, 1, {}, true},
        {"mode 0 without version", 2, 1, {{"ViewPlotMode", "0"}}, true},
        {"version set", 2, 1, {{"_Header_MinimalVersion", "7.0"}}, false},
        {"version empty", 2, 1, {{"_Header_MinimalVersion", ""}}, true},
        {"version set, mode 2", 2, 1, {{"_Header_MinimalVersion", "7.0"}, {"ViewPlotMode", "2"}}, true},
        {"version set, mode 0", 2, 1, {{"_Header_MinimalVersion", "7.0"}, {"ViewPlotMode", "0"}}, false},
        {"recording beats mode 1", 2, 1, {{"LoadSetType", "SET_TYPE_ID_RECORDING"}, {"ViewPlotMode", "1"}}, false},
        {"flame front beats version", 2, 3,
         {{"LoadSetType", "SET_TYPE_ID_FLAMEFRONT"}, {"_Header_MinimalVersion", "7.0"}}, true},
        {"other set type goes on", 2, 1, {{"LoadSetType", "SET_TYPE_ID_OTHER"}, {"_Header_MinimalVersion", "7.0"}},
         false},
        {"set type compared exactly", 2, 1, {{"LoadSetType", "set_type_id_recording"}}, true},
        {"height 1", 1, 1, {{"ViewPlotMode", "1"}}, false},
        {"height 3", 3, 1, {{"LoadSetType", "SET_TYPE_ID_FLAMEFRONT"}}, false},
        {"no frames", 2, 0, {}, false},
    };
    for (const Case& c : cases) {
        DataObjects::AttributesContainer attributes;
        for (const auto& [name, value] : c.attributes)
            attributes.setAttributeValue(name, value);
        // This overload takes the bare facts and needs no buffer. The block below must give the
        // same answers from a real one.
        EXPECT_EQ(DataObjects::IsXYPlotBuffer(c.height, c.frames, attributes), c.expected) << c.name;

        // The same through a buffer whose frame 0 has that height.
        BufferPtr buffer(BufferApi::CreateBuffer());
        for (unsigned f = 0; f < c.frames; ++f)
            buffer->CreateImageFrame(4, c.height, 1, BufferApi::DT_DOUBLE);
        for (const auto& [name, value] : c.attributes)
            SetText(*buffer, name, QString::fromStdString(value));
        EXPECT_EQ(DataObjects::IsXYPlotBuffer(*buffer), c.expected) << c.name;
        // Both recognition functions have to agree, as the reader of data lines and the reader of
        // plot lists are used on the same buffers.
        EXPECT_EQ(DataObjects::isDataLinesWithReferenceBuffer(*buffer), c.expected) << c.name;
    }

    BufferPtr vectors(BufferApi::CreateBuffer());
    // Created with the sizes 4 and 2 like the image frames above, but a frame of vectors is not a
    // plot.
    vectors->CreateVectorFrame2C(4, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
    EXPECT_FALSE(DataObjects::IsXYPlotBuffer(*vectors));
}

// The writer's output checked item by item against the frame layout, not through the reader.
TEST(PlotBuffer, ReferenceFormLayout)
{
    const DataLinesWithReference plot = ReferencePlot();
    const BufferPtr buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);

    // The mode matters for more than display: by the cases above, a buffer with a version but
    // without a mode is no longer recognised as a plot.
    EXPECT_EQ(TextOf(buffer->GetAttribute("ViewPlotMode")), QStringLiteral("1"));
    EXPECT_EQ(TextOf(buffer->GetAttribute("ViewWinType")), QStringLiteral("22"));
    // This attribute marks the reference form. The pair form is written without it.
    EXPECT_EQ(TextOf(buffer->GetAttribute("NewPlot")), QStringLiteral("yes"));
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);

    // What each frame should hold. The uncertainty scale of the first line keeps its factor 0.5
    // and unit but has offset 0, because an error is a difference and is not shifted by the offset
    // of the values. The second line has no errors: its uncertainties are zeros under a scale of
    // factor 1 without unit.
    const struct
    {
        std::vector<double> row0;
        std::vector<bool> mask0;
        Mv::LinearScale scaleI;
        QString content;
        QString tags;
        std::vector<double> uncertainties;
        Mv::LinearScale uncertaintyScale;
    } expected[] = {
        {{1, 2, 3}, {true, false, true}, micrometres, "Länge", "Source=cam1\nTyp=µ", {0.25, 0.5, double(0.1f)},
         Mv::LinearScale(0.5, 0, QStringLiteral("µm"), QStringLiteral("Spread"))},
        {{-4, 5, 6}, {true, true, false}, Mv::LinearScale(1, 0, QStringLiteral("N")), "", "", {0, 0, 0},
         Mv::LinearScale(1, 0, QString())},
    };
    for (unsigned f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer->GetFrame(f));
        // Stops here if the frame is of another kind, before the pointer is used.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetSizeX(), 3u);
        EXPECT_EQ(frame->GetSizeY(), 2u);
        EXPECT_EQ(frame->GetSizeZ(), 1u);
        EXPECT_EQ(frame->GetDataType(), BufferApi::DT_DOUBLE);
        EXPECT_EQ(Row(*frame, 0, 0), expected[f].row0);
        EXPECT_EQ(Row(*frame, 0, 1), (std::vector<double>{0.0, 0.5, 1.5}));
        EXPECT_EQ(frame->GetScaleI(), expected[f].scaleI);
        EXPECT_EQ(frame->GetScaleX(), seconds);
        ASSERT_TRUE(frame->HasMask());
        EXPECT_EQ(frame->GetComponentDataType(frame->GetComponentIndex("MASK")), BufferApi::DT_BYTE);
        EXPECT_EQ(MaskRow(*frame, 0), expected[f].mask0);
        // The reference has no invalid points, so row 1 of the mask is set throughout, whatever
        // the line's own flags are.
        EXPECT_EQ(MaskRow(*frame, 1), (std::vector<bool>{true, true, true}));
        EXPECT_EQ(TextOf(frame->GetAttribute("ReferenceDataContent")), QStringLiteral("Zeit"));
        EXPECT_EQ(TextOf(frame->GetAttribute("DataLineContent")), expected[f].content);
        EXPECT_EQ(TextOf(frame->GetAttribute("DataLineTags")), expected[f].tags);

        // Every frame carries the uncertainty component once some line has errors.
        const int uncertainty = frame->GetComponentIndex("TS:Uncertainty");
        ASSERT_GE(uncertainty, 0);
        EXPECT_EQ(frame->GetComponentDataType(uncertainty), BufferApi::DT_FLOAT);
        EXPECT_EQ(Row(*frame, uncertainty, 0), expected[f].uncertainties);
        EXPECT_EQ(frame->GetComponentScale(uncertainty), expected[f].uncertaintyScale);
    }
}

TEST(PlotBuffer, ReferenceFormRoundTrip)
{
    const DataLinesWithReference plot = ReferencePlot();
    const BufferPtr buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);

    // Through every form of file as well, so that texts beyond ASCII keep their encoding and the
    // buffer read back is still a plot buffer.
    QTemporaryDir folder;
    std::vector<BufferPtr> sources;
    for (const BufferFileForm& form : BufferFileForms())
        sources.push_back(WrittenAndReadBack(*buffer, folder.filePath(QStringLiteral("plot.im7")), form));

    // Holds plain pointers to buffers owned by buffer and sources, so both must stay unchanged
    // while this list is in use. The buffer in memory comes first: if it already fails, the file
    // forms are not the cause.
    std::vector<const BufferApi::I_Buffer*> every{buffer.get()};
    for (const BufferPtr& source : sources)
        every.push_back(source.get());
    for (const BufferApi::I_Buffer* source : every) {
        EXPECT_TRUE(DataObjects::IsXYPlotBuffer(*source));
        EXPECT_EQ(DataObjects::XYPlotListFromBuffer(*source).getSize(), 2u);
        const std::optional<DataLinesWithReference> read = DataObjects::DataLinesWithReferenceFromBuffer(*source);
        // Ends the test before an empty optional is dereferenced below.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->GetTagList(), QList<QString>{TypeTags::FlexuraXYPlot});
        EXPECT_EQ(read->GetReferenceData().GetScale(), seconds);
        EXPECT_EQ(read->GetReferenceData().GetUnscaledValues(), (QList<double>{0.0, 0.5, 1.5}));
        ASSERT_EQ(read->GetDataLineCount(), 2u);

        const DataLine& first = read->GetDataLine(0);
        ExpectSameLine(first, plot.GetDataLine(0), QStringLiteral("Länge"));
        EXPECT_EQ(first.GetTagList(), (QList<QString>{"Source=cam1", "Typ=µ"}));
        EXPECT_EQ(first.GetUnscaledErrors(), (QList<double>{0.25, 0.5, double(0.1f)}));
        EXPECT_EQ(first.GetErrorScale().getDescription(), QStringLiteral("Spread"));
        // The error scale read back, factor 0.5, offset 0 and the line's unit, fits the value
        // scale, so the errors are accepted.
        EXPECT_FALSE(first.HasMismatchingScales());

        // Written without errors beside a line with errors: its uncertainty scale keeps the
        // component's first scale without unit, which is no error scale of the unit "N".
        const DataLine& second = read->GetDataLine(1);
        ExpectSameLine(second, plot.GetDataLine(1), QStringLiteral("Intensity"));
        // The line was written without tags, which leaves an empty text in the frame. Reading
        // splits that text into one empty tag, not into an empty list, so the tag list is not
        // restored exactly.
        EXPECT_EQ(second.GetTagList(), QList<QString>{QString()});
        EXPECT_FALSE(second.HasErrors());
        EXPECT_TRUE(second.HasMismatchingScales());
    }
}

TEST(PlotBuffer, EmptyReferenceContentReadsAsX)
{
    // The reference has a unit but no content. The unit survives the round trip, while the content
    // is replaced by the default "X".
    DataLinesWithReference plot(TypeTags::FlexuraXYPlot, ReferenceData(QString(), QStringLiteral("mm"), 2));
    plot.AppendDataLine(DataLine(QStringLiteral("a"), QString(), {}, 2, false));
    const BufferPtr buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);
    // No line has errors, so the writer adds no uncertainty component and the lookup by name gives
    // -1.
    EXPECT_EQ(buffer->GetFrame(0)->GetComponentIndex("TS:Uncertainty"), -1);
    const auto read = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
    EXPECT_EQ(read->GetReferenceData().GetContent(), QStringLiteral("X"));
    EXPECT_EQ(read->GetReferenceData().GetUnit(), QStringLiteral("mm"));
    EXPECT_FALSE(read->GetDataLine(0).HasErrors());
}

TEST(PlotBuffer, PairFormRoundTrip)
{
    // The pair form has no place for the reference: its content "ignored" does not come back. Its
    // length must still match the three points of each line.
    DataLinesWithReference plot(TypeTags::NoRixXYPlot, ReferenceData(QStringLiteral("ignored"), QString(), 3));
    plot.AppendDataLine(Line(micrometres, {"t"}, {1, 2, 3}, {1, 1, 0}, {0.5, 0.25, 1}));
    plot.AppendDataLine(Line(seconds, {}, {7, 8, 9}, {0, 1, 1}, {}));
    plot.AppendDataLine(Line(Mv::LinearScale(2, 0, QStringLiteral("V")), {}, {4, 5, 6}, {1, 1, 1}, {}));
    plot.AppendDataLine(Line(Mv::LinearScale(1, 0, QStringLiteral("mm")), {}, {0, 1, 2}, {1, 1, 1}, {}));
    const BufferPtr buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);

    EXPECT_EQ(buffer->GetAttribute("NewPlot"), nullptr);
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);
    const BufferApi::I_Frame& frame = *buffer->GetFrame(0);
    EXPECT_EQ(Row(frame, 0, 1), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(MaskRow(frame, 1), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(frame.GetScaleX(), seconds);
    // The pair form writes no frame attributes, so the tag "t" of the first line is lost; the last
    // check of this test expects an empty tag list.
    EXPECT_TRUE(frame.GetAttributes().empty());

    QTemporaryDir folder;
    std::vector<BufferPtr> fromFiles;
    for (const BufferFileForm& form : BufferFileForms())
        fromFiles.push_back(WrittenAndReadBack(*buffer, folder.filePath(QStringLiteral("pairs.im7")), form));
    for (const BufferPtr& fromFile : fromFiles) {
        EXPECT_TRUE(DataObjects::IsXYPlotBuffer(*fromFile));
        const auto again = DataObjects::DataLinesWithReferenceFromBuffer(*fromFile);
        ASSERT_EQ(again->GetDataLineCount(), 4u);
        ExpectSameLine(again->GetDataLine(0), plot.GetDataLine(0), QStringLiteral("Länge"));
        EXPECT_EQ(again->GetDataLine(0).GetUnscaledErrors(), (QList<double>{0.5, 0.25, 1}));
        const DataObjects::XYPlotList plots = DataObjects::XYPlotListFromBuffer(*fromFile);
        // A plot list counts frames, not lines: four lines in two frames make two plots.
        ASSERT_EQ(plots.getSize(), 2u);
        EXPECT_EQ(plots[0u].getId(), QStringLiteral("Frame_0"));
    }

    const auto read = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->GetTagList(), QList<QString>{TypeTags::NoRixXYPlot});
    // The reader makes up the reference by counting the points: width 3 gives 0, 1, 2 under a
    // scale of factor 1 named "Index".
    EXPECT_EQ(read->GetReferenceData().GetUnscaledValues(), (QList<double>{0, 1, 2}));
    EXPECT_EQ(read->GetReferenceData().GetScale(), Mv::LinearScale(1, 0, QString(), QStringLiteral("Index")));
    ASSERT_EQ(read->GetDataLineCount(), 4u);
    ExpectSameLine(read->GetDataLine(0), plot.GetDataLine(0), QStringLiteral("Länge"));
    EXPECT_EQ(read->GetDataLine(0).GetUnscaledErrors(), (QList<double>{0.5, 0.25, 1}));
    ExpectSameLine(read->GetDataLine(1), plot.GetDataLine(1), QStringLiteral("Zeit"));
    EXPECT_FALSE(read->GetDataLine(1).HasErrors());
    // The default content depends on the row. Row 0 without description reads as "Intensity", row
    // 1 as "x".
    ExpectSameLine(read->GetDataLine(2), plot.GetDataLine(2), QStringLiteral("Intensity"));
    EXPECT_TRUE(read->GetDataLine(2).HasMismatchingScales());
    ExpectSameLine(read->GetDataLine(3), plot.GetDataLine(3), QStringLiteral("x"));
    EXPECT_FALSE(read->GetDataLine(3).HasMismatchingScales());
    EXPECT_TRUE(read->GetDataLine(0).GetTagList().isEmpty());
}

TEST(PlotBuffer, WriterRefusals)
{
    // A plot needs at least one line, even if its tag names a valid form. RaisedBy marks a wrong
    // exception class or none by a text in angle brackets, so comparing the message checks the
    // class too.
    DataLinesWithReference empty(TypeTags::FlexuraXYPlot);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::CreateBufferFromDataLinesWithReference(empty); }),
              QString());

    // There is a line this time, but the tag selects neither of the two forms.
    DataLinesWithReference invalid(TypeTags::Invalid);
    invalid.AppendDataLine(DataLine());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::CreateBufferFromDataLinesWithReference(invalid); }),
              QString());

    // Both forms are requested at once, which leaves the layout undecided. The two lines make up a
    // full pair, so their number cannot be the reason for the refusal.
    DataLinesWithReference both(TypeTags::NoRixXYPlot);
    both.AddTag(TypeTags::FlexuraXYPlot);
    both.AppendDataLine(DataLine());
    both.AppendDataLine(DataLine());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::CreateBufferFromDataLinesWithReference(both); }),
              QString());

    // Three lines fill one pair and half of the next. Asking for the line with index 3 fails, so
    // this refusal is an OutOfRangeError and not a failed verification.
    DataLinesWithReference odd(TypeTags::NoRixXYPlot);
    for (int i = 0; i < 3; ++i)
        odd.AppendDataLine(DataLine());
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { DataObjects::CreateBufferFromDataLinesWithReference(odd); }),
              QStringLiteral("Invalid line index."));

    // A line resized in place behind the object's back is refused, not read past its end.
    for (const QString& type : {TypeTags::NoRixXYPlot, TypeTags::FlexuraXYPlot}) {
        DataLinesWithReference changed(type, ReferenceData(QString(), QString(), 3));
        changed.AppendDataLine(DataLine(QString(), QString(), {}, 3));
        changed.AppendDataLine(DataLine(QString(), QString(), {}, 3));
        // GetDataLine gives access to the stored line itself, so its length drops to 2 while the
        // reference keeps 3. The writer therefore has to compare the lengths again before it fills
        // the rows.
        changed.GetDataLine(1).Resize(2);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                      [&] { DataObjects::CreateBufferFromDataLinesWithReference(changed); }),
                  QStringLiteral("Plot data line has other length than reference data."));
    }
}

// A buffer assembled by hand from the layout: the reader finds the uncertainty component
// by its name pattern and accepts it only under the line's error scale.
TEST(PlotBuffer, UncertaintyComponentAndScaleRules)
{
    // The error scale belonging to these values has the factor's magnitude 2, offset 0 and the
    // unit "mm". The description is free, so "U" is accepted although the values are called "Weg".
    const Mv::LinearScale values(-2.0, 3.0, QStringLiteral("mm"), QStringLiteral("Weg"));
    struct Case
    {
        // One variation of the component's name or scale, and whether the reader should take its
        // values as errors.
        const char* name;
        std::string component;
        Mv::LinearScale scale;
        bool taken;
    };
    const Case cases[] = {
        {"fitting scale", "TS:Uncertainty", Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QStringLiteral("U")), true},
        {"small letters, more letters", "ts:my uncertainty values",
         Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QStringLiteral("U")), true},
        {"negative factor", "TS:Uncertainty", Mv::LinearScale(-2.0, 0.0, QStringLiteral("mm")), false},
        {"offset", "TS:Uncertainty", Mv::LinearScale(2.0, 0.5, QStringLiteral("mm")), false},
        {"other unit", "TS:Uncertainty", Mv::LinearScale(2.0, 0.0, QStringLiteral("m")), false},
        {"without prefix", "Uncertainty", Mv::LinearScale(2.0, 0.0, QStringLiteral("mm")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferPtr buffer(BufferApi::CreateBuffer());
        // Selects the reference form, so the frame yields a single line and row 1 becomes the
        // reference.
        SetText(*buffer, "NewPlot", QString());
        BufferApi::I_FrameImage& frame = AddFrame(*buffer, {1, 2, 3}, {10, 20, 30});
        frame.SetScaleI(values);
        frame.AddMaskComponent();
        for (unsigned x = 0; x < 3; ++x)
            frame.SetValid(x, 0, 0, x != 1);
        AddUncertainty(frame, c.component, {0.5f, -1.0f, 2.0f}, c.scale);

        const auto read = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
        ASSERT_EQ(read->GetDataLineCount(), 1u);
        const DataLine& line = read->GetDataLine(0);
        EXPECT_EQ(line.GetValidFlags(), (QList<bool>{true, false, true}));
        EXPECT_EQ(read->GetReferenceData().GetUnscaledValues(), (QList<double>{10, 20, 30}));
        // Tells apart the two ways of having no errors. A component with the "TS:" prefix but an
        // unsuitable scale is found and reported as a mismatch; one without the prefix is not
        // found at all, so nothing is reported.
        const bool prefixed = c.component.size() > 3 && QString::fromStdString(c.component).startsWith("ts:", Qt::CaseInsensitive);
        EXPECT_EQ(line.HasErrors(), c.taken);
        EXPECT_EQ(line.HasMismatchingScales(), prefixed && !c.taken);
        if (c.taken) {
            // The stored error -1 is read as 0. The invalid flag of that point is not the cause:
            // the round trip of the reference form keeps the error 0.5 of an invalid point.
            EXPECT_EQ(line.GetUnscaledErrors(), (QList<double>{0.5, 0.0, 2.0}));
            EXPECT_EQ(line.GetErrorScale().getDescription(), QStringLiteral("U"));
        }
    }

    // Of two matching components the first in component order counts.
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage& frame = AddFrame(*buffer, {1}, {2});
    frame.SetScaleI(Mv::LinearScale(1, 0));
    AddUncertainty(frame, "TS:UncertaintyA", {3.0f}, Mv::LinearScale(1, 0));
    AddUncertainty(frame, "TS:UncertaintyB", {4.0f}, Mv::LinearScale(1, 0));
    const auto read = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
    EXPECT_EQ(read->GetDataLine(0).GetUnscaledErrors(), QList<double>{3.0});
}

TEST(PlotBuffer, ReaderRefusesOtherBuffersAndLeavesOutLinesOfOtherLength)
{
    // Height 3 is no plot. This reader throws in that case, whereas the reader for image buffers
    // returns an empty optional.
    BufferPtr image(BufferApi::CreateBuffer());
    image->CreateImageFrame(4, 3, 1, BufferApi::DT_WORD);
    EXPECT_EQ(RaisedBy<RTE::InvalidArgumentError>([&] { DataObjects::DataLinesWithReferenceFromBuffer(*image); }),
              QString());

    // Pair form: the index reference has the width of frame 0.
    BufferPtr buffer(BufferApi::CreateBuffer());
    AddFrame(*buffer, {1, 2, 3}, {4, 5, 6});
    AddFrame(*buffer, {1, 2}, {4, 5});
    buffer->CreateVectorFrame2C(3, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
    AddFrame(*buffer, {7, 8, 9}, {4, 5, 6});
    const auto read = DataObjects::DataLinesWithReferenceFromBuffer(*buffer);
    ASSERT_EQ(read->GetDataLineCount(), 4u);
    EXPECT_EQ(read->GetDataLine(2).GetUnscaledValues(), (QList<double>{7, 8, 9}));
    // These frames have no mask, which counts as valid at every point.
    EXPECT_EQ(read->GetDataLine(0).GetValidFlags(), (QList<bool>{true, true, true}));
}

TEST(PlotBuffer, ImageBufferReaderCarriesTheAttributes)
{
    const DataLinesWithReference plot = ReferencePlot();
    BufferPtr buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);
    // An attribute that has nothing to do with the plot layout, added after writing, to see that
    // the reader passes on foreign attributes as well.
    SetText(*buffer, "Comment", QStringLiteral("kept"));
    const std::unique_ptr<const DataObjects::ImageBufferVariant> imageBuffer =
        DataObjects::GetImageBuffer(std::as_const(*buffer));
    ASSERT_TRUE(DataObjects::isDataLinesWithReferenceBuffer(*imageBuffer));

    // Unlike the direct reader, this one also keeps the buffer's attributes, the global ones apart
    // from those of each frame. Values, errors, tags and default contents must come out as in the
    // direct round trip.
    const auto read = DataObjects::DataLinesWithReferenceFromImageBuffer(*imageBuffer);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->GetReferenceData().GetScale(), seconds);
    EXPECT_EQ(read->GetReferenceData().GetUnscaledValues(), (QList<double>{0.0, 0.5, 1.5}));
    ASSERT_EQ(read->GetDataLineCount(), 2u);
    ExpectSameLine(read->GetDataLine(0), plot.GetDataLine(0), QStringLiteral("Länge"));
    EXPECT_EQ(read->GetDataLine(0).GetUnscaledErrors(), (QList<double>{0.25, 0.5, double(0.1f)}));
    EXPECT_EQ(read->GetDataLine(0).GetTagList(), (QList<QString>{"Source=cam1", "Typ=µ"}));
    ExpectSameLine(read->GetDataLine(1), plot.GetDataLine(1), QStringLiteral("Intensity"));
    const DataObjects::GlobalAndFrameAttributes attributes = read->getAllAttributes();
    EXPECT_EQ(attributes.global.attributeValue("Comment").value<QString>(), QStringLiteral("kept"));
    ASSERT_EQ(attributes.frames.size(), 2u);
    // The second line has no tags, but its frame still carries the attribute, with an empty text.
    EXPECT_EQ(attributes.frames[1].attributeValue("DataLineTags").value<QString>(), QString());

    BufferPtr notPlot(BufferApi::CreateBuffer());
    notPlot->CreateImageFrame(4, 3, 1, BufferApi::DT_WORD);
    // A buffer that is no plot gives an empty optional here and no exception, so callers have to
    // test the result before using it.
    EXPECT_FALSE(DataObjects::DataLinesWithReferenceFromImageBuffer(*DataObjects::GetImageBuffer(std::as_const(*notPlot)))
                     .has_value());
}

} // namespace plot_buffer_test_file
