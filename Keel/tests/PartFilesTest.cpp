// Parts beside a target: a store still running keeps its part whatever other stores to the same
// target do, a part that no store holds goes with the next store, and stores at once onto one target
// leave one whole file.
#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "FullDiskTestSupport.h"
#include "QStringPrinter.h"
#include "StoreTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SetTree.h"
#include "Keel/OperatingSystem/SwapLock.h"
#include "Keel/OperatingSystem/WholeRead.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace part_files_test_file {

namespace {

namespace FS = RTE::FileSystem;

void WriteTo(const FS::PartFile& part, const QByteArray& bytes)
{
    ASSERT_EQ(::write(part.handle(), bytes.constData(), std::size_t(bytes.size())), bytes.size());
}

// Two stores at once to one target each hold a part of their own, and a third one that starts
// meanwhile takes neither for a leftover; each takes the place when it commits.
TEST(PartFiles, AStoreStillRunningKeepsItsPart)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.im7"));
    FileTest::write(target, "old");
    FS::PartFile first(target);
    FS::PartFile second(target);
    EXPECT_NE(first.path(), second.path());
    WriteTo(first, "first");
    {
        FS::PartFile third(target);
        EXPECT_TRUE(QFileInfo::exists(first.path()));
        EXPECT_TRUE(QFileInfo::exists(second.path()));
    }
    WriteTo(second, "second");
    EXPECT_EQ(second.commit(), QString());
    EXPECT_EQ(FileTest::read(target), QByteArray("second"));
    EXPECT_EQ(first.commit(), QString());
    EXPECT_EQ(FileTest::read(target), QByteArray("first"));
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{QStringLiteral("file.im7")});
}

// A part that a killed store left, in front of parts of further stores, goes with the next store to
// the same target; the parts of other targets stay.
TEST(PartFiles, LeftoversOfTheTargetGoWithTheNextStore)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.im7"));
    const QString other = dir.filePath(QStringLiteral("other.im7"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Parts of two stores of the target and one of another, all cut off by the kill.
        FS::PartFile first(target);
        FS::PartFile second(target);
        FS::PartFile third(other);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(StoreTest::PartsIn(dir.path()).size(), 3);
    FS::PartFile next(target);
    EXPECT_EQ(next.path(), FS::PartPath(target, FS::PartKind::File, 0));
    EXPECT_EQ(StoreTest::PartsIn(dir.path()), StoreTest::Sorted({QFileInfo(next.path()).fileName(),
                                                                 QFileInfo(FS::PartPath(other, FS::PartKind::File, 0)).fileName()}));
    EXPECT_EQ(next.commit(), QString());
    EXPECT_EQ(StoreTest::PartsIn(dir.path()).size(), 1);
}

// A set part of the numbers that a store gets when it can hold none, which a store cut off then (out of
// descriptors) could not remove, goes with the next store of the set, with its ".set" file, and so
// does such a ".set" file alone; names that are no such part of that set stay.
TEST(PartFiles, UnheldSetPartsGoWithTheNextStoreOfTheSet)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("set"));
    const auto part = [&](std::uint64_t number) { return FS::PartPath(target, FS::PartKind::Set, number); };
    const QString first = part(FS::MostParts);
    const QString last = part(FS::MostParts + FS::UnheldSetParts - 1);
    ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("/sub")));
    FileTest::write(first + QStringLiteral("/sub/snapshots.bin"), "cut");
    FileTest::write(first + QStringLiteral(".set"), "cut");
    ASSERT_TRUE(QDir().mkpath(last));
    FileTest::write(part(FS::MostParts + 5) + QStringLiteral(".set"), "cut");
    const QStringList kept = {
        part(FS::MostParts + FS::UnheldSetParts),
        QString(first).replace(QStringLiteral(".1024.part"), QStringLiteral(".01024.part")),
        part(FS::MostParts + 7) + QStringLiteral("x"),
        FS::PartPath(dir.filePath(QStringLiteral("other")), FS::PartKind::Set, FS::MostParts + 7),
        FS::PartPath(target, FS::PartKind::Discarded, FS::MostParts + 7),
        part(900),
    };
    for (const QString& path : kept)
        ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const FS::PartFolder next(target);
    EXPECT_EQ(next.path(), part(0));
    QStringList expected{QFileInfo(next.path()).fileName()};
    for (const QString& path : kept)
        expected << QFileInfo(path).fileName();
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), StoreTest::Sorted(expected));
}

