/*
 * Tests moving sets into a trash folder, bringing them back and emptying the trash, on real
 * folders and files. Each case writes numbered sets, calls the trash can and then looks at the
 * disk, at getErrors and at getSetsInTrashCan. What links a put to a later restore is a side file
 * ending in ".originalSetName", which holds the path relative to the restore folder and is left
 * out when the name in the trash already says enough. The last case counts how many sets the puts
 * open.
 */
#include "Cohort/SetTrashCan.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/inotify.h>
#include <unistd.h>

namespace set_trash_can_test_file {

namespace {

using SetApi::SetTrashCan;
using SetFactoryTest::WriteNumberedSet;

// Keeps the trash and the restore folder side by side below one temporary folder, so that moves
// between them stay on one volume.
class TrashCan : public SetFactoryTest::SetFolder
{
protected:
    void SetUp() override
    {
        // This override replaces the one of the base, so the base has to be called here by hand.
        SetFolder::SetUp();
        ASSERT_TRUE(QDir().mkpath(inRestore(QStringLiteral("Sub"))));
    }

    QString trash() const { return in(QStringLiteral("Trash")); }
    QString restore() const { return in(QStringLiteral("Project")); }
    QString inRestore(const QString& name) const { return restore() + u'/' + name; }
    QString inTrash(const QString& name) const { return trash() + u'/' + name; }
    static bool isSet(const QString& path)
    {
        // A set is its folder together with the ".set" file beside it; a half-moved set fails this
        // check.
        return QFileInfo(path).isDir() && QFileInfo::exists(path + QStringLiteral(".set"));
    }
    static QStringList sorted(QStringList list)
    {
        // Sorts its own copy, so that comparisons do not depend on the order in which entries are
        // listed.
        list.sort();
        return list;
    }
};

TEST_F(TrashCan, TwoSetsOfOneNameAndTheirWayBack)
{
    SetTrashCan can(trash(), restore());
    ASSERT_TRUE(can.isValid());
    WriteNumberedSet(inRestore(QStringLiteral("SetA")));
    ASSERT_TRUE(can.put(inRestore(QStringLiteral("SetA"))));
    WriteNumberedSet(inRestore(QStringLiteral("SetA")));
    ASSERT_TRUE(can.put(QStringList{inRestore(QStringLiteral("SetA"))}));
    EXPECT_TRUE(can.getErrors().isEmpty());

    EXPECT_FALSE(QFileInfo::exists(inRestore(QStringLiteral("SetA"))));
    EXPECT_TRUE(isSet(inTrash(QStringLiteral("SetA"))));
    EXPECT_TRUE(isSet(inTrash(QStringLiteral("SetA_01"))));
    // The first SetA kept its name and needs no side file; the second was renamed to SetA_01, so
    // its old name has to be stored.
    EXPECT_FALSE(QFileInfo::exists(inTrash(QStringLiteral("SetA.originalSetName"))));
    EXPECT_EQ(FileTest::read(inTrash(QStringLiteral("SetA_01.originalSetName"))), QByteArray("SetA"));
    // The ending is accepted in upper case as well.
    EXPECT_EQ(SetTrashCan::getOriginalSetName(inTrash(QStringLiteral("SetA_01.SET"))), QStringLiteral("SetA"));
    EXPECT_EQ(sorted(can.getSetsInTrashCan()),
              (QStringList{inTrash(QStringLiteral("SetA")), inTrash(QStringLiteral("SetA_01"))}));

    // The order matters: SetA_01 goes back first and takes its old name SetA, so the set called
    // SetA in the trash then finds that name taken and becomes SetA_01.
    ASSERT_TRUE(can.restore(QStringList{inTrash(QStringLiteral("SetA_01")), inTrash(QStringLiteral("SetA"))}));
    EXPECT_TRUE(isSet(inRestore(QStringLiteral("SetA"))));
    EXPECT_TRUE(isSet(inRestore(QStringLiteral("SetA_01"))));
    EXPECT_FALSE(QFileInfo::exists(inTrash(QStringLiteral("SetA_01.originalSetName"))));
    EXPECT_TRUE(can.getSetsInTrashCan().isEmpty());
}

TEST_F(TrashCan, SetOfASubFolderGoesBackThere)
{
    SetTrashCan can(trash(), restore());
    WriteNumberedSet(inRestore(QStringLiteral("Sub/SetA")));
    ASSERT_TRUE(can.put(inRestore(QStringLiteral("Sub/SetA"))));
    // The name did not change here, but the subfolder would be lost without the side file.
    EXPECT_EQ(FileTest::read(inTrash(QStringLiteral("SetA.originalSetName"))), QByteArray("Sub/SetA"));
    ASSERT_TRUE(can.restore(QStringList{inTrash(QStringLiteral("SetA"))}));
    EXPECT_TRUE(isSet(inRestore(QStringLiteral("Sub/SetA"))));
}

// "Project2/SetA" lies beside the restore folder "Project", not in its folder "2".
TEST_F(TrashCan, ASetBesideTheRestoreFolderIsNoSetInIt)
{
    SetTrashCan can(trash(), restore());
    ASSERT_TRUE(QDir().mkpath(in(QStringLiteral("Project2"))));
    WriteNumberedSet(in(QStringLiteral("Project2/SetA")));
    ASSERT_TRUE(can.put(in(QStringLiteral("Project2/SetA"))));
    // The set did not come from the restore folder, so there is no path to store, and it is
    // restored under its trash name directly into Project.
    EXPECT_FALSE(QFileInfo::exists(inTrash(QStringLiteral("SetA.originalSetName"))));
    ASSERT_TRUE(can.restore(QStringList{inTrash(QStringLiteral("SetA"))}));
    EXPECT_TRUE(isSet(inRestore(QStringLiteral("SetA"))));
    // Comparing bare text prefixes would cut "Project" off "Project2/SetA" and restore to
    // "2/SetA".
    EXPECT_FALSE(QFileInfo::exists(inRestore(QStringLiteral("2"))));
}

TEST_F(TrashCan, EmptyListsSucceed)
{
    SetTrashCan can(trash(), restore());
    EXPECT_TRUE(can.put(QStringList()));
    EXPECT_TRUE(can.restore(QStringList()));
    EXPECT_TRUE(can.getErrors().isEmpty());
    // An empty list is a success, but a named set that does not exist is a failure.
    EXPECT_FALSE(can.put(inRestore(QStringLiteral("none"))));
}

TEST_F(TrashCan, RestoreStaysInsideTheRestoreFolder)
{
    SetTrashCan can(trash(), restore());
    // Targets that climb out with "..", also behind a valid folder, or that start with a slash, a
    // drive letter or a backslash.
    const char* sideFiles[] = {"../Outside", "Sub/../../Outside", "/tmp/Outside", "C:/Outside", "\\Outside"};
    for (const char* side : sideFiles) {
        SCOPED_TRACE(side);
        WriteNumberedSet(inTrash(QStringLiteral("SetB")));
        FileTest::write(inTrash(QStringLiteral("SetB.originalSetName")), side);
        EXPECT_FALSE(can.restore(QStringList{inTrash(QStringLiteral("SetB"))}));
        // The same can serves all rounds, and the path is listed once each time, so failures of
        // earlier calls do not pile up.
        EXPECT_EQ(can.getErrors(), QStringList{inTrash(QStringLiteral("SetB"))});
        EXPECT_TRUE(isSet(inTrash(QStringLiteral("SetB"))));
    }
    // Both "../Outside" and "Sub/../../Outside", followed from Project, would end here.
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("Outside"))));

    SetTrashCan noRestoreFolder(trash());
    // The side file of the last round has to go, or its content could cause the refusal instead of
    // the absent restore folder.
    QFile::remove(inTrash(QStringLiteral("SetB.originalSetName")));
    EXPECT_FALSE(noRestoreFolder.restore(QStringList{inTrash(QStringLiteral("SetB"))}));
    EXPECT_TRUE(isSet(inTrash(QStringLiteral("SetB"))));
}

