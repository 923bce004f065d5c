/*
 * Checks listing, sorting, sizing, drive types and unique naming in the file system library,
 * mostly against a small tree in a temporary folder. The tree mixes hidden and visible entries,
 * upper and lower case, and a folder whose name resembles a file's. The pause hook, the current
 * folder and the drive mappings outlive a test, so the code that changes them also puts them back;
 * a new test that touches them must do the same.
 */
#include "Keel/ActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <limits>

namespace folder_listing_test_file {

namespace {

namespace FS = RTE::FileSystem;

// Makes the paths relative, because the scratch folder has another name on each run, and sorts
// them, so that the tests do not depend on the order of the listing.
QStringList Names(const std::vector<QString>& paths, const QString& root)
{
    QStringList names;
    for (const QString& path : paths)
        names << QDir(root).relativeFilePath(path);
    names.sort();
    return names;
}

class FolderListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        root = scratch.path();
        QDir().mkpath(root + "/run.im7s/inner");
        QDir().mkpath(root + "/.cache");
        // The lengths add up to 1 + 2 + 3 + 4 + 5 + 6 = 21 bytes, hidden files included. The size
        // tests rely on this total.
        FileTest::write(root + "/B00001.im7", "1");
        FileTest::write(root + "/B00002.IM7", "22");
        FileTest::write(root + "/notes.txt", "333");
        FileTest::write(root + "/.hidden.im7", "4444");
        FileTest::write(root + "/run.im7s/inner/B00003.im7", "55555");
        FileTest::write(root + "/.cache/B00004.im7", "666666");
    }

    QTemporaryDir scratch;
    QString root;
};

TEST_F(FolderListingTest, ListsNamesMatchingARegularExpression)
{
    // The two flags choose recursion and folders instead of files. B00002.IM7 shows that case is
    // ignored, and the missing .hidden.im7 that hidden entries are left out.
    EXPECT_EQ(Names(FS::GetFiles(root, "im7$", false, false), root), (QStringList{"B00001.im7", "B00002.IM7"}));
    // Neither run.im7s nor inner matches im7$, yet the file below them is found: the pattern
    // filters results, not the folders to enter. The hidden .cache is not entered.
    EXPECT_EQ(Names(FS::GetFiles(root, "im7$", true, false), root),
              (QStringList{"B00001.im7", "B00002.IM7", "run.im7s/inner/B00003.im7"}));
    EXPECT_EQ(Names(FS::GetFiles(root, "im7", false, true), root), (QStringList{"run.im7s"}));
    EXPECT_EQ(Names(FS::GetFiles(root, "", true, true), root), (QStringList{"run.im7s", "run.im7s/inner"}));
    EXPECT_TRUE(FS::GetFiles(root + "/absent", "", true, false).empty());
    EXPECT_TRUE(FS::GetFiles(root + "/notes.txt", "", true, false).empty());
    for (const QString& path : FS::GetFiles(root, "", false, false))
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
}

TEST_F(FolderListingTest, AnEmptyFolderListsTheCurrentOne)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/run.im7s/inner"));
    const std::vector<QString> found = FS::GetFiles("", "", false, false);
    const QString current = FS::GetCurrentWorkDirectory();
    // The current folder belongs to the whole process. It is restored before the next ASSERT, so
    // that a failure there does not leave later tests in a folder that is about to be deleted.
    QDir::setCurrent(before);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(QFileInfo(found.front()).fileName(), "B00003.im7");
    EXPECT_EQ(QFileInfo(current).canonicalFilePath(), QFileInfo(root + "/run.im7s/inner").canonicalFilePath());
}

TEST_F(FolderListingTest, ALinkBackUpIsListedButNotEntered)
{
    // The link up leads back to root; if it were entered, the listing would go on with
    // run.im7s/up/run.im7s and so on.
    ASSERT_TRUE(QFile::link(root, root + "/run.im7s/up"));
    const QStringList names = Names(FS::GetFiles(root, "", true, true), root);
    EXPECT_EQ(names, (QStringList{"run.im7s", "run.im7s/inner", "run.im7s/up"}));
}

