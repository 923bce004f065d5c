// The swap of set entries as one step: readers share the swap lock of a set and a swap waits for
// them, a swap cut off by a kill after any of its renames is finished by the next one to take a lock
// of its sets, a failed swap that is cut off while it puts things back is put back, and a journal is
// only followed where it renames entries of its own sets and was written by the process's user.
#include "FileTestSupport.h"
#include "QStringPrinter.h"
#include "StoreTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace set_swap_test_file {

namespace {

namespace FS = RTE::FileSystem;

// A set "name" in the folder: its folder with one file and its ".set" file, both holding the text.
void WriteSet(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path);
    FileTest::write(path + QStringLiteral("/data.bin"), text);
    FileTest::write(path + QStringLiteral(".set"), text + " set");
}

QString Sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

bool PlainRename(const QString& from, const QString& to)
{
    return QDir().rename(from, to);
}

// Readers of a set hold its lock together, in threads and processes; a swap waits until the last
// one lets go, and readers wait while a swap holds it. Nothing is left once all let go.
TEST(SwapLock, ReadersShareItAndASwapWaitsForThemAll)
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("S"));
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const FS::SwapLock shared(set, FS::LockMode::Shared, FS::FinishCutOffSwaps);
        const char held = shared.held() ? 'y' : 'n';
        char go = 0;
        if (::write(ready[1], &held, 1) != 1 || ::read(done[0], &go, 1) != 1)
            ::_exit(1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    std::atomic<bool> alongside = false;
    std::thread([&] {
        const FS::SwapLock shared(set, FS::LockMode::Shared, FS::FinishCutOffSwaps);
        alongside = shared.held();
    }).join();
    EXPECT_TRUE(alongside);

    std::atomic<bool> swapping = false;
    std::thread swap([&] {
        const FS::SwapLock exclusive(set, FS::LockMode::Exclusive, FS::FinishCutOffSwaps);
        swapping = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(swapping) << "the swap did not wait for the reader";
    ASSERT_EQ(::write(done[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    while (!swapping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    {
        const FS::SwapLock shared(set, FS::LockMode::Shared, FS::FinishCutOffSwaps);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100))
            << "a reader did not wait for the swap";
    }
    swap.join();
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList());
    for (const int end : {ready[0], ready[1], done[0], done[1]})
        ::close(end);
}

// A swap of a set T by the parts beside it, or of a set S into T's place (both sets locked), killed
// after each of its renames and after its journal alone, is finished by whoever takes a lock of its
// sets next, reader or swap, with a log line; nothing of it is left.
TEST(SetSwap, ACutOffSwapIsFinishedByTheNextHolderOfALockOfItsSets)
{
    struct Variant
    {
        const char* name;
        bool twoSets;
        bool byReader;
    };
    const Variant variants[] = {{"part into T, reader", false, true},
                                {"part into T, swap", false, false},
                                {"S into T, reader of S", true, true},
                                {"S into T, swap of S", true, false}};
    for (const Variant& variant : variants) {
        for (int step = 0; step <= 3; ++step) {
            SCOPED_TRACE(std::string(variant.name) + ", cut off after step " + std::to_string(step));
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("T"));
            const QString source = variant.twoSets ? dir.filePath(QStringLiteral("S"))
                                                   : FS::PartPath(target, FS::PartKind::Set, 7);
            WriteSet(target, "old");
            WriteSet(source, "new");
            const QString discarded = FS::DiscardedPath(target);
            const QString set = QStringLiteral(".set");
            const std::vector<FS::SetSwap::Step> steps = {
                {target, discarded}, {target + set, discarded + set}, {source, target}, {source + set, target + set}};
            const QStringList sets = variant.twoSets ? QStringList{target, source} : QStringList{target};
            ASSERT_TRUE(StoreTest::CutOffAt(step, [&] {
                FS::SetSwap swap(sets);
                QString failed;
                swap.run(steps, discarded, &PlainRename, failed);
            })) << "the swap was not cut off";
            const StoreTest::SwapLog log;
            const QString notice = variant.twoSets ? source : target;
            if (variant.byReader)
                const FS::SwapLock reader(notice, FS::LockMode::Shared, FS::FinishCutOffSwaps);
            else
                const FS::SetSwap swap(QStringList{notice});
            EXPECT_EQ(FileTest::digest(dir.path()),
                      StoreTest::Sorted({QStringLiteral("T/"), QStringLiteral("T/data.bin ") + Sha1("new"),
                                         QStringLiteral("T.set ") + Sha1("new set")}));
            ASSERT_EQ(log.lines().size(), 1);
            const QString line = log.lines().front();
            EXPECT_TRUE(line.contains(QStringLiteral("cut off after %1 of its 4 renames").arg(step)))
                << line.toStdString();
        }
    }
}

// A swap whose rename fails puts back what it renamed; a kill while it does so is put back as well
// by the next one to take the lock: the sets are as they were before the swap.
TEST(SetSwap, AFailedSwapCutOffWhileItPutsBackIsPutBack)
{
    for (int killedAt = 1; killedAt <= 2; ++killedAt) {
        SCOPED_TRACE("killed at rename " + std::to_string(killedAt) + " of the undoing");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("T"));
        const QString part = FS::PartPath(target, FS::PartKind::Set, 3);
        WriteSet(target, "old");
        WriteSet(part, "new");
        const QStringList before = FileTest::digest(dir.path());
        const QString discarded = FS::DiscardedPath(target);
        ASSERT_TRUE(StoreTest::CutOffAt(StoreTest::NoSwapStep, [&] {
            int calls = 0;
            const auto rename = [&](const QString& from, const QString& to) {
                ++calls;
                // Two renames, the third fails, then the undoing.
                if (calls == 3)
                    return false;
                if (calls == 3 + killedAt)
                    ::raise(SIGKILL);
                return PlainRename(from, to);
            };
            FS::SetSwap swap({target});
            QString failed;
            swap.run({{target, discarded},
                      {target + QStringLiteral(".set"), discarded + QStringLiteral(".set")},
                      {part, target},
                      {part + QStringLiteral(".set"), target + QStringLiteral(".set")}},
                     discarded, rename, failed);
        })) << "the swap was not cut off";
        EXPECT_NE(FileTest::digest(dir.path()), before);
        { const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
        EXPECT_EQ(FileTest::digest(dir.path()), before);
    }
}

// An old set that a swap put under a discarded name stays there while its swap can be neither
// finished nor undone: when a rename of its journal cannot be done (here the folder that it renames
// into is gone) and another set took the old one's place meanwhile, a reader goes on with the set as
// it lies, and neither a swap nor a store of the set starts over the journal or removes the old set;
// they fail at once, naming the lock file and saying what to do. The cause is logged once, naming
// the old set, however often the set is met.
TEST(SetSwap, AnOldSetAsideStaysWhileItsSwapIsUnfinished)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("T"));
    const QString set = QStringLiteral(".set");
    WriteSet(target, "old");
    const QString discarded = FS::DiscardedPath(target);
    const QString lock = FS::PartPath(target, FS::PartKind::Lock, 0);
    ASSERT_TRUE(StoreTest::CutOffAt(2, [&] {
        FS::SetSwap swap({target});
        QString failed;
        swap.run({{target, discarded},
                  {target + set, discarded + set},
                  {discarded + QStringLiteral("/data.bin"), target + QStringLiteral("/gone/data.bin")}},
                 discarded, &PlainRename, failed);
    })) << "the swap was not cut off";
    const QByteArray journal = FileTest::read(lock);
    ASSERT_FALSE(journal.isEmpty());
    WriteSet(target, "newer");
    const StoreTest::SwapLog log;
    for (int reads = 0; reads < 2; ++reads) {
        const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps);
        EXPECT_TRUE(reader.held());
    }
    const auto refusedNamingTheLock = [&](const std::function<void()>& change) {
        try {
            change();
            ADD_FAILURE() << "a change started over the journal of an unfinished swap";
        } catch (const RTE::Exception& e) {
            EXPECT_TRUE(e.message().contains(target) && e.message().contains(lock) && e.message().contains("remove"))
                << e.message().toStdString();
        }
    };
    refusedNamingTheLock([&] {
        FS::SetSwap swap({target});
        QString failed;
        swap.run({{target, FS::DiscardedPath(target)}}, QString(), &PlainRename, failed);
    });
    refusedNamingTheLock([&] { const FS::PartFolder part(target); });
    EXPECT_EQ(FileTest::read(discarded + QStringLiteral("/data.bin")), "old");
    EXPECT_EQ(FileTest::read(discarded + set), "old set");
    EXPECT_EQ(FileTest::read(target + QStringLiteral("/data.bin")), "newer");
    EXPECT_EQ(FileTest::read(lock), journal);
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines().front().contains(discarded)) << log.lines().front().toStdString();
}

