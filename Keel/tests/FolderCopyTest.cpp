/*
 * Exercises folder copies, moves and removals that take a control for cancelling and a feedback
 * for progress, along with the copying of single files beneath them. The fixture lays out a small
 * source tree, and the tests compare the resulting tree, the recorded messages and the progress
 * values with it. Failures are provoked by real conditions, such as a limit on file sizes, a pipe
 * or a changed umask. Limits and masks hold for the whole process, so a test has to undo them
 * before the next one runs.
 */
#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include "ActivityTestSupport.h"
#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace folder_copy_test_file {

namespace {

namespace FS = RTE::FileSystem;

using Pieces = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A control that reports cancellation once its condition holds.
class CancelWhen : public RTE::I_ActivityControl
{
public:
    // The condition is evaluated at each isCanceled() call, so a test can tie cancellation to what
    // is on disk at that moment. Calling cancel() or reset() changes nothing.
    explicit CancelWhen(std::function<bool()> condition) : m_condition(std::move(condition)) {}
    void cancel() override {}
    bool isCanceled() const override { return m_condition(); }
    void reset() override {}

private:
    std::function<bool()> m_condition;
};

// Lists what lies below the root by relative path, hidden entries included. The iterator promises
// no order, hence the sort; it goes by character codes, so "sub/d.txt" comes before "sub/deeper"
// and expected lists must be written that way. A missing root gives an empty list.
QStringList Tree(const QString& root)
{
    QStringList entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries << QDir(root).relativeFilePath(walk.next());
    entries.sort();
    return entries;
}

// The source tree holds six files, one of them hidden, and two subfolders. Several tests rely on
// these counts for their progress values and tree sizes, so an added file changes what they must
// expect.
class FolderCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        source = scratch.filePath("source");
        target = scratch.filePath("target");
        QDir().mkpath(source + "/sub/deeper");
        FileTest::write(source + "/a.txt", "alpha");
        FileTest::write(source + "/b.lock", "locked");
        FileTest::write(source + "/c.dat", "gamma");
        FileTest::write(source + "/.hidden", "unseen");
        FileTest::write(source + "/sub/d.txt", "delta");
        FileTest::write(source + "/sub/deeper/e.txt", "epsilon");
    }

    // Copies source to target with the fixture's control and feedback. The two leading flags are
    // easy to swap in a call: the first allows an existing target, the second includes subfolders.
    void copy(bool targetMayExist, bool recursive, const QStringList& excluded = {}, bool overwrite = false)
    {
        FS::CopyFolder(source, target, control, feedback, targetMayExist, recursive, excluded, overwrite);
    }

    QTemporaryDir scratch;
    QString source;
    QString target;
    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
};

TEST_F(FolderCopyTest, FlatCopyLeavesOutSubFoldersAndExcludedEndings)
{
    FeedbackRecorder recorded(feedback);
    copy(false, false, {".lock"});
    EXPECT_EQ(Tree(target), (QStringList{"a.txt", "c.dat"}));
    EXPECT_EQ(FileTest::read(target + "/a.txt"), "alpha");
    // Two files remain once b.lock, the hidden file and the subfolders are left out, so each one
    // is worth 50 percent.
    EXPECT_EQ(recorded.progress, (std::vector<double>{50, 100}));
    ASSERT_EQ(recorded.messages.size(), 2);
    EXPECT_TRUE(recorded.messages[0].endsWith(" (50%)")) << recorded.messages[0].toStdString();
    EXPECT_TRUE(recorded.messages[1].endsWith(" (100%)")) << recorded.messages[1].toStdString();
    // Which file comes first depends on the folder's order on disk, so only the percentages are
    // checked by position. The name is the part before the first space: "a.txt (50%)" gives
    // "a.txt".
    QStringList names{recorded.messages[0].section(' ', 0, 0), recorded.messages[1].section(' ', 0, 0)};
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "c.dat"}));
}