TEST(SortFileInfoList, OrdersNumbersByTheirValue)
{
    const std::vector<QString> names = {"B10", "B2", "b1", "B00010", "B00009"};
    // Digits compare as numbers and letters without case, which gives 1, 2, 9, 10, 10. B10 and
    // B00010 tie by value, and B10 is expected first.
    EXPECT_EQ(FS::SortFileInfoList(names), (std::vector<QString>{"b1", "B2", "B00009", "B10", "B00010"}));
    const QList<QFileInfo> infos = {QFileInfo("/z/B10.im7"), QFileInfo("/a/B2.im7")};
    const QList<QFileInfo> sorted = FS::SortFileInfoList(infos);
    EXPECT_EQ(sorted.first().fileName(), "B2.im7");
}

std::atomic<int> pauses{0};

void CountPause(std::chrono::milliseconds duration)
{
    EXPECT_EQ(duration, std::chrono::milliseconds(10));
    ++pauses;
}

// Counts the pauses of the slow pace instead of sleeping them.
class CountedPauses
{
public:
    // SetDirSizePause returns the function it replaces, which the destructor puts back. The
    // counter is shared by the tests and so starts again at zero here.
    CountedPauses() : m_previous(FS::Private::SetDirSizePause(&CountPause)) { pauses = 0; }
    ~CountedPauses() { FS::Private::SetDirSizePause(m_previous); }

private:
    FS::Private::PauseFunction m_previous;
};

TEST_F(FolderListingTest, SumsEveryFileBelowTheFolder)
{
    const CountedPauses counted;
    RTE::ActivityControl control;
    EXPECT_EQ(FS::DirSize(root, control, false), 21u);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(FS::DirSize(root + "/notes.txt", control, false), 0u);
    EXPECT_EQ(FS::DirSize(root + "/absent", control, true), 0u);
}

TEST_F(FolderListingTest, TheSlowPacePausesInTheTopFiveLevelsOnly)
{
    // Seven levels below the root, each holding one file of one byte and the next level.
    QString level = root + "/deep";
    for (int depth = 0; depth < 7; ++depth) {
        level += QStringLiteral("/L%1").arg(depth);
        QDir().mkpath(level);
        FileTest::write(level + "/f", "x");
    }
    const CountedPauses counted;
    RTE::ActivityControl control;
    // The file f in each of L0 to L6 gives the 7 bytes. The pauses are one for L0 itself, then two
    // in each of L0 to L3 for f and the next folder, 9 together; the entries of L4 to L6 are
    // summed without one.
    EXPECT_EQ(FS::DirSize(root + "/deep", control, true), 7u);
    // The root's entry and two entries on each of the next four levels.
    EXPECT_EQ(pauses, 1 + 2 * 4);
}

TEST_F(FolderListingTest, ACanceledSumReturnsWhatItHas)
{
    RTE::ActivityControl control;
    control.cancel();
    EXPECT_LT(FS::DirSize(root, control, false), 21u);
}

TEST_F(FolderListingTest, SpaceIsEnoughOnlyBeyondWhatIsRequired)
{
    std::uint64_t available = 0;
    std::uint64_t required = 0;
    // notes.txt has 3 bytes and the one file below run.im7s has 5, hence 8: a file counts by its
    // own length, a folder by its content.
    const bool enough = FS::IsEnoughSpaceAvailable(root, {root + "/notes.txt", root + "/run.im7s"}, available, required);
    EXPECT_EQ(required, 8u);
    // Other processes write to the same volume meanwhile.
    EXPECT_NEAR(double(available), double(QStorageInfo(root).bytesAvailable()), 256.0 * 1048576);
    EXPECT_EQ(enough, required < available);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { FS::AvailableDriveSpace(""); }), "drive must not be empty");
    EXPECT_THROW(FS::IsEnoughSpaceAvailable("", {}), RTE::VerificationFailed);
    EXPECT_EQ(FS::GetTotalDriveSpaceInMB(root), double(QStorageInfo(root).bytesTotal() / 1048576));
}

class DeviceTypeTest : public FolderListingTest
{
protected:
    void TearDown() override
    {
        FS::SetLinuxDriveMapping('Q', QString());
        FS::SetLinuxShareMapping("//server/share", QString());
    }
};