// A failed swap whose putting back fails as well keeps the journal of the putting back, which the
// next holder of the lock follows: the old set is put back, never removed from where it lies aside.
TEST(SetSwap, AFailedPutBackIsPutBackByTheNextHolder)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("T"));
    const QString part = FS::PartPath(target, FS::PartKind::Set, 3);
    const QString set = QStringLiteral(".set");
    WriteSet(target, "old");
    WriteSet(part, "new");
    const QStringList before = FileTest::digest(dir.path());
    const QString discarded = FS::DiscardedPath(target);
    {
        FS::SetSwap swap({target});
        QString failed;
        // The new set does not move in, nor the old folder back.
        const auto rename = [&](const QString& from, const QString& to) {
            return from != part && from != discarded && PlainRename(from, to);
        };
        EXPECT_FALSE(swap.run(
            {{target, discarded}, {target + set, discarded + set}, {part, target}, {part + set, target + set}},
            discarded, rename, failed));
        EXPECT_EQ(failed, part);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    { const FS::SetSwap next({target}); }
    EXPECT_EQ(FileTest::digest(dir.path()), before);
}

// The lock file whose journal the child keeps a copy of once it is written, and where.
QString journalOf;
QString journalCopy;

void CopyJournalAtStep(int step)
{
    if (step == 0)
        FileTest::write(journalCopy, FileTest::read(journalOf));
}

