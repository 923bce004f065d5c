/*
 * Builds small sets in a scratch folder, copies them, and checks the resulting tree, the reported
 * target names and the paths given to the copier's callback. The fixture's callback records each
 * path and lets the copy go on. The recorded list is never cleared, so a test that copies twice
 * compares it before the second copy.
 */
#include "Cohort/SetCopier.h"

#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace set_copier_test_file {

namespace {

using SetApi::SetCopier;
using SetFactoryTest::WriteNumberedSet;

class SetCopierTest : public SetFactoryTest::SetFolder
{
protected:
    void SetUp() override
    {
        SetFolder::SetUp();
        ASSERT_TRUE(QDir().mkpath(in("src")));
    }

    // The entries below the folder, hidden ones too, relative and sorted.
    static QStringList tree(const QString& root)
    {
        QStringList entries;
        // The iterator lists links to folders but does not enter them, so a link shows up as one
        // entry and a link back up cannot make the walk loop.
        QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext())
            entries << QDir(root).relativeFilePath(walk.next());
        // Sorting is by character code: "B.set" comes before "B/.meta" because a dot sorts before
        // a slash, and capitals come before small letters.
        entries.sort();
        return entries;
    }

    // Set A with a hidden file, a sub-set S and a stray ".set" file in its folder.
    void writeSetWithSubSet()
    {
        WriteNumberedSet(in("src/A"));
        FileTest::write(in("src/A/.meta"), "m");
        WriteNumberedSet(in("src/A/S"));
    }

    QStringList notified;
    SetCopier copier{[this](const QString& path) {
        notified << QDir(dir.path()).relativeFilePath(path);
        return true;
    }};
};

TEST_F(SetCopierTest, CopiesFilesAndSubSetsAnnouncingEach)
{
    writeSetWithSubSet();
    // Nothing has made "dst" yet, so the copy must create the target's parent folder too.
    ASSERT_TRUE(copier.Copy({in("src/A")}, {in("dst/B")}));
    EXPECT_EQ(copier.GetTargetSets(), QStringList{in("dst/B")});
    EXPECT_EQ(tree(in("dst")), (QStringList{"B", "B.set", "B/.meta", "B/B00001.im7", "B/S", "B/S.set",
                                            "B/S/B00001.im7"}));
    // These are source paths in the order of the calls, unsorted: the ".set" file first, then the
    // folder's files, then the sub-set. Folders themselves are not announced.
    EXPECT_EQ(notified, (QStringList{"src/A.set", "src/A/.meta", "src/A/B00001.im7", "src/A/S.set",
                                     "src/A/S/B00001.im7"}));

    // A taken name gives the next free one.
    ASSERT_TRUE(copier.Copy({in("src/A")}, {in("dst/B")}));
    // The list holds the second call's target alone, so each call starts it anew.
    EXPECT_EQ(copier.GetTargetSets(), QStringList{in("dst/B_01")});
}

// Links in a set are copied as links, announced like files: what they point to, outside the set or
// back up into it, is never pulled into the copy.
TEST_F(SetCopierTest, LinksAreCopiedAsLinks)
{
    writeSetWithSubSet();
    QDir().mkpath(in("outside"));
    FileTest::write(in("outside/keep.txt"), "precious");
    FileTest::symlink(in("outside/keep.txt"), in("src/A/file-link"));
    FileTest::symlink(in("outside"), in("src/A/folder-link"));
    // Seen from "src/A/S" this points to "src/A", the set being copied; following it would
    // recurse.
    FileTest::symlink("..", in("src/A/S/up"));
    const QStringList outsideBefore = FileTest::digest(in("outside"));

    ASSERT_TRUE(copier.Copy({in("src/A")}, {in("dst/B")}));
    EXPECT_EQ(tree(in("dst")), (QStringList{"B", "B.set", "B/.meta", "B/B00001.im7", "B/S", "B/S.set",
                                            "B/S/B00001.im7", "B/S/up", "B/file-link", "B/folder-link"}));
    EXPECT_EQ(QFileInfo(in("dst/B/file-link")).symLinkTarget(), in("outside/keep.txt"));
    EXPECT_EQ(QFileInfo(in("dst/B/folder-link")).symLinkTarget(), in("outside"));
    EXPECT_TRUE(QFileInfo(in("dst/B/S/up")).isSymLink());
    EXPECT_TRUE(notified.contains("src/A/folder-link"));
    EXPECT_EQ(FileTest::digest(in("outside")), outsideBefore);
}

TEST_F(SetCopierTest, PlainSubFolderFailsAfterTheFiles)
{
    WriteNumberedSet(in("src/A"));
    QDir().mkpath(in("src/A/plain"));
    EXPECT_FALSE(copier.Copy({in("src/A")}, {in("dst/B")}));
    // The files copied before the failure stay, and the target is still reported although the
    // result is false.
    EXPECT_EQ(tree(in("dst")), (QStringList{"B", "B.set", "B/B00001.im7"}));
    EXPECT_EQ(copier.GetTargetSets(), QStringList{in("dst/B")});
}

// The part after the dot belongs to the name: the set's file is "run.final.set", not "run.set".
TEST_F(SetCopierTest, FolderWithADotIsASet)
{
    WriteNumberedSet(in("src/run.final"));
    EXPECT_TRUE(copier.Copy({in("src/run.final")}, {in("dst/run.copy")}));
    EXPECT_EQ(FileTest::read(in("dst/run.copy/B00001.im7")), QByteArray("data"));
}

TEST_F(SetCopierTest, RefusalsAndStops)
{
    EXPECT_TRUE(copier.Copy({}, {}));
    EXPECT_TRUE(copier.GetTargetSets().isEmpty());
    // Lists of unequal length throw, whereas a missing source below only returns false.
    EXPECT_THROW(copier.Copy({in("src/A")}, {}), RTE::InvalidArgumentError);
    EXPECT_FALSE(copier.Copy({in("src/none")}, {in("dst/N")}));

    WriteNumberedSet(in("src/A"));
    SetCopier refusing([](const QString& path) { return !path.endsWith(QStringLiteral(".set")); });
    EXPECT_FALSE(refusing.Copy({in("src/A")}, {in("dst/B")}));
    // The callback refuses "src/A.set", the first path announced, yet "B.set" and an empty "B"
    // exist: a refusal stops what follows and undoes nothing.
    EXPECT_EQ(tree(in("dst")), (QStringList{"B", "B.set"}));

    // A folder that holds files but is no set takes no copy: the copy goes beside it.
    QDir().mkpath(in("dst/C"));
    FileTest::write(in("dst/C/B00001.im7"), "old");
    EXPECT_TRUE(copier.Copy({in("src/A")}, {in("dst/C")}));
    EXPECT_EQ(copier.GetTargetSets(), QStringList{in("dst/C_01")});
    EXPECT_EQ(FileTest::read(in("dst/C/B00001.im7")), QByteArray("old"));
    EXPECT_EQ(tree(in("dst/C")), QStringList{"B00001.im7"});
}

} // namespace

} // namespace set_copier_test_file