TEST_F(DeviceTypeTest, MapsDrivesAndSharesAndAsksTheirFileSystem)
{
    const bool shmIsTmpfs = QStorageInfo("/dev/shm").fileSystemType() == "tmpfs";
    FS::SetLinuxDriveMapping('Q', root);
    FS::SetLinuxShareMapping("//server/share", "/dev/shm");
    const FS::E_DriveType local = FS::GetDeviceType(root);
    EXPECT_TRUE(local == FS::DriveFixed || local == FS::DriveRamDisk || local == FS::DriveRemovable) << local;
    EXPECT_EQ(FS::GetDeviceType("q:"), local);
    // There is no folder data below root, and the answer is still that of the drive. A plain path,
    // such as root/absent below, has to exist.
    EXPECT_EQ(FS::GetDeviceType("Q:\\data"), local);
    EXPECT_EQ(FS::GetDeviceType("c:"), FS::DriveNoRootDirectory);
    EXPECT_EQ(FS::GetDeviceType("\\\\other\\share"), FS::DriveNoRootDirectory);
    EXPECT_EQ(FS::GetDeviceType(root + "/absent"), FS::DriveNoRootDirectory);
    if (shmIsTmpfs) {
        EXPECT_EQ(FS::GetDeviceType("//server/share"), FS::DriveRamDisk);
        EXPECT_EQ(FS::GetDeviceType("/dev/shm"), FS::DriveRamDisk);
    }
    // Malformed names throw, whereas well formed ones without a mapping, such as c: above, give
    // DriveNoRootDirectory. //srv names a server without a share.
    for (const char* invalid : {"", "\\\\server", "//srv", "xy", "1:"})
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { FS::GetDeviceType(invalid); }), "Invalid drive.") << invalid;
}

TEST(ProgramPath, IsTheFolderOfTheRunningProgram)
{
    EXPECT_EQ(FS::GetProgramPath(), QFileInfo(KEEL_LOAD_HARNESS).absolutePath());
}

TEST_F(FolderListingTest, UniqueFileNamesNumberTheLastElement)
{
    QDir().mkpath(root + "/dir.v2");
    FileTest::write(root + "/dir.v2/file", "");
    FileTest::write(root + "/B00001_1.im7", "");
    // B00001_1.im7 is taken, so B00001.im7 gets _2. The number goes before the extension of the
    // last element: the dot in dir.v2 does not count, and file, which has no extension, ends in a
    // bare dot. The folder run.im7s is numbered like a file.
    const struct
    {
        QString path;
        QString unique;
    } cases[] = {
        {root + "/B00009.im7", root + "/B00009.im7"},
        {root + "/B00002.IM7", root + "/B00002_1.IM7"},
        {root + "/B00001.im7", root + "/B00001_2.im7"},
        {root + "/dir.v2/file", root + "/dir.v2/file_1."},
        {root + "/run.im7s", root + "/run_1.im7s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FS::MakeUniqueFileName(c.path), c.unique);
}

TEST_F(FolderListingTest, UniqueFolderPathsAreAbsolute)
{
    EXPECT_EQ(FS::MakeUniqueFolderPath(root + "/new"), root + "/new");
    // The number follows the whole name here, while MakeUniqueFileName turns the same path into
    // run_1.im7s.
    EXPECT_EQ(FS::MakeUniqueFolderPath(root + "/run.im7s"), root + "/run.im7s_1");
    QDir().mkpath(root + "/run.im7s_1");
    EXPECT_EQ(FS::MakeUniqueFolderPath(root + "/run.im7s"), root + "/run.im7s_2");
    // A file of that name is no folder.
    EXPECT_EQ(FS::MakeUniqueFolderPath(root + "/notes.txt"), root + "/notes.txt");
    EXPECT_EQ(FS::MakeUniqueFolderPath("relative"), QDir::current().absoluteFilePath("relative"));
}

TEST(SizeToString, CutsToOneDecimalInTheFirstUnitBelow1024)
{
    // The decimal is cut, not rounded: 1535 / 1024 = 1.499 gives 1.4. A whole result shows no
    // decimal. PB is the largest unit here, so its number can pass 1024; 2^64 - 1 bytes are shown
    // like 2^64, the nearest double, which is 16384 PB.
    const struct
    {
        std::uint64_t bytes;
        QString text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 KB"},
        {1535, "1.4 KB"},
        {1536, "1.5 KB"},
        {1048575, "1023.9 KB"},
        {1048576, "1 MB"},
        {std::uint64_t(1) << 40, "1 TB"},
        {std::uint64_t(3) << 49, "1.5 PB"},
        {std::numeric_limits<std::uint64_t>::max(), "16384 PB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FS::SizeToString(c.bytes), c.text) << c.bytes;
}

} // namespace

} // namespace folder_listing_test_file
