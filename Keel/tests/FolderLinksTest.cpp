/*
 * Runs folder copies, removals and moves over a tree full of symbolic links and checks that links
 * are handled as entries, with what they point to left alone. The fixture builds the tree and
 * records a digest of the outside folder; the tests pass the operations as lambdas to
 * expectQuickAndOutsideUnchanged, which times them and compares that digest. Variants of one
 * operation sit in a table and run one after the other, so a round first clears or rebuilds the
 * folders it uses.
 */
#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <functional>

namespace folder_links_test_file {

namespace {

namespace FS = RTE::FileSystem;

// A folder beside the source that links inside the source point to: an absolute link to it, a
// relative link to one of its files, a link to the source's parent and, deeper, one back up to
// the source's parent's parent. Following any of them copies or removes what they point to.
class FolderLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        source = scratch.filePath("source");
        target = scratch.filePath("target");
        outside = scratch.filePath("outside");
        QDir().mkpath(outside + "/inner");
        FileTest::write(outside + "/f.txt", "outside");
        FileTest::write(outside + "/inner/g.txt", "inner");
        QDir().mkpath(source + "/sub");
        FileTest::write(source + "/a.txt", "alpha");
        FileTest::write(source + "/sub/d.txt", "delta");
        FileTest::symlink(outside, source + "/out");
        FileTest::symlink("../outside/f.txt", source + "/file");
        // Relative link text counts from the folder that holds the link, so up in source and loop
        // in source/sub both lead to the scratch folder. As that folder holds source, following
        // either finds the same tree again, as in source/up/source/up.
        FileTest::symlink("..", source + "/up");
        FileTest::symlink("../..", source + "/sub/loop");
        outsideBefore = FileTest::digest(outside);
    }

    // Runs the step, which must end well within a second, and checks that the outside folder is
    // as it was.
    void expectQuickAndOutsideUnchanged(const std::function<void()>& step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        // A walk caught in such a cycle shows up as lost time even if a path length limit ends it.
        // EXPECT goes on after a failure, so the digest is compared as well.
        EXPECT_LT(timer.elapsed(), 500);
        EXPECT_EQ(FileTest::digest(outside), outsideBefore);
    }

    QTemporaryDir scratch;
    QString source;
    QString target;
    QString outside;
    QStringList outsideBefore;
    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
};

TEST_F(FolderLinks, RecursiveCopiesTakeLinksAsLinks)
{
    const std::pair<const char*, std::function<void(const QString&, const QString&)>> copies[] = {
        {"with progress",
         [this](const QString& from, const QString& to) {
             FS::CopyFolder(from, to, control, feedback, false, true, {}, false);
         }},
        {"plain", [](const QString& from, const QString& to) { FS::CopyFolder(from, to); }},
        {"overwriting", [](const QString& from, const QString& to) { FS::CopyOverwriteRecursive(from, to); }},
        {"lazy", [](const QString& from, const QString& to) { FS::LazyCopyFolderContent(QDir(from), QDir(to)); }},
    };
    const QStringList sourceBefore = FileTest::digest(source);
    for (const auto& step : copies) {
        SCOPED_TRACE(step.first);
        // Clears what the previous variant left, so its files cannot make this one pass. In the
        // first round there is nothing to clear.
        QDir(target).removeRecursively();
        expectQuickAndOutsideUnchanged([&] { step.second(source, target); });
        EXPECT_EQ(FileTest::digest(target), sourceBefore);
        EXPECT_EQ(FileTest::digest(source), sourceBefore);
    }
}

TEST_F(FolderLinks, FlatCopyTakesLinksToFilesAsLinks)
{
    // QFileInfo::exists() follows links and is false for this one, so a copy that asks it would
    // lose the link.
    FileTest::symlink("nowhere", source + "/gone");
    expectQuickAndOutsideUnchanged(
        [&] { FS::CopyFolder(source, target, control, feedback, false, false, {}, false); });
    // The files directly in the folder and the links to files, dangling ones too; no folders.
    QStringList flat = FileTest::digest(source);
    // The space ends the name in an entry, so file does not match a longer name. The entries out,
    // up, sub and those below sub drop out; the size of 3 keeps two empty lists from passing as
    // equal.
    flat.removeIf([](const QString& entry) {
        return !entry.startsWith("a.txt ") && !entry.startsWith("file ") && !entry.startsWith("gone ");
    });
    EXPECT_EQ(flat.size(), 3);
    EXPECT_EQ(FileTest::digest(target), flat);

    // Merging replaces a file at a link's place only when asked to.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    FileTest::write(target + "/file", "old");
    // target/file is now an ordinary file. With the last argument false the call throws and leaves
    // the text old; with true the link takes its place.
    EXPECT_THROW(FS::CopyFolder(source, target, control, feedback, true, false, {}, false), RTE::LogicError);
    EXPECT_EQ(FileTest::read(target + "/file"), "old");
    FS::CopyFolder(source, target, control, feedback, true, false, {}, true);
    EXPECT_TRUE(QFileInfo(target + "/file").isSymLink());
}

