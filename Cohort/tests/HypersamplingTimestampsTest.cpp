// The time-stamp files of hypersampling recordings: written and compared with files assembled
// from the layout table, read back, and read in the older form.
#include "CameraFileFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/HypersamplingTimestamps.h"

#include "Keel/tests/QStringPrinter.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace hypersampling_timestamps_test_file {

namespace {

using namespace CameraFixtures;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;
using SideStreamTest::WriteBytes;
using SetApi::HypersamplingTimestamps;

// Both names lie directly in the folder handed to load and save. When the two files are there
// together the current one is read first, so a test of the old form needs a folder without a
// current file.
const QString Current = QStringLiteral("HyperSamplingTimeStamps.bin");
const QString Old = QStringLiteral("HyperSamplingData.bin");

// Takes plain picoseconds so that a table can use the same numbers for the object and for the raw
// 64-bit entries of a file shape.
std::vector<RTE::TimeSpan> Spans(const std::vector<std::int64_t>& picoseconds)
{
    std::vector<RTE::TimeSpan> spans;
    for (const std::int64_t ps : picoseconds)
        spans.push_back(RTE::PicoSeconds(ps));
    return spans;
}

// EXPECT_TRUE does not end the calling test: after a failed load the object is still returned, and
// the caller's comparisons run on whatever load left in it.
HypersamplingTimestamps Loaded(const QString& folder)
{
    HypersamplingTimestamps timestamps;
    EXPECT_TRUE(timestamps.load(folder));
    return timestamps;
}

// The shape is given the two lists and nothing else, so the leading value 0.25 and the start of
// 12500000 ps (12.5 microseconds) set on the object have to equal the shape's defaults, or the
// byte comparison fails.
TEST(HypersamplingTimestamps, SavedAsTheLayoutSays)
{
    HypersamplingTimestamps timestamps;
    timestamps.setLeadingValue(0.25);
    timestamps.setStart(RTE::PicoSeconds(12500000));
    timestamps.setExposures(Spans({1000, -2000, 3000000000000}));
    timestamps.setCdms(Spans({5, 6}));
    Folder folder;
    ASSERT_TRUE(timestamps.save(folder.Path({})));
    TimeStampsShape shape;
    shape.exposures = {1000, -2000, 3000000000000};
    shape.cdms = {5, 6};
    const QByteArray bytes = ReadBytes(folder.Path(Current));
    // 324 bytes precede the lists and an entry takes 8 bytes: 324 + 3 * 8 + 2 * 8 = 364.
    EXPECT_EQ(bytes.size(), 364);
    EXPECT_EQ(bytes, TimeStampsFile(shape));
    // Offset 44 holds the position of the exposures and offset 56 that of the CDMs, which follow
    // directly: 324 + 3 * 8 = 348.
    EXPECT_EQ(bytes.mid(44, 8), QByteArray(Bytes().u64(324)));
    EXPECT_EQ(bytes.mid(56, 8), QByteArray(Bytes().u64(348)));
    EXPECT_EQ(Loaded(folder.Path({})), timestamps);
}

TEST(HypersamplingTimestamps, RoundTripTable)
{
    struct Case
    {
        std::int32_t version;
        std::uint32_t degrees;
        std::vector<std::int64_t> exposures;
        std::vector<std::int64_t> cdms;
        int gap;
    };
    // INT64_MAX and INT64_MIN must come through exactly, which a detour through double would not
    // give: INT64_MAX would turn into 2^63.
    const Case cases[] = {
        {2, 720, {7}, {9}, 0},
        {2, 360, {1, 2, 3}, {4, 5}, 0},
        {2, 0, {-1, 0, 1, 2, 3, 4}, {10}, 16},
        {1, 360, {3}, {1, 2, 3}, 0},
        {1, 0, {INT64_MAX, INT64_MIN}, {0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.exposures.size() << " exposures, "
                                        << c.cdms.size() << " CDMs");
        TimeStampsShape shape;
        shape.version = c.version;
        shape.degreesPerCycle = c.degrees;
        shape.exposures = c.exposures;
        shape.cdms = c.cdms;
        shape.gap = c.gap;
        shape.frequency = 2500;
        shape.clockFrequency = 1000000;
        Folder folder;
        WriteBytes(folder.Path(Current), TimeStampsFile(shape));
        const HypersamplingTimestamps read = Loaded(folder.Path({}));
        // The stored degrees count from version 2 on. The version-1 row with 360 must read 720,
        // while the version-2 row with 0 must read 0.
        EXPECT_EQ(read.degreesPerCycle(), c.version >= 2 ? c.degrees : 720u);
        EXPECT_EQ(read.exposures(), Spans(c.exposures));
        EXPECT_EQ(read.cdms(), Spans(c.cdms));
        EXPECT_EQ(read.leadingValue(), 0.25);
        EXPECT_EQ(read.start(), RTE::PicoSeconds(12500000));
        EXPECT_EQ(read.frequency(), RTE::Frequency::FromHertz(2500));
        EXPECT_EQ(read.clockFrequency(), RTE::Frequency::FromHertz(1000000));
        EXPECT_EQ(read.unit(), "ps");

        // Written again it is the version-2 form of the same content.
        Folder again;
        ASSERT_TRUE(read.save(again.Path({})));
        // Turns the shape into what save has to produce: the row of version 1 with 360 becomes
        // version 2 with 720, and the gap closes. Everything else stays, so the byte comparison
        // also shows that both frequencies and the start survive the conversion.
        shape.version = 2;
        shape.degreesPerCycle = read.degreesPerCycle();
        shape.gap = 0;
        EXPECT_EQ(ReadBytes(again.Path(Current)), TimeStampsFile(shape));
        EXPECT_EQ(Loaded(again.Path({})), read);
    }
}

// The numbers put into the file need not survive. What counts is that the object read first can be
// saved and that the new file gives an equal object. At 3e12 Hz, for example, a period would be a
// third of a picosecond.
TEST(HypersamplingTimestamps, FrequenciesOfNoPeriodSaveAndReadBack)
{
    // Above a terahertz a frequency has no period in picoseconds; below zero it is the zero frequency.
    for (const auto& [frequency, clock] : {std::pair<double, double>{3e12, 1e300}, {-5, 0}}) {
        TimeStampsShape shape;
        shape.frequency = frequency;
        shape.clockFrequency = clock;
        // Both lists need an entry, because save refuses an object with an empty one.
        shape.exposures = {1};
        shape.cdms = {2};
        Folder folder;
        WriteBytes(folder.Path(Current), TimeStampsFile(shape));
        const HypersamplingTimestamps read = Loaded(folder.Path({}));
        Folder again;
        EXPECT_TRUE(read.save(again.Path({}))) << frequency;
        EXPECT_EQ(Loaded(again.Path({})), read) << frequency;
    }
    // A default-constructed frequency must come back from the file as infinite, so saving may not
    // turn it into zero or fail on it.
    HypersamplingTimestamps unset;
    unset.setFrequency(RTE::Frequency());
    unset.setExposures(Spans({1}));
    unset.setCdms(Spans({2}));
    Folder folder;
    EXPECT_TRUE(unset.save(folder.Path({})));
    EXPECT_TRUE(Loaded(folder.Path({})).frequency().isInfinite());
}

TEST(HypersamplingTimestamps, OldFile)
{
    Folder folder;
    // The old form counts in ticks of a 5 MHz clock, 200000 ps each: the start of 10 becomes
    // 2000000 ps and the entry 5 becomes 1000000 ps. The largest 32-bit entry gives about 8.6e14
    // ps, so the product needs 64 bits.
    WriteBytes(folder.Path(Old), OldTimeStampsFile(1.5, 10, {1, 5, 4294967295u}, {2}));
    HypersamplingTimestamps read = Loaded(folder.Path({}));
    EXPECT_EQ(read.leadingValue(), 1.5);
    EXPECT_EQ(read.start(), RTE::PicoSeconds(2000000));
    EXPECT_EQ(read.exposures(), Spans({200000, 1000000, 4294967295LL * 200000}));
    EXPECT_EQ(read.cdms(), Spans({400000}));
    EXPECT_EQ(read.unit(), "ps");
    EXPECT_EQ(read.degreesPerCycle(), 720u);
    EXPECT_EQ(read.clockFrequency(), RTE::Frequency::FromHertz(5000000));
    EXPECT_EQ(read.frequency(), RTE::Frequency::FromHertz(100000));

    // Saved, it becomes the current file of version 2 beside the old one, and is read first.
    ASSERT_TRUE(read.save(folder.Path({})));
    const QByteArray saved = ReadBytes(folder.Path(Current));
    EXPECT_EQ(saved.left(4), QByteArray(Bytes().i32(2)));
    // The length is passed because QByteArray would otherwise end the text at the first zero byte
    // and drop the padding to 8 bytes.
    EXPECT_EQ(saved.mid(36, 8), QByteArray("ps\0\0\0\0\0\0", 8));
    EXPECT_EQ(saved.mid(68, 4), QByteArray(Bytes().u32(720)));
    EXPECT_EQ(Loaded(folder.Path({})), read);

    // A list cut short, or promising more than the file holds, is read as empty.
    Folder cut;
    QByteArray shortened = OldTimeStampsFile(0, 0, {1, 2}, {3, 4, 5});
    // The cut goes into the last CDM. The CDMs 3 and 4 before it are still whole, yet the list
    // must come back empty and not as a shorter one; the exposures in front are unaffected.
    shortened.chop(2);
    WriteBytes(cut.Path(Old), shortened);
    read = Loaded(cut.Path({}));
    EXPECT_EQ(read.exposures(), Spans({200000, 400000}));
    EXPECT_TRUE(read.cdms().empty());
    QByteArray huge = OldTimeStampsFile(0, 0, {}, {});
    // Overwrites a list count. Multiplied by 4 bytes an entry, INT64_MAX / 2 leaves the signed
    // 64-bit range, so a size check built on that product would be misled.
    huge.replace(52, 8, QByteArray(Bytes().i64(INT64_MAX / 2)));
    WriteBytes(cut.Path(Old), huge);
    read = Loaded(cut.Path({}));
    EXPECT_TRUE(read.exposures().empty());
    EXPECT_TRUE(read.cdms().empty());

    // These 40 bytes end before offset 52, where the count above was placed. A header cut short
    // makes load fail, whereas a list cut short is only read as empty.
    WriteBytes(cut.Path(Old), QByteArray(40, 'x'));
    EXPECT_FALSE(HypersamplingTimestamps().load(cut.Path({})));
}

TEST(HypersamplingTimestamps, RefusedFiles)
{
    Folder folder;
    HypersamplingTimestamps untouched;
    untouched.setExposures(Spans({1}));
    // With neither file in the folder, load returns false and must leave the earlier content in
    // place.
    HypersamplingTimestamps timestamps = untouched;
    EXPECT_FALSE(timestamps.load(folder.Path({})));
    EXPECT_EQ(timestamps, untouched);

    TimeStampsShape good;
    good.exposures = {1, 2};
    good.cdms = {3};
    // A broken current file is not passed over for the old one.
    WriteBytes(folder.Path(Old), OldTimeStampsFile(0, 0, {1}, {2}));
    // Offsets 52 and 64 hold the two counts. Zero or a negative number in either one refuses the
    // whole file, although the old file beside it would load.
    for (const auto& [exposures, cdms] : {std::pair<int, int>{0, 1}, {1, 0}, {-1, 1}, {1, -5}}) {
        QByteArray bytes = TimeStampsFile(good);
        bytes.replace(52, 4, QByteArray(Bytes().i32(exposures)));
        bytes.replace(64, 4, QByteArray(Bytes().i32(cdms)));
        WriteBytes(folder.Path(Current), bytes);
        EXPECT_FALSE(HypersamplingTimestamps().load(folder.Path({}))) << exposures << " " << cdms;
    }
    // Offsets past the end of the file, also those whose top bit is set, find no list.
    for (const std::uint64_t offset : {std::uint64_t(UINT64_MAX), (std::uint64_t(1) << 63) + 324, std::uint64_t(373)}) {
        QByteArray far = TimeStampsFile(good);
        far.replace(44, 8, QByteArray(Bytes().u64(offset)));
        WriteBytes(folder.Path(Current), far);
        EXPECT_FALSE(HypersamplingTimestamps().load(folder.Path({}))) << offset;
    }
    QByteArray many = TimeStampsFile(good);
    // INT32_MAX entries would take 17179869176 bytes. The size has to be worked out in 64 bits, as
    // the product does not fit into 32.
    many.replace(52, 4, QByteArray(Bytes().i32(INT32_MAX)));
    WriteBytes(folder.Path(Current), many);
    EXPECT_FALSE(HypersamplingTimestamps().load(folder.Path({})));

    TimeStampsShape micro = good;
    micro.unit = "us";
    WriteBytes(folder.Path(Current), TimeStampsFile(micro));
    HypersamplingTimestamps unitless;
    // A foreign unit throws instead of returning false, and unlike the load from the empty folder
    // it leaves the object changed.
    EXPECT_EQ(MessageOf([&] { unitless.load(folder.Path({})); }),
              "Invalid unit for timestamps - this version only supports ps but not us");
    EXPECT_EQ(unitless.unit(), "us") << "the header's fields are taken over first";

    // Start times beyond the picosecond range are held at its ends.
    for (const auto& [microseconds, start] :
         {std::pair<double, RTE::TimeSpan>{1e20, RTE::TimeSpan::Maximum()}, {-1e20, RTE::TimeSpan::Minimum()},
          {9223372036854.775, RTE::TimeSpan::Maximum()}, {-0.0000015, RTE::PicoSeconds(-1)}}) {
        TimeStampsShape distant = good;
        distant.startMicroseconds = microseconds;
        WriteBytes(folder.Path(Current), TimeStampsFile(distant));
        EXPECT_EQ(Loaded(folder.Path({})).start(), start) << microseconds;
    }
}

TEST(HypersamplingTimestamps, RefusedSaves)
{
    Folder folder;
    HypersamplingTimestamps timestamps;
    timestamps.setExposures(Spans({1}));
    timestamps.setCdms(Spans({2}));
    // Save does not create the folder it is given; it fails and leaves nothing behind.
    const QString missing = folder.Path("missing");
    EXPECT_FALSE(timestamps.save(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A list that cannot be saved leaves the file there as it was.
    ASSERT_TRUE(timestamps.save(folder.Path({})));
    const QByteArray before = ReadBytes(folder.Path(Current));
    HypersamplingTimestamps noCdms = timestamps;
    noCdms.setCdms({});
    HypersamplingTimestamps noExposures = timestamps;
    // Clearing empties both lists, so this object is refused for its exposures as well as its
    // CDMs, while the one above lacks just the CDMs.
    noExposures.clearTimestamps();
    for (const HypersamplingTimestamps& refused : {noCdms, noExposures}) {
        EXPECT_FALSE(refused.save(folder.Path({})));
        EXPECT_EQ(ReadBytes(folder.Path(Current)), before);
    }
    // A refused save must leave no second file, such as a half-written one, in the folder.
    EXPECT_EQ(folder.Entries(), QStringList{Current});
    EXPECT_EQ(noExposures.degreesPerCycle(), 720u) << "clearing keeps everything but the lists";
}

TEST(HypersamplingTimestamps, EveryPrefixIsRefusedOrReadWhole)
{
    TimeStampsShape shape;
    shape.exposures = {1, 2, 3};
    shape.cdms = {4, 5};
    const QByteArray current = TimeStampsFile(shape);
    Folder folder;
    // The loop stops one byte short of the whole file, so even a file lacking the last byte of its
    // last CDM must be refused.
    for (qsizetype size = 0; size < current.size(); ++size) {
        WriteBytes(folder.Path(Current), current.left(size));
        EXPECT_FALSE(HypersamplingTimestamps().load(folder.Path({}))) << size;
    }
    // The last broken prefix has to go first: a current file that is there is read before the old
    // one, and its refusal would hide the old file in all rounds below.
    QFile::remove(folder.Path(Current));
    const QByteArray old = OldTimeStampsFile(1, 2, {3, 4}, {5});
    for (qsizetype size = 0; size < old.size(); ++size) {
        WriteBytes(folder.Path(Old), old.left(size));
        HypersamplingTimestamps read;
        if (read.load(folder.Path({}))) {
            // The old form may load from a prefix, with the damaged list read as empty. What must
            // not happen is that both lists look complete, that is two exposures together with the
            // one CDM.
            EXPECT_TRUE(read.exposures().size() < 2 || read.cdms().empty()) << size;
        }
    }
}

} // namespace

} // namespace hypersampling_timestamps_test_file
