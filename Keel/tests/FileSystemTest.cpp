/*
 * Exercises the RTE::FileSystem functions on real files below a temporary folder. The fixture
 * gives each test its own folder and a short retry policy, which it puts back afterwards. A test
 * builds a small tree with the fixture's helpers, calls the function under test, then compares
 * contents, mode bits and folder listings. Listings matter as much as contents, because a leftover
 * probe or half-written copy shows up only there. Refusals are matched by exception type and by
 * the whole message, so a changed wording breaks these tests.
 */
#include "QStringPrinter.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include "Keel/Exception.h"

#include "FileTestSupport.h"
#include "FullDiskTestSupport.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace file_system_test_file {

namespace FS = RTE::FileSystem;

// Readable failure output for Qt strings.
namespace {

// Passes when the call throws E, or a class derived from it, with exactly this message. An
// exception of another type is not caught here: it leaves the function and fails the test that
// called it.
template <class E>
void ExpectFailure(const std::function<void()>& call, const QString& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message.toStdString();
    } catch (const E& e) {
        EXPECT_EQ(e.message(), message);
    }
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another. The
// retry policy, in contrast, is not part of the object and has to be restored by hand.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The setter hands back the policy it replaces, which is what TearDown needs. The pause of
        // one millisecond keeps tests short that run into a wait, such as the one for a path that
        // never appears.
        m_previous = FS::Private::SetRetryPolicy({3, std::chrono::milliseconds(1)});
    }
    void TearDown() override { FS::Private::SetRetryPolicy(m_previous); }

    // Joins with one slash and changes nothing else, so a test can pass doubled or trailing
    // separators through it on purpose, as in "a//b/c".
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    static void write(const QString& file, const QByteArray& content) { FileTest::write(file, content); }
    static QByteArray read(const QString& file) { return FileTest::read(file); }

    // Follows links, so for a link this is the mode of what it points to. The mask drops the file
    // type and keeps the permission, set-id and sticky bits. The zeroed struct makes the result 0
    // when the file is missing.
    static mode_t mode(const QString& file)
    {
        struct stat info {};
        ::stat(QFile::encodeName(file).constData(), &info);
        return info.st_mode & 07777;
    }

    // chmod pays no heed to the process's umask, so the file gets exactly the mode given.
    static void setMode(const QString& file, mode_t mode)
    {
        ::chmod(QFile::encodeName(file).constData(), mode);
    }

    // Hidden and system entries are included so that a leftover temporary file or a broken link
    // cannot go unnoticed. The order is by name, which lets tests compare with a fixed list. A
    // missing folder also gives an empty list.
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QTemporaryDir m_dir;
    // The policy that was in force before the test; SetUp fills it and TearDown hands it back.
    FS::Private::RetryPolicy m_previous;
};

TEST_F(FileSystemTest, ExistsAndSizeSeeThroughDoubledSeparators)
{
    write(path("a.bin"), "12345");
    EXPECT_TRUE(FS::Exists(m_dir.path() + QStringLiteral("//a.bin")));
    // The literal holds two backslashes. On Linux a backslash is an ordinary character in a file
    // name, so this is found only because Exists treats it as a separator.
    EXPECT_TRUE(FS::Exists(m_dir.path() + QStringLiteral("\\\\a.bin")));
    EXPECT_TRUE(FS::Exists(m_dir.path()));
    EXPECT_FALSE(FS::Exists(path("b.bin")));
    EXPECT_FALSE(FS::Exists(QString()));
    EXPECT_EQ(FS::GetSize(m_dir.path() + QStringLiteral("//a.bin")), 5u);

    // The message must carry the path as the caller gave it, with the doubled slash still in it.
    const QString missing = m_dir.path() + QStringLiteral("//missing.bin");
    ExpectFailure<RTE::VerificationFailed>([&] { FS::GetSize(missing); },
                                           QStringLiteral("File not found during 'GetSize': ") + missing);
}