TEST_F(FolderLinks, CopyIntoItsOwnSourceIsRefused)
{
    const QStringList sourceBefore = FileTest::digest(source);
    const QString message = QStringLiteral("The target folder must not lie inside the source folder.");
    // The link up leads to the scratch folder, so source/up/source/copy is really source/copy.
    for (const QString& inside : {source + "/sub/copy", source + "/up/source/copy", source}) {
        SCOPED_TRACE(inside.toStdString());
        expectQuickAndOutsideUnchanged([&] {
            if (inside != source) {
                EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { FS::CopyFolder(source, inside); }), message);
            }
            EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] {
                          FS::CopyFolder(source, inside, control, feedback, true, true, {}, true);
                      }),
                      message);
            // These two are not expected to throw, and an escaping exception would fail the test;
            // the digest below shows whether they leave the source as it was.
            FS::CopyOverwriteRecursive(source, inside);
            FS::LazyCopyFolderContent(QDir(source), QDir(inside));
        });
        EXPECT_EQ(FileTest::digest(source), sourceBefore);
    }
    // A flat copy cannot run into itself.
    FS::CopyFolder(source, source + "/sub/flat", control, feedback, false, false, {}, false);
    EXPECT_TRUE(QFileInfo(source + "/sub/flat/file").isSymLink());
}

TEST_F(FolderLinks, RemovalsRemoveLinksNeverWhatTheyPointTo)
{
    const std::pair<const char*, std::function<void(const QString&)>> removals[] = {
        {"with progress", [this](const QString& path) { FS::RemoveFolder(path, control, feedback, false); }},
        {"stepwise", [this](const QString& path) { FS::RemoveFolder(path, control, feedback, true); }},
        {"directory", [](const QString& path) { FS::RemoveDirectory(path); }},
        {"folder", [](const QString& path) { FS::RemoveFolder(path, true); }},
    };
    for (const auto& step : removals) {
        SCOPED_TRACE(step.first);
        QDir(target).removeRecursively();
        FS::CopyFolder(source, target);
        expectQuickAndOutsideUnchanged([&] { step.second(target); });
        // Asks isSymLink because exists() would follow the link and answer for the outside folder.
        EXPECT_FALSE(QFileInfo(target + "/out").isSymLink());
        EXPECT_FALSE(QFileInfo(target + "/sub").exists());

        // A linked folder in the place of the folder goes itself.
        const QString linked = scratch.filePath("linked");
        FileTest::symlink(outside, linked);
        expectQuickAndOutsideUnchanged([&] { step.second(linked); });
        EXPECT_FALSE(QFileInfo(linked).isSymLink());
    }
}

TEST_F(FolderLinks, MovesAcrossVolumesTakeLinksAsLinks)
{
    // A rename cannot cross file systems, so this move has to copy and then remove, and both
    // halves meet the links. Where /dev/shm is absent or on the source's own device, the test is
    // skipped.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brindle-links-XXXXXX"));
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()).device() == QStorageInfo(source).device())
        GTEST_SKIP() << "no second volume";
    const QStringList sourceBefore = FileTest::digest(source);
    const std::pair<const char*, std::function<void(const QString&, const QString&)>> moves[] = {
        {"with progress",
         [this](const QString& from, const QString& to) { FS::MoveFolder(from, to, control, feedback); }},
        {"plain", [](const QString& from, const QString& to) { FS::MoveFolder(from, to); }},
    };
    for (const auto& step : moves) {
        SCOPED_TRACE(step.first);
        const QString moved = elsewhere.filePath(QString::fromLatin1(step.first));
        // A move uses up its input, so each round moves a fresh copy. It lies beside source, where
        // the relative links lead to the same places.
        const QString from = scratch.filePath("moving");
        FS::CopyFolder(source, from);
        expectQuickAndOutsideUnchanged([&] { step.second(from, moved); });
        EXPECT_FALSE(QFileInfo::exists(from));
        // From here ../outside/f.txt leads nowhere, yet the tree must still match the source.
        EXPECT_EQ(FileTest::digest(moved), sourceBefore);
    }
}

} // namespace

} // namespace folder_links_test_file
