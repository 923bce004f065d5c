// The tools for finished stream sets: attribute streams appended after the recording, the scale
// streams replaced by per-frame scales, the kind of a set and the display name of its type.
#include "SetTestSupport.h"
#include "SideStreamTestSupport.h"
#include "StreamSetFolderBuilder.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetIndex.h"
#include "Cohort/StreamSetTools.h"

#include "Keel/tests/QStringPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace stream_set_tools_test_file {

namespace {

using namespace StreamSetFolders;
using SetApi::ReaderInfo;
using SetApi::StreamSetIndex;
using SetApi::Private::StreamSet;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// Takes the folder path that RecordingIn returns and opens the index file beside it, so ".../run"
// becomes ".../run.set".
std::shared_ptr<SetApi::I_Set> OpenSet(const QString& path)
{
    return std::shared_ptr<SetApi::I_Set>(StreamSet::Open(path + QStringLiteral(".set")));
}

// A stream set of one camera with a scale stream for frame 0 and global attributes.
QString RecordingIn(const Folder& folder)
{
    // The finished set has three streams, and the tests below count from there: one appended
    // stream makes four, two make five. The scale stream lands in CameraScale1.scales, the file
    // the rescaler tests look for.
    Builder builder(folder.Path(QStringLiteral("run")));
    builder.addFrameStream(4, 2, 3);
    builder.addScales(0, {SideStreamFixtures::ScalesEntry{}});
    builder.addAttributes(-1, {{}, {}, {}});
    builder.save();
    return builder.path();
}

// Loads the index from disk again on each call, so a test sees what was really written and not
// what an open set holds in memory. The order of the index is kept, because the tests address
// entries by position.
std::vector<ReaderInfo> ReadersOf(const QString& folder)
{
    const StreamSetIndex index = StreamSetIndex::load(SetApi::getStreamSetConfigurationName(folder));
    return {index.begin(), index.end()};
}

// Runs the same append once for the whole set and once for a single frame. The frame argument
// decides both the end of the file prefix and the purpose stored in the index.
TEST(AppendAttributesToStreamSet, PrefixAndPurposeFollowTheFrame)
{
    const struct
    {
        // -1 asks for attributes of the whole set; other values are the frame the stream belongs
        // to.
        int frame;
        const char* ending;
        SetApi::ContentPurpose purpose;
    } cases[] = {{-1, "global", SetApi::createGlobalAttributesLink()}, {3, "3", SetApi::createFrameLink(3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // A new folder for each case keeps the expected count at four; a shared one would hold
        // five streams in the second round.
        Folder folder;
        const QString path = RecordingIn(folder);
        const std::shared_ptr<SetApi::I_Set> set = OpenSet(path);
        std::unique_ptr<SetApi::AttributeWriter> writer = SetApi::AppendAttributesToStreamSet(set.get(), c.frame);
        ASSERT_TRUE(writer);

        // The index names the stream while its writer is still open.
        const std::vector<ReaderInfo> readers = ReadersOf(path);
        ASSERT_EQ(readers.size(), 4u);
        const ReaderInfo& added = readers.back();
        // Eight digits, six digits and then the ending, so frame 3 must give a prefix that closes
        // with "_3". The anchors on both sides also reject an extra "_2", which must not appear
        // when nothing else has been appended.
        const QRegularExpression pattern(QStringLiteral("^AppendedAttributes_\\d{8}_\\d{6}_%1$")
                                             .arg(QString::fromLatin1(c.ending)));
        EXPECT_TRUE(pattern.match(added.filePrefix).hasMatch()) << added.filePrefix.toStdString();
        EXPECT_EQ(added.purpose, c.purpose);
        // The index entry has to carry the writer's own answers, so that the reader it names fits
        // the file this writer produces.
        EXPECT_EQ(added.name, writer->GetCorrespondingReaderName());
        EXPECT_EQ(added.type, writer->GetCorrespondingReaderType());
        EXPECT_EQ(added.formatDescription, writer->GetFormatDescription());

        writer->Add(QStringLiteral("Note"), QStringLiteral("checked"));
        // The writer is destroyed first, and only then is its file expected in the set folder.
        writer.reset();
        EXPECT_TRUE(QFileInfo::exists(path + QLatin1Char('/') + added.filePrefix + QStringLiteral(".attr")));
    }
}

// Two appends within one second used to share the prefix: the second file replaced the first
// one's and the index listed the same stream twice.
TEST(AppendAttributesToStreamSet, TwoAppendsKeepTwoStreams)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    const std::shared_ptr<SetApi::I_Set> set = OpenSet(path);
    std::unique_ptr<SetApi::AttributeWriter> first = SetApi::AppendAttributesToStreamSet(set.get(), -1);
    first->Add(QStringLiteral("Which"), QStringLiteral("first"));
    // The first writer is gone before the second append starts, so the case covered is two
    // finished streams in a row, not two writers open at once.
    first.reset();
    std::unique_ptr<SetApi::AttributeWriter> second = SetApi::AppendAttributesToStreamSet(set.get(), -1);
    second->Add(QStringLiteral("Which"), QStringLiteral("second"));
    second.reset();

    const std::vector<ReaderInfo> readers = ReadersOf(path);
    // Three streams of the recording plus two appended ones. New entries go to the end, so index 3
    // is the first append and index 4 the second.
    ASSERT_EQ(readers.size(), 5u);
    const QString a = readers[3].filePrefix;
    const QString b = readers[4].filePrefix;
    EXPECT_NE(a, b);
    // Within one second the second prefix is the first one with "_2" added.
    if (b.startsWith(a)) {
        // This holds only if both appends fell into the same second. If the clock moved on in
        // between, the time digits differ, b does not start with a, and the check is skipped.
        EXPECT_EQ(b, a + QStringLiteral("_2"));
    }
    // Looking for each text in its own file shows that the second append did not overwrite the
    // first.
    EXPECT_TRUE(ReadBytes(path + QLatin1Char('/') + a + QStringLiteral(".attr")).contains("first"));
    EXPECT_TRUE(ReadBytes(path + QLatin1Char('/') + b + QStringLiteral(".attr")).contains("second"));
}

// A null pointer and a set of another kind get the same message, and the refusal must leave both
// the index and the folder as they were.
TEST(AppendAttributesToStreamSet, RefusesSetsNotInStreamForm)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    const QByteArray index = ReadBytes(SetApi::getStreamSetConfigurationName(path));
    // The plain set points at the folder of a real stream set, so the refusal has to come from the
    // kind of the object and not from a folder without an index.
    SetTest::MemorySet plain({}, path);
    for (SetApi::I_Set* set : {static_cast<SetApi::I_Set*>(nullptr), static_cast<SetApi::I_Set*>(&plain)})
        EXPECT_EQ(MessageOf([&] { SetApi::AppendAttributesToStreamSet(set, -1); }),
                  QStringLiteral("No set in stream format given."));
    EXPECT_EQ(ReadBytes(SetApi::getStreamSetConfigurationName(path)), index);
    // The one file left is that of the global attributes written by RecordingIn.
    EXPECT_EQ(QDir(path).entryList(QStringList{QStringLiteral("*.attr")}).size(), 1);
}

// Both questions accept null and answer no. An intact stream set counts as a stream set but not as
// a repaired one.
TEST(StreamSetKind, StreamSetsAndOthers)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    const std::shared_ptr<SetApi::I_Set> stream = OpenSet(path);
    const auto plain = std::make_shared<SetTest::MemorySet>();
    EXPECT_TRUE(SetApi::IsStreamSet(stream));
    EXPECT_FALSE(SetApi::IsStreamSet(plain));
    EXPECT_FALSE(SetApi::IsStreamSet(nullptr));
    EXPECT_FALSE(SetApi::IsRepairedStreamSet(stream));
    EXPECT_FALSE(SetApi::IsRepairedStreamSet(plain));
    EXPECT_FALSE(SetApi::IsRepairedStreamSet(nullptr));
}

