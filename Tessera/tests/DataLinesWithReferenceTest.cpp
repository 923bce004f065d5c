/*
 * These tests pin a plot that holds data lines over one shared reference axis. The central rule is
 * that every line has as many entries as the axis, and it is checked when lines are appended or
 * replaced and when the axis is exchanged. A refused call must leave both the plot and the
 * caller's batch as they were. Further tests cover the type tag that leads the tag list, removal
 * and clearing, searching lines by tag or content, and what copies and moves leave behind.
 */
#include "Tessera/DataLinesWithReference.h"

#include "Tessera/DataLineTypeTags.h"

#include "PixelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace data_lines_with_reference_test_file {

using DataObjects::DataLine;
using DataObjects::DataLinesWithReference;
using DataObjects::ReferenceData;
namespace TypeTags = DataObjects::DataLineTypeTags;

namespace {

// The length comes first because it decides whether a plot accepts the line; the entries
// themselves are zeros marked invalid.
DataLine LineOf(std::size_t length, const QList<QString>& tags = {}, const QString& content = QString())
{
    return DataLine(content, QString(), tags, length);
}

// The axis gets the content x, which the content search in TagQueries and the check after ClearAll
// rely on.
DataLinesWithReference PlotOfLength(std::size_t length)
{
    return DataLinesWithReference(TypeTags::FlexuraXYPlot, ReferenceData(QStringLiteral("x"), QString(), length));
}

// Gives the expected index lists a concrete type, since a bare braced list cannot be an argument
// of EXPECT_EQ.
std::vector<std::size_t> Indices(std::initializer_list<std::size_t> list)
{
    return list;
}

} // namespace

TEST(DataLinesWithReference, TypeTagLeadsTheTagsAndMustBeKnown)
{
    // The type passed to the constructor becomes the first and so far only tag, and a new plot
    // starts without attributes.
    for (const QString& tag : {TypeTags::Invalid, TypeTags::NoRixXYPlot, TypeTags::FlexuraXYPlot}) {
        const DataLinesWithReference plot(tag);
        EXPECT_EQ(plot.GetTagList(), QList<QString>{tag});
        EXPECT_EQ(plot.getTypeIdentifier(), QStringLiteral("DataLinesWithReference"));
        EXPECT_TRUE(plot.getAllAttributes().frames.empty());
        EXPECT_TRUE(plot.getAllAttributes().global.isEmpty());
    }
    // The constant TypeTags::Invalid is accepted above, but the text "invalid" is not a known
    // type. The constructor throws, and the expected message is empty.
    EXPECT_EQ(RaisedBy<RTE::InvalidArgumentError>([] { DataLinesWithReference plot(QStringLiteral("invalid")); }),
              QString());
    EXPECT_FALSE(DataLinesWithReference::IsTypeTagSupported(QStringLiteral("flexura XY-Plot")));
}

TEST(DataLinesWithReference, LinesMustHaveTheAxisLength)
{
    DataLinesWithReference plot = PlotOfLength(5);
    // AppendDataLine returns the index of the new line, both for a temporary and for a named line.
    EXPECT_EQ(plot.AppendDataLine(LineOf(5)), 0u);
    DataLine second = LineOf(5);
    EXPECT_EQ(plot.AppendDataLine(second), 1u);
    EXPECT_EQ(plot.AppendDataLine(LineOf(5)), 2u);

    const QString mismatch = QStringLiteral("Plot data line has other length than reference data.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.AppendDataLine(LineOf(4)); }), mismatch);
    // The wrong line sits in the middle, so appending one by one would leave the first line
    // behind. All lengths have to be checked before any line is added, and the count below must
    // still be 3.
    std::vector<DataLine> batch{LineOf(5, {"a"}), LineOf(4), LineOf(5)};
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.AppendDataLines(batch); }), mismatch);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.AppendDataLines(std::move(batch)); }), mismatch);
    // The refused call received the batch as an rvalue, yet the caller must still have all three
    // lines. The length check therefore has to come before anything is moved out.
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_EQ(plot.GetDataLineCount(), 3u);

    // Both the index and the length are wrong here; the index is checked first, so its message
    // wins.
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { plot.SetDataLine(3, LineOf(4)); }), QStringLiteral("line index"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.SetDataLine(0, LineOf(4)); }), mismatch);
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { plot.GetDataLine(3); }), QStringLiteral("Invalid line index."));
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { plot.RemoveDataLine(3); }), QStringLiteral("line index"));
    // Three lines of length 5 are present, so an axis of length 4 would break the length rule for
    // all of them. The old axis has to stay.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.SetReferenceData(ReferenceData(QString(), QString(), 4)); }),
              QStringLiteral("Reference data has not the same length as data lines."));
    EXPECT_EQ(plot.GetReferenceData().GetLength(), 5u);

    // Without lines there is nothing to disagree with, so an axis of any length may be set.
    DataLinesWithReference empty(TypeTags::NoRixXYPlot);
    empty.SetReferenceData(ReferenceData(QString(), QString(), 7));
    EXPECT_EQ(empty.GetReferenceData().GetLength(), 7u);
}

