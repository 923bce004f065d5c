// Stores of the set library that replace what was there, tried as a user meets them: a replaced
// file or set keeps its modes and owners, names as long as the file system takes store, and a store
// killed half-way (SIGKILL) leaves the old data or the new whole, while the next store to the same
// place removes the parts that the killed one left. Listings never count such parts.
#include "ParticleSetStoreSupport.h"
#include "StreamSetFolderBuilder.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/SetTools.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetIndex.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ParticleField.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace interrupted_stores_test_file {

namespace {

namespace FS = RTE::FileSystem;
using SetApi::C_ParticleFieldSet;
using SetApi::C_Set;
using SetApi::I_Set;
using ParticleSetStore::Field;
using ParticleSetStore::ParticlesIn;

class InterruptedStores : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
};

std::unique_ptr<DataObjects::ImageBuffer<unsigned short>> Images(unsigned width, unsigned frames)
{
    auto buffer = std::make_unique<DataObjects::ImageBuffer<unsigned short>>(width, width, 1, frames, 0, false);
    for (unsigned f = 0; f < frames; ++f) {
        unsigned short* pixels = buffer->getFrame(f).getPlane(0).GetRawPointer();
        for (unsigned k = 0; k < width * width; ++k)
            pixels[k] = static_cast<unsigned short>((k * 7 + f) % 4000);
    }
    return buffer;
}

std::unique_ptr<BufferApi::I_Buffer> Buffer(unsigned width, unsigned frames)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned f = 0; f < frames; ++f)
        buffer->CreateImageFrame(width, width, 1, BufferApi::DT_WORD);
    return buffer;
}

bool StoreLibFile(const DataObjects::Variant& object, const QString& path)
{
    SetApi::StoreBufferLibFile writer(path);
    return writer.store(object);
}

// ---- Files of the buffer library written by the set library.

TEST_F(InterruptedStores, BufferLibFilesKeepModesStoreLongNamesAndNameTheirFailures)
{
    const auto small = Images(4, 1);
    for (const int mode : StoreTest::OldModes(true)) {
        SCOPED_TRACE("old mode " + std::to_string(mode));
        const QString path = in(QStringLiteral("file.im7"));
        ASSERT_TRUE(StoreLibFile(*small, path));
        StoreTest::SetMode(path, mode);
        StoreTest::Owner owner = StoreTest::OwnerOf(path);
        if (StoreTest::OtherOwner(owner))
            StoreTest::GiveAway(path, owner);
        ASSERT_TRUE(StoreLibFile(*small, path));
        EXPECT_EQ(StoreTest::ModeOf(path), mode);
        EXPECT_EQ(StoreTest::OwnerOf(path), owner);
        QFile::remove(path);
    }
    for (const QString& name : StoreTest::LongNames(QStringLiteral(".im7"))) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(StoreLibFile(*small, in(name)));
        ASSERT_TRUE(StoreLibFile(*small, in(name)));
        EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{name});
        EXPECT_TRUE(SetApi::LoadBufferLibFile(in(name), false, false).isValid());
        QFile::remove(in(name));
        FileTest::write(in(QStringLiteral("plain")), "x");
        const QString below = in(QStringLiteral("plain/") + name);
        const SetApi::StoreBufferLibFile writer(below);
        EXPECT_FALSE(writer.isValid());
        EXPECT_EQ(writer.error().message,
                  QStringLiteral("Can't open file %1 for writing: %2").arg(below, qt_error_string(ENOTDIR)));
        QFile::remove(in(QStringLiteral("plain")));
    }
}

TEST_F(InterruptedStores, KilledBufferLibFileStoresLeaveOldOrNew)
{
    const QString path = in(QStringLiteral("file.im7"));
    const auto small = Images(4, 1);
    const auto large = Images(1024, 4);
    ASSERT_TRUE(StoreLibFile(*small, path));
    const QByteArray old = FileTest::read(path);
    ASSERT_TRUE(StoreLibFile(*large, in(QStringLiteral("reference.im7"))));
    const QByteArray fresh = FileTest::read(in(QStringLiteral("reference.im7")));
    QFile::remove(in(QStringLiteral("reference.im7")));
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(dir.path(), [&](int) { StoreLibFile(*large, path); }, [&] {
        const QByteArray now = FileTest::read(path);
        EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
    });
}