// Expects four consecutive factors for x, y, z and i, starting at the given one: for frame 1 the
// caller passes 11, so the file must hold 11, 12, 13 and 14.
void ExpectScales(const QString& base, double factor)
{
    SetApi::C_ScaleReader reader;
    reader.Open(base);
    Mv::LinearScale x, y, z, i;
    reader.ReadScales(2, x, y, z, i);
    EXPECT_DOUBLE_EQ(x.getFactor(), factor);
    EXPECT_DOUBLE_EQ(y.getFactor(), factor + 1);
    EXPECT_DOUBLE_EQ(z.getFactor(), factor + 2);
    EXPECT_DOUBLE_EQ(i.getFactor(), factor + 3);
    reader.Close();
}

// Scales are collected per frame first and reach the disk with Write. All eight factors differ, so
// a mix-up of axes or of frames shows up in ExpectScales.
TEST(StreamSetRescaler, ReplacesTheScaleStreamsByFrameScales)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    SetApi::StreamSetRescaler rescaler(path);
    for (std::uint32_t frame : {0u, 1u})
        rescaler.SetFrameScales(frame, Mv::LinearScale(10 * frame + 1), Mv::LinearScale(10 * frame + 2),
                                Mv::LinearScale(10 * frame + 3), Mv::LinearScale(10 * frame + 4));
    // A second Write repeats the whole procedure: the files of the first one are its old streams
    // and its new ones at once and must survive.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rescaler.Write();
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/CameraScale1.scales")));
        const std::vector<ReaderInfo> readers = ReadersOf(path);
        // The frame and attribute streams stay and come first, followed by one scale stream per
        // frame. The second round must again give four entries, not six.
        ASSERT_EQ(readers.size(), 4u);
        EXPECT_EQ(readers[0].type, FrameReaderType);
        EXPECT_EQ(readers[1].type, AttributeReaderType);
        for (std::uint32_t frame : {0u, 1u}) {
            const ReaderInfo& reader = readers[2 + frame];
            EXPECT_EQ(reader.filePrefix, QStringLiteral("FrameScales%1").arg(frame));
            EXPECT_EQ(reader.name, QStringLiteral("ScaleReaderV1"));
            EXPECT_EQ(reader.type, ScaleReaderType);
            EXPECT_EQ(reader.formatDescription, QStringLiteral("Frame scale files"));
            EXPECT_EQ(reader.purpose, SetApi::ContentPurpose(true, false, true, frame, frame));
            ExpectScales(path + QStringLiteral("/FrameScales%1").arg(frame), 10 * frame + 1);
        }
    }
}