TEST(DataLinesWithReference, BatchAppendsKeepOrderAndEmptyTheMovedVector)
{
    // Runs once with an empty plot and once with a line already present, as the new lines must
    // follow existing ones and not replace them.
    for (bool withLinesBefore : {false, true}) {
        DataLinesWithReference plot = PlotOfLength(2);
        if (withLinesBefore)
            plot.AppendDataLine(LineOf(2, {}, "first"));
        std::vector<DataLine> batch{LineOf(2, {}, "a"), LineOf(2, {}, "b")};
        plot.AppendDataLines(std::move(batch));
        // Moving line by line would leave two hollow lines in the vector, so the emptied batch is
        // a promise of its own.
        EXPECT_TRUE(batch.empty());
        plot.AppendDataLines(std::vector<DataLine>{LineOf(2, {}, "c")});
        QStringList contents;
        for (const DataLine& line : plot.GetAllDataLines())
            contents << line.GetContent();
        EXPECT_EQ(contents.join(','), withLinesBefore ? "first,a,b,c" : "a,b,c");
    }
}

TEST(DataLinesWithReference, RemovingAndClearing)
{
    DataLinesWithReference plot = PlotOfLength(1);
    plot.SetName(QStringLiteral("plot"));
    for (const char* content : {"a", "b", "c"})
        plot.AppendDataLine(LineOf(1, {}, content));
    // Later lines move up to close the gap: c goes from index 2 to index 1, so indexes kept from
    // before a removal become stale.
    plot.RemoveDataLine(1);
    ASSERT_EQ(plot.GetDataLineCount(), 2u);
    EXPECT_EQ(plot.GetDataLine(0).GetContent(), QStringLiteral("a"));
    EXPECT_EQ(plot.GetDataLine(1).GetContent(), QStringLiteral("c"));

    plot.RemoveAllDataLines();
    // IsEmpty looks at more than the lines: they are gone, but the axis still has its one entry.
    // That is also why a line of length 1 can be appended next.
    EXPECT_FALSE(plot.IsEmpty());
    plot.AppendDataLine(LineOf(1));
    // ClearAll makes the plot empty by IsEmpty, yet the name, the type tag and the axis content
    // survive it.
    plot.ClearAll();
    EXPECT_TRUE(plot.IsEmpty());
    EXPECT_EQ(plot.GetName(), QStringLiteral("plot"));
    EXPECT_EQ(plot.GetTagList(), QList<QString>{TypeTags::FlexuraXYPlot});
    EXPECT_EQ(plot.GetReferenceData().GetContent(), QStringLiteral("x"));
}

