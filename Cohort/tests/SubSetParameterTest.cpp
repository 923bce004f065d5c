/*
 * Loads and saves the XML record RecLoopData.xml in a temporary folder and checks what the record
 * then holds or what bytes the file then has. A Content value serves both sides: the fixture
 * builders turn it into file bytes, and the tests compare the loaded record with it. Older layouts
 * are read and then written back in the current one. The remaining tests cover merging on append,
 * loading into a used record, damaged files, and saves that fail.
 */
#include "Cohort/SubSetParameter.h"

#include "Keel/Exception.h"
#include "Keel/MvPugi.h"
#include "Keel/tests/NestedXml.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "HostileNames.h"
#include "RecLoopDataFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include <functional>
#include <optional>

namespace sub_set_parameter_test_file {

using namespace RecLoopDataFixtures;
using SetApi::ScanValueInfo;
using SetApi::Private::SubSetParameter;

// GoogleTest makes a new fixture object for every test, so each starts with an empty folder of its
// own.
class SubSetParameterFile : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Has to match the name the record derives from its folder; SaveWritesTheCurrentLayout
    // compares the two.
    QString file() const { return dir.path() + QStringLiteral("/RecLoopData.xml"); }

    // Replaces the file with the given bytes and reads it into a new record. An exception from
    // Load passes through to the caller.
    SubSetParameter loaded(const QByteArray& bytes) const
    {
        FileTest::write(file(), bytes);
        SubSetParameter parameter(dir.path());
        parameter.Load();
        return parameter;
    }

    QTemporaryDir dir;
};

// Empty text stands for a count the file does not hold and gives no value, which differs from a
// count of 0.
std::optional<unsigned int> Number(const QByteArray& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<unsigned int>(text.toUInt());
}

// Everything a loaded record holds, against the content it was made from.
void ExpectContent(const SubSetParameter& p, const Content& c, bool withScanValues)
{
    EXPECT_EQ(p.getIdentifier(), QString::fromUtf8(c.identifier));
    // The sizes are asserted before the loops index both sides. A failed ASSERT leaves this
    // function only; the calling test goes on.
    ASSERT_EQ(p.getSubSetNames().size(), c.subSets.size());
    for (unsigned int i = 0; i < c.subSets.size(); ++i) {
        EXPECT_EQ(p.getSubSetName(i), QString::fromLatin1(c.subSets[i].name));
        const std::vector<ScanValueInfo> values = p.scanValueInfos(i);
        // Without scan values the expected size is 0, which skips the inner loop even if the
        // content lists some.
        ASSERT_EQ(values.size(), withScanValues ? c.subSets[i].values.size() : 0u) << i;
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_EQ(values[k].name, QString::fromUtf8(c.subSets[i].values[k].name));
            EXPECT_EQ(values[k].value, QString::fromUtf8(c.subSets[i].values[k].value));
            // Label and unit belong to the descriptions. The entry of a sub-set has just name and
            // value, and below it is the reverse: a description has no value.
            EXPECT_TRUE(values[k].label.isEmpty() && values[k].unit.isEmpty());
        }
    }
    const std::vector<ScanValueInfo> descriptions = p.scanValues();
    ASSERT_EQ(descriptions.size(), withScanValues ? c.descriptions.size() : 0u);
    for (std::size_t k = 0; k < descriptions.size(); ++k) {
        EXPECT_EQ(descriptions[k].name, QString::fromUtf8(c.descriptions[k].name));
        EXPECT_EQ(descriptions[k].label, QString::fromUtf8(c.descriptions[k].label));
        EXPECT_EQ(descriptions[k].unit, QString::fromUtf8(c.descriptions[k].unit));
        EXPECT_TRUE(descriptions[k].value.isEmpty());
    }
    EXPECT_EQ(p.getSetsWithTracesCount(), Number(c.setsWithTraces));
    EXPECT_EQ(p.getMaxSetSize(), Number(c.maxSetSize));
    EXPECT_EQ(p.getTotalElementCount(), Number(c.totalElementCount));
}