// The old scale files used to be deleted before the new ones were written: a failing write left
// an index that named deleted files.
TEST(StreamSetRescaler, FailedWriteKeepsTheSetAsItWas)
{
    // The index is kept as raw bytes, so that even a rewrite with equal meaning would be noticed.
    Folder folder;
    const QString path = RecordingIn(folder);
    const QByteArray index = ReadBytes(SetApi::getStreamSetConfigurationName(path));
    // A folder where the scale file of frame 1 should go.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/FrameScales1.scales")));
    SetApi::StreamSetRescaler rescaler(path);
    rescaler.SetFrameScales(0, {}, {}, {}, {});
    // Nothing stands in the way of frame 0, while frame 1 meets the folder made above. The write
    // can therefore fail when part of the new files already exists.
    rescaler.SetFrameScales(1, {}, {}, {}, {});
    EXPECT_THROW(rescaler.Write(), RTE::Exception);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/CameraScale1.scales")));
    EXPECT_EQ(ReadBytes(SetApi::getStreamSetConfigurationName(path)), index);
}

// An empty path is refused by the constructor, an index without streams only by Write.
TEST(StreamSetRescaler, Refusals)
{
    // The braces matter: with round ones the line would declare a function named rescaler, and no
    // constructor would run.
    EXPECT_EQ(MessageOf([] { SetApi::StreamSetRescaler rescaler{QString()}; }),
              QStringLiteral("Destination folder of the stream set is empty"));

    Folder folder;
    Builder empty(folder.Path(QStringLiteral("empty")));
    empty.save();
    SetApi::StreamSetRescaler rescaler(empty.path());
    // With a scale set for frame 0 there is something to write, so the refusal can only stem from
    // the empty index.
    rescaler.SetFrameScales(0, {}, {}, {}, {});
    EXPECT_EQ(MessageOf([&] { rescaler.Write(); }), QStringLiteral("Reader count is zero."));
    EXPECT_FALSE(QFileInfo::exists(empty.file(QStringLiteral("FrameScales0.scales"))));
}

// An index that names a scale stream outside the set folder is refused before any file is
// touched: the file outside stays.
TEST(StreamSetRescaler, ScaleFilesOutsideTheSetFolderAreNeverDeleted)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    const QString indexPath = SetApi::getStreamSetConfigurationName(path);
    QByteArray index = ReadBytes(indexPath);
    ASSERT_TRUE(index.contains("CameraScale1"));
    // Seen from the set folder "run", the prefix "../victim" leads one level up, to victim.scales
    // beside it. The check before makes sure that the replacement really changes the index.
    index.replace("CameraScale1", "../victim");
    SideStreamTest::WriteBytes(indexPath, index);
    const QString victim = folder.Path(QStringLiteral("victim.scales"));
    SideStreamTest::WriteBytes(victim, "kept");

    SetApi::StreamSetRescaler rescaler(path);
    rescaler.SetFrameScales(0, {}, {}, {}, {});
    EXPECT_THROW(rescaler.Write(), RTE::Exception);
    EXPECT_EQ(ReadBytes(victim), QByteArray("kept"));
    // The refusal comes before the new scale files are written as well, not just before the old
    // ones are deleted.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/FrameScales0.scales")));
}