TEST_F(FileSystemTest, ReadBytesGivesWholeFilesAndNothingForWhatIsNoFile)
{
    // Sizes around the first read's 16 KiB, where the buffer grows.
    for (const qsizetype size : {0, 1, 16383, 16384, 16385, 100000}) {
        QByteArray content(size, Qt::Uninitialized);
        // A plain i * 7 would repeat every 256 bytes, and swapped or doubled blocks would look
        // alike. The second term shifts the pattern: byte 0 is 0, while byte 16384 is 65, since
        // 16384 * 7 is a multiple of 256 and 16384 / 251 is 65.
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 251);
        write(path("a.bin"), content);
        const std::optional<QByteArray> bytes = FS::ReadBytes(path("a.bin"));
        // The empty file must give a value that holds no bytes; having no value at all is kept for
        // what cannot be read as a file.
        ASSERT_TRUE(bytes.has_value()) << size;
        EXPECT_EQ(*bytes, content) << size;
    }
    EXPECT_FALSE(FS::ReadBytes(path("missing.bin")).has_value());
    EXPECT_FALSE(FS::ReadBytes(m_dir.path()).has_value());
    write(path("locked.bin"), "x");
    setMode(path("locked.bin"), 0);
    // The superuser reads a file of mode 0 all the same, so the refusal can be expected only of
    // other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(FS::ReadBytes(path("locked.bin")).has_value());
    }
}

TEST_F(FileSystemTest, ModificationTimeIsLocalAndInvalidWhenMissing)
{
    write(path("a.bin"), "1");
    const QDateTime time = FS::GetModificationTime(path("a.bin"));
    EXPECT_TRUE(time.isValid());
    EXPECT_EQ(time.timeSpec(), Qt::LocalTime);
    // secsTo compares points in time whatever their time spec, so the local spec needs its own
    // check above. The minute of tolerance allows for a slow run.
    EXPECT_LE(qAbs(time.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_FALSE(FS::GetModificationTime(path("none")).isValid());
}

TEST_F(FileSystemTest, WritePermissionOfFolderLeavesNoProbeBehind)
{
    write(path("a.bin"), "1");
    EXPECT_TRUE(FS::HasWritePermissions(m_dir.path()));
    EXPECT_TRUE(FS::HasWritePermissions(path("a.bin")));
    // The listing includes hidden names and must be the same as before both calls, so a check that
    // works by creating something has to remove it again.
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("a.bin")});
}

TEST_F(FileSystemTest, SetWritePermissionOnlyAddsOwnerWrite)
{
    QDir().mkpath(path("d/sub"));
    write(path("d/r.bin"), "1");
    write(path("d/sub/g.bin"), "1");
    setMode(path("d/r.bin"), 0444);
    setMode(path("d/sub/g.bin"), 0640);
    setMode(path("d/sub"), 0755);

    // One call on the top folder has to reach the files inside it. Owner write is the bit 0200:
    // 0444 becomes 0644, while 0640 and 0755 have it already and must come out unchanged, with
    // nothing added for group or others.
    FS::SetWritePermission(path("d"));

    EXPECT_EQ(mode(path("d/r.bin")), mode_t(0644));
    EXPECT_EQ(mode(path("d/sub/g.bin")), mode_t(0640));
    EXPECT_EQ(mode(path("d/sub")), mode_t(0755));
}

// A link's mode is what it points to: a copied set holding a link must not make a file
// outside writable.
TEST_F(FileSystemTest, SetWritePermissionLeavesWhatALinkPointsTo)
{
    QDir().mkpath(path("d"));
    write(path("outside.bin"), "1");
    setMode(path("outside.bin"), 0444);
    // The first argument is what the link points to, the second is where the link is made.
    ASSERT_TRUE(QFile::link(path("outside.bin"), path("d/link")));

    // Two ways to meet the link: found while going through a folder, and named directly by the
    // caller.
    FS::SetWritePermission(path("d"));
    FS::SetWritePermission(path("d/link"));

    EXPECT_EQ(mode(path("outside.bin")), mode_t(0444));
}

TEST_F(FileSystemTest, CreateDirectoryMakesParentsAndAcceptsExisting)
{
    // The doubled slash must not give an odd folder name, and both missing parents, a and a/b,
    // have to be made on the way.
    FS::CreateDirectory(path("a//b/c"), "Set");
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    // The folder is there already; the call must return without an exception.
    FS::CreateDirectory(path("a/b/c"), "Set");
    FS::CreateDirectoryHierarchy(path("x/y///"), "Set");
    EXPECT_TRUE(QFileInfo(path("x/y")).isDir());
}

