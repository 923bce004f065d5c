// Scale streams and the scale element: the writer's files against text fixtures of the layout,
// the reader over those fixtures, the refusals, and how the end of the file is reported.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_ScaleWriter.h"
#include "Cohort/ReaderWriter/ScaleElement.h"

#include "Keel/PluginFactory.h"
#include "Keel/tests/QStringPrinter.h"

#include <QDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace scale_stream_test_file {

namespace {

using namespace SideStreamFixtures;
using namespace SideStreamTest;
// Before the child outcome of the peak-memory tests, which a unity build may bring beside it.
using FullDiskTest::ChildOutcome;
using Mv::LinearScale;
using SetApi::C_ScaleReader;
using SetApi::C_ScaleWriter;

// The scales that belong to one entry of a scale file. The range form of the writer takes no z, so
// z only counts in the all-images form.
struct ScaleStreamScales
{
    LinearScale x, y, z, i;
};

// One row of the round trip: what the writer is given, the same content as text for the expected
// file, and which entry has to answer which image.
struct ScaleStreamCase
{
    const char* name;
    bool allImages;
    // first, last and the scales of each range; one entry of the all-images form.
    std::vector<std::pair<std::pair<unsigned, unsigned>, ScaleStreamScales>> entries;
    // Written by hand as text and not derived from the entries, so that a wrong number format in
    // the writer cannot hide in the expectation.
    std::vector<ScalesEntry> fixture;
    // Image indices and the entry that answers each.
    std::vector<std::pair<unsigned, int>> lookups;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name of a failing
// case instead of its raw bytes.
void PrintTo(const ScaleStreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// The factor 1/3 has no finite decimal form, so this set shows how many digits the file keeps.
const ScaleStreamScales ScaleStreamA{{0.5, 10, "mm", "x"}, {2, -1, "mm", "y"}, {3, 0, "mm", "z"}, {1.0 / 3.0, 0, "", "i"}};
// Only x and i differ from the default scale here. In the fixtures y and z of this set are
// therefore written as empty braces.
const ScaleStreamScales ScaleStreamB{{1e-7, 0.1, "m", "X axis"}, {1, 0, "", ""}, {}, {4096, -2.5, "counts", ""}};
const ScaleText ScaleStreamAX{"0.5", "10", "mm", "x"};
const ScaleText ScaleStreamAY{"2", "-1", "mm", "y"};
const ScaleText ScaleStreamAZ{"3", "0", "mm", "z"};
// 1/3 cut to 13 significant digits, the precision with which factors are stored.
const ScaleText ScaleStreamAI{"0.3333333333333", "0", "", "i"};
// The exponent has at least two digits in the file, so 1e-7 becomes 1e-07.
const ScaleText ScaleStreamBX{"1e-07", "0.1", "m", "X axis"};
const ScaleText ScaleStreamBI{"4096", "-2.5", "counts", ""};

class ScaleStreamRoundTrip : public ::testing::TestWithParam<ScaleStreamCase>
{
};

// The expected factor takes the same way through 13 digits as the file does: 1/3 becomes
// 0.3333333333333, which is a different double from 1.0 / 3.0. The offsets used here are short
// decimals that survive the text form, so they are compared directly.
void ExpectScale(const LinearScale& read, const LinearScale& expected, const char* axis)
{
    EXPECT_EQ(read.getFactor(), QString::number(expected.getFactor(), 'g', 13).toDouble()) << axis;
    EXPECT_EQ(read.getOffset(), expected.getOffset()) << axis;
    EXPECT_EQ(read.getUnit(), expected.getUnit()) << axis;
    EXPECT_EQ(read.getDescription(), expected.getDescription()) << axis;
}

// Writer and reader are each held against the fixture and never against each other. An error that
// both share, such as a misspelled attribute, would cancel out in a plain write-and-read test.
TEST_P(ScaleStreamRoundTrip, WriterMatchesTheLayoutAndReaderAnswersEveryImage)
{
    const ScaleStreamCase& c = GetParam();
    Folder folder;
    {
        C_ScaleWriter writer(folder.Base());
        for (const auto& [range, scales] : c.entries) {
            if (c.allImages)
                writer.WriteScalesForAllImages(scales.x, scales.y, scales.z, scales.i);
            else
                writer.WriteScalesForRangeOfImages(scales.x, scales.y, scales.i, range.first, range.second);
        }
        // The file is compared after this call because the range form only completes its file on
        // closing.
        writer.Close();
    }
    const QByteArray fixture = ScalesFile(c.fixture);
    EXPECT_EQ(ReadBytes(folder.Base() + ".scales"), fixture);

    // The reader gets the fixture under a name of its own, so this half does not depend on what
    // the writer left behind.
    WriteBytes(folder.Path("fixture.scales"), fixture);
    C_ScaleReader reader;
    reader.Open(folder.Path("fixture"));
    for (const auto& [image, entry] : c.lookups) {
        // z starts with values that no case expects. A reader that merely left z alone for a range
        // entry would be caught, since the default scale is required there.
        LinearScale x, y, z(7, 7, "old", "old"), i;
        reader.ReadScales(image, x, y, z, i);
        const ScaleStreamScales& expected = c.entries[std::size_t(entry)].second;
        ExpectScale(x, expected.x, "x");
        ExpectScale(y, expected.y, "y");
        ExpectScale(z, c.allImages ? expected.z : LinearScale(), "z");
        ExpectScale(i, expected.i, "i");
    }
}

// The all-images entry ignores its 0 to 0 range and answers up to 4294967295, the largest 32-bit
// index. In the last case the ranges overlap: 15 lies in 10 to 19 and in 5 to 30, and the earlier
// entry wins, while 25 is held by the third entry alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ScaleStreamRoundTrip,
    ::testing::Values(
        ScaleStreamCase{"AllImages",
                        true,
                        {{{0, 0}, ScaleStreamA}},
                        {{false, 0, 0, ScaleStreamAX, ScaleStreamAY, ScaleStreamAZ, ScaleStreamAI}},
                        {{0, 0}, {17, 0}, {4294967295u, 0}}},
        ScaleStreamCase{"OneRange",
                        false,
                        {{{3, 3}, ScaleStreamB}},
                        {{true, 3, 3, ScaleStreamBX, {}, {}, ScaleStreamBI}},
                        {{3, 0}}},
        ScaleStreamCase{"SeveralRanges",
                        false,
                        {{{0, 9}, ScaleStreamA}, {{10, 19}, ScaleStreamB}, {{5, 30}, ScaleStreamB}},
                        {{true, 0, 9, ScaleStreamAX, ScaleStreamAY, {}, ScaleStreamAI},
                         {true, 10, 19, ScaleStreamBX, {}, {}, ScaleStreamBI},
                         {true, 5, 30, ScaleStreamBX, {}, {}, ScaleStreamBI}},
                        {{0, 0}, {9, 0}, {10, 1}, {15, 1}, {19, 1}, {25, 2}}}));

TEST(ScaleStream, AnImageNoRangeHoldsIsRefused)
{
    Folder folder;
    {
        // No explicit close here: the destructor has to complete the file before the reader opens
        // it.
        C_ScaleWriter writer(folder.Base());
        writer.WriteScalesForRangeOfImages(ScaleStreamA.x, ScaleStreamA.y, ScaleStreamA.i, 0, 9);
        writer.WriteScalesForRangeOfImages(ScaleStreamB.x, ScaleStreamB.y, ScaleStreamB.i, 10, 19);
    }
    C_ScaleReader reader;
    reader.Open(folder.Base());
    LinearScale x, y, z, i;
    // 20 is the first index past the last range, so this also pins that the upper bound of 19
    // belongs to the range and nothing beyond it does.
    EXPECT_EQ(MessageOf([&] { reader.ReadScales(20, x, y, z, i); }), "No scales defined for image index 20");
    reader.Close();
    // Image 0 was covered by the file until the close, so the refusal shows that closing drops the
    // ranges.
    EXPECT_EQ(MessageOf([&] { reader.ReadScales(0, x, y, z, i); }), "No scales defined for image index 0");
}

TEST(ScaleStream, ReaderTakesWhatTheFileGivesAndKeepsEarlierFiles)
{
    Folder folder;
    // Neither the root's name nor the depth of a Scales element matters, and unknown elements are
    // skipped. The bound "x" is not a number and reads as 0, so the first entry covers 0 to 5. The
    // empty offset reads as 0 too.
    WriteBytes(folder.Path("a.scales"),
               "<Other><Deep><Scales from=\"x\" to=\"5\"><ScaleI Factor=\"2\" Offset=\"\" Unit=\"\" Description=\"\">"
               "<Child/></ScaleI><Unknown/></Scales></Deep><Scales from=\"7\" to=\"99999999999\"/></Other>");
    WriteBytes(folder.Path("b.scales"), ScalesFile({{true, 6, 8, ScaleStreamBX, {}, {}, ScaleStreamBI}}));
    C_ScaleReader reader;
    reader.Open(folder.Path("a"));
    // Opening a second file without closing adds its ranges behind those of the first.
    reader.Open(folder.Path("b"));
    LinearScale x, y, z, i;
    // Only the first file holds image 5; the second one starts at 6.
    reader.ReadScales(5, x, y, z, i);
    ExpectScale(i, LinearScale(2, 0), "i");
    // The entry gives no ScaleX, which yields the default scale and is no error.
    ExpectScale(x, LinearScale(), "x");
    // "to" beyond 32 bits reads as 0: that entry holds no image, and 7 goes to the second file.
    reader.ReadScales(7, x, y, z, i);
    ExpectScale(i, ScaleStreamB.i, "i");
}

TEST(ScaleStream, ScaleElementNeedsAllFourAttributes)
{
    const char* names[] = {"Factor", "Offset", "Unit", "Description"};
    // Each round leaves out one attribute. With missing at 2 the element is S with Factor, Offset
    // and Description, and the message has to name Unit.
    for (int missing = 0; missing < 4; ++missing) {
        QByteArray element = "<S";
        for (int a = 0; a < 4; ++a)
            if (a != missing)
                element += QByteArray(" ") + names[a] + "=\"1\"";
        QXmlStreamReader reader(element + "/>");
        // ReadScale works on the element the XML reader stands on, so the caller has to move there
        // first.
        reader.readNextStartElement();
        EXPECT_EQ(MessageOf([&] { SetApi::Private::ReadScale(reader); }),
                  QStringLiteral("Scale-node: Attribute '%1' is missing.").arg(QLatin1String(names[missing])));
    }
    // The attributes may come in any order, and they only have to be present: an empty unit is
    // accepted and the offset "text" reads as 0.
    QXmlStreamReader reader(QByteArray("<S Description=\"d\" Unit=\"\" Offset=\"text\" Factor=\"1e3\"/>"));
    reader.readNextStartElement();
    ExpectScale(SetApi::Private::ReadScale(reader), LinearScale(1000, 0, "", "d"), "s");
    // ReadScale does not move the XML reader. The caller still stands on the start element and has
    // to step past it, or its own loop would lose its place.
    EXPECT_EQ(reader.name(), QStringLiteral("S"));
    EXPECT_TRUE(reader.isStartElement());
}

TEST(ScaleStream, ReaderRefusals)
{
    Folder folder;
    C_ScaleReader reader;
    // Open takes the path without its extension, and the message shows the full name it tried.
    EXPECT_EQ(MessageOf([&] { reader.Open(folder.Path("missing")); }),
              "Open file error for " + folder.Path("missing") + ".scales");
    // Cutting the last five bytes leaves the XML unfinished after a complete range entry. The
    // parser only notices at the end, when the entry for images 0 and 1 has already been taken
    // over.
    WriteBytes(folder.Path("broken.scales"), ScalesFile({{true, 0, 1, {}, {}, {}, {}}}).chopped(5));
    EXPECT_TRUE(MessageOf([&] { reader.Open(folder.Path("broken")); })
                    .startsWith("Reading scales from XML-content failed:\nXML-error is:\n"));
    // What was read before the error stays.
    LinearScale x, y, z, i;
    reader.ReadScales(1, x, y, z, i);
    WriteBytes(folder.Path("nounit.scales"),
               "<ScalesList><Scales><ScaleX Factor=\"1\" Offset=\"0\" Description=\"\"/></Scales></ScalesList>");
    EXPECT_EQ(MessageOf([&] { reader.Open(folder.Path("nounit")); }), "Scale-node: Attribute 'Unit' is missing.");
}

TEST(ScaleStream, WriterRefusals)
{
    Folder folder;
    const LinearScale s;
    // A default-constructed writer has no destination. Both write forms refuse, while closing it
    // without anything written does not throw.
    C_ScaleWriter nowhere;
    EXPECT_EQ(MessageOf([&] { nowhere.WriteScalesForAllImages(s, s, s, s); }), "Filename of destination missing!");
    EXPECT_EQ(MessageOf([&] { nowhere.WriteScalesForRangeOfImages(s, s, s, 0, 0); }),
              "Filename of destination missing!");
    nowhere.Close();

    C_ScaleWriter writer(folder.Base());
    EXPECT_EQ(MessageOf([&] { writer.WriteScalesForRangeOfImages(s, s, s, 2, 1); }),
              "Index of first image must be smaller or equal then index of last image!");
    // The bounds are checked before anything is created, so the refused call leaves no file in the
    // folder.
    EXPECT_EQ(folder.Entries(), QStringList());
    writer.WriteScalesForRangeOfImages(s, s, s, 0, 1);
    // Once a range is written, the all-images form is locked out until the writer is closed.
    EXPECT_EQ(MessageOf([&] { writer.WriteScalesForAllImages(s, s, s, s); }),
              "Mixing WriteScalesForRangeOfImages() and WriteScalesForAllImages() and Close() not allowed!");
    writer.Close();
    // Closing is final for ranges: 2 to 3 would follow on from 0 to 1, yet it is refused because
    // the list has been completed.
    EXPECT_EQ(MessageOf([&] { writer.WriteScalesForRangeOfImages(s, s, s, 2, 3); }),
              "Mixing WriteScalesForAllImages() and WriteScalesForRangeOfImages() and Close() not allowed!");
    // The all-images form may rewrite a finished file.
    writer.WriteScalesForAllImages(s, s, s, s);
    // The all-images form writes its file within the call, so the content can be checked without a
    // close. One default entry has replaced the earlier range.
    EXPECT_EQ(ReadBytes(folder.Base() + ".scales"), ScalesFile({{}}));

    // The writer does not create missing folders, and the failure surfaces in the write call
    // itself.
    C_ScaleWriter missingFolder(folder.Path("missing/stream"));
    EXPECT_EQ(MessageOf([&] { missingFolder.WriteScalesForAllImages(s, s, s, s); }),
              "Open file error for write-only mode for " + folder.Path("missing/stream") + ".scales");
}

TEST(ScaleStream, AFailedCloseThrowsAndTheDestructorLogsIt)
{
    Folder folder;
    const LinearScale s;
    WriteBytes(folder.Base() + ".scales", "old");
    {
        C_ScaleWriter writer(folder.Base());
        writer.WriteScalesForRangeOfImages(s, s, s, 0, 1);
        // A folder in the file's place: the finished file cannot take it.
        ASSERT_TRUE(QFile::remove(folder.Base() + ".scales"));
        // Made only after the range was accepted, so that the failure falls into the close and not
        // into an earlier step.
        ASSERT_TRUE(QDir().mkdir(folder.Base() + ".scales"));
        EXPECT_EQ(MessageOf([&] { writer.Close(); }), "Writing scales to file failed.");
    }
    // Capturing starts after the first block, so the single warning expected below belongs to the
    // second writer alone.
    CapturedWarnings warnings;
    {
        C_ScaleWriter writer(folder.Path("other"));
        writer.WriteScalesForRangeOfImages(s, s, s, 0, 1);
        // This writer is never closed by hand. Its destructor meets the obstacle, and as it must
        // not throw, it can only log.
        ASSERT_TRUE(QDir().mkdir(folder.Path("other.scales")));
    }
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].startsWith("Writing scales to file failed."));
    // The folders standing in the way are not listed; what this rules out is a partly written file
    // left beside them.
    EXPECT_EQ(folder.Entries(), QStringList());
}

