/*
 * Exercises the set factory's copying, moving, removing, renaming and hiding of sets, together
 * with the helpers that find unique names and rename a set's folder and file. Each test builds
 * small sets in a temporary folder, calls one operation, then compares the tree on disk and the
 * signals sent. The signal spies belong to the fixture and gather calls through a whole test, so
 * later expectations include the earlier signals. Operations that must cross a file system
 * boundary use a scratch folder on a second volume and are left out where there is none.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/GenericSet.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"

#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ActivityTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QStorageInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace set_operations_test_file {

namespace {

using SetApi::C_SetFactory;
using SetApi::I_Set;
using SetFactoryTest::WriteNumberedSet;

// The entries below the folder, hidden ones too, relative and sorted.
QStringList SetOperationsTree(const QString& root)
{
    QStringList entries;
    // The System filter also lists special files such as pipes. The iterator promises no order, so
    // the list is sorted afterwards to be comparable.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries << QDir(root).relativeFilePath(walk.next());
    entries.sort();
    return entries;
}

// Gives the first argument of each recorded call, in the order sent. For signals with more
// arguments, such as the rename, the tests read the spy directly.
QStringList SetOperationsSignal(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& call : spy)
        paths << call.at(0).toString();
    return paths;
}

// The spies are attached in the constructor, to the factory of the base class that already exists
// by then, so they hear every signal sent from the test body.
class SetOperations : public SetFactoryTest::SetFolder
{
protected:
    SetOperations()
        : created(&factory, &C_SetFactory::SetCreated), removed(&factory, &C_SetFactory::SetRemoved),
          renamed(&factory, &C_SetFactory::SetRenamed), visibility(&factory, &C_SetFactory::SetVisibilityChanged)
    {
    }

    // A set with a data file, a dotless file, a hidden file and a sub-folder.
    void writeFullSet(const QString& name)
    {
        // This call supplies the set file and "B00001.im7". The extra entries tell the operations
        // apart: some copies leave out the hidden file or the sub-folder, while moves and removals
        // must take everything.
        WriteNumberedSet(in(name));
        QDir().mkpath(in(name + "/sub"));
        for (const char* file : {"/README", "/.meta", "/sub/B00001.im7"})
            FileTest::write(in(name + file), "x");
    }

    // A scratch folder on another volume, empty when the machine has none that can be written.
    QString otherVolume()
    {
        const QString candidate = QStringLiteral("/dev/shm");
        const QStorageInfo there(candidate);
        // Different mount points mean that a plain rename cannot work, which forces the factory to
        // copy and then delete. On one and the same volume these tests would not reach that path.
        if (!there.isValid() || there.rootPath() == QStorageInfo(dir.path()).rootPath()
            || !QFileInfo(candidate).isWritable())
            return QString();
        // The member keeps the scratch folder alive until the fixture ends, when QTemporaryDir
        // deletes it with its contents. A second call in one test would delete the first folder.
        elsewhere = std::make_unique<QTemporaryDir>(candidate + "/set-move-XXXXXX");
        return elsewhere->isValid() ? elsewhere->path() : QString();
    }

    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    std::unique_ptr<QTemporaryDir> elsewhere;
    QSignalSpy created;
    QSignalSpy removed;
    QSignalSpy renamed;
    QSignalSpy visibility;
};

TEST_F(SetOperations, SingleCopyResultCodes)
{
    EXPECT_FALSE(factory.Copy(in("none"), in("B"), false, false));
    EXPECT_EQ(factory.getLastCopyResult(), C_SetFactory::CopySourceMissing);
    WriteNumberedSet(in("A"));
    // A target that differs from the source just in letter case, or by the ".set" suffix, counts
    // as the source itself, even where the file system would tell "a" from "A". Empty and blank
    // targets get the same code.
    for (const QString& target : {in("a"), in("A.set"), QString(), QStringLiteral(" ")}) {
        EXPECT_FALSE(factory.Copy(in("A"), target, false, false));
        EXPECT_EQ(factory.getLastCopyResult(), C_SetFactory::CopyInvalidTarget) << target.toStdString();
    }
    EXPECT_TRUE(created.isEmpty());

    // The source may be given with its ".set" suffix. The signal below still names the new set by
    // its plain path.
    EXPECT_TRUE(factory.Copy(in("A") + ".set", in("B"), false, false));
    EXPECT_EQ(factory.getLastCopyResult(), C_SetFactory::CopyOk);
    EXPECT_EQ(FileTest::read(in("B.set")), FileTest::read(in("A.set")));
    EXPECT_EQ(FileTest::read(in("B/B00001.im7")), "data");
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("B")});
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(SetOperations, SingleCopyOntoAnExistingSet)
{
    WriteNumberedSet(in("A"));
    FileTest::write(in("A/inner.set"), "inner");
    WriteNumberedSet(in("T"));
    QDir().mkpath(in("T/keep"));
    for (const char* file : {"T/old.im7", "T/kept.SET", "T/keep/x.im7"})
        FileTest::write(in(file), "old");

    // Without replacing, the target's set files and folders stay, its other files go.
    EXPECT_TRUE(factory.Copy(in("A"), in("T"), false, false));
    // Traced by entry: "old.im7" is deleted, "keep" with its file and "kept.SET" stay, and
    // "B00001.im7" and "inner.set" come from the source. The suffix is matched without regard to
    // case, or "kept.SET" would have gone.
    EXPECT_EQ(SetOperationsTree(in("T")), (QStringList{"B00001.im7", "inner.set", "keep", "keep/x.im7", "kept.SET"}));
    // The existing target is announced as removed even though part of its content stays.
    EXPECT_EQ(SetOperationsSignal(removed), QStringList{in("T")});

    // Replacing removes the target whole; without recursion no set file stays in the folder.
    EXPECT_TRUE(factory.Copy(in("A"), in("T"), false, true));
    // "inner.set" was there after the first copy and is gone now: the replaced folder was emptied,
    // and this copy did not bring the file along again.
    EXPECT_EQ(SetOperationsTree(in("T")), QStringList{"B00001.im7"});
    EXPECT_EQ(SetOperationsSignal(created), (QStringList{in("T"), in("T")}));
}

TEST_F(SetOperations, FolderCopyWithProgress)
{
    writeFullSet("A");
    FileTest::write(in("A/inner.set"), "inner");
    WriteNumberedSet(in("T"));
    // Unlike the copy without progress above, this one refuses a target that exists when its last
    // flag is false.
    EXPECT_FALSE(factory.Copy(in("A"), in("T"), control, feedback, true, false));

    EXPECT_TRUE(factory.Copy(in("A"), in("B"), control, feedback, false, false));
    // With both flags false, the inner set file and the sub-folder are left out and no signal is
    // sent. The copy to "C" below, with both true, has both entries and is announced. The hidden
    // ".meta" is copied in neither case.
    EXPECT_EQ(SetOperationsTree(in("B")), (QStringList{"B00001.im7", "README"}));
    EXPECT_TRUE(QFileInfo::exists(in("B.set")));
    EXPECT_TRUE(created.isEmpty());

    EXPECT_TRUE(factory.Copy(in("A"), in("C"), control, feedback, true, true));
    EXPECT_EQ(SetOperationsTree(in("C")), (QStringList{"B00001.im7", "README", "inner.set", "sub", "sub/B00001.im7"}));
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("C")});

    // A set without its ".set" file leaves no folder behind.
    QFile::remove(in("A.set"));
    factory.Open(in("A"), false);
    EXPECT_FALSE(factory.Copy(in("A"), in("D"), control, feedback, true, true));
    EXPECT_FALSE(QFileInfo::exists(in("D")));
}

TEST_F(SetOperations, ListCopyAnnouncesOnlyWhatItMade)
{
    QDir().mkpath(in("from"));
    QDir().mkpath(in("to"));
    WriteNumberedSet(in("from/A"));
    WriteNumberedSet(in("to/A"));
    // A set file without a folder cannot be copied.
    SetFactoryTest::WriteSetFile(in("from/B"), {"SetIdentifier = \"" + SetFactoryTest::NumberedKind.toUtf8() + "\";"});
    const SetApi::CopyMoveResult result =
        factory.Copy(QStringList{in("from/A"), in("from/B")}, in("to"), control, feedback, false);
    EXPECT_FALSE(result.success);
    // The map also names the target chosen for "B", whose copy failed, so an entry here is no
    // proof of a finished copy; the created signal is. "A" is taken in the target folder and
    // becomes "A_01", while "B" is free and keeps its name.
    EXPECT_EQ(result.newPaths,
              (std::map<QString, QString>{{in("from/A"), in("to/A_01")}, {in("from/B"), in("to/B")}}));
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("to/A_01")});
    EXPECT_TRUE(QFileInfo::exists(in("to/A_01/B00001.im7")));

    // A cancel during the first item stops the run after it.
    RTE::ActivityControl canceling;
    QObject context;
    // The handler runs inside the copy call, as soon as the first new set is announced. The
    // context object is declared after the control it cancels, so it is destroyed first and cuts
    // the connection before the captured control goes away.
    QObject::connect(&factory, &C_SetFactory::SetCreated, &context, [&] { canceling.cancel(); });
    WriteNumberedSet(in("from/C"));
    const SetApi::CopyMoveResult canceled =
        factory.Copy(QStringList{in("from/A"), in("from/C")}, in("to"), canceling, feedback, false);
    EXPECT_FALSE(canceled.success);
    // "A" and "A_01" exist by now, so the third copy is "A_02". It stays in place although the run
    // reports no success, and "C", which was not started, does not appear at all.
    EXPECT_EQ(canceled.newPaths, (std::map<QString, QString>{{in("from/A"), in("to/A_02")}}));
    EXPECT_FALSE(QFileInfo::exists(in("to/C.set")));
}

TEST_F(SetOperations, RemoveWithErrorText)
{
    // A set that is not there is not removed: the caller is told so.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(factory.Remove(in("none"), error));
    EXPECT_EQ(error, QStringLiteral("SET does not exist"));
    EXPECT_FALSE(factory.Remove(in("none")));
    EXPECT_TRUE(removed.isEmpty());

    writeFullSet("A");
    factory.EnableCache(true);
    // The test's own pointer keeps the object alive after the cache has dropped it, so its count
    // of closes can still be read.
    const auto cached = std::dynamic_pointer_cast<SetFactoryTest::NumberedSet>(factory.Open(in("A"), true));
    EXPECT_TRUE(factory.Remove(in("A"), error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(cached->closes, 1);
    EXPECT_EQ(SetOperationsTree(dir.path()), QStringList());
    // Two signals are sent: the first names a path beginning with "_Temp", the second the set
    // itself. The assertion stops the test before a missing entry would be indexed.
    ASSERT_EQ(removed.size(), 2);
    EXPECT_TRUE(QFileInfo(removed[0][0].toString()).fileName().startsWith("_Temp"));
    EXPECT_EQ(removed[1][0].toString(), in("A"));
}

TEST_F(SetOperations, RemoveOfAReadOnlySetFile)
{
    // The superuser passes the permission check, so the refusal tested here could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only set file does not stop the superuser";
    WriteNumberedSet(in("A"));
    // POSIX deletes a file by the rights on its folder, and that folder stays writable. The
    // refusal thus has to come from looking at the set file, and it must come before any data file
    // is deleted.
    QFile::setPermissions(in("A.set"), QFileDevice::ReadOwner);
    QString error;
    EXPECT_FALSE(factory.Remove(in("A"), error));
    EXPECT_EQ(error, QStringLiteral("No write access to SET"));
    EXPECT_TRUE(QFileInfo::exists(in("A/B00001.im7")));
}

TEST_F(SetOperations, RemoveWithProgressAndTrashCan)
{
    // This overload treats a set that is not there as already removed and succeeds, whereas the
    // one with the error text above reports failure.
    EXPECT_TRUE(factory.Remove(in("none"), control, feedback, nullptr));
    writeFullSet("A");
    writeFullSet("B");
    QTemporaryDir trash;
    EXPECT_TRUE(factory.Remove(in("A"), control, feedback, std::make_shared<SetApi::SetTrashCan>(trash.path())));
    // The trash can receives the whole set, hidden file and sub-folder included. In the sorted
    // list "A.set" comes before "A/.meta" because a dot sorts before a slash.
    EXPECT_EQ(SetOperationsTree(trash.path()), (QStringList{"A", "A.set", "A/.meta", "A/B00001.im7", "A/README",
                                                            "A/sub", "A/sub/B00001.im7"}));
    EXPECT_EQ(SetOperationsSignal(removed), QStringList{in("A")});

    // Without a trash can the files are deleted outright. The signal list below still begins with
    // "A" from the first removal, as the spy is not cleared.
    EXPECT_TRUE(factory.Remove(QStringList{in("B")}, control, feedback, nullptr));
    EXPECT_EQ(SetOperationsTree(dir.path()), QStringList());
    EXPECT_EQ(SetOperationsSignal(removed), (QStringList{in("A"), in("B")}));
}

TEST_F(SetOperations, HiddenMarkers)
{
    WriteNumberedSet(in("A"));
    const std::shared_ptr<I_Set> set = factory.Open(in("A"), false);
    // An empty list counts as all visible, but a set that does not exist does not count as
    // visible. A null set is not hidden.
    EXPECT_TRUE(factory.allVisible({}));
    EXPECT_TRUE(factory.allVisible({in("A")}));
    EXPECT_FALSE(factory.allVisible({in("none")}));
    EXPECT_FALSE(factory.isHidden(nullptr));

    const QString information = QStringLiteral("Gr\u00FC\u00DFe, 5 \u00B5s");
    factory.makeHidden(in("A.set"), QStringLiteral("a longer text first"));
    // Writing a shorter text over a longer one shows that the marker is replaced whole; leftover
    // bytes would make the comparison below fail. The marker's name swaps ".set" for ".hidden",
    // and its text is stored as UTF-8.
    factory.makeHidden(in("A.set"), information);
    EXPECT_EQ(FileTest::read(in("A.hidden")), information.toUtf8());
    EXPECT_TRUE(factory.isHidden(set));
    EXPECT_EQ(factory.getHiddenInfo(set), information);
    EXPECT_FALSE(factory.allVisible({in("A")}));

    factory.makeVisible(in("A"));
    EXPECT_FALSE(QFileInfo::exists(in("A.hidden")));
    EXPECT_EQ(factory.getHiddenInfo(set), QString());
    // The set is visible already, yet the call announces it once more, which accounts for the last
    // entry in the expected list.
    factory.makeVisible(in("A"));
    // A marker that cannot be written is not announced.
    factory.makeHidden(in("missing/A"), information);
    EXPECT_FALSE(QFileInfo::exists(in("missing")));

    // Each entry holds the path just as the caller passed it, with or without ".set", and true for
    // visible. The failed attempt under "missing" adds nothing, so five calls that could signal
    // give four entries.
    const std::vector<std::pair<QString, bool>> expected = {
        {in("A.set"), false}, {in("A.set"), false}, {in("A"), true}, {in("A"), true}};
    ASSERT_EQ(visibility.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(visibility[qsizetype(i)][0].toString(), expected[i].first);
        EXPECT_EQ(visibility[qsizetype(i)][1].toBool(), expected[i].second);
    }
}

TEST_F(SetOperations, AppendSubSetsFinishedShowsTheSetFirst)
{
    WriteNumberedSet(in("A"));
    // An empty text still makes a marker file, so it is the file's existence that hides the set,
    // not its content.
    factory.makeHidden(in("A"), QString());
    QStringList heard;
    QObject context;
    // Both handlers append to one list, because two separate spies could not tell which of the
    // signals came first.
    QObject::connect(&factory, &C_SetFactory::SetVisibilityChanged, &context,
                     [&](const QString&, bool visible) { heard << (visible ? "visible" : "hidden"); });
    QObject::connect(&factory, &C_SetFactory::AppendSubSetsFinished, &context, [&] { heard << "finished"; });
    factory.NotifyOnAppendSubSetsFinished(in("A"));
    EXPECT_EQ(heard, (QStringList{"visible", "finished"}));
    EXPECT_FALSE(QFileInfo::exists(in("A.hidden")));
}

TEST_F(SetOperations, RenameStaysInTheSetsFolder)
{
    QDir().mkpath(in("P"));
    WriteNumberedSet(in("P/A"));
    WriteNumberedSet(in("P/C"));
    const QStringList before = SetOperationsTree(dir.path());
    // The first four names contain a path separator or are the parent folder; a backslash is
    // refused too, although it is an ordinary character in POSIX file names. "C" is a plain name
    // but belongs to another set.
    for (const char* name : {"../x", "a/b", "a\\b", "..", "C"})
        EXPECT_FALSE(factory.Rename(in("P/A"), name)) << name;
    EXPECT_EQ(SetOperationsTree(dir.path()), before);
    EXPECT_TRUE(renamed.isEmpty());

    EXPECT_TRUE(factory.Rename(in("P/A.set"), QStringLiteral("B")));
    EXPECT_EQ(FileTest::read(in("P/B/B00001.im7")), "data");
    EXPECT_TRUE(QFileInfo::exists(in("P/B.set")));
    EXPECT_FALSE(QFileInfo::exists(in("P/A")));
    ASSERT_EQ(renamed.size(), 1);
    // One signal carries the old and the new path, both in full and without ".set", even though
    // the source was given with the suffix.
    EXPECT_EQ(renamed[0], (QList<QVariant>{in("P/A"), in("P/B")}));
}

TEST_F(SetOperations, MoveWithProgressReportsHalfwayAndEnd)
{
    writeFullSet("A");
    FeedbackRecorder recorder(feedback);
    EXPECT_TRUE(factory.Move(in("A"), in("B"), control, feedback, true));
    // On one volume there are exactly these two reports. The test across volumes accepts others in
    // between and asks just that 50 occurs and 100 comes last.
    EXPECT_EQ(recorder.progress, (std::vector<double>{50, 100}));
    EXPECT_EQ(SetOperationsTree(in("B")), (QStringList{".meta", "B00001.im7", "README", "sub", "sub/B00001.im7"}));
    EXPECT_FALSE(QFileInfo::exists(in("A.set")));
    EXPECT_EQ(SetOperationsSignal(removed), QStringList{in("A")});
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("B")});

    WriteNumberedSet(in("C"));
    // Refused targets are an existing set, the source's own name in another letter case, and an
    // empty path. The move by name in the next test does replace an existing target.
    for (const QString& target : {in("B"), in("c"), QString()})
        EXPECT_FALSE(factory.Move(in("C"), target, control, feedback, true));
}

TEST_F(SetOperations, MoveByNameOnOneVolume)
{
    writeFullSet("A");
    WriteNumberedSet(in("B"));
    EXPECT_TRUE(factory.Move(in("A"), in("B"), false));
    // "B" was a plain set with one data file; the further entries show that the content of "A" has
    // taken its place.
    EXPECT_EQ(SetOperationsTree(in("B")), (QStringList{".meta", "B00001.im7", "README", "sub", "sub/B00001.im7"}));
    EXPECT_FALSE(QFileInfo::exists(in("A")));
    EXPECT_FALSE(QFileInfo::exists(in("A.set")));
    // Just the last signal is compared, as replacing "B" may announce a removal of its own before
    // that of "A".
    EXPECT_EQ(SetOperationsSignal(removed).last(), in("A"));
    // With the last argument false, the move sends no created signal; the move across volumes
    // below passes true and does announce its target.
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(factory.Move(in("B"), in("b"), true));
}

TEST_F(SetOperations, MoveByNameAcrossVolumesTakesEveryEntry)
{
    const QString there = otherVolume();
    if (there.isEmpty())
        GTEST_SKIP() << "no second writable volume";
    writeFullSet("A");
    // Listed before the move, since the source folder is gone afterwards.
    const QStringList entries = SetOperationsTree(in("A"));
    EXPECT_TRUE(factory.Move(in("A"), there + "/B", true));
    EXPECT_EQ(SetOperationsTree(there + "/B"), entries);
    EXPECT_TRUE(QFileInfo::exists(there + "/B.set"));
    EXPECT_FALSE(QFileInfo::exists(in("A")));
    EXPECT_FALSE(QFileInfo::exists(in("A.set")));
    EXPECT_EQ(SetOperationsSignal(created), QStringList{there + "/B"});

    // What cannot be copied keeps the source where it is, and nothing half-made stays behind.
    writeFullSet("C");
    // A named pipe has no content that could be copied as a file, so it makes the copy fail
    // although the rest of the set is in order.
    ASSERT_EQ(::mkfifo(QFile::encodeName(in("C/pipe")).constData(), 0600), 0);
    EXPECT_FALSE(factory.Move(in("C"), there + "/D", true));
    // The source may be deleted only after the copy is complete; here the folder, its hidden file
    // and the set file must all still be there.
    EXPECT_TRUE(QFileInfo::exists(in("C/.meta")));
    EXPECT_TRUE(QFileInfo::exists(in("C.set")));
    EXPECT_FALSE(QFileInfo::exists(there + "/D"));
    EXPECT_FALSE(QFileInfo::exists(there + "/D.set"));
}

TEST_F(SetOperations, MoveWithProgressAcrossVolumesTakesEveryEntry)
{
    const QString there = otherVolume();
    if (there.isEmpty())
        GTEST_SKIP() << "no second writable volume";
    writeFullSet("A");
    const QStringList entries = SetOperationsTree(in("A"));
    FeedbackRecorder recorder(feedback);
    EXPECT_TRUE(factory.Move(in("A"), there + "/B", control, feedback, true));
    EXPECT_EQ(SetOperationsTree(there + "/B"), entries);
    EXPECT_FALSE(QFileInfo::exists(in("A")));
    EXPECT_TRUE(QFileInfo::exists(there + "/B.set"));
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.back(), 100);
    EXPECT_NE(std::find(recorder.progress.begin(), recorder.progress.end(), 50.0), recorder.progress.end());

    // A cancel during the copy moves neither the folder nor the set file.
    writeFullSet("C");
    RTE::ActivityControl canceling;
    QObject context;
    // The first progress report triggers the cancel from within the running move, while the set is
    // still being copied. A cancel set before the call would not reach the clean-up of a half-made
    // target.
    QObject::connect(&feedback, &RTE::I_ActivityFeedback::progressReported, &context, [&] { canceling.cancel(); });
    EXPECT_FALSE(factory.Move(in("C"), there + "/D", canceling, feedback, true));
    // The list was taken from "A", but "C" was written by the same helper and must therefore have
    // the same entries.
    EXPECT_EQ(SetOperationsTree(in("C")), entries);
    EXPECT_TRUE(QFileInfo::exists(in("C.set")));
    EXPECT_FALSE(QFileInfo::exists(there + "/D"));
    EXPECT_FALSE(QFileInfo::exists(there + "/D.set"));
}

// Every copy and every move across volumes keeps the permission bits of the set's files, with their
// owner's write permission: a set of private files stays private, and no set-user id is copied.
TEST_F(SetOperations, CopiesAndMovesKeepTheModesOfTheFiles)
{
    // The first file is private to its owner. The second carries the set-user id bit, which a copy
    // has to drop while it keeps the rest: 04750 must arrive as 0750.
    const std::vector<std::pair<const char*, mode_t>> files = {{"/B00001.im7", 0600}, {"/run.im7", 04750}};
    const auto writeSet = [&](const QString& name) {
        WriteNumberedSet(in(name));
        FileTest::write(in(name + "/run.im7"), "run");
        // The modes are set after the contents are written, because creating a file applies the
        // umask and writing to one can clear its set-user id bit.
        for (const auto& [file, mode] : files)
            ASSERT_EQ(::chmod(QFile::encodeName(in(name) + file).constData(), mode), 0);
    };
    const QString there = otherVolume();
    // Each copies or moves the set to the path given, or into it, and says where the copy lies.
    struct Row
    {
        const char* name;
        std::function<QString(const QString&, const QString&)> copy;
        bool acrossVolumes;
    };
    // Turns a failed operation into an empty path, so a single check in the loop covers every row.
    const auto at = [](const QString& path, bool done) { return done ? path : QString(); };
    const std::vector<Row> rows = {
        {"the list copy",
         [&](const QString& from, const QString& to) {
             // The list copy puts the set into a folder under a name it picks itself. So the
             // folder is made first, and the copy's place is read from the result instead of being
             // assumed.
             QDir().mkpath(to);
             const SetApi::CopyMoveResult result = factory.Copy(QStringList{from}, to, control, feedback, false);
             const auto made = result.newPaths.find(from);
             return at(made == result.newPaths.end() ? QString() : made->second, result.success);
         },
         false},
        {"Copy with progress",
         [&](const QString& from, const QString& to) {
             return at(to, factory.Copy(from, to, control, feedback, false, true));
         },
         false},
        {"Copy by name",
         [&](const QString& from, const QString& to) { return at(to, factory.Copy(from, to, true, false)); }, false},
        {"CopyMultiSet", [&](const QString& from, const QString& to) { return at(to, factory.CopyMultiSet(from, to)); },
         false},
        {"Move with progress",
         [&](const QString& from, const QString& to) {
             return at(to, factory.Move(from, to, control, feedback, true));
         },
         true},
        {"Move by name", [&](const QString& from, const QString& to) { return at(to, factory.Move(from, to, true)); },
         true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Skips this row alone, so that the copies on one volume are still checked on a machine
        // without a second one.
        if (row.acrossVolumes && there.isEmpty())
            continue;
        // Each row gets a fresh source, "S1" to "T1", "S2" to "T2" and so on, because the moves
        // use theirs up and no target may exist beforehand.
        const QString source = QStringLiteral("S%1").arg(++n);
        writeSet(source);
        const QString folder = row.acrossVolumes ? there : dir.path();
        const QString copy = row.copy(in(source), folder + QStringLiteral("/T%1").arg(n));
        ASSERT_FALSE(copy.isEmpty());
        for (const auto& [file, mode] : files) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(copy + file).constData(), &status), 0) << file;
            // The mask 07777 keeps the set-id and sticky bits in the comparison, so a copied
            // set-user id would show. The expected side drops them and adds the owner's write bit:
            // 0600 stays 0600, and 04750 gives 0750.
            EXPECT_EQ(status.st_mode & 07777, (mode & 0777) | S_IWUSR) << file;
        }
    }
}

TEST_F(SetOperations, ListMoveUnderUniqueNames)
{
    QDir().mkpath(in("from"));
    QDir().mkpath(in("to"));
    WriteNumberedSet(in("from/A"));
    WriteNumberedSet(in("to/A"));
    // "A" is taken in the target folder, so the moved set becomes "A_01" instead of replacing the
    // one there.
    EXPECT_TRUE(factory.Move(QStringList{in("from/A")}, in("to"), control, feedback, true));
    EXPECT_TRUE(QFileInfo::exists(in("to/A_01/B00001.im7")));
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("to/A_01")});
}

TEST_F(SetOperations, UpdateSetAnnouncesTheSetAgain)
{
    WriteNumberedSet(in("A"));
    // The set is not in the cache, so there is nothing to close: it is announced as created
    // without a removal before it.
    factory.UpdateSet(in("A"));
    EXPECT_TRUE(removed.isEmpty());
    factory.EnableCache(true);
    const auto cached = std::dynamic_pointer_cast<SetFactoryTest::NumberedSet>(factory.Open(in("A"), true));
    factory.UpdateSet(in("A"));
    EXPECT_EQ(cached->closes, 1);
    // After the update the cache still has an entry for the path, but the set in it is not open.
    // The old object was closed once, which the count above shows.
    EXPECT_FALSE(factory.findInCache(in("A"))->IsOpen());
    EXPECT_EQ(SetOperationsSignal(removed), QStringList{in("A")});
    EXPECT_EQ(SetOperationsSignal(created), (QStringList{in("A"), in("A")}));
}

TEST_F(SetOperations, NotifyOnCreateCachesOpenSets)
{
    factory.EnableCache(true);
    // A null pointer is accepted and ignored. The closed set that follows is not announced either,
    // so the signal list at the end names just the open one.
    factory.NotifyOnCreate(std::shared_ptr<I_Set>());
    auto closed = std::make_shared<SetFactoryTest::NumberedSet>(in("closed"), SetFactoryTest::NumberedKind);
    closed->open = false;
    factory.NotifyOnCreate(std::shared_ptr<I_Set>(closed));
    const auto open = std::make_shared<SetFactoryTest::NumberedSet>(in("open"), SetFactoryTest::NumberedKind);
    factory.NotifyOnCreate(std::shared_ptr<I_Set>(open));
    EXPECT_EQ(factory.findInCache(in("open")), open);
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("open")});
}

TEST_F(SetOperations, CopyMultiSetOfAPlainSet)
{
    writeFullSet("A");
    WriteNumberedSet(in("T"));
    FileTest::write(in("T/old.im7"), "old");
    EXPECT_FALSE(factory.CopyMultiSet(in("A"), in("a")));
    EXPECT_FALSE(factory.CopyMultiSet(in("none"), in("B")));
    EXPECT_TRUE(factory.CopyMultiSet(in("A"), in("T")));
    // The target is replaced whole: "old.im7" is gone. Of the source's files just the data file
    // arrives, without the dotless file, the hidden file and the sub-folder.
    EXPECT_EQ(SetOperationsTree(in("T")), QStringList{"B00001.im7"});
    EXPECT_EQ(SetOperationsSignal(created), QStringList{in("T")});
    // The copy by name announces the removal of a target it overwrites; CopyMultiSet sends the
    // created signal alone.
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(SetOperations, UniqueSetNames)
{
    EXPECT_EQ(SetApi::MakeUniqueSetName(in("SetA"), false), in("SetA"));
    WriteNumberedSet(in("SetA"));
    WriteNumberedSet(in("SetA_01"));
    EXPECT_EQ(SetApi::MakeUniqueSetName(in("SetA"), false), in("SetA_02"));
    // A tilde at the end, or one followed by digits, marks a numbered name: what follows is
    // dropped and counting starts at 01, so "Run~5" gives "Run~01" though "Run~5" itself is free.
    // With a letter after the tilde the name is an ordinary one and stays.
    const std::vector<std::pair<QString, QString>> tilde = {
        {in("Run~"), in("Run~01")}, {in("Run~5"), in("Run~01")}, {in("Run~x"), in("Run~x")}};
    for (const auto& [path, unique] : tilde)
        EXPECT_EQ(SetApi::MakeUniqueSetName(path, false), unique);
    // The title of an open set of the folder counts as taken.
    SetApi::CreateGenericSet(in("Short~01"), QStringLiteral("Wanted"), QStringLiteral("RamanDBView"));
    // No file or folder is called "Wanted"; the name is taken just because the set at "Short~01"
    // bears it as its title.
    EXPECT_EQ(SetApi::MakeUniqueSetName(in("Wanted"), false), in("Wanted_01"));
}

// The titles of a folder's sets are kept between calls: each change of the folder shows in the
// next name made there, also one made by another process.
TEST_F(SetOperations, UniqueSetNamesFollowChangesOfTheFolder)
{
    const QString folder = in("P");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto unique = [&](const QString& name) {
        return QFileInfo(SetApi::MakeUniqueSetName(folder + u'/' + name, false)).fileName();
    };
    const auto titled = [&](const QString& name, const QString& title) {
        SetApi::CreateGenericSet(folder + u'/' + name, title, QStringLiteral("RamanDBView"));
    };
    // This first call reads the folder while it is empty, so the next one has to notice the set
    // made in between instead of relying on the titles it kept.
    EXPECT_EQ(unique("Wanted"), "Wanted");
    titled("Short~01", "Wanted");
    EXPECT_EQ(unique("Wanted"), "Wanted_01");

    // The title changed in the file itself.
    const QString file = folder + QStringLiteral("/Short~01.set");
    // The set file is changed behind the factory's back, with no signal and no new file name. The
    // old title has to become free and the new one taken.
    FileTest::write(file, FileTest::read(file).replace("Wanted", "Other"));
    EXPECT_EQ(unique("Wanted"), "Wanted");
    EXPECT_EQ(unique("Other"), "Other_01");

    ASSERT_TRUE(factory.Remove(folder + QStringLiteral("/Short~01")));
    EXPECT_EQ(unique("Other"), "Other");

    // The folder made anew, and then moved away with another one put in its place.
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    titled("Short~02", "Again");
    EXPECT_EQ(unique("Again"), "Again_01");
    // The path stays the same but now leads to another, empty folder. Titles kept for the path
    // alone would still report "Again" as taken.
    ASSERT_TRUE(QDir().rename(folder, in("Q")) && QDir().mkpath(folder));
    EXPECT_EQ(unique("Again"), "Again");

    // A child process names in its own view of the folder; its parent sees what the child made.
    const FullDiskTest::ChildOutcome child = FullDiskTest::WriteWithFileSizeLimit(RLIM_INFINITY, [&] {
        // The helper serves here just to run code in a child process, with no limit on file size.
        // What the child remembers ends with it, so the parent can learn of the new title from the
        // folder alone.
        titled("Short~03", "Child");
        return unique("Child").toStdString();
    });
    EXPECT_EQ(child.message, "Child_01");
    EXPECT_EQ(unique("Child"), "Child_01");
}

TEST_F(SetOperations, RenameSetOrProjectRollsBack)
{
    // Needs a file system that tells letter case apart, since "seta" and "SetA" have to exist side
    // by side. The rename must then not take the other spelling for the same set.
    WriteNumberedSet(in("seta"));
    // Only the letter case differs, and the other spelling is another set here.
    WriteNumberedSet(in("SetA"));
    EXPECT_FALSE(SetApi::renameSetOrProject(in("seta"), in("SetA"), ".set", true));
    EXPECT_TRUE(QFileInfo::exists(in("seta/B00001.im7")));
    EXPECT_TRUE(QFileInfo::exists(in("SetA/B00001.im7")));

    // The set file cannot follow: the folder goes back.
    FileTest::write(in("X.set"), "other");
    // The name "X" is free for the folder but "X.set" exists, so the second half of the rename
    // fails after the first could succeed. The folder has to be back under its old name, and the
    // foreign file must be untouched.
    EXPECT_FALSE(SetApi::renameSetOrProject(in("seta"), in("X"), ".set", true));
    EXPECT_TRUE(QFileInfo::exists(in("seta/B00001.im7")));
    EXPECT_FALSE(QFileInfo::exists(in("X")));
    EXPECT_EQ(FileTest::read(in("X.set")), "other");

    // Succeeds from the same source, which shows that the two failed attempts left "seta" complete
    // and usable.
    EXPECT_TRUE(SetApi::renameSetOrProject(in("seta"), in("Y"), ".set", true));
    EXPECT_TRUE(QFileInfo::exists(in("Y/B00001.im7")));
    EXPECT_TRUE(QFileInfo::exists(in("Y.set")));
}

} // namespace

} // namespace set_operations_test_file