// A folder that may not be made never comes by waiting: the creation gives up at once, with the
// system's reason, where a policy of long pauses would keep a retrying creation far beyond the
// child's alarm.
TEST_F(FileSystemTest, CreateDirectoryGivesUpAtOnceWithTheFixedPathAndTheReason)
{
    write(path("file"), "1");
    QDir().mkpath(path("ro"));
    setMode(path("ro"), 0555);
    // The path goes in as written, with its doubled slashes, while the message is expected to name
    // the tidied path. The flag picks which of the two creating functions is called.
    struct Case
    {
        QString given;
        bool hierarchy;
        QString message;
    };
    // Builds the expected text from the error number through Qt, so the test does not depend on
    // the wording or language of the system's messages.
    const auto refused = [](const QString& folder, int error) {
        return QStringLiteral("Can't create the folder %1: %2").arg(folder, qt_error_string(error));
    };
    // For a plain file at the very path, mkdir itself would report EEXIST; the expected reason is
    // ENOTDIR nonetheless. For ro/a/b the message names the folder asked for, not ro/a, the first
    // one that could not be made.
    const Case cases[] = {
        {path("file//sub"), false, refused(path("file/sub"), ENOTDIR)},
        {path("file/sub//"), true, refused(path("file/sub"), ENOTDIR)},
        {path("file"), false, refused(path("file"), ENOTDIR)},
        {path("ro/a/b"), true, refused(path("ro/a/b"), EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        // The child process keeps the alarm and the long retry policy away from the other tests.
        // RLIM_INFINITY sets no limit on file sizes, as only the separate process is wanted here.
        const FullDiskTest::ChildOutcome outcome =
            FullDiskTest::WriteWithFileSizeLimit(std::uint64_t(RLIM_INFINITY), [&]() -> std::string {
                ::alarm(20);
                // With pauses of ten seconds, two of them already use up the alarm's twenty, so a
                // creation that retries is ended by the signal instead of reporting its refusal.
                FS::Private::SetRetryPolicy({1000, std::chrono::seconds(10)});
                // A process that file modes do not bind could create ro/a/b after all. It returns
                // a text of its own, which then shows in the failed comparison.
                if (!StoreTest::BoundByFileModes())
                    return "file modes cannot bind this process";
                if (c.hierarchy)
                    FS::CreateDirectoryHierarchy(c.given, "Set");
                else
                    FS::CreateDirectory(c.given, "Set");
                return "created";
            });
        EXPECT_EQ(outcome.code, FullDiskTest::ChildOutcome::Refused) << outcome.message;
        EXPECT_EQ(QString::fromStdString(outcome.message), c.message);
    }
    // Gives the write permission back, so that the temporary folder can be removed even if
    // something was created inside ro.
    setMode(path("ro"), 0700);
    EXPECT_EQ(entries(path("ro")), QStringList());
}

TEST_F(FileSystemTest, WaitForAccessGivesUpAndCleansItsProbe)
{
    EXPECT_TRUE(FS::WaitForAccess(m_dir.path(), "Set"));
    // Nothing creates this path, so the wait runs through the short policy of the fixture and then
    // reports false. The empty listing below also shows that waiting did not create the folder
    // itself.
    EXPECT_FALSE(FS::WaitForAccess(path("never"), "Set"));
    EXPECT_TRUE(entries(m_dir.path()).isEmpty());
}

TEST_F(FileSystemTest, CopyFileMakesTheCopyWritableForTheOwnerOnly)
{
    write(path("src.bin"), "source");
    setMode(path("src.bin"), 0444);
    FS::CopyFile(path("src.bin"), path("dst.bin"), false);
    EXPECT_EQ(read(path("dst.bin")), "source");
    // The source's 0444 gains only the owner's write bit 0200, which gives 0644.
    EXPECT_EQ(mode(path("dst.bin")), mode_t(0644));
}

TEST_F(FileSystemTest, CopyFileOntoExistingTarget)
{
    write(path("src.bin"), "source");
    write(path("dst.bin"), "old");
    setMode(path("dst.bin"), 0444);

    // With overwriting off, the existing target is refused before it is touched, as the old
    // content read afterwards shows.
    ExpectFailure<RTE::Exception>([&] { FS::CopyFile(path("src.bin"), path("dst.bin"), false); },
                                  QStringLiteral("Target file of 'CopyFile' already exists: ") + path("dst.bin"));
    EXPECT_EQ(read(path("dst.bin")), "old");

    // The target is still read-only here; with overwriting on, its mode must not stop the
    // replacement.
    FS::CopyFile(path("src.bin"), path("dst.bin"), true);
    EXPECT_EQ(read(path("dst.bin")), "source");
    EXPECT_TRUE(mode(path("dst.bin")) & S_IWUSR);
    // Just the two names may be left, so a temporary file used for the copy has to be gone. The
    // parentheses around the list keep its comma from splitting the macro's arguments.
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QStringLiteral("dst.bin"), QStringLiteral("src.bin")}));
}