TEST(ScaleStream, AShortWriteKeepsTheFileThatWasThere)
{
    Folder folder;
    const QString path = folder.Base() + ".scales";
    WriteBytes(path, "old");
    // The same short write is run through both ways of ending a writer: the explicit close throws,
    // the destructor logs.
    for (const bool explicitClose : {true, false}) {
        // The limit applies in a child process, since it would otherwise hit every later file of
        // the test run. The child reports back a code and a message.
        const ChildOutcome outcome = WriteWithFileSizeLimit(300, [&] {
            CapturedWarnings warnings;
            {
                C_ScaleWriter writer(folder.Base());
                // Ten ranges, 0 to 1 up to 18 to 19, whose text is far longer than the 300 bytes
                // allowed.
                for (unsigned first = 0; first < 20; first += 2)
                    writer.WriteScalesForRangeOfImages(ScaleStreamA.x, ScaleStreamA.y, ScaleStreamA.i, first,
                                                       first + 1);
                if (explicitClose)
                    writer.Close();
            }
            // Without an exception, the captured warnings become the message of the outcome, which
            // is how the parent sees what the destructor logged.
            return warnings.lines().join('\n').toStdString();
        });
        if (outcome.code == ChildOutcome::Unavailable)
            GTEST_SKIP() << "the file-size limit cannot be set here";
        if (explicitClose) {
            EXPECT_EQ(outcome.code, ChildOutcome::Refused);
            EXPECT_EQ(outcome.message, "Writing scales to file failed.");
        } else {
            EXPECT_EQ(outcome.code, ChildOutcome::Returned);
            // rfind with position 0 tests for a prefix, so further detail may follow the fixed
            // text.
            EXPECT_EQ(outcome.message.rfind("Writing scales to file failed.", 0), 0u) << outcome.message;
        }
        // The old content must survive a failed write, and the entry check after it rules out a
        // leftover of the new one.
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(folder.Entries(), QStringList{"stream.scales"});
    }
}

TEST(ScaleStream, PluginIdentity)
{
    // The factory takes the plugin's name first and its type second. The writer reports the same
    // two strings under crossed titles: its reader name is the plugin's type, and its reader type
    // is the plugin's name.
    auto plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Cohort.Recording.ScaleReader", "ScaleReaderV1");
    ASSERT_NE(dynamic_cast<C_ScaleReader*>(plugin.get()), nullptr);
    EXPECT_EQ(plugin->GetPluginName(), "Cohort.Recording.ScaleReader");
    EXPECT_EQ(plugin->GetPluginType(), "ScaleReaderV1");
    EXPECT_EQ(plugin->GetPluginDescription(), "Reader for scales.");
    EXPECT_FALSE(C_ScaleReader::pluginOverrideRegistration());
    const C_ScaleWriter writer;
    EXPECT_EQ(writer.GetCorrespondingReaderName(), "ScaleReaderV1");
    EXPECT_EQ(writer.GetCorrespondingReaderType(), "Cohort.Recording.ScaleReader");
    EXPECT_EQ(writer.GetFormatDescription(), "Frame scale files");
}

} // namespace

} // namespace scale_stream_test_file