// A journal ends where its header says: what lies behind it (as a kill while a longer one is cut
// to size leaves it) is not read, and the swap is finished; a journal cut short is not followed.
TEST(SetSwap, AJournalEndsWhereItsHeaderSays)
{
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "cut short by its last line" : "the rest of a longer journal behind it");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("S"));
        const QString target = dir.filePath(QStringLiteral("T"));
        const QString set = QStringLiteral(".set");
        WriteSet(source, "new");
        const QStringList locks = {FS::PartPath(source, FS::PartKind::Lock, 0),
                                   FS::PartPath(target, FS::PartKind::Lock, 0)};
        ASSERT_TRUE(StoreTest::CutOffAt(1, [&] {
            FS::SetSwap swap({source, target});
            QString failed;
            swap.run({{source, target}, {source + set, target + set}}, QString(), &PlainRename, failed);
        })) << "the swap was not cut off";
        const QByteArray journal = FileTest::read(locks.front());
        ASSERT_FALSE(journal.isEmpty());
        const QByteArray crafted = cutShort ? journal.left(journal.lastIndexOf('\n', journal.size() - 2) + 1)
                                            : journal + "M 0 S 1 T 6d31\n";
        for (const QString& lock : locks)
            FileTest::write(lock, crafted);
        const QStringList atKill = FileTest::digest(dir.path());
        { const FS::SwapLock reader(source, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
        if (cutShort)
            EXPECT_EQ(FileTest::digest(dir.path()), atKill);
        else
            EXPECT_EQ(FileTest::digest(dir.path()),
                      StoreTest::Sorted({QStringLiteral("T/"), QStringLiteral("T/data.bin ") + Sha1("new"),
                                         QStringLiteral("T.set ") + Sha1("new set")}));
    }
}

// A swap renames nothing but the entries of its sets: one that names anything else is refused before
// anything is written. A journal is followed only when the process's own user wrote it.
TEST(SetSwap, AJournalIsFollowedOnlyWithinItsSetsAndFromItsUser)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("T"));
    const QString outside = dir.filePath(QStringLiteral("notes"));
    WriteSet(target, "old");
    QDir().mkpath(outside);
    const QString discarded = FS::DiscardedPath(target);
    const auto cutOff = [&](const std::vector<FS::SetSwap::Step>& steps) {
        ASSERT_TRUE(StoreTest::CutOffAt(0, [&] {
            FS::SetSwap swap({target});
            QString failed;
            swap.run(steps, discarded, &PlainRename, failed);
        })) << "the swap was not cut off";
    };
    const QStringList before = FileTest::digest(dir.path());
    {
        FS::SetSwap swap({target});
        QString failed = QStringLiteral("unchanged");
        EXPECT_FALSE(swap.run({{target, discarded}, {outside, dir.filePath(QStringLiteral("moved"))}}, discarded,
                              &PlainRename, failed));
        EXPECT_EQ(failed, QString());
    }
    EXPECT_EQ(FileTest::digest(dir.path()), before);

    if (::geteuid() != 0)
        return;
    QDir(dir.path()).remove(QFileInfo(FS::PartPath(target, FS::PartKind::Lock, 0)).fileName());
    cutOff({{target, discarded}, {target + QStringLiteral(".set"), discarded + QStringLiteral(".set")}});
    const QString lock = FS::PartPath(target, FS::PartKind::Lock, 0);
    StoreTest::GiveAway(lock, {4321, 4322});
    const QStringList journaled = FileTest::digest(dir.path());
    { const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
    EXPECT_EQ(FileTest::digest(dir.path()), journaled);
    StoreTest::GiveAway(lock, {0, 0});
    { const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(discarded));
}