TEST_F(FileSystemTest, FailedCopyKeepsTheExistingTarget)
{
    QDir().mkpath(path("folder"));
    write(path("dst.bin"), "old");
    // A folder exists but cannot be read as a file, which gives another message than the missing
    // source further down. In both cases overwriting is on, yet the target may not be given up
    // before the source is known to be readable.
    ExpectFailure<RTE::VerificationFailed>([&] { FS::CopyFile(path("folder"), path("dst.bin"), true); },
                                           QStringLiteral("Can't read source file for 'CopyFile' ") + path("folder"));
    EXPECT_EQ(read(path("dst.bin")), "old");
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QStringLiteral("dst.bin"), QStringLiteral("folder")}));

    ExpectFailure<RTE::VerificationFailed>([&] { FS::CopyFile(path("none"), path("dst.bin"), true); },
                                           QStringLiteral("Source file for 'CopyFile' doesn't exist: ") + path("none"));
}

TEST_F(FileSystemTest, MoveFileRefusals)
{
    write(path("src.bin"), "source");
    write(path("dst.bin"), "old");
    // The relative path is refused although overwriting is on and the target path is valid.
    ExpectFailure<RTE::VerificationFailed>(
        [&] { FS::MoveFile(QStringLiteral("src.bin"), path("dst.bin"), true); },
        QStringLiteral("Paths of source and target files must be absolute paths."));
    ExpectFailure<RTE::VerificationFailed>(
        [&] { FS::MoveFile(path("src.bin"), path("dst.bin"), false); },
        QStringLiteral("Target file exists already (and overwrite is off)."));
    // Both files must be as they were: a refused move neither replaces the target nor takes the
    // source away.
    EXPECT_EQ(read(path("dst.bin")), "old");
    EXPECT_EQ(read(path("src.bin")), "source");
}

TEST_F(FileSystemTest, MoveFileReplacesOrMoves)
{
    write(path("src.bin"), "source");
    write(path("dst.bin"), "old");
    FS::MoveFile(path("src.bin"), path("dst.bin"), true);
    EXPECT_EQ(read(path("dst.bin")), "source");
    EXPECT_FALSE(QFile::exists(path("src.bin")));

    // Overwriting is off, which is no obstacle as long as the new name is free.
    FS::MoveFile(path("dst.bin"), path("new.bin"), false);
    EXPECT_EQ(read(path("new.bin")), "source");
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("new.bin")});
}

TEST_F(FileSystemTest, FailedMoveKeepsTheExistingTarget)
{
    write(path("dst.bin"), "old");
    // A move that made room by deleting the target first would lose it here, because there is no
    // source to take its place.
    EXPECT_THROW(FS::MoveFile(path("none.bin"), path("dst.bin"), true), RTE::Exception);
    EXPECT_EQ(read(path("dst.bin")), "old");
}

TEST_F(FileSystemTest, MoveFileAcrossVolumesReplacesTheTarget)
{
    // On Linux, /dev/shm is usually a file system in memory, apart from the one that holds the
    // temporary folder. A rename cannot cross file systems, so the move has to copy the bytes and
    // then remove the source.
    QTemporaryDir other(QStringLiteral("/dev/shm/keeltest-XXXXXX"));
    struct stat here {}, there {};
    // The test is skipped if the folder could not be made, if either path cannot be examined, or
    // if both have the same device number, in which case a plain rename would do.
    if (!other.isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume";
    const QString source = other.path() + QStringLiteral("/src.bin");
    write(source, "source");
    write(path("dst.bin"), "old");
    FS::MoveFile(source, path("dst.bin"), true);
    EXPECT_EQ(read(path("dst.bin")), "source");
    EXPECT_FALSE(QFile::exists(source));
    // The copy must leave no temporary file beside the target.
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("dst.bin")});
}