TEST_F(FolderCopyTest, RecursiveCopyTakesEveryVisibleEntry)
{
    FeedbackRecorder recorded(feedback);
    // The excluded ending is passed here as well, but it has no effect on a recursive copy: b.lock
    // is expected in the target.
    copy(false, true, {".lock"});
    EXPECT_EQ(Tree(target), (QStringList{"a.txt", "b.lock", "c.dat", "sub", "sub/d.txt", "sub/deeper",
                                         "sub/deeper/e.txt"}));
    // Two folders first, then five files: each entry advances by a seventh.
    ASSERT_EQ(recorded.progress.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(recorded.progress[i], double(i + 1) * 100 / 7);
    // Messages show the rounded percentage: 100 / 7 is 14.29 and gives 14, 200 / 7 is 28.57 and
    // gives 29.
    EXPECT_EQ(recorded.messages.first(), "sub (14%)");
    EXPECT_EQ(recorded.messages.at(1), "sub/deeper (29%)");
    EXPECT_EQ(recorded.messages.last().right(6), "(100%)");
}

TEST_F(FolderCopyTest, RefusesBadArgumentsBeforeCreatingAnything)
{
    QDir().mkpath(target);
    // The rows also fix the order of the checks: an empty path is reported as empty although it is
    // not absolute either, and a relative source is reported as such before anyone looks whether
    // it exists.
    const struct
    {
        QString source;
        QString target;
        QString message;
    } cases[] = {
        {"", "/x", "The source folder and the target folder name must not be empty."},
        {source, "", "The source folder and the target folder name must not be empty."},
        {"relative", target + "2", "Source and target folders must be absolute paths."},
        {source, "relative", "Source and target folders must be absolute paths."},
        {scratch.filePath("absent"), target + "2", "The source folder must exist."},
        {source, target, "The target folder must not exist."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] {
                      FS::CopyFolder(c.source, c.target, control, feedback, false, true, {}, false);
                  }),
                  c.message);
    }
    // No refused call may have made its target, and the folder that existed beforehand must still
    // be empty.
    EXPECT_FALSE(QFileInfo::exists(target + "2"));
    EXPECT_TRUE(Tree(target).isEmpty());
}

