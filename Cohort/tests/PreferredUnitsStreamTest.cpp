// Preferred-units streams: the writer's files against text fixtures of the layout, the reader over
// those fixtures, its refusals, and how a failed end of the file is reported.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/PreferredUnitsReader.h"
#include "Cohort/ReaderWriter/PreferredUnitsWriter.h"

#include "Keel/tests/QStringPrinter.h"

#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace preferred_units_stream_test_file {

namespace {

using namespace SideStreamFixtures;
using namespace SideStreamTest;
// Before the child outcome of the peak-memory tests, which a unity build may bring beside it.
using FullDiskTest::ChildOutcome;
using RTE::PreferredUnits;
using RTE::Unit;
using SetApi::Private::PreferredUnitsReader;
using SetApi::Private::PreferredUnitsWriter;

// The four-argument constructor call leaves the sort order out, so it is set as a field
// afterwards. Building units here lets the tables below state all five values in one line.
Unit PreferredUnitsStreamUnit(const QString& id, const QString& label, double factor, double offset, double sortOrder)
{
    Unit unit(id, label, factor, offset);
    unit.sortOrder = sortOrder;
    return unit;
}

// Compares the five fields one by one, so a failure names the field that differs. The first
// argument is what the reader gave back, the second the unit as it was built in memory, before any
// rounding.
void PreferredUnitsStreamExpectUnit(const Unit& read, const Unit& expected)
{
    EXPECT_EQ(read.id, expected.id);
    EXPECT_EQ(read.label, expected.label);
    // The file holds 13 significant digits.
    const auto stored = [](double value) { return QString::number(value, 'g', 13).toDouble(); };
    // Exact comparison works because the expected value takes the same way through text: 1.0 / 3.0
    // becomes "0.3333333333333" and is parsed back to the double the reader should have. Compared
    // with the unrounded third, this would fail.
    EXPECT_EQ(read.factor, stored(expected.factor));
    EXPECT_EQ(read.offset, stored(expected.offset));
    EXPECT_EQ(read.sortOrder, stored(expected.sortOrder));
}

// Compares two whole sets of preferred units: base unit, preferred id, filter, then the targets in
// their order. Tests that read a stored record back use it, so a new stored property needs a line
// here to be covered.
void PreferredUnitsStreamExpect(const PreferredUnits& read, const PreferredUnits& expected)
{
    PreferredUnitsStreamExpectUnit(read.GetBaseUnit(), expected.GetBaseUnit());
    EXPECT_EQ(read.getPreferredUnitId(), expected.getPreferredUnitId());
    EXPECT_EQ(read.GetFilter(), expected.GetFilter());
    const std::vector<Unit> readTargets = read.GetTargetUnits(true);
    const std::vector<Unit> expectedTargets = expected.GetTargetUnits(true);
    // This has to be an ASSERT: the loop below indexes both vectors by the size of the first, so a
    // missing target would otherwise be read past the end. It leaves only this function; the
    // calling test goes on.
    ASSERT_EQ(readTargets.size(), expectedTargets.size());
    for (std::size_t i = 0; i < readTargets.size(); ++i)
        PreferredUnitsStreamExpectUnit(readTargets[i], expectedTargets[i]);
}

// The sample with most in it: the filter names "mm" and "x" but not "in", so a writer that stored
// just the filtered targets would be noticed. The third unit adds a factor that needs rounding, a
// negative offset and a fractional sort order.
PreferredUnits PreferredUnitsStreamLength()
{
    PreferredUnits units("m", "meter");
    units.AppendTargetUnit(PreferredUnitsStreamUnit("mm", "millimeter", 0.001, 0, 1));
    units.AppendTargetUnit(PreferredUnitsStreamUnit("in", "inch", 0.0254, 0, 2));
    units.AppendTargetUnit(PreferredUnitsStreamUnit("x", "shifted", 1.0 / 3.0, -273.15, 2.5));
    units.SetFilter({"mm", "x"});
    units.setPreferredUnitId("mm");
    return units;
}

// The same units as PreferredUnitsStreamLength, written as the text expected in the file: index,
// preferred id, base unit, targets, filter. The numbers are literal strings, so the writer's
// number formatting is checked against them and not against itself. Change both functions
// together.
UnitsRecord PreferredUnitsStreamLengthRecord(unsigned index)
{
    return {index,
            "mm",
            {"m", "meter"},
            {{"mm", "millimeter", "0.001", "0", "1"},
             {"in", "inch", "0.0254", "0", "2"},
             {"x", "shifted", "0.3333333333333", "-273.15", "2.5"}},
            {"mm", "x"}};
}

// Made anew where they are needed: a copy of preferred units keeps only the targets the filter shows.
using PreferredUnitsStreamMaker = PreferredUnits (*)();

// No preferred id is set here, and the matching fixture expects the base id "V" in its place. It
// has neither targets nor filter, so both lists are stored empty.
PreferredUnits PreferredUnitsStreamVolt()
{
    return PreferredUnits("V", "volt");
}

// The empty label checks that an attribute without text is written and read back, and is not taken
// for a missing one.
PreferredUnits PreferredUnitsStreamSeconds()
{
    return PreferredUnits("s", "");
}

// One row of the round-trip table. The position in images is the image index; fixture lists just
// the records that exist, each with its own index, so the two vectors differ in length when an
// image has no record.
struct PreferredUnitsStreamCase
{
    const char* name;
    // Per image: the record written, or none (nextImage).
    std::vector<PreferredUnitsStreamMaker> images;
    std::vector<UnitsRecord> fixture;
};

void PrintTo(const PreferredUnitsStreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferredUnitsStreamRoundTrip : public ::testing::TestWithParam<PreferredUnitsStreamCase>
{
};

// Tests the two directions apart: the writer's file must equal the fixture byte for byte, and the
// reader is then given the fixture under another name, not the writer's output. A mistake shared
// by both cannot cancel out.
TEST_P(PreferredUnitsStreamRoundTrip, WriterMatchesTheLayoutAndReaderGivesBackEveryRecord)
{
    const PreferredUnitsStreamCase& c = GetParam();
    Folder folder;
    {
        // The writer lives in a block of its own because nothing here closes it: the file is
        // complete only once its destructor has run, and it is read right after the block.
        PreferredUnitsWriter writer(folder.Base());
        writer.open();
        // A null maker stands for an image without preferred units. It still has to move the
        // writer on by one, or the records after it would get too low an index.
        for (const PreferredUnitsStreamMaker image : c.images) {
            if (image)
                writer.append(image());
            else
                writer.nextImage();
        }
    }
    const QByteArray fixture = UnitsFile(c.fixture);
    EXPECT_EQ(ReadBytes(folder.Base() + ".units"), fixture);

    WriteBytes(folder.Path("fixture.units"), fixture);
    // The reader takes the path without its ending and adds ".units" itself, so this opens the
    // fixture.units written above.
    PreferredUnitsReader reader(folder.Path("fixture"));
    EXPECT_TRUE(PreferredUnitsReader::exists(reader.fileName()));
    reader.load();
    for (unsigned i = 0; i < c.images.size(); ++i) {
        // Images without a record must be refused with their own index in the message, not
        // answered with a neighbour's units or an empty set.
        if (c.images[i])
            PreferredUnitsStreamExpect(reader.preferredUnits(i), c.images[i]());
        else
            EXPECT_EQ(MessageOf([&] { reader.preferredUnits(i); }),
                      QStringLiteral("No preferred units defined for index %1").arg(i));
    }
}

// In "SeveralRecords" the second of four images is null, so the file holds the indices 0, 2 and 3,
// and asking for index 1 gives the error. "NoRecord" checks that a stream without any record is
// still a file that loads.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferredUnitsStreamRoundTrip,
    ::testing::Values(
        PreferredUnitsStreamCase{"NoRecord", {}, {}},
        PreferredUnitsStreamCase{"OneRecordWithoutTargets", {&PreferredUnitsStreamVolt},
                                 {{0, "V", {"V", "volt"}, {}, {}}}},
        PreferredUnitsStreamCase{"SeveralRecords",
                                 {&PreferredUnitsStreamLength, nullptr, &PreferredUnitsStreamLength,
                                  &PreferredUnitsStreamSeconds},
                                 {PreferredUnitsStreamLengthRecord(0), PreferredUnitsStreamLengthRecord(2),
                                  {3, "s", {"s", ""}, {}, {}}}}));

TEST(PreferredUnitsStream, RecordOfTheThirdImage)
{
    Folder folder;
    {
        PreferredUnitsWriter writer(folder.Base());
        writer.open();
        // Two images are skipped before the first record, which therefore gets index 2. The gap
        // lies at the start here, and both skipped indices must be refused on reading.
        writer.nextImage();
        writer.nextImage();
        writer.append(PreferredUnitsStreamLength());
    }
    EXPECT_EQ(ReadBytes(folder.Base() + ".units"), UnitsFile({PreferredUnitsStreamLengthRecord(2)}));
    PreferredUnitsReader reader(folder.Base());
    reader.load();
    PreferredUnitsStreamExpect(reader.preferredUnits(2), PreferredUnitsStreamLength());
    EXPECT_EQ(MessageOf([&] { reader.preferredUnits(0); }), "No preferred units defined for index 0");
    EXPECT_EQ(MessageOf([&] { reader.preferredUnits(1); }), "No preferred units defined for index 1");
}

TEST(PreferredUnitsStream, WhatIsWrittenAndWhatIsRead)
{
    Folder folder;
    // A base unit written with factor 2 reads back with 1; a preferred id outside the set is
    // written as the base id.
    UnitsRecord record{0, "m", {"m", "meter", "2", "5", "7"}, {{"mm", "millimeter", "0.001", "0", "0"}}, {}};
    // The base unit carries factor 2 and offset 5 in the file, yet the checks below expect 1 and
    // 0: what is stored for a base unit does not change how it converts.
    WriteBytes(folder.Base() + ".units", UnitsFile({record}));
    PreferredUnitsReader reader(folder.Base());
    reader.load();
    EXPECT_EQ(reader.preferredUnits(0).GetBaseUnit().factor, 1.0);
    EXPECT_EQ(reader.preferredUnits(0).GetBaseUnit().offset, 0.0);

    PreferredUnits outside("m", "meter");
    outside.setPreferredUnitId("km");
    {
        PreferredUnitsWriter writer(folder.Path("outside"));
        writer.open();
        writer.append(outside);
    }
    EXPECT_EQ(ReadBytes(folder.Path("outside.units")), UnitsFile({{0, "m", {"m", "meter"}, {}, {}}}));
}

TEST(PreferredUnitsStream, ReaderRefusals)
{
    Folder folder;
    const QString base = folder.Base();
    // A complete and valid attribute list, shared by base and target units, so that a case fails
    // for the one thing it breaks and not for a unit.
    const QByteArray unit = "ID=\"a\" Label=\"a\" FactorToBaseUnit=\"1\" OffsetToBaseUnit=\"0\" SortOrder=\"0\"";
    // Wraps the inner nodes in a record with a valid base unit. A case replaces either the inner
    // part or the record's attributes and leaves the rest intact.
    const auto record = [&](const QByteArray& inner, const QByteArray& attributes = "Index=\"0\" Id=\"a\"") {
        return "<Stream><PreferredUnits " + attributes + "><BaseUnit " + unit + "/>" + inner +
               "</PreferredUnits></Stream>";
    };
    const QByteArray filters = "<Filters Count=\"0\"/>";
    // Each row is a whole file and the exact message that loading it must give. In the row with
    // the wrong order, Count is 2 but the indices are 0 and 2, where the second should be 1.
    const std::pair<QByteArray, QString> cases[] = {
        {UnitsFile({{2, "V", {"V", "volt"}, {}, {}}, {2, "V", {"V", "volt"}, {}, {}}}),
         "Preferred units of index 2 are stored twice."},
        {record("<Units Count=\"0\"/>" + filters, "Id=\"a\""), "'Index' attribute missing"},
        {record("<Units Count=\"0\"/>" + filters, "Index=\"0\""), "PreferredUnits-node: Attribute 'Id' is missing."},
        {"<Stream><PreferredUnits Index=\"0\" Id=\"a\"><Base " + unit + "/></PreferredUnits></Stream>",
         "Node 'BaseUnit' is missing."},
        {record("<Units/>" + filters), "Units-node: Attribute 'Count' is missing."},
        // A count beyond the elements that are there: the reading ends at the first one missing.
        {record("<Units Count=\"4294967295\"><Unit Index=\"0\" " + unit + "/></Units>" + filters),
         "Node 'Unit' is missing."},
        {record("<Units Count=\"1\"><Unit Index=\"0\" ID=\"a\"/></Units>" + filters),
         "Unit-node: Attribute 'Label' is missing."},
        {record("<Units Count=\"0\"/><Filters/>"), "Filter-node: Attribute 'Count' is missing."},
        {record("<Units Count=\"0\"/><Other/>"), "Node 'Filters' is missing."},
        {record("<Units Count=\"0\"/><Filters Count=\"2\"><FilterName Index=\"0\" Value=\"a\"/>"
                "<FilterName Index=\"2\" Value=\"b\"/></Filters>"),
         "Wrong order of FilterName attributes."},
        {record("<Units Count=\"0\"/><Filters Count=\"1\"><FilterName Value=\"a\"/></Filters>"),
         "FilterName-node: Attribute 'Index' is missing."},
        {record("<Units Count=\"0\"/><Filters Count=\"1\"><FilterName Index=\"0\"/></Filters>"),
         "FilterName-node: Attribute 'Value' is missing."},
        {"<Stream><PreferredUnits", "Reading preferred units from XML-content failed:\nXML-error is:\n"
                                    "Premature end of document."},
    };
    // Each case overwrites the same file and gets a new reader, so no state is carried over. The
    // bytes are added to the failure text, as the message alone would not tell which row failed.
    for (const auto& [bytes, message] : cases) {
        WriteBytes(base + ".units", bytes);
        PreferredUnitsReader reader(base);
        EXPECT_EQ(MessageOf([&] { reader.load(); }), message) << bytes.toStdString();
    }
    // Making a reader for a file that does not exist is no error; only load reports it. Callers
    // can therefore ask exists first, as is done here.
    PreferredUnitsReader missing(folder.Path("none"));
    EXPECT_FALSE(PreferredUnitsReader::exists(missing.fileName()));
    EXPECT_EQ(MessageOf([&] { missing.load(); }), "Open file error for " + folder.Path("none") + ".units");
}

TEST(PreferredUnitsStream, RecordsWithoutAttributesArePassedOver)
{
    Folder folder;
    // A record with no attributes at all is skipped without an error, whereas one that has an Id
    // but no Index is refused in ReaderRefusals. Loading succeeds, and index 0 is simply not
    // defined.
    WriteBytes(folder.Base() + ".units", "<Stream><PreferredUnits/></Stream>");
    PreferredUnitsReader reader(folder.Base());
    reader.load();
    EXPECT_EQ(MessageOf([&] { reader.preferredUnits(0); }), "No preferred units defined for index 0");
}

TEST(PreferredUnitsStream, WriterRefusals)
{
    Folder folder;
    // This writer is never opened. Both calls that move the index must refuse, and with the same
    // message, which names the full path.
    PreferredUnitsWriter closed(folder.Base());
    const QString notOpen = "Preferred units file not open for writing: " + folder.Base() + ".units";
    EXPECT_EQ(MessageOf([&] { closed.nextImage(); }), notOpen);
    EXPECT_EQ(MessageOf([&] { closed.append(PreferredUnits("a", "a")); }), notOpen);
    // The folder "missing" does not exist, and open is expected to fail rather than to create it.
    PreferredUnitsWriter nowhere(folder.Path("missing/u"));
    EXPECT_EQ(MessageOf([&] { nowhere.open(); }), "Create file error for " + folder.Path("missing/u") + ".units");
}

TEST(PreferredUnitsStream, AFailedEndIsLoggedAndKeepsTheFileThatWasThere)
{
    Folder folder;
    {
        // The warnings are captured outside the writer's block because the failure shows up when
        // the writer is destroyed. It can only be logged there, and the capture must still be in
        // place.
        CapturedWarnings warnings;
        {
            PreferredUnitsWriter writer(folder.Base());
            writer.open();
            writer.append(PreferredUnits("a", "a"));
            // A folder in the file's place: the finished file cannot take it.
            ASSERT_TRUE(QDir().mkdir(folder.Base() + ".units"));
        }
        EXPECT_EQ(warnings.lines(), QStringList{"Writing preferred units to file failed: " + folder.Base() + ".units"});
    }
    EXPECT_EQ(folder.Entries(), QStringList());

    const QString path = folder.Path("limited.units");
    // Earlier content under the final name, which a failed write must leave as it is.
    WriteBytes(path, "old");
    // The limit is set in a child, so that it does not hold for the test process and its later
    // files. Twenty records of four units each go far beyond 500 bytes, so the write cannot be
    // completed.
    const ChildOutcome outcome = WriteWithFileSizeLimit(500, [&] {
        CapturedWarnings warnings;
        {
            PreferredUnitsWriter writer(folder.Path("limited"));
            writer.open();
            for (int i = 0; i < 20; ++i)
                writer.append(PreferredUnitsStreamLength());
        }
        // Taken after the writer's block, when the warning has been logged. The text returned here
        // reaches the parent as the outcome's message.
        return warnings.lines().join('\n').toStdString();
    });
    if (outcome.code == ChildOutcome::Unavailable)
        GTEST_SKIP() << "the file-size limit cannot be set here";
    // The child must come back by itself: reaching the limit may neither end the process nor let
    // an exception out of the writer.
    EXPECT_EQ(outcome.code, ChildOutcome::Returned);
    EXPECT_EQ(QString::fromStdString(outcome.message), "Writing preferred units to file failed: " + path);
    EXPECT_EQ(ReadBytes(path), "old");
    // Besides the old file nothing is left, so the writer also has to clear away what it had
    // written before the failure.
    EXPECT_EQ(folder.Entries(), QStringList{"limited.units"});
}

} // namespace

} // namespace preferred_units_stream_test_file