TEST_F(FileSystemTest, RenameFilesAndFoldersButNeverOntoExisting)
{
    write(path("a.bin"), "a");
    QDir().mkpath(path("d/e"));
    FS::Rename(path("a.bin"), path("b.bin"));
    FS::Rename(path("d"), path("f"));
    EXPECT_EQ(read(path("b.bin")), "a");
    EXPECT_TRUE(QFileInfo(path("f/e")).isDir());

    write(path("c.bin"), "c");
    // The system's rename would silently replace c.bin, so Rename has to refuse the taken name
    // itself.
    ExpectFailure<RTE::Exception>([&] { FS::Rename(path("b.bin"), path("c.bin")); },
                                  QStringLiteral("Unknown error during 'Rename'."));
    EXPECT_EQ(read(path("c.bin")), "c");
}

TEST_F(FileSystemTest, RemoveFile)
{
    // Removing what is not there counts as done and throws nothing.
    FS::RemoveFile(path("missing"));
    write(path("ro.bin"), "1");
    setMode(path("ro.bin"), 0444);
    FS::RemoveFile(path("ro.bin"));
    EXPECT_FALSE(QFile::exists(path("ro.bin")));
}

TEST_F(FileSystemTest, FailedRemoveFileLeavesEntryReadable)
{
    QDir().mkpath(path("d"));
    write(path("d/x"), "1");
    setMode(path("d"), 0555);
    // The folder still holds x, so removing it fails. The mode goes from 0555 to 0755: the owner's
    // write bit stays added after the failure, and the content can still be reached.
    EXPECT_THROW(FS::RemoveFile(path("d")), RTE::Exception);
    EXPECT_EQ(mode(path("d")), mode_t(0755));
    EXPECT_EQ(read(path("d/x")), "1");
}

TEST_F(FileSystemTest, RemoveFilesTakesOnlyMatchingPlainFiles)
{
    QDir().mkpath(path("d/sub.tmp"));
    write(path("d/a.tmp"), "1");
    write(path("d/b.txt"), "1");
    write(path("d/.c.tmp"), "1");
    // Both sub.tmp and .c.tmp match the pattern but have to stay, the first as a folder and the
    // second as a hidden file.
    FS::RemoveFiles(path("d"), QStringLiteral("*.tmp"));
    EXPECT_EQ(entries(path("d")), (QStringList{QStringLiteral(".c.tmp"), QStringLiteral("b.txt"), QStringLiteral("sub.tmp")}));
}

TEST_F(FileSystemTest, CopyFolderCopiesTheTreeIntoANewFolder)
{
    QDir().mkpath(path("s/sub"));
    write(path("s/a.bin"), "a");
    write(path("s/sub/b.bin"), "b");
    // Neither t nor t/u exists yet, so the copy has to make the parent as well.
    FS::CopyFolder(path("s"), path("t/u"));
    EXPECT_EQ(read(path("t/u/a.bin")), "a");
    EXPECT_EQ(read(path("t/u/sub/b.bin")), "b");

    ExpectFailure<RTE::VerificationFailed>([&] { FS::CopyFolder(path("s"), path("t/u")); },
                                           QStringLiteral("The target folder must not exist."));

    // A missing source is not an error for this overload: the result is an empty target folder.
    FS::CopyFolder(path("missing"), path("empty"));
    EXPECT_TRUE(QFileInfo(path("empty")).isDir());
    EXPECT_TRUE(entries(path("empty")).isEmpty());
}

TEST_F(FileSystemTest, CopyOverwriteRecursiveReplacesAndKeepsExtras)
{
    QDir().mkpath(path("s/sub"));
    QDir().mkpath(path("t/sub"));
    write(path("s/a.bin"), "new");
    write(path("s/sub/b.bin"), "new");
    write(path("t/a.bin"), "old");
    write(path("t/extra.bin"), "extra");
    // The folder t/sub is there already and is merged into, not replaced. What exists only in the
    // target, like extra.bin, stays.
    FS::CopyOverwriteRecursive(path("s"), path("t"));
    EXPECT_EQ(read(path("t/a.bin")), "new");
    EXPECT_EQ(read(path("t/sub/b.bin")), "new");
    EXPECT_EQ(read(path("t/extra.bin")), "extra");
    EXPECT_EQ(entries(path("t")), (QStringList{QStringLiteral("a.bin"), QStringLiteral("extra.bin"), QStringLiteral("sub")}));
}