// Cancelled once the first file has arrived, between it and the next one.
TEST_F(FolderCopyTest, ACancelBetweenFilesEndsQuietly)
{
    for (const bool targetMayExist : {false, true}) {
        // Brings the second round back to a missing target; in the first round there is nothing to
        // remove.
        QDir(target).removeRecursively();
        // Holds as soon as one file is in the target. The source has several to copy, so the
        // cancel always comes with work still left.
        const CancelWhen firstFileArrived([this] { return !QDir(target).entryList(QDir::Files).isEmpty(); });
        FeedbackRecorder recorded(feedback);
        EXPECT_NO_THROW(FS::CopyFolder(source, target, firstFileArrived, feedback, targetMayExist, false, {}, false));
        EXPECT_EQ(recorded.progress.size(), 1u);
        // A target that was allowed to exist may hold files of others, so it stays with the one
        // file copied so far. A target made by this copy is removed again.
        if (targetMayExist)
            EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 1);
        else
            EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST_F(FolderCopyTest, AFileThatCannotBeCopiedRemovesAFreshTarget)
{
    // At 5000 bytes this is the only file over the limit of 1000 set below; the others have a few
    // bytes each, so the message can only name this one.
    FileTest::write(source + "/big.bin", QByteArray(5000, 'x'));
    const SettingsTest::ScopedFileSizeLimit limit(1000);
    const QString message = thrownMessage<RTE::LogicError>([&] { copy(false, false); });
    EXPECT_EQ(message, QStringLiteral("The file \"%1\" could not be copied to the target folder.")
                           .arg(QFileInfo(source + "/big.bin").absoluteFilePath()));
    // Files copied before the failure go as well, since the whole folder was made by this call.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(FolderCopyTest, MergingKeepsExistingFilesUnlessOverwriting)
{
    QDir().mkpath(target);
    FileTest::write(target + "/a.txt", "old");
    FileTest::write(target + "/kept.txt", "mine");
    // The name a.txt is the only one present on both sides, so without overwriting the copy has to
    // stop at exactly this file and leave its old content.
    const QString message = thrownMessage<RTE::LogicError>([&] { copy(true, false); });
    EXPECT_EQ(message, QStringLiteral("The file \"%1\" could not be copied to the target folder.")
                           .arg(QFileInfo(source + "/a.txt").absoluteFilePath()));
    EXPECT_EQ(FileTest::read(target + "/a.txt"), "old");
    EXPECT_EQ(FileTest::read(target + "/kept.txt"), "mine");

    // The same merge with overwriting on replaces a.txt and still leaves kept.txt, which has no
    // counterpart in the source.
    copy(true, false, {}, true);
    EXPECT_EQ(FileTest::read(target + "/a.txt"), "alpha");
    EXPECT_EQ(FileTest::read(target + "/kept.txt"), "mine");
    EXPECT_EQ(Tree(target), (QStringList{"a.txt", "b.lock", "c.dat", "kept.txt"}));
}

TEST_F(FolderCopyTest, LargeFilesReportTheirPieces)
{
    // The expected total is size / 1048576 + 1, and a piece is reported once its bytes are copied.
    // So 2097152 gives a total of 3 but only two reports, as nothing is left for the third, while
    // one byte more fills it and brings {3, 3}. Below 1048576 bytes nothing is reported.
    const struct
    {
        qsizetype size;
        Pieces pieces;
    } cases[] = {
        {1048575, {}},
        {1048576, {{1, 2}}},
        {2097152, {{1, 3}, {2, 3}}},
        {2097153, {{1, 3}, {2, 3}, {3, 3}}},
    };
    for (const auto& c : cases) {
        const QByteArray content(c.size, 'p');
        FileTest::write(scratch.filePath("piece.bin"), content);
        Pieces reported;
        // Overwriting is on because copy.bin is still there from the round before. The empty
        // argument stands for a copy that cannot be cancelled.
        EXPECT_TRUE(FS::CopyFileInPieces(
            scratch.filePath("piece.bin"), scratch.filePath("copy.bin"),
            [&](std::uint32_t piece, std::uint32_t pieces) { reported.emplace_back(piece, pieces); }, {}, true));
        EXPECT_EQ(reported, c.pieces) << c.size;
        EXPECT_EQ(FileTest::read(scratch.filePath("copy.bin")), content) << c.size;
    }
}

// The kernel copies nothing out of /proc, whose files also report no size: the bytes go through
// the buffer, all of them.
TEST_F(FolderCopyTest, CopiesWhatTheKernelCannotCopyThroughTheBuffer)
{
    QFile version("/proc/version");
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    // The text of /proc/version does not change while the system runs, so this separate reading
    // can be compared with the copy.
    const QByteArray content = version.readAll();
    ASSERT_FALSE(content.isEmpty());
    EXPECT_TRUE(FS::CopyFileInPieces("/proc/version", scratch.filePath("version"), {}, {}, false));
    EXPECT_EQ(FileTest::read(scratch.filePath("version")), content);
}

// Even under a mask that takes the owner's write permission away, the copy is writable for its owner.
TEST_F(FolderCopyTest, TheCopyIsWritableForItsOwner)
{
    // The mask 0277 takes away the owner's write bit and everything for group and others. It
    // applies to the whole process, so it is put back before the first assertion, which would
    // leave the test on failure.
    const mode_t previous = ::umask(0277);
    const bool copied = FS::CopyFileInPieces(source + "/a.txt", scratch.filePath("copy.txt"), {}, {}, false);
    ::umask(previous);
    ASSERT_TRUE(copied);
    EXPECT_EQ(QFile::permissions(scratch.filePath("copy.txt")) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Every copy takes its source's permission bits, and its owner's write permission, whatever the
// process's mask: a private file stays private; a set-user or set-group id is never copied.
TEST_F(FolderCopyTest, ACopyTakesItsSourcesPermissionBits)
{
    // Four ways to copy one file behind a common signature. The folder forms copy the folder
    // around the file and then rename the result to the expected place, which keeps its mode. An
    // assertion that fails in a form leaves only that lambda; the lstat check in the loop then
    // stops the test.
    const struct
    {
        const char* name;
        std::function<void(const QString&, const QString&)> copy;
    } forms[] = {
        {"in pieces",
         [](const QString& from, const QString& to) { ASSERT_TRUE(FS::CopyFileInPieces(from, to, {}, {}, false)); }},
        {"as a file", [](const QString& from, const QString& to) { FS::CopyFile(from, to, false); }},
        {"in a folder with progress",
         [this](const QString& from, const QString& to) {
             FS::CopyFolder(QFileInfo(from).absolutePath(), to + ".folder", control, feedback, false, false, {}, false);
             ASSERT_TRUE(QFile::rename(to + ".folder/" + QFileInfo(from).fileName(), to));
         }},
        {"in a folder",
         [](const QString& from, const QString& to) {
             FS::CopyFolder(QFileInfo(from).absolutePath(), to + ".plain");
             ASSERT_TRUE(QFile::rename(to + ".plain/" + QFileInfo(from).fileName(), to));
         }},
    };
    // The expected mode is the source's lower nine bits plus the owner's write bit: 0444 becomes
    // 0644, while 04755 loses its set-user id and becomes 0755.
    const struct
    {
        mode_t source;
        mode_t copy;
    } modes[] = {{0600, 0600}, {0640, 0640}, {0444, 0644}, {04755, 0755}, {02711, 0711}};
    // A fixed mask makes the outcome independent of the environment. Under 022 a file created with
    // the usual 0666 ends as 0644, so a copy that ignored its source's mode would fail the 0600
    // and 0640 rows.
    const mode_t previous = ::umask(022);
    for (const auto& form : forms) {
        for (const auto& mode : modes) {
            // The trace prints the mode in decimal: 0640 appears as 416.
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(mode.source));
            // Each pair of form and mode gets its own folder, named with the mode in octal, so no
            // copy meets a target of an earlier round.
            const QString folder =
                scratch.filePath(QStringLiteral("modes-%1-%2").arg(form.name).arg(mode.source, 0, 8));
            QDir().mkpath(folder + "/in");
            FileTest::write(folder + "/in/file.bin", "mode");
            ASSERT_EQ(::chmod(QFile::encodeName(folder + "/in/file.bin").constData(), mode.source), 0);
            form.copy(folder + "/in/file.bin", folder + "/copy.bin");
            struct stat status {};
            // lstat looks at the entry itself, so a link left in place of a copy would not pass
            // for one.
            ASSERT_EQ(::lstat(QFile::encodeName(folder + "/copy.bin").constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode.copy);
            EXPECT_EQ(FileTest::read(folder + "/copy.bin"), "mode");
        }
    }
    ::umask(previous);
}

// A pipe, a device or a socket is no file to copy: it is refused at once, naming it, and nothing
// waits for a writer.
TEST_F(FolderCopyTest, WhatIsNoRegularFileIsNotCopied)
{
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A copy that opened it that way would hang the test.
    const QString pipe = scratch.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(FS::CopyFileInPieces(pipe, scratch.filePath("copy"), {}, {}, false));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { FS::CopyFile(pipe, scratch.filePath("copy"), false); }),
              pipe + " is not a regular file");
    // Reading /dev/null succeeds and yields nothing, so without a check of the file type this
    // would end as an empty copy.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { FS::CopyFile("/dev/null", scratch.filePath("copy"), false); }),
              "/dev/null is not a regular file");
    EXPECT_FALSE(QFileInfo(scratch.filePath("copy")).exists());
}

// The copy takes the target's place only when complete: a cancel or a failure leaves an
// existing target as it was, and nothing beside it.
TEST_F(FolderCopyTest, AnInterruptedCopyLeavesAnExistingTargetWhole)
{
    const QString big = scratch.filePath("big.bin");
    const QString existing = scratch.filePath("existing.bin");
    FileTest::write(big, QByteArray(3 * 1048576, 'n'));
    FileTest::write(existing, "previous content");
    // Taken with hidden files, so that the comparison at the end also finds a leftover temporary
    // copy.
    const QStringList before = QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden);

    int pieces = 0;
    // The source has three full pieces. The cancel holds once two are reported, so it strikes with
    // most of the data written and the last piece still to come.
    EXPECT_FALSE(FS::CopyFileInPieces(
        big, existing, [&](std::uint32_t, std::uint32_t) { ++pieces; }, [&] { return pieces == 2; }, true));
    EXPECT_EQ(FileTest::read(existing), "previous content");

    {
        // The limit of one mebibyte makes writing fail partway through the three. The inner scope
        // ends it before the next calls, which must fail for reasons of their own.
        const SettingsTest::ScopedFileSizeLimit limit(1048576);
        EXPECT_FALSE(FS::CopyFileInPieces(big, existing, {}, {}, true));
    }
    EXPECT_EQ(FileTest::read(existing), "previous content");
    EXPECT_FALSE(FS::CopyFileInPieces(scratch.filePath("absent"), existing, {}, {}, true));
    // Here the source is fine and only the existing target stands in the way, because overwriting
    // is off.
    EXPECT_FALSE(FS::CopyFileInPieces(big, existing, {}, {}, false));
    EXPECT_EQ(FileTest::read(existing), "previous content");
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(FolderCopyTest, MoveOnOneVolumeRenamesWithoutProgress)
{
    FeedbackRecorder recorded(feedback);
    // Taken before the move, hidden file included: a rename carries the folder over whole, whereas
    // the move across volumes leaves hidden entries out of the copy.
    const QStringList content = Tree(source);
    FS::MoveFolder(source, target, control, feedback);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(Tree(target), content);
    EXPECT_TRUE(recorded.progress.empty());
    // The source was moved away above, so it is now missing while the target name is free; the one
    // message covers both conditions.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { FS::MoveFolder(source, target + "2", control, feedback); }),
              "The source folder must exist and target folder must not exist.");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { FS::MoveFolder("rel", target + "2", control, feedback); }),
              "Source and target folders must be absolute paths.");
}