TEST_F(TrashCan, EmptyingKeepsHiddenEntries)
{
    for (const bool asynchronously : {false, true}) {
        // The can is destroyed at the end of each round, and the exact listing after the loop
        // requires that an asynchronous deletion has finished by then.
        SetTrashCan can(trash(), restore(), false, asynchronously);
        WriteNumberedSet(inTrash(QStringLiteral("SetA")));
        FileTest::write(inTrash(QStringLiteral(".hidden")), "x");
        QDir().mkpath(inTrash(QStringLiteral(".keep")));
        can.empty();
        // A second call right after the first must cope with a trash that is already empty or
        // still being emptied.
        can.empty();
    }
    EXPECT_EQ(sorted(QDir(trash()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
              (QStringList{".hidden", ".keep"}));

    {
        // With the third argument true, destroying the can removes the whole trash folder,
        // including the hidden entries that empty() keeps.
        SetTrashCan can(trash(), restore(), true);
    }
    EXPECT_FALSE(QFileInfo::exists(trash()));
}

TEST_F(TrashCan, SetOnAnotherVolumeIsRefusedUntouched)
{
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    // If both paths lie on one volume, the put would be an ordinary move and the case would prove
    // nothing.
    if (!shm.isValid() || shm.rootPath() == QStorageInfo(dir.path()).rootPath())
        GTEST_SKIP() << "no second volume";
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/trash-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString set = elsewhere.path() + QStringLiteral("/SetA");
    WriteNumberedSet(set);
    SetTrashCan can(trash(), restore());
    EXPECT_FALSE(can.put(set));
    // The refused set must keep its folder, its set file and its data.
    EXPECT_TRUE(isSet(set));
    EXPECT_EQ(FileTest::read(set + QStringLiteral("/B00001.im7")), QByteArray("data"));
    EXPECT_TRUE(can.getSetsInTrashCan().isEmpty());
}

// A put opens only the set that came into the trash since the last one, however many the trash
// holds, and names each set as before.
TEST_F(TrashCan, APutOpensTheSameNumberOfSetsWhateverTheTrashHolds)
{
    // Only a probe, closed at once: the low count of opens depends on change notifications, so the
    // case is skipped where they cannot be had.
    const int notifications = ::inotify_init1(IN_CLOEXEC);
    if (notifications < 0)
        GTEST_SKIP() << "no change notifications here";
    ::close(notifications);
    const auto opensOfPuts = [&](int held) {
        const QString folder = in(QStringLiteral("Trash%1").arg(held));
        // EXPECT is used throughout, since ASSERT returns without a value and this lambda returns
        // an int.
        EXPECT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < held; ++i)
            WriteNumberedSet(folder + QStringLiteral("/Held%1").arg(i));
        SetTrashCan can(folder, restore());
        WriteNumberedSet(inRestore(QStringLiteral("First")));
        // This put is left out of the count, because the can may first have to get to know the
        // sets already held.
        EXPECT_TRUE(can.put(inRestore(QStringLiteral("First"))));
        // The counter is shared by all sets of the process, so only the difference is meaningful.
        const int before = SetFactoryTest::Calls().opens;
        for (int i = 0; i < 10; ++i) {
            // Even rounds reuse the taken name Held0 and give Held0_01 to Held0_05; odd rounds
            // give the free names Put1, Put3, Put5, Put7 and Put9.
            const QString name = i % 2 == 0 ? QStringLiteral("Held0") : QStringLiteral("Put%1").arg(i);
            WriteNumberedSet(inRestore(name));
            EXPECT_TRUE(can.put(inRestore(name)));
        }
        EXPECT_EQ(sorted(QDir(folder).entryList({QStringLiteral("Held0*.set"), QStringLiteral("Put*.set")})),
                  (QStringList{"Held0.set", "Held0_01.set", "Held0_02.set", "Held0_03.set", "Held0_04.set",
                               "Held0_05.set", "Put1.set", "Put3.set", "Put5.set", "Put7.set", "Put9.set"}));
        return SetFactoryTest::Calls().opens - before;
    };
    const int few = opensOfPuts(20);
    // Ten puts may open one set each at most, and twenty times as many held sets must not change
    // the number.
    EXPECT_LE(few, 10);
    EXPECT_EQ(opensOfPuts(400), few);
}

} // namespace

} // namespace set_trash_can_test_file