// Builds content that grows with the number of sub-sets. With three and scan values, Pressure is
// 1, 2 and 3, and Speed occurs in the second sub-set alone.
Content Made(std::size_t subSets, bool withScanValues)
{
    Content c;
    // The two bytes are the UTF-8 form of a-umlaut, so the identifier also tests the character
    // encoding.
    c.identifier = "Position \xC3\xA4";
    // The third name is written as it stands in the file, with the less-than sign escaped; a test
    // that compares loaded names must unescape it first.
    const QByteArray names[] = {"Cycle=00001", "Speed=100_Angle=20", "Z &lt; 5"};
    for (std::size_t i = 0; i < subSets; ++i) {
        SubSet s{names[i % 3], {}};
        if (withScanValues) {
            s.values.push_back({"Pressure", {}, QByteArray::number(qulonglong(i + 1)), {}});
            if (i % 2 == 1)
                s.values.push_back({"Speed", {}, "3.5", {}});
        }
        c.subSets.push_back(s);
    }
    // Describes just the names in use: Speed first occurs at index 1, so it needs more than one
    // sub-set.
    if (withScanValues && subSets > 0) {
        c.descriptions.push_back({"Pressure", "p", {}, "bar"});
        if (subSets > 1)
            c.descriptions.push_back({"Speed", "v \xC2\xB5", {}, "m/s"});
    }
    // Contents with no or one sub-set leave the counts out, so the same cases also cover absent
    // counts. The last value is the largest a 32-bit unsigned number holds.
    if (subSets > 1) {
        c.setsWithTraces = "2";
        c.maxSetSize = "100";
        c.totalElementCount = "4294967295";
    }
    return c;
}

// Selects the fixture builder for the first file. The second file of a round trip comes from Save
// and is in the current layout.
enum class Layout { Current, NamesOnly, Archive };

struct RoundTripCase
{
    // Becomes the last part of the test name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char* label;
    Layout layout;
    std::size_t subSets;
    bool withScanValues;
};

class RoundTrip : public SubSetParameterFile, public ::testing::WithParamInterface<RoundTripCase>
{
};