// ---- Buffers stored into a file-based set: a killed store leaves the item old or new, and the set
// counts its items only.

TEST_F(InterruptedStores, KilledStoresIntoASetLeaveTheItemOldOrNew)
{
    const QString folder = in(QStringLiteral("Set"));
    {
        C_Set set(folder, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        set.StoreBuffer(Buffer(4, 1).get(), 0);
    }
    const auto large = Buffer(1024, 4);
    const auto itemOf = [&](const C_Set& set) {
        EXPECT_EQ(set.getSize(), 1u);
        const std::unique_ptr<BufferApi::I_Buffer> item = set.LoadBuffer(0);
        return item->GetFrame(0)->GetSizeX();
    };
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(
        folder,
        [&](int) {
            C_Set set(folder);
            set.StoreBuffer(large.get(), 0);
        },
        [&] {
            const C_Set set(folder);
            const unsigned width = itemOf(set);
            EXPECT_TRUE(width == 4 || width == 1024) << width;
        });
}

// ---- Particle-field sets stored over others.

class ParticleSets : public InterruptedStores
{
};

// The new set takes the modes, owners and groups of the old one's folder, ".set" file and files.
TEST_F(ParticleSets, AReplacedSetKeepsItsModesAndOwners)
{
    const QString path = in(QStringLiteral("P"));
    C_ParticleFieldSet::Store(path, *Field(3), 0);
    const QStringList files = StoreTest::EntriesOf(path);
    ASSERT_FALSE(files.isEmpty());
    StoreTest::Owner owner = StoreTest::OwnerOf(path);
    const bool givenAway = StoreTest::OtherOwner(owner);
    const std::vector<QString> entries = [&] {
        std::vector<QString> all{path, path + QStringLiteral(".set")};
        for (const QString& file : files)
            all.push_back(path + QLatin1Char('/') + file);
        return all;
    }();
    for (const QString& entry : entries) {
        StoreTest::SetMode(entry, QFileInfo(entry).isDir() ? 02750 : 0640);
        if (givenAway)
            StoreTest::GiveAway(entry, owner);
    }
    C_ParticleFieldSet::Store(path, *Field(5), 0);
    EXPECT_EQ(ParticlesIn(path), 5);
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(StoreTest::ModeOf(entry), QFileInfo(entry).isDir() ? 02750 : 0640);
        EXPECT_EQ(StoreTest::OwnerOf(entry), owner);
    }
}

// Sets whose folder name leaves room for ".set" store over themselves.
TEST_F(ParticleSets, StoreNamesUpToTheLimit)
{
    for (const QString& name : StoreTest::LongNames(QString(), 251)) {
        SCOPED_TRACE(name.toStdString());
        const QString path = in(name);
        C_ParticleFieldSet::Store(path, *Field(3), 0);
        C_ParticleFieldSet::Store(path, *Field(4), 0);
        EXPECT_EQ(ParticlesIn(path), 4);
        EXPECT_EQ(StoreTest::EntriesOf(dir.path()), StoreTest::Sorted({name, name + QStringLiteral(".set")}));
        QDir(path).removeRecursively();
        QFile::remove(path + QStringLiteral(".set"));
    }
}

// A folder that may not be written refuses a set stored over another; the old set stays as it was.
TEST_F(ParticleSets, AReadOnlyFolderKeepsTheOldSet)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes any folder";
    const QString path = in(QStringLiteral("P"));
    C_ParticleFieldSet::Store(path, *Field(3), 0);
    const FullDiskTest::Tree before = FullDiskTest::TreeOf(dir.path());
    StoreTest::SetMode(dir.path(), 0555);
    EXPECT_THROW(C_ParticleFieldSet::Store(path, *Field(5), 0), RTE::Exception);
    StoreTest::SetMode(dir.path(), 0755);
    EXPECT_EQ(FullDiskTest::Changes(before, FullDiskTest::TreeOf(dir.path())), "");
    EXPECT_EQ(ParticlesIn(path), 3);
}