// A rename of a cut-off swap whose source is gone (here with the folder it lay in) is passed over as
// done: the swap is finished with the renames that are left, and the lock file is free again.
TEST(SetSwap, RenamesWhoseSourceIsGoneArePassed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("T"));
    const QString part = FS::PartPath(target, FS::PartKind::Set, 0);
    const QString set = QStringLiteral(".set");
    WriteSet(target, "old");
    WriteSet(part, "new");
    const QString discarded = FS::DiscardedPath(target);
    ASSERT_TRUE(StoreTest::CutOffAt(0, [&] {
        FS::SetSwap swap({target});
        QString failed;
        swap.run({{target, discarded},
                  {target + set, discarded + set},
                  {part + QStringLiteral("/sub/gone"), target + QStringLiteral("/gone")},
                  {part, target},
                  {part + set, target + set}},
                 discarded, &PlainRename, failed);
    })) << "the swap was not cut off";
    const StoreTest::SwapLog log;
    { const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Finishing"))) << log.lines().front().toStdString();
    EXPECT_EQ(FileTest::digest(dir.path()),
              StoreTest::Sorted({QStringLiteral("T/"), QStringLiteral("T/data.bin ") + Sha1("new"),
                                 QStringLiteral("T.set ") + Sha1("new set")}));
}

// A swap of two sets clears the copies of its journal one after the other once it is done: a kill
// between them leaves a copy in one lock file only. That journal is of a swap that was finished (or,
// cut off before its first rename, never began), so it is not followed: a reader leaves the sets as
// they are, and the next swap of the set empties the lock file and goes on.
TEST(SetSwap, AJournalThatAnotherOfItsSetsNoLongerHoldsIsNotFollowed)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("S"));
    const QString target = dir.filePath(QStringLiteral("T"));
    const QString set = QStringLiteral(".set");
    WriteSet(source, "new");
    journalOf = FS::PartPath(source, FS::PartKind::Lock, 0);
    journalCopy = dir.filePath(QStringLiteral("journal"));
    ASSERT_FALSE(StoreTest::CutOffAt(StoreTest::NoSwapStep, [&] {
        FS::SetSwapStepHook(&CopyJournalAtStep);
        FS::SetSwap swap({source, target});
        QString failed;
        swap.run({{source, target}, {source + set, target + set}}, QString(), &PlainRename, failed);
    })) << "the swap was cut off";
    const QByteArray journal = FileTest::read(journalCopy);
    QDir().remove(journalCopy);
    ASSERT_FALSE(journal.isEmpty());
    FileTest::write(journalOf, journal);
    const QStringList done = FileTest::digest(dir.path());
    const StoreTest::SwapLog log;
    { const FS::SwapLock reader(target, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
    { const FS::SwapLock reader(source, FS::LockMode::Shared, FS::FinishCutOffSwaps); }
    EXPECT_EQ(FileTest::digest(dir.path()), done);
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    WriteSet(source, "newer");
    {
        const QString moved = dir.filePath(QStringLiteral("U"));
        FS::SetSwap swap({source, moved});
        QString failed;
        EXPECT_TRUE(swap.run({{source, moved}, {source + set, moved + set}}, QString(), &PlainRename, failed));
    }
    EXPECT_EQ(FileTest::read(dir.filePath(QStringLiteral("U/data.bin"))), "newer");
    EXPECT_EQ(FileTest::read(target + QStringLiteral("/data.bin")), "new");
    EXPECT_EQ(StoreTest::PartsIn(dir.path()), QStringList());
}

// A process of the process's own user that holds the lock of a set and is stopped (a debugger, a
// frozen client): a swap waits for it no longer than OwnSwapLockPatience and then fails, naming the
// lock file and the process; a reader after it goes on at once without the lock.
TEST(SwapLock, AStoppedHolderOfTheOwnUserKeepsNoSwapWaitingForEver)
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("S"));
    WriteSet(set, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const FS::SwapLock held(set, FS::LockMode::Exclusive, FS::FinishCutOffSwaps);
        if (::write(ready[1], held.held() ? "y" : "n", 1) != 1)
            ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    const auto start = std::chrono::steady_clock::now();
    QString refusal;
    try {
        FS::SetSwap swap({set});
        QString failed;
        swap.run({{set, FS::DiscardedPath(set)}}, QString(), &PlainRename, failed);
    } catch (const RTE::Exception& e) {
        refusal = e.message();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, FS::OwnSwapLockPatience);
    EXPECT_LT(waited, FS::OwnSwapLockPatience + std::chrono::seconds(10));
    const QString lock = FS::PartPath(set, FS::PartKind::Lock, 0);
    EXPECT_TRUE(refusal.contains(lock) && refusal.contains(QString::number(holder))) << refusal.toStdString();
    const auto read = std::chrono::steady_clock::now();
    {
        const FS::SwapLock reader(set, FS::LockMode::Shared, FS::FinishCutOffSwaps);
        EXPECT_FALSE(reader.held());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - read, std::chrono::seconds(1));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(FileTest::read(set + QStringLiteral("/data.bin")), "old");
}

} // namespace

} // namespace set_swap_test_file