// Each layout is read, then written in the current layout and read again, and both reads hold
// the same identifier, names, scan values and counts.
TEST_P(RoundTrip, KeepsEverythingTheLayoutHolds)
{
    const RoundTripCase& c = GetParam();
    Content content = Made(c.subSets, c.withScanValues);
    // The archive text gets a-umlaut as the single Latin-1 byte E4, and the counts are emptied
    // because none are expected back from this layout.
    if (c.layout == Layout::Archive) {
        content.identifier = "Position \xE4";
        content.setsWithTraces = content.maxSetSize = content.totalElementCount = QByteArray();
    }
    // The bytes are built before content is changed below; from there on content describes what
    // the loaded record should hold.
    const QByteArray bytes = c.layout == Layout::Current     ? Current(content)
                             : c.layout == Layout::NamesOnly ? NamesOnly(content)
                                                             : Archive(content);
    // The E4 byte must come back as the same character, which ExpectContent reads as UTF-8.
    if (c.layout == Layout::Archive)
        content.identifier = "Position \xC3\xA4";
    // Loading resolves the escape, so "Z &lt; 5" in the file is expected as "Z < 5".
    for (SubSet& s : content.subSets)
        s.name.replace("&lt;", "<");
    const bool withValues = c.layout == Layout::Current && c.withScanValues;

    const SubSetParameter first = loaded(bytes);
    ExpectContent(first, content, withValues);

    // Overwrites the file just read, so the second record sees the saved layout and not the one
    // under test.
    first.Save();
    SubSetParameter second(dir.path());
    second.Load();
    ExpectContent(second, content, withValues);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTrip,
    ::testing::Values(RoundTripCase{"CurrentNone", Layout::Current, 0, false},
                      RoundTripCase{"CurrentOne", Layout::Current, 1, false},
                      RoundTripCase{"CurrentSeveral", Layout::Current, 3, false},
                      RoundTripCase{"CurrentOneWithValues", Layout::Current, 1, true},
                      RoundTripCase{"CurrentSeveralWithValues", Layout::Current, 3, true},
                      RoundTripCase{"NamesOnlyNone", Layout::NamesOnly, 0, false},
                      RoundTripCase{"NamesOnlyOne", Layout::NamesOnly, 1, false},
                      RoundTripCase{"NamesOnlySeveral", Layout::NamesOnly, 3, false},
                      RoundTripCase{"ArchiveNone", Layout::Archive, 0, false},
                      RoundTripCase{"ArchiveOne", Layout::Archive, 1, false},
                      RoundTripCase{"ArchiveSeveral", Layout::Archive, 3, false}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

// An entry that is no plain set name never becomes a sub-set, in any layout; the others stay in
// their order.
TEST_F(SubSetParameterFile, EntriesThatAreNoPlainNamesAreLeftOut)
{
    Content content;
    // S0 and S1 enclose the refused names, which shows that reading goes on after them and keeps
    // the order.
    content.subSets.push_back({"S0", {}});
    for (const QString& name : HostileNames::All())
        content.subSets.push_back({name.toUtf8(), {}});
    content.subSets.push_back({"S1", {}});
    for (const QByteArray& bytes : {Current(content), NamesOnly(content), Archive(content)}) {
        const SubSetParameter p = loaded(bytes);
        EXPECT_EQ(p.getSubSetNames(), (std::vector<QString>{QStringLiteral("S0"), QStringLiteral("S1")}));
    }
}

// What Save writes is the current layout byte for byte.
TEST_F(SubSetParameterFile, SaveWritesTheCurrentLayout)
{
    SubSetParameter fresh(dir.path());
    EXPECT_EQ(fresh.GetFileName(), file());
    // A new record already has an identifier, the same one a default Content has; the byte
    // comparison below relies on that.
    EXPECT_EQ(fresh.getIdentifier(), QStringLiteral("Cycle"));
    fresh.Save();
    EXPECT_EQ(FileTest::read(file()), Current(Content{}));

    SubSetParameter p(dir.path());
    p.appendSubSetName(QStringLiteral("A"), {ScanValueInfo("Pressure", "p", "1", "bar")});
    // Speed is passed before Pressure, but the expected file lists Pressure first for B, so the
    // order of the arguments is not the order written.
    p.appendSubSetName(QStringLiteral("B"),
                       {ScanValueInfo("Speed", "v", "3", "m/s"), ScanValueInfo("Pressure", "p", "2", "bar")});
    p.setNumberOfSetsWithTraces(1);
    p.setMaxSetSize(7);
    p.setTotalElementCount(9);
    p.Save();
    Content expected;
    expected.descriptions = {{"Pressure", "p", {}, "bar"}, {"Speed", "v", {}, "m/s"}};
    expected.subSets = {{"A", {{"Pressure", {}, "1", {}}}}, {"B", {{"Pressure", {}, "2", {}}, {"Speed", {}, "3", {}}}}};
    expected.setsWithTraces = "1";
    expected.maxSetSize = "7";
    expected.totalElementCount = "9";
    EXPECT_EQ(FileTest::read(file()), Current(expected));
}

TEST_F(SubSetParameterFile, AppendMergesScanValuesByName)
{
    SubSetParameter p(dir.path());
    p.appendSubSetName(QStringLiteral("A"), {ScanValueInfo("Pressure", "p", "1", "bar")});
    // Speed is given twice. The first one wins, so label v and value 3 are kept and w and 4 are
    // dropped.
    p.appendSubSetName(QStringLiteral("B"), {ScanValueInfo("Speed", "v", "3", "m/s"),
                                             ScanValueInfo("Pressure", "p", "2", "bar"),
                                             ScanValueInfo("Speed", "w", "4", "km/h")});
    // Appending does not look for duplicates: the names become A, B, A.
    p.appendSubSetName(QStringLiteral("A"), {});
    ASSERT_EQ(p.scanValues().size(), 2u);
    EXPECT_EQ(p.scanValues()[0].name, QStringLiteral("Pressure"));
    EXPECT_EQ(p.scanValues()[1].name, QStringLiteral("Speed"));
    EXPECT_EQ(p.scanValues()[1].label, QStringLiteral("v"));
    ASSERT_EQ(p.scanValueInfos(1).size(), 2u);
    EXPECT_EQ(p.scanValueInfos(1)[1].value, QStringLiteral("3"));
    EXPECT_EQ(p.getSubSetNames(), (std::vector<QString>{"A", "B", "A"}));
    EXPECT_TRUE(p.hasScanValueInfos());

    EXPECT_EQ(p.indexOfSubSetName(QStringLiteral("B")), 1);
    // The search is case-sensitive and returns -1 when nothing matches.
    EXPECT_EQ(p.indexOfSubSetName(QStringLiteral("b")), -1);
    // Takes out both entries named A, not just the first.
    p.removeSubSetName(QStringLiteral("A"));
    EXPECT_EQ(p.getSubSetNames(), (std::vector<QString>{"B"}));
    // B has values for both Pressure and Speed, and both descriptions are still there.
    EXPECT_EQ(p.scanValues().size(), 2u);
    p.replaceSubSetName(0, QStringLiteral("C"));
    EXPECT_TRUE(p.hasSubSetName(QStringLiteral("C")));
}

TEST_F(SubSetParameterFile, IndexPastTheLastSubSetIsRefused)
{
    SubSetParameter p(dir.path());
    p.appendSubSetName(QStringLiteral("A"), {});
    p.appendSubSetName(QStringLiteral("B"), {});
    // With two sub-sets the valid indices are 0 and 1, so 2 is the first one refused. Both
    // accessors must give the same message.
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { p.getSubSetName(2); }, [&] { p.scanValueInfos(2); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid subset index 2"));
        }
    }
}

// Loading replaces the sub-sets and the identifier, appends to the descriptions and keeps the
// size counts that the file does not hold.
TEST_F(SubSetParameterFile, LoadIntoAUsedRecord)
{
    // One sub-set means Made sets no counts, so the file lacks both counts that the record is
    // given below.
    Content c = Made(1, true);
    FileTest::write(file(), Current(c));
    SubSetParameter p(dir.path());
    p.appendSubSetName(QStringLiteral("Old"), {ScanValueInfo("Zeta", "z", "1", "")});
    p.setMaxSetSize(5);
    p.setNumberOfSetsWithTraces(3);
    p.Load();
    EXPECT_EQ(p.getSubSetNames(), (std::vector<QString>{"Cycle=00001"}));
    // The old description Zeta stays in front and Pressure from the file is added behind it.
    ASSERT_EQ(p.scanValues().size(), 2u);
    EXPECT_EQ(p.scanValues()[0].name, QStringLiteral("Zeta"));
    EXPECT_EQ(p.getMaxSetSize(), 5u);
    // Unlike the maximum set size, which stays at 5, this count is emptied when the file does not
    // hold it.
    EXPECT_FALSE(p.getSetsWithTracesCount());

    // Clearing also empties the file name, so the record no longer refers to its folder.
    p.clear();
    EXPECT_TRUE(p.GetFileName().isEmpty() && p.getIdentifier().isEmpty() && p.getSubSetNames().empty());
    EXPECT_FALSE(p.hasScanValueInfos() || p.getMaxSetSize());
}

TEST_F(SubSetParameterFile, ArchiveCutOffBeforeItsClosingTagLoads)
{
    Content c;
    c.subSets = {{"Cycle_01", {}}, {"Cycle_02", {}}};
    // A missing end is accepted for the archive layout; the Unclosed case of BadFiles shows that
    // the current layout is refused when cut short.
    const SubSetParameter p = loaded(CutArchive(c));
    EXPECT_EQ(p.getSubSetNames(), (std::vector<QString>{"Cycle_01", "Cycle_02"}));
    EXPECT_EQ(p.getIdentifier(), QStringLiteral("Cycle"));
}

TEST_F(SubSetParameterFile, CountThatIsNoNumberReadsAsZero)
{
    Content c;
    c.maxSetSize = "many";
    // The count is present but 0. An optional without a value would not compare equal to 0, so
    // this also shows that the count is not treated as absent.
    EXPECT_EQ(loaded(Current(c)).getMaxSetSize(), 0u);
}

struct BadFile
{
    const char* label;
    // The text "<missing>" is a marker for writing no file at all, whereas empty bytes produce a
    // file of length zero.
    QByteArray bytes;
};

class BadFiles : public SubSetParameterFile, public ::testing::WithParamInterface<BadFile>
{
};

// Whatever is wrong, from an absent file to XML nested too deeply, the caller sees the same
// message with the full path. The nested case has a valid identifier and list, so the depth alone
// is the reason for its refusal.
TEST_P(BadFiles, AreRefusedNamingTheFile)
{
    if (GetParam().bytes != "<missing>")
        FileTest::write(file(), GetParam().bytes);
    SubSetParameter p(dir.path());
    try {
        p.Load();
        ADD_FAILURE() << "loaded";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Loading parameter file '%1' failed.").arg(file()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BadFiles,
    ::testing::Values(
        BadFile{"Missing", "<missing>"}, BadFile{"Empty", ""}, BadFile{"NoXml", "RecLoopData"},
        BadFile{"NoIdentifier", "<LoopData><SetFiles size=\"1\"><item>A</item></SetFiles></LoopData>"},
        BadFile{"NoList", "<LoopData><Identifier>Cycle</Identifier></LoopData>"},
        BadFile{"OtherRoot", "<Loop><Identifier>Cycle</Identifier><SetFiles/></Loop>"},
        BadFile{"Unclosed", "<LoopData><Identifier>Cycle</Identifier><SetFiles><item>A</item>"},
        BadFile{"ArchiveWithoutIdentifier", "<boost_serialization><m_RecLoopSetFiles/>"},
        BadFile{"NestedPastTheBound", "<LoopData><Identifier>Cycle</Identifier><SetFiles><item>A</item></SetFiles>"
                                          + NestedXml::Text(MvPugi::maximumNesting, "Extra") + "</LoopData>"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

TEST_F(SubSetParameterFile, SaveIntoAMissingFolderFails)
{
    SubSetParameter p(dir.path() + QStringLiteral("/missing"));
    try {
        p.Save();
        ADD_FAILURE() << "saved";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Saving parameter file '%1/missing/RecLoopData.xml' failed.").arg(dir.path()));
    }
    // A failed save must not create the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
}

// A write that the file size limit cuts short fails the save and leaves the old file as it was.
TEST_F(SubSetParameterFile, FailedSaveKeepsTheOldFile)
{
    const QByteArray old = Current(Made(1, true));
    FileTest::write(file(), old);
    SubSetParameter p(dir.path());
    // Names such as Cycle=00000 have 11 characters, so 200 of them need 2200 bytes before any
    // markup, well past the limit of 1024.
    for (int i = 0; i < 200; ++i)
        p.appendSubSetName(QStringLiteral("Cycle=%1").arg(i, 5, 10, QLatin1Char('0')), {});

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. Keeping the hard limit lets the process raise the soft one
    // again afterwards without special rights.
    const rlimit small{1024, limit.rlim_max};
    // By default this signal ends the process when a write exceeds the limit. Ignored, it lets the
    // write fail with an error that Save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, because the limit holds for the
    // whole process and would also hit files written by the test runner. If Save does not throw,
    // this stays empty and the comparison fails.
    std::optional<QString> message;
    try {
        p.Save();
    } catch (const RTE::Exception& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, QStringLiteral("Saving parameter file '%1' failed.").arg(file()));
    EXPECT_EQ(FileTest::read(file()), old);
    // The old file is the one entry listed, so the failed write left no partial file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"RecLoopData.xml"});
}

} // namespace sub_set_parameter_test_file