TEST_F(FolderCopyTest, MoveAcrossVolumesCopiesThenRemoves)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brindle-move-XXXXXX"));
    // The test needs two devices. On a single one the move would be a rename without progress, and
    // the values checked below would not exist.
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()).device() == QStorageInfo(source).device())
        GTEST_SKIP() << "no second volume";
    const QString moved = elsewhere.filePath("moved");
    FeedbackRecorder recorded(feedback);
    FS::MoveFolder(source, moved, control, feedback);
    EXPECT_FALSE(QFileInfo::exists(source));
    // Hidden entries are not copied.
    EXPECT_EQ(Tree(moved),
              (QStringList{"a.txt", "b.lock", "c.dat", "sub", "sub/d.txt", "sub/deeper", "sub/deeper/e.txt"}));
    // The copy reports 0 to 50, the removal 50 to 100.
    const auto middle = std::find(recorded.progress.begin(), recorded.progress.end(), 50.0);
    // The value 50 must be reported exactly, as it marks the point where the copy ends and the
    // removal begins. The checks below step past it and need it to be found.
    ASSERT_NE(middle, recorded.progress.end());
    EXPECT_TRUE(std::all_of(recorded.progress.begin(), middle + 1, [](double p) { return p <= 50; }));
    EXPECT_TRUE(std::all_of(middle + 1, recorded.progress.end(), [](double p) { return p > 50; }));
    EXPECT_EQ(recorded.progress.back(), 100);
}