TEST(DataLinesWithReference, TagQueries)
{
    // The axis has length 0 because only tags and contents matter here. The numbers behind the
    // appends are the line indexes expected below.
    DataLinesWithReference plot = PlotOfLength(0);
    plot.AppendDataLine(LineOf(0, {"Source=cam1"}, "u"));          // 0
    plot.AppendDataLine(LineOf(0, {"Source=cam1=x"}, "v"));        // 1
    plot.AppendDataLine(LineOf(0, {" source = CAM1 ", "k"}, "u")); // 2
    plot.AppendDataLine(LineOf(0, {"DataSource=x"}));              // 3
    plot.AppendDataLine(LineOf(0, {}));                            // 4
    plot.AppendDataLine(LineOf(0, {"Source = b", "Source=a"}));    // 5

    EXPECT_EQ(plot.GetLineIndexesByKeyValueTag(QStringLiteral(" source "), QStringLiteral("CAM1")), Indices({0, 2}));
    EXPECT_EQ(plot.GetLineIndexWithoutKey(QStringLiteral("source")), Indices({4}));
    EXPECT_EQ(plot.GetLineIndexWithoutKey(QStringLiteral("dataSOURCE")), Indices({0, 1, 2, 4, 5}));
    // Values come back trimmed but in their original case, in line order and then tag order. The
    // tag with two equals signs contributes nothing.
    EXPECT_EQ(plot.GetTagsWithKey(QStringLiteral("Source")), (QList<QString>{"cam1", "CAM1", "b", "a"}));
    EXPECT_EQ(plot.GetDataLineIndicesByContent(QStringLiteral("u")), Indices({0, 2}));
    // The content x belongs to the axis and not to a line, so the search covers the reference data
    // too.
    EXPECT_TRUE(plot.HasContentId(QStringLiteral("x")));
    EXPECT_TRUE(plot.HasContentId(QStringLiteral("v")));
    EXPECT_FALSE(plot.HasContentId(QStringLiteral("w")));
    EXPECT_EQ(plot.GetLineIndexByTags({" source = CAM1 ", "k"}), 2u);
    EXPECT_FALSE(plot.HasLineWithTags({"k"}));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { plot.GetLineIndexByTags({"k"}); }), QStringLiteral("No line found."));

    plot.RemoveDataLine(QStringLiteral("SOURCE"), QStringLiteral("cam1"));
    ASSERT_EQ(plot.GetDataLineCount(), 4u);
    EXPECT_EQ(plot.GetDataLine(0).GetTagList(), QList<QString>{"Source=cam1=x"});
    EXPECT_EQ(plot.GetDataLine(1).GetTagList(), QList<QString>{"DataSource=x"});
    plot.RemoveDataLine(QStringLiteral("none"), QStringLiteral("x"));
    EXPECT_EQ(plot.GetDataLineCount(), 4u);
}

TEST(DataLinesWithReference, CopiesAreDeepAndMovesLeaveTheSourceEmpty)
{
    DataLinesWithReference plot = PlotOfLength(2);
    plot.SetName(QStringLiteral("p"));
    plot.AddTag(QStringLiteral("extra"));
    plot.AppendDataLine(LineOf(2, {"t"}, "a"));
    DataObjects::GlobalAndFrameAttributes attributes;
    attributes.global.setAttributeValue("Key", std::string("value"));
    plot.setAttributes(attributes);

    std::unique_ptr<DataObjects::Variant> copy = plot.createCopy();
    // The original is changed after copying, so a copy sharing its lines or name would show 9 or
    // "changed".
    plot.GetDataLine(0).SetUnscaledValue(0, 9);
    plot.SetName(QStringLiteral("changed"));
    // The cast to a reference throws if createCopy returned another type, so a wrong type cannot
    // go unnoticed.
    auto& copied = dynamic_cast<DataLinesWithReference&>(*copy);
    EXPECT_EQ(copied.GetName(), QStringLiteral("p"));
    EXPECT_TRUE(copied.HasTag(QStringLiteral("extra")));
    EXPECT_EQ(copied.GetDataLine(0).GetUnscaledValue(0), 0.0);
    EXPECT_EQ(copied.GetDataLine(0).GetTagList(), QList<QString>{"t"});
    EXPECT_EQ(copied.getAllAttributes().global.attributeValue("Key").toStdString(), "value");

    DataLinesWithReference moved(std::move(plot));
    EXPECT_EQ(moved.GetDataLineCount(), 1u);
    // The source of the move must be in a defined state: no lines, no name and no tags, not even
    // the type tag that otherwise leads the list.
    EXPECT_EQ(plot.GetDataLineCount(), 0u);
    EXPECT_TRUE(plot.GetName().isEmpty());
    EXPECT_TRUE(plot.GetTagList().isEmpty());
}

} // namespace data_lines_with_reference_test_file