// Threads and processes that store onto one file at once leave one whole file and no part.
TEST(PartFiles, StoresAtOnceLeaveOneWholeFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file"));
    const auto content = [](int writer) { return QByteArray(30000 + writer, char('a' + writer)); };
    const auto store = [&](int writer) {
        for (int round = 0; round < 40; ++round)
            ASSERT_TRUE(FS::SaveBytes(target, content(writer)));
    };
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 0; round < 40; ++round)
                if (!FS::SaveBytes(target, content(writer)))
                    ::_exit(1);
            ::_exit(0);
        }
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    for (int writer = 2; writer < 5; ++writer)
        threads.emplace_back(store, writer);
    for (std::thread& thread : threads)
        thread.join();
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QByteArray now = FileTest::read(target);
    ASSERT_FALSE(now.isEmpty());
    EXPECT_EQ(now, content(now.at(0) - 'a'));
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{QStringLiteral("file")});
}

// The swap lock of a set is held by one process at a time; a holder that was killed leaves its lock
// file, which the next one takes; one that lets go leaves nothing.
TEST(PartFiles, ASwapLockIsHeldByOneProcessAtATime)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("set"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FS::SwapLock lock(target, FS::LockMode::Exclusive, FS::FinishCutOffSwaps);
        const char held = lock.held() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    std::atomic<bool> taken = false;
    std::thread waiter([&] {
        FS::SwapLock lock(target, FS::LockMode::Exclusive, FS::FinishCutOffSwaps);
        taken = lock.held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(taken);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList());
    ::close(ready[0]);
    ::close(ready[1]);
}

// A failure names the file the caller asked for, never its part.
TEST(PartFiles, AFailureNamesTheTarget)
{
    QTemporaryDir dir;
    for (const QString& name : StoreTest::LongNames(QStringLiteral(".im7"))) {
        const QString target = dir.filePath(QStringLiteral("missing/") + name);
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { FS::PartFile part(target); }),
                  QStringLiteral("Unable to create file \"%1\": %2").arg(target, qt_error_string(ENOENT)));
    }
}

// A file copied over another, killed at any point, leaves the old one or the copy whole, and the next
// copy removes what the killed one left.
TEST(PartFiles, KilledCopiesLeaveOldOrNewAndTheNextOneCleans)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.im7"));
    const QString target = dir.filePath(QStringLiteral("target.im7"));
    const QByteArray copied(8 << 20, 'c');
    FileTest::write(source, copied);
    FileTest::write(target, "old");
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(
        dir.path(), [&](int round) {
            if (round % 2 == 0)
                FS::CopyFile(source, target, true);
            else
                FS::CopyFileInPieces(source, target, {}, {}, true);
        },
        [&] {
            const QByteArray now = FileTest::read(target);
            EXPECT_TRUE(now == "old" || now == copied) << now.size() << " bytes";
        });
}

// A copy over a file on a disk that fills, before its first byte or in its last ones, tells of the
// failure and leaves the old file whole, with nothing beside it; one of several pieces as one of one.
TEST(PartFiles, CopiesOverAFileOnAFullDiskKeepTheOldOne)
{
    for (const int size : {5, (2 << 20) + 7}) {
        for (const bool inPieces : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (inPieces ? " bytes in pieces" : " bytes"));
            QTemporaryDir dir;
            const QString source = dir.filePath(QStringLiteral("source.im7"));
            const QString target = dir.filePath(QStringLiteral("target.im7"));
            FileTest::write(source, QByteArray(size, 'c'));
            FileTest::write(target, "old");
            FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), target, [&] {
                if (inPieces)
                    return FS::CopyFileInPieces(source, target, {}, {}, true);
                FS::CopyFile(source, target, true);
                return true;
            });
            EXPECT_EQ(FileTest::read(target), QByteArray(size, 'c'));
        }
    }
}

// Copies over another file, also under the longest names, keep the source's mode as a copy does and
// are writable.
TEST(PartFiles, CopiesOverAFileStoreLongNames)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    FileTest::write(source, "new");
    StoreTest::SetMode(source, 0440);
    for (const QString& name : StoreTest::LongNames(QString())) {
        SCOPED_TRACE(name.toStdString());
        const QString target = dir.filePath(name);
        FileTest::write(target, "old");
        StoreTest::SetMode(target, 0600);
        FS::CopyFile(source, target, true);
        EXPECT_EQ(FileTest::read(target), QByteArray("new"));
        EXPECT_EQ(StoreTest::ModeOf(target), 0640);
        EXPECT_TRUE(FS::CopyFileInPieces(source, target, {}, {}, true));
        EXPECT_EQ(StoreTest::EntriesOf(dir.path()), StoreTest::Sorted({name, QStringLiteral("source")}));
        QFile::remove(target);
    }
}

// A path of exactly `bytes` bytes: the folder, then a name of the character repeated (filled up
// with "a"); the folders need not exist.
QString SetPathOfBytes(const QString& folder, int bytes, const QString& character = QStringLiteral("n"))
{
    QString path = folder;
    while (bytes - int(path.toUtf8().size()) - 1 > 250)
        path += QLatin1Char('/') + QString(199, QLatin1Char('d'));
    return path + QLatin1Char('/') + StoreTest::NameOfBytes(bytes - int(path.toUtf8().size()) - 1, QString(), character);
}