// A set whose identifier and type can be chosen freely, including pairs that do not belong
// together.
class TypedSet : public SetTest::MemorySet
{
public:
    TypedSet(const char* identifier, int type) : m_identifier(QString::fromLatin1(identifier)), m_type(type) {}
    QString GetTypeIdentifier() const override { return m_identifier; }
    // The cast from int allows combined bits such as 0x800000 | 0x800.
    E_SetType GetSetType() const override { return E_SetType(m_type); }

private:
    QString m_identifier;
    int m_type;
};

TEST(GetTypeNameOfSet, NamesByIdentifierThenByType)
{
    // Rows with type 0 can get their name only from the identifier, and the "SomethingNew" rows
    // only from the type. 0x800 alone is "Scalar", but with 0x800000 added it is "Hypersampled
    // Recording", so the combination has to be recognised before the single bit. If neither gives
    // a name, the result is "?".
    const struct
    {
        const char* identifier;
        int type;
        const char* name;
    } cases[] = {
        {"SET_TYPE_ID_IMAGE", 0x100, "Image"},
        {"PerspectiveCalibrationSet", 0, "Calibration"},
        {"RamanProcView", 0, "Raman Processing Result"},
        {"GranulonTrendGraph", 0, "Trend Graph"},
        {"SomethingNew", 0x800000 | 0x800, "Hypersampled Recording"},
        {"SomethingNew", 0x800, "Scalar"},
        {"NullSet", 0, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetApi::GetTypeNameOfSet(std::make_shared<TypedSet>(c.identifier, c.type)),
                  QString::fromLatin1(c.name));
    }
    // The typed null pointer selects the overload for sets; there is another one for paths.
    EXPECT_EQ(SetApi::GetTypeNameOfSet(std::shared_ptr<SetApi::I_Set>()), QStringLiteral("invalid"));
}

// For paths, a folder that exists but holds no set gives "?", while a path that does not exist
// gives "invalid", as a null set does.
TEST(GetTypeNameOfSet, PathsAndMultiSets)
{
    Folder folder;
    const QString path = RecordingIn(folder);
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("nothing"))));
    EXPECT_EQ(SetApi::GetTypeNameOfSet(path + QStringLiteral(".set")), QStringLiteral("Recording"));
    EXPECT_EQ(SetApi::GetTypeNameOfSet(folder.Path(QStringLiteral("nothing"))), QStringLiteral("?"));
    EXPECT_EQ(SetApi::GetTypeNameOfSet(folder.Path(QStringLiteral("missing"))), QStringLiteral("invalid"));

    const QString multi = folder.Path(QStringLiteral("multi"));
    std::shared_ptr<SetApi::MultiSet> images =
        SetApi::MultiSet::Create(multi, QStringLiteral("Loop"), SetApi::I_Set::SET_TYPE_IMAGE);
    // The sub-set is laid out on disk as a folder and its .set file before it is appended. Its
    // SetType 256 is 0x100, the type listed with "Image" in the table above, and the multi-set
    // adds its suffix to that name.
    ASSERT_TRUE(QDir().mkpath(multi + QStringLiteral("/S0")));
    ImsFixtures::WriteFile(multi + QStringLiteral("/S0.set"), "SetType = 256;\n");
    images->AppendSubSet(QStringLiteral("S0"), {});
    EXPECT_EQ(SetApi::GetTypeNameOfSet(images), QStringLiteral("Image multi set"));
    // The folder kind takes no suffix, even for an empty multi-set.
    const std::shared_ptr<SetApi::MultiSet> empty =
        SetApi::MultiSet::Create(folder.Path(QStringLiteral("bare")), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    EXPECT_EQ(SetApi::GetTypeNameOfSet(empty), QStringLiteral("Folder"));
    // The factory is a single instance for the whole process, so this setting outlives the test
    // and also applies to those that run after it.
    SetApi::C_SetFactory::Instance().EnableCache(false);
}

} // namespace

} // namespace stream_set_tools_test_file