TEST_F(FolderCopyTest, RemovalStepwiseKeepsTheEmptyFolder)
{
    FeedbackRecorder recorded(feedback);
    FS::RemoveFolder(source, control, feedback, true);
    EXPECT_TRUE(QFileInfo(source).isDir());
    // With the folder kept, the visible content goes and the hidden file stays behind.
    EXPECT_EQ(Tree(source), QStringList{".hidden"});
    // Removal reports bare names, "e.txt" and not "sub/deeper/e.txt", unlike the copy, which
    // reports relative paths. The folder's own name is reported even though the folder is kept.
    EXPECT_TRUE(recorded.messages.contains("e.txt"));
    EXPECT_TRUE(recorded.messages.contains("source"));
    EXPECT_EQ(recorded.progress.back(), 100);

    // Without keeping the folder, the hidden file goes along with it. Repeating the call on the
    // missing folder, or passing an empty path, does nothing; only a relative path is refused.
    FS::RemoveFolder(source, control, feedback, false);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_NO_THROW(FS::RemoveFolder(source, control, feedback, false));
    EXPECT_NO_THROW(FS::RemoveFolder("", control, feedback, false));
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { FS::RemoveFolder("rel", control, feedback, false); }),
              "The folder must be an absolute path.");
}

TEST_F(FolderCopyTest, ACanceledRemovalStopsAfterTheEntryAtHand)
{
    // The control is canceled before the removal starts, yet one entry still goes: the check comes
    // after an entry, not before the first. The tree starts with eight entries, six files and two
    // folders, so seven remain.
    control.cancel();
    FS::RemoveFolder(source, control, feedback, false);
    // One of the visible files is gone, nothing else.
    EXPECT_EQ(Tree(source).size(), 7);
}

} // namespace

} // namespace folder_copy_test_file