TEST_F(ParticleSets, KilledStoresLeaveTheOldSetOrTheNewOne)
{
    const QString path = in(QStringLiteral("P"));
    C_ParticleFieldSet::Store(path, *Field(10), 0);
    const auto large = Field(400000);
    const auto store = [&](int) { C_ParticleFieldSet::Store(path, *large, 0); };
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(dir.path(), store, [&] {
        const int particles = ParticlesIn(path);
        EXPECT_TRUE(particles == 10 || particles == 400000) << particles;
        EXPECT_EQ(SetApi::GetSetNamesFromPath(dir.path(), false), QStringList{path});
    });
}

// ---- Copies by name onto a set.

TEST_F(InterruptedStores, KilledCopiesOntoASetLeaveTheOldSetOrTheCopy)
{
    const QString source = in(QStringLiteral("S"));
    const QString target = in(QStringLiteral("T"));
    {
        C_Set set(source, QStringLiteral("S"), I_Set::SET_TYPE_IMAGE);
        for (unsigned i = 0; i < 4; ++i)
            set.StoreBuffer(Buffer(1024, 2).get(), i);
        C_Set old(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        old.StoreBuffer(Buffer(4, 1).get(), 0);
    }
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const auto copy = [&](int) { factory.Copy(source, target, false, true); };
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(dir.path(), copy, [&] {
        const C_Set set(target);
        const unsigned items = set.getSize();
        EXPECT_TRUE(items == 1 || items == 4) << items;
        EXPECT_EQ(SetApi::GetSetNamesFromPath(dir.path(), false), (QStringList{source, target}));
    });
}

// The child, which makes a set in the place of the folder's set, is killed once the folder has seen
// that many removals.
void KillCreateAfterRemovals(const QString& folder, int removals)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_DELETE), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Yields to the parent, which kills it after the removals counted.
        if (::nice(19) < 0)
            ::_exit(3);
        try {
            C_Set created(folder, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        } catch (...) {
            ::_exit(2);
        }
        ::pause();
        ::_exit(0);
    }
    alignas(inotify_event) char events[4096];
    for (int seen = 0; seen < removals;) {
        const ssize_t bytes = ::read(watch, events, sizeof events);
        ASSERT_GT(bytes, 0);
        for (ssize_t at = 0; at < bytes; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            seen += (reinterpret_cast<inotify_event*>(events + at)->mask & IN_DELETE) != 0;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(watch);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the create failed";
}

// A create over a set, killed while it removes the old items, leaves a set that opens with the first
// items whole; what a killed write of the set's file left goes with the next store onto the set.
TEST_F(InterruptedStores, KilledCreatesOverASetLeaveASetThatOpens)
{
    // Enough items that the kill lands before the last removal.
    constexpr unsigned Items = 400;
    const QString target = in(QStringLiteral("T"));
    int cutShort = 0;
    for (const int removals : {1, 2, 3}) {
        SCOPED_TRACE("killed after removal " + std::to_string(removals));
        {
            C_Set old(target, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
            for (unsigned i = 0; i < Items; ++i)
                old.StoreBuffer(Buffer(4 + i % 8, 1).get(), i);
        }
        KillCreateAfterRemovals(target, removals);
        const C_Set set(target);
        const unsigned items = set.getSize();
        EXPECT_LE(items, Items - unsigned(removals));
        for (unsigned i = 0; i < items; ++i)
            EXPECT_EQ(set.LoadBuffer(i)->GetFrame(0)->GetSizeX(), 4 + i % 8) << i;
        cutShort += items > 0;
    }
    EXPECT_GT(cutShort, 0) << "no kill landed among the removals";

    EXPECT_TRUE(StoreTest::CutOffAt(StoreTest::NoSwapStep, [&] {
        FS::PartFile part(target + QStringLiteral(".set"));
        ::raise(SIGKILL);
    }));
    ASSERT_NE(StoreTest::PartsIn(dir.path()), QStringList());
    const QString source = in(QStringLiteral("S"));
    {
        C_Set set(source, QStringLiteral("S"), I_Set::SET_TYPE_IMAGE);
        set.StoreBuffer(Buffer(4, 1).get(), 0);
    }
    ASSERT_TRUE(SetApi::C_SetFactory::Instance().Copy(source, target, false, true));
    EXPECT_EQ(C_Set(target).getSize(), 1u);
    EXPECT_EQ(StoreTest::PartsIn(dir.path()), QStringList());
}

// ---- The index of a stream set.

TEST_F(InterruptedStores, KilledIndexSavesLeaveTheOldIndexOrTheNewOne)
{
    StreamSetFolders::Builder builder(in(QStringLiteral("run")));
    builder.addFrameStream(2, 2, 2);
    builder.save();
    const QString path = in(QStringLiteral("run/ReaderConfiguration.xml"));
    const QByteArray old = FileTest::read(path);
    SetApi::StreamSetIndex index = SetApi::StreamSetIndex::load(path);
    QString details;
    while (details.size() < 2000000)
        details += QStringLiteral("a long text of repairs ");
    index.markAsRepaired(details);
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(
        in(QStringLiteral("run")), [&](int) { index.save(path); },
        [&] {
            const QByteArray now = FileTest::read(path);
            EXPECT_TRUE(now == old || SetApi::StreamSetIndex::load(path).repairDetails() == details) << now.size();
        });
}

// ---- What listings make of parts that cut-off stores left.

TEST_F(InterruptedStores, PartsAreNeverCountedAsItemsOrSets)
{
    const QString folder = in(QStringLiteral("Set"));
    {
        C_Set set(folder, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        set.StoreBuffer(Buffer(4, 1).get(), 0);
    }
    // The parts of an item and of a set as a killed store leaves them, named after items and sets.
    const QString itemPart = FS::PartPath(folder + QStringLiteral("/B00002.im7"), FS::PartKind::File, 0);
    BufferApi::ExportBuffer(Buffer(4, 1).get(), folder + QStringLiteral("/B00002.im7"), {});
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/B00002.im7"), itemPart));
    const QString setPart = FS::PartPath(in(QStringLiteral("Other")), FS::PartKind::Set, 0);
    C_ParticleFieldSet::Store(setPart, *Field(2), 0);
    const QString innerSet = FS::PartPath(folder + QStringLiteral("/Sub"), FS::PartKind::Set, 0);
    C_ParticleFieldSet::Store(innerSet, *Field(2), 0);
    ASSERT_EQ(StoreTest::PartsIn(dir.path()).size(), 5);

    const C_Set set(folder);
    EXPECT_EQ(set.getSize(), 1u);
    EXPECT_EQ(set.GetIndexMax(), 0u);
    EXPECT_EQ(SetApi::GetSetNamesFromPath(dir.path(), false), QStringList{folder});
    EXPECT_EQ(SetApi::GetSetNamesFromPath(folder, false), QStringList());
    EXPECT_FALSE(SetApi::HasChildSets(folder));
}

// A repair neither counts nor drops the parts in the set's folder as streams; the index it saves
// removes what a killed save of the index left.
TEST_F(InterruptedStores, ARepairSavesTheIndexOverItsLeftover)
{
    StreamSetFolders::Builder builder(in(QStringLiteral("run")));
    builder.addFrameStream(2, 2, 3);
    builder.addFrameStream(2, 2, 3);
    ImsFixtures::WriteFile(builder.file(QStringLiteral("CameraScale1.scales")), "<ScalesList><broken");
    builder.addReader(QStringLiteral("ScaleReaderV1"), StreamSetFolders::ScaleReaderType, QStringLiteral("CameraScale1"),
                      SetApi::createFrameLink(0));
    const QString index = builder.save();
    const QString leftover = FS::PartPath(index, FS::PartKind::File, 0);
    const QString other = FS::PartPath(builder.file(QStringLiteral("Camera1-0.ims")), FS::PartKind::File, 0);
    ImsFixtures::WriteFile(leftover, "<half an index");
    ImsFixtures::WriteFile(other, "half a table");
    const std::unique_ptr<SetApi::Private::StreamSet> set = SetApi::Private::StreamSet::Open(builder.path());
    ASSERT_TRUE(set->IsCorrupt());
    set->Repair();
    EXPECT_EQ(set->GetDetailsOfRepair(), QStringLiteral("scales,"));
    EXPECT_FALSE(set->IsCorrupt());
    EXPECT_EQ(set->getSize(), 3u);
    EXPECT_FALSE(QFile::exists(builder.file(QStringLiteral("CameraScale1.scales"))));
    EXPECT_EQ(StoreTest::PartsIn(builder.path()), QStringList{QFileInfo(other).fileName()});
}

} // namespace

} // namespace interrupted_stores_test_file