TEST_F(FileSystemTest, CopyOverwriteRecursiveKeepsTargetOfAnUnreadableSource)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not stop the superuser";
    QDir().mkpath(path("s"));
    QDir().mkpath(path("t"));
    write(path("s/a.bin"), "new");
    write(path("t/a.bin"), "old");
    setMode(path("s/a.bin"), 0);
    // The call must return without an exception, and the old file must survive, so the target may
    // not be removed or emptied before the source has been opened.
    FS::CopyOverwriteRecursive(path("s"), path("t"));
    EXPECT_EQ(read(path("t/a.bin")), "old");
}

TEST_F(FileSystemTest, LazyCopyFillsOnlyWhatIsMissing)
{
    QDir().mkpath(path("s/sub"));
    QDir().mkpath(path("t"));
    write(path("s/a.bin"), "new");
    write(path("s/b.bin"), "new");
    write(path("s/sub/c.bin"), "new");
    write(path("t/a.bin"), "changed");
    // Presence alone decides, not content: t/a.bin differs from its source and is still left as it
    // is, while b.bin and the whole of sub are filled in.
    FS::LazyCopyFolderContent(QDir(path("s")), QDir(path("t")));
    EXPECT_EQ(read(path("t/a.bin")), "changed");
    EXPECT_EQ(read(path("t/b.bin")), "new");
    EXPECT_EQ(read(path("t/sub/c.bin")), "new");
}

TEST_F(FileSystemTest, MoveFolder)
{
    QDir().mkpath(path("s/sub"));
    write(path("s/sub/a.bin"), "a");
    QDir().mkpath(path("t"));
    ExpectFailure<RTE::VerificationFailed>([&] { FS::MoveFolder(QStringLiteral("s"), path("u")); },
                                           QStringLiteral("Paths of source and target folders must be absolute paths."));
    // The target t is empty, but an existing folder is refused whatever it holds.
    ExpectFailure<RTE::VerificationFailed>([&] { FS::MoveFolder(path("s"), path("t")); },
                                           QStringLiteral("The target folder must not exist."));
    EXPECT_EQ(read(path("s/sub/a.bin")), "a");

    // The trailing slash still means the folder u itself, so the content lands in u and not in
    // u/s.
    FS::MoveFolder(path("s"), path("u/"));
    EXPECT_EQ(read(path("u/sub/a.bin")), "a");
    EXPECT_FALSE(QFileInfo::exists(path("s")));
}

TEST_F(FileSystemTest, RemoveDirectoryAndRemoveFolder)
{
    // An empty path is refused as a likely mistake of the caller, whereas a path that does not
    // exist is quietly accepted by both functions.
    ExpectFailure<RTE::Exception>([] { FS::RemoveDirectory(QString()); },
                                  QStringLiteral("No directory given to delete."));
    FS::RemoveDirectory(path("missing"));
    FS::RemoveFolder(path("missing"), false);

    QDir().mkpath(path("d/sub"));
    write(path("d/sub/a.bin"), "a");
    // With false, a folder that still has content is refused and left whole. With true, the
    // content goes too, and once sub is gone the empty d can be removed with false.
    ExpectFailure<RTE::VerificationFailed>([&] { FS::RemoveFolder(path("d"), false); },
                                           QStringLiteral("Could not remove folder: ") + path("d"));
    EXPECT_TRUE(QFileInfo::exists(path("d/sub/a.bin")));
    FS::RemoveFolder(path("d/sub"), true);
    FS::RemoveFolder(path("d"), false);
    EXPECT_FALSE(QFileInfo::exists(path("d")));

    QDir().mkpath(path("e/f"));
    // RemoveDirectory has no such flag and takes the folder along with its subfolder.
    FS::RemoveDirectory(path("e"));
    EXPECT_FALSE(QFileInfo::exists(path("e")));
}

} // namespace

} // namespace file_system_test_file
