/*
 * Checks that copying, moving and removing a set treat symbolic links inside it as entries of
 * their own and never follow them. The fixture builds a set with links that lead outside and back
 * to its own parents, and takes digests of the outside folder and of the set. Each test runs
 * factory or trash can calls and compares the folders with those digests. A time limit catches a
 * walk that goes round in circles through the links.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/SetTrashCan.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <functional>

namespace set_links_test_file {

namespace {

using SetApi::C_SetFactory;
using SetFactoryTest::WriteNumberedSet;

// The set "P/S" holds, besides its data, links to things around it: an absolute link to a
// folder outside, a relative link to a file there, a link to its parent folder and, deeper, one
// to its parent's parent. Following any of them copies or removes what is not the set's.
class SetLinks : public SetFactoryTest::SetFolder
{
protected:
    // The digests come last, when the folders are complete; a file or link added after them would
    // make every later comparison fail.
    void SetUp() override
    {
        SetFolder::SetUp();
        QDir().mkpath(in("outside/inner"));
        FileTest::write(in("outside/f.txt"), "outside");
        FileTest::write(in("outside/inner/g.txt"), "inner");
        QDir().mkpath(in("P"));
        WriteNumberedSet(in("P/S"));
        QDir().mkpath(in("P/S/sub"));
        FileTest::write(in("P/S/sub/x.im7"), "sub");
        FileTest::symlink(in("outside"), in("P/S/out"));
        FileTest::symlink("../../outside/f.txt", in("P/S/file.im7"));
        FileTest::symlink("..", in("P/S/up"));
        FileTest::symlink("../..", in("P/S/sub/loop"));
        outside = FileTest::digest(in("outside"));
        set = FileTest::digest(in("P/S"));
    }

    // Runs the step, which must end well within a second and leave the outside folder and the set
    // as they were.
    void quickAndAlone(const std::function<void()>& step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        // Following "up" or "loop" leads back into the set again and again, so a slow step is a
        // sign of a followed link.
        EXPECT_LT(timer.elapsed(), 500);
        EXPECT_EQ(FileTest::digest(in("outside")), outside);
        EXPECT_EQ(FileTest::digest(in("P/S")), set);
    }

    // The set's entries that a copy of the files directly in its folder takes.
    QStringList flat() const
    {
        // Digest entries start with the relative path and a space. The space in the prefix keeps
        // longer names with the same beginning out.
        QStringList entries = set;
        entries.removeIf([](const QString& entry) {
            return !entry.startsWith("B00001.im7 ") && !entry.startsWith("file.im7 ");
        });
        return entries;
    }

    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    QStringList outside;
    QStringList set;
};

// Goes through the copy calls with and without progress, for a single set and for a list, first
// with subfolders and then with only the files directly in the folder.
TEST_F(SetLinks, CopiesHoldTheLinksAsLinks)
{
    quickAndAlone([&] { EXPECT_TRUE(factory.Copy(in("P/S"), in("P/C1"), true, false)); });
    EXPECT_EQ(FileTest::digest(in("P/C1")), set);
    quickAndAlone([&] { EXPECT_TRUE(factory.Copy(in("P/S"), in("P/C2"), control, feedback, true, true)); });
    EXPECT_EQ(FileTest::digest(in("P/C2")), set);
    quickAndAlone([&] { EXPECT_TRUE(factory.Copy(QStringList{in("P/S")}, in("P/L"), control, feedback, true).success); });
    // This copy lies one folder deeper, where "../../outside/f.txt" no longer leads to the file.
    // The link must still be carried over unchanged.
    EXPECT_EQ(FileTest::digest(in("P/L/S")), set);

    // Makes sure the filter finds both the data file and the linked file, so the comparisons below
    // can't pass on an empty list.
    ASSERT_EQ(flat().size(), 2);
    quickAndAlone([&] { EXPECT_TRUE(factory.Copy(in("P/S"), in("P/C3"), false, false)); });
    EXPECT_EQ(FileTest::digest(in("P/C3")), flat());
    quickAndAlone([&] { EXPECT_TRUE(factory.CopyMultiSet(in("P/S"), in("P/C4"))); });
    EXPECT_EQ(FileTest::digest(in("P/C4")), flat());
}

TEST_F(SetLinks, MovesTakeTheLinksAsLinks)
{
    // A move takes the set away from P/S, so quickAndAlone doesn't fit; the digest is compared at
    // the target instead, where the .set file must have arrived too.
    const auto moved = [&](const std::function<void()>& step, const QString& at) {
        QElapsedTimer timer;
        timer.start();
        step();
        EXPECT_LT(timer.elapsed(), 500);
        EXPECT_EQ(FileTest::digest(in("outside")), outside);
        EXPECT_EQ(FileTest::digest(at), set);
        EXPECT_TRUE(QFileInfo::exists(at + ".set"));
    };
    moved([&] { EXPECT_TRUE(factory.Move(in("P/S"), in("P/M"), control, feedback, true)); }, in("P/M"));
    // Moves the set back, as the part below starts from P/S again.
    moved([&] { EXPECT_TRUE(factory.Move(in("P/M"), in("P/S"), true)); }, in("P/S"));

    // A rename can't cross volumes, so a move to another one has to copy and then remove, and both
    // halves meet the links. Where /dev/shm is absent or on the same volume as the test folder,
    // this part is skipped.
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    if (!shm.isValid() || shm.rootPath() == QStorageInfo(dir.path()).rootPath())
        GTEST_SKIP() << "no second volume";
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/set-links-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString there = elsewhere.path() + "/M";
    moved([&] { EXPECT_TRUE(factory.Move(in("P/S"), there, control, feedback, true)); }, there);
    moved([&] { EXPECT_TRUE(factory.Move(there, in("P/S"), true)); }, in("P/S"));
}

TEST_F(SetLinks, RemovalsTakeTheLinksNotWhatTheyPointTo)
{
    // The ways to get rid of a set, each with a label for the failure message and a function that
    // takes the path and returns whether it succeeded.
    const std::pair<const char*, std::function<bool(const QString&)>> removals[] = {
        {"with an error text",
         [&](const QString& path) {
             QString error;
             return factory.Remove(path, error);
         }},
        {"with progress", [&](const QString& path) { return factory.Remove(path, control, feedback, nullptr); }},
        {"into the trash can, emptied",
         [&](const QString& path) {
             SetApi::SetTrashCan trash(in("trash"));
             const bool put = trash.put(path);
             trash.empty();
             return put && trash.getSetsInTrashCan().isEmpty();
         }},
        {"into the trash can, emptied aside",
         [&](const QString& path) {
             SetApi::SetTrashCan trash(in("trash"), QString(), false, true);
             const bool put = trash.put(path);
             trash.empty();
             return put;
         }},
    };
    for (const auto& step : removals) {
        SCOPED_TRACE(step.first);
        // Each round removes a fresh copy, so P/S remains as the reference that quickAndAlone
        // compares.
        ASSERT_TRUE(factory.Copy(in("P/S"), in("P/R"), true, false));
        quickAndAlone([&] { EXPECT_TRUE(step.second(in("P/R"))); });
        EXPECT_FALSE(QFileInfo::exists(in("P/R")));
        EXPECT_FALSE(QFileInfo::exists(in("P/R.set")));
    }
    // Both trash can rounds used this folder, and neither may leave a file or link behind.
    EXPECT_TRUE(FileTest::digest(in("trash")).isEmpty());
}

// A target inside the source would make the copy grow into itself. The unchanged digest of the set
// also proves that no "inner" folder was started before the refusal.
TEST_F(SetLinks, CopyOrMoveIntoItselfIsRefused)
{
    quickAndAlone([&] {
        EXPECT_FALSE(factory.Copy(in("P/S"), in("P/S/inner"), true, false));
        EXPECT_EQ(factory.getLastCopyResult(), C_SetFactory::CopyInvalidTarget);
        // "up" points to P, so this path is P/S/inner again, reached through a link.
        EXPECT_FALSE(factory.Copy(in("P/S"), in("P/S/up/S/inner"), true, true));
        EXPECT_FALSE(factory.Copy(in("P/S"), in("P/S/inner"), control, feedback, true, true));
        EXPECT_FALSE(factory.Move(in("P/S"), in("P/S/inner"), control, feedback, true));
        EXPECT_FALSE(factory.Move(in("P/S"), in("P/S/inner"), true));
    });
}

} // namespace

} // namespace set_links_test_file