// A set's files lie at its path and 44 bytes more at most (a part's name and a separator), and
// its ".set" file's name is its own and 4 bytes: both are held against the system's limits, in
// bytes, before a store writes anything.
TEST(PartFiles, SetsWhosePathsTheSystemWouldNotTakeAreRefused)
{
    QTemporaryDir dir;
    struct Case
    {
        QString target;
        bool refused;
        const char* what;
    };
    const Case cases[] = {
        {SetPathOfBytes(dir.path(), 4051), false, nullptr},
        {SetPathOfBytes(dir.path(), 4052), true, "path"},
        {SetPathOfBytes(dir.path(), 4051, QStringLiteral("\u20ac")), false, nullptr},
        {SetPathOfBytes(dir.path(), 4052, QStringLiteral("\u20ac")), true, "path"},
        {dir.filePath(StoreTest::NameOfBytes(251, QString())), false, nullptr},
        {dir.filePath(StoreTest::NameOfBytes(252, QString())), true, "name"},
        {dir.filePath(StoreTest::NameOfBytes(251, QString(), QStringLiteral("\U0001F600"))), false, nullptr},
        {dir.filePath(StoreTest::NameOfBytes(252, QString(), QStringLiteral("\u00e9"))), true, "name"},
        // A short name: a part in its place is longer than it.
        {SetPathOfBytes(dir.path(), 4007) + QStringLiteral("/s"), false, nullptr},
        {SetPathOfBytes(dir.path(), 4008) + QStringLiteral("/s"), true, "path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.toUtf8().size()) + " bytes");
        try {
            FS::RefuseTooLongSetPath(c.target);
            EXPECT_FALSE(c.refused);
        } catch (const RTE::Exception& e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The %1 of the set %2 is too long").arg(c.what, c.target)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList());
}

// A read of a set within a whole read of it sees the set as the whole read saw it before it began,
// however the set changes meanwhile; outside one, as it is.
TEST(PartFiles, AReadWithinAWholeReadSeesTheSetAsTheWholeReadSawIt)
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("S"));
    QDir().mkpath(set);
    FileTest::write(set + QStringLiteral(".set"), "set");
    FS::SetState outer;
    FS::SetState inner;
    const bool stood = FS::ReadSetWhole(set, [&] {
        // A new ".set" file in the set's place changes its state.
        FileTest::write(set + QStringLiteral(".new"), "new");
        QFile::remove(set + QStringLiteral(".set"));
        QFile::rename(set + QStringLiteral(".new"), set + QStringLiteral(".set"));
        return FS::ReadSetWhole(set, [] { return true; }, &inner);
    }, &outer);
    EXPECT_TRUE(stood);
    EXPECT_TRUE(outer.whole());
    EXPECT_EQ(inner, outer);
    FS::SetState after;
    FS::ReadSetWhole(set, [] { return true; }, &after);
    EXPECT_EQ(after, FS::StateOfSet(set));
    EXPECT_FALSE(after == outer);
}

// A set tree whose folders the process's owner may not write nor list goes whole, links in it as
// links; a folder of another user that the process may not write keeps it from being removable.
TEST(PartFiles, SetTreesOfTheOwnerGoWholeAndOthersAreNotRemovable)
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("S"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(set + QStringLiteral("/a/b/c"));
    QDir().mkpath(outside);
    FileTest::write(set + QStringLiteral("/a/b/c/data.bin"), "data");
    FileTest::write(set + QStringLiteral(".set"), "set");
    FileTest::write(outside + QStringLiteral("/kept.bin"), "kept");
    FileTest::symlink(outside, set + QStringLiteral("/a/link"));
    StoreTest::SetMode(set + QStringLiteral("/a/b/c"), 0);
    StoreTest::SetMode(set + QStringLiteral("/a/b"), 0500);
    StoreTest::SetMode(set + QStringLiteral("/a"), 0555);
    EXPECT_TRUE(FS::SetTreeRemovable(set));
    EXPECT_TRUE(FS::SetTreeRemovable(set + QStringLiteral("/a/link")));
    EXPECT_TRUE(FS::SetTreeRemovable(dir.filePath(QStringLiteral("missing"))));
    StoreTest::Owner other;
    if (StoreTest::OtherOwner(other)) {
        StoreTest::GiveAway(set + QStringLiteral("/a/b"), other);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(StoreTest::BoundByFileModes() && !FS::SetTreeRemovable(set) ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user's folder counted as removable";
        StoreTest::GiveAway(set + QStringLiteral("/a/b"), {::geteuid(), ::getegid()});
        StoreTest::SetMode(set + QStringLiteral("/a/b"), 0500);
    }
    EXPECT_TRUE(FS::RemoveSetTree(set));
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{QStringLiteral("outside")});
    EXPECT_EQ(FileTest::read(outside + QStringLiteral("/kept.bin")), "kept");
}

} // namespace

} // namespace part_files_test_file
