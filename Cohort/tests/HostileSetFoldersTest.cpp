// A set in a folder that came from anyone: beside it a lock file whose journal renames what is not the
// set's, links on the way, lock files that hold no journal at all, a lock that another user's process
// holds. Whatever lies there, a read and an open give the set, nothing outside the set's own entries
// changes (an lstat digest of everything else in the folder, before and after), a store goes on or
// fails at once naming the lock file and what to do, each cause is logged once, and nothing waits
// for more than a few seconds.
#include "AnotherUser.h"
#include "ParticleSetStoreSupport.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SwapLock.h"
#include "Keel/OperatingSystem/SwapJournal.h"
#include "Keel/tests/EntriesDigest.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hostile_set_folders_test_file {

namespace {

namespace FS = RTE::FileSystem;
using ParticleSetStore::Field;
using ParticleSetStore::ParticlesIn;
using SetApi::C_ParticleFieldSet;

using AnotherUser::Nobody;

// Everything in the folder but the set's own entries.
QStringList Digest(const QString& folder, const QString& set)
{
    return EntriesDigest::BesideSets(folder, {QFileInfo(set).fileName()});
}

// Runs the work in a child process as the user 65534 and gives back its exit code; -1 when the child
// could not become that user or reach the folder.
int AsNobody(const QString& folder, const std::function<int()>& work)
{
    return AnotherUser::ExitCodeAsNobody(folder, R_OK | W_OK | X_OK, 254, work);
}

void Own(const QString& path, uid_t user)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
}

void OwnTree(const QString& folder, uid_t user)
{
    Own(folder, user);
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        Own(walk.next(), user);
}

void Link(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// The message of the RTE::Exception that the work throws; empty when it throws none.
QString Refusal(const std::function<void()>& work)
{
    try {
        work();
    } catch (const RTE::Exception& e) {
        return e.message();
    }
    return QString();
}

// A store of 5 particles goes on (the set holds them, no part is left beside it), or it fails naming
// the lock file and saying to remove it.
void ExpectStoreGoesOnOrNamesTheLock(const QString& set, const QString& folder, const QString& lock, bool goesOn)
{
    const QString refusal = Refusal([&] { C_ParticleFieldSet::Store(set, *Field(5), 0); });
    if (goesOn) {
        EXPECT_EQ(refusal, QString());
        EXPECT_EQ(ParticlesIn(set), 5);
        EXPECT_EQ(StoreTest::PartsIn(folder), QStringList());
    } else {
        EXPECT_TRUE(refusal.contains(lock) && refusal.contains(QStringLiteral("emove"))) << refusal.toStdString();
    }
}

// Runs the work in a child process, as the user 65534 where `nobody` says so, and gives back the text
// that it ends with within the bound: "<unreached>" when the child could not become that user or
// reach the folder, "<still waiting>" when it had not ended by then (it is killed then).
std::string InChild(const QString& folder, bool nobody, const std::function<std::string()>& work,
                    std::chrono::seconds bound = std::chrono::seconds(5))
{
    int told[2];
    if (::pipe(told) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        std::string text = "<unreached>";
        if (!nobody || AnotherUser::BecomeNobody(folder, R_OK | X_OK)) {
            try {
                text = work();
            } catch (const RTE::Exception& e) {
                text = e.message().toStdString();
            }
        }
        const bool written = ::write(told[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(told[1]);
    if (child < 0) {
        ::close(told[0]);
        return "<no child>";
    }
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(told[0]);
            return "<still waiting>";
        }
        ::usleep(10000);
    }
    std::string text;
    char bytes[4096];
    for (ssize_t got; (got = ::read(told[0], bytes, sizeof bytes)) > 0;)
        text.append(bytes, std::size_t(got));
    ::close(told[0]);
    return text;
}

// A folder D of the set S (3 particles) with what lies beside it that is not the set's: the user's
// folder "home/docs", the victim folder "victims/v" and the file "S.notes".
class HostileSetFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Reachable by another user, as a shared folder is.
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        SetApi::C_SetFactory::Instance().EnableCache(false);
    }
    void TearDown() override { SetApi::C_SetFactory::Instance().EnableCache(true); }

    // A folder of its own for a case.
    void makeFolder()
    {
        folder = root.filePath(QString::number(++m_cases));
        set = folder + QStringLiteral("/S");
        lock = FS::PartPath(set, FS::PartKind::Lock, 0);
        C_ParticleFieldSet::Store(set, *Field(3), 0);
        QDir().mkpath(folder + QStringLiteral("/home/docs/sub"));
        FileTest::write(folder + QStringLiteral("/home/docs/letter.txt"), "dear");
        FileTest::write(folder + QStringLiteral("/home/docs/sub/notes.txt"), "notes");
        QDir().mkpath(folder + QStringLiteral("/victims/v"));
        FileTest::write(folder + QStringLiteral("/victims/v/secret.txt"), "secret");
        FileTest::write(folder + QStringLiteral("/S.notes"), "my notes");
    }

    QString in(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    // The lock file holds a journal of swap 7 of the sets, old set and renames given, a leading "D" in a
    // path standing for the folder (an absolute path stays as it is, whatever "D/" its folders hold);
    // each path is named below the first of the sets whose folder holds it, each rename with the
    // identity of what lies at its source.
    void writeJournal(const QStringList& sets, const QString& aside, const std::vector<FS::SetSwap::Step>& steps,
                      const QString& at = QString())
    {
        const auto placed = [&](const QString& path) {
            return path.startsWith(QStringLiteral("D/")) ? folder + path.mid(1) : path;
        };
        FS::SwapJournal journal;
        journal.id = 7;
        for (const QString& named : sets) {
            const QFileInfo info(placed(named));
            journal.sets.push_back({FS::SwapIdentityAt(info.absolutePath()), info.fileName(), info.absolutePath()});
        }
        const auto entry = [&](const QString& path) {
            for (std::size_t i = 0; i < journal.sets.size(); ++i)
                if (const QString prefix = journal.sets[i].hint + QLatin1Char('/'); path.startsWith(prefix))
                    return FS::SwapEntry{qsizetype(i), path.mid(prefix.size()).split(QLatin1Char('/'))};
            return FS::SwapEntry{0, {path}};
        };
        if (!aside.isEmpty())
            journal.aside = entry(placed(aside));
        for (const FS::SetSwap::Step& step : steps)
            journal.steps.push_back({entry(placed(step.from)), entry(placed(step.to)), FS::SwapIdentityAt(placed(step.from))});
        FileTest::write(at.isEmpty() ? lock : at, FS::SwapJournalBytes(journal));
    }

    QString discarded(std::uint64_t number = 0) const { return FS::PartPath(set, FS::PartKind::Discarded, number); }

    QTemporaryDir root;
    QString folder;
    QString set;
    QString lock;

private:
    int m_cases = 0;
};

// Journals that would reach beyond the set: a set that is the user's folder (also as the old set that
// goes), a rename of a folder that the journal calls a set, through a link in the set's place or in
// it, of a name beside the set that begins like it, and of a path cut at a NUL. None is followed: the
// read gives the set, the store goes on, and the folder keeps everything that is not the set's, as
// root, and as the user 65534 with a lock file of its own where the row says so.
TEST_F(HostileSetFolders, AJournalRenamesNothingButTheSetsOwnEntries)
{
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        int particles;
        // Whether the store goes on; else it fails, naming the lock file and what to do.
        bool stored;
        bool asNobody;
    };
    const std::vector<Row> rows = {
        {"another set that is the user's folder, as the old set",
         [&] { writeJournal({"D/S", "D/home/docs"}, "D/home/docs", {}); }, 3, true, true},
        {"a folder that the journal calls a set, moved beside the set",
         [&] { writeJournal({"D/S", "D/victims/v"}, QString(), {{"D/victims/v", "D/S.stolen"}}); }, 3, true, true},
        {"a link in the set's place",
         [&] {
             QDir(set).removeRecursively();
             Link(QStringLiteral("victims/v"), set);
             writeJournal({"D/S"}, QString(), {{"D/S/secret.txt", "D/S.stolen"}});
         },
         -1, true, false},
        {"a link in the set's place, renamed into its old set",
         [&] {
             QDir(set).removeRecursively();
             Link(QStringLiteral("victims/v"), set);
             writeJournal({"D/S"}, QString(), {{"D/S/secret.txt", discarded() + QStringLiteral("/secret.txt")}});
         },
         -1, false, false},
        {"a link in the set's folder",
         [&] {
             Link(QStringLiteral("../victims/v"), set + QStringLiteral("/link"));
             writeJournal({"D/S"}, discarded(),
                          {{"D/S/link/secret.txt", discarded() + QStringLiteral("/secret.txt")}});
         },
         3, false, false},
        {"a link beside the set",
         [&] {
             Link(QStringLiteral("victims/v"), in("S.link"));
             writeJournal({"D/S"}, QString(), {{"D/S.link/secret.txt", "D/S.stolen"}});
         },
         3, true, false},
        {"a name beside the set that begins like it",
         [&] { writeJournal({"D/S"}, QString(), {{"D/S.notes", "D/S.gone"}}); }, 3, true, false},
        {"a path cut at a NUL",
         [&] {
             const QString cut = QStringLiteral("D/victims/v") + QChar(0);
             writeJournal({"D/S", cut}, QString(), {{cut, "D/S.stolen"}});
         },
         3, true, false},
    };
    for (const Row& row : rows) {
        for (const bool nobody : {false, true}) {
            if (nobody && (!row.asNobody || ::geteuid() != 0))
                continue;
            SCOPED_TRACE(std::string(row.name) + (nobody ? ", as the user 65534" : ", as the process's user"));
            makeFolder();
            row.arrange();
            if (nobody)
                OwnTree(folder, Nobody);
            const QStringList before = Digest(folder, set);
            if (nobody) {
                const int particles = AsNobody(folder, [&] { return ParticlesIn(set); });
                if (particles < 0)
                    GTEST_SKIP() << "the temporary folder is not reachable by another user";
                EXPECT_EQ(particles, row.particles);
            } else {
                EXPECT_EQ(ParticlesIn(set), row.particles);
                if (row.particles > 0) {
                    EXPECT_TRUE(SetApi::C_SetFactory::Instance().Open(set, false)->IsOpen());
                }
            }
            EXPECT_EQ(Digest(folder, set), before);
            if (nobody)
                continue;
            ExpectStoreGoesOnOrNamesTheLock(set, folder, lock, row.stored);
            EXPECT_EQ(Digest(folder, set), before);
        }
    }
}

// What a lock file holds that is no journal to follow (bytes of no journal, a journal cut short,
// another user's file, a file too large, a link, a pipe, a folder), or a journal of this code whose
// rename cannot be done, which is undone: the set reads as it lies, with one log line however often
// it is read, and a store goes on, setting the file aside, or fails at once naming the file and
// saying what to do.
TEST_F(HostileSetFolders, WhatALockFileHoldsNeitherBlocksTheSetNorIsObeyed)
{
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        bool stored;
        bool asRoot = false;
    };
    const std::vector<Row> rows = {
        {"bytes of no journal", [&] { FileTest::write(lock, "14 bytes here!"); }, true},
        {"a journal cut short",
         [&] {
             writeJournal({"D/S"}, discarded(), {{"D/S", discarded()}});
             FileTest::write(lock, FileTest::read(lock).chopped(3));
         },
         true},
        {"another user's file",
         [&] {
             writeJournal({"D/S"}, discarded(), {{"D/S", discarded()}});
             Own(lock, Nobody);
         },
         true, true},
        {"a file too large",
         [&] {
             FileTest::write(lock, "brindle-swap 1 ");
             ASSERT_EQ(::truncate(QFile::encodeName(lock).constData(), FS::LargestSwapJournal + 1), 0);
         },
         true},
        {"a link to the user's file", [&] { Link(QStringLiteral("victims/v/secret.txt"), lock); }, true},
        {"a link to nothing", [&] { Link(QStringLiteral("nothing"), lock); }, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); }, true},
        {"an empty folder", [&] { QDir().mkpath(lock); }, true},
        {"a folder that holds a file",
         [&] {
             QDir().mkpath(lock);
             FileTest::write(lock + QStringLiteral("/file"), "file");
         },
         false},
        {"a journal whose rename cannot be done",
         [&] {
             FileTest::write(set + QStringLiteral("/extra"), "extra");
             writeJournal({"D/S"}, discarded(), {{"D/S/extra", discarded() + QStringLiteral("/gone/extra")}});
         },
         true},
    };
    for (const Row& row : rows) {
        if (row.asRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(row.name);
        makeFolder();
        row.arrange();
        const QStringList before = Digest(folder, set);
        {
            const StoreTest::SwapLog log;
            EXPECT_EQ(ParticlesIn(set), 3);
            EXPECT_TRUE(SetApi::C_SetFactory::Instance().Open(set, false)->IsOpen());
            EXPECT_EQ(ParticlesIn(set), 3);
            EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        }
        ExpectStoreGoesOnOrNamesTheLock(set, folder, lock, row.stored);
        if (!row.stored) {
            EXPECT_EQ(ParticlesIn(set), 3);
        }
        EXPECT_EQ(Digest(folder, set), before);
    }
}

// A process of another user holds the lock of a set in a shared folder and never lets go: a read
// gives the set within a few seconds, a store fails as soon, naming the lock file and its user, and
// once the holder is gone the next store goes on.
TEST_F(HostileSetFolders, ALockThatAnotherUsersProcessHoldsKeepsNoReadOrStoreWaiting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser has a child of another user";
    makeFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QStringList before = Digest(folder, set);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        char held = 'n';
        if (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0) {
            const int handle = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (handle >= 0 && ::flock(handle, LOCK_EX) == 0)
                held = 'y';
        }
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    // The holder goes with the test, however the test ends.
    const std::unique_ptr<pid_t, std::function<void(pid_t*)>> end(&holder, [](pid_t* child) {
        if (*child > 0) {
            ::kill(*child, SIGKILL);
            ::waitpid(*child, nullptr, 0);
        }
    });
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (held != 'y')
        GTEST_SKIP() << "the temporary folder is not reachable by another user";
    const auto bound = FS::SwapLockPatience + std::chrono::seconds(3);
    const StoreTest::SwapLog log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ParticlesIn(set), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    start = std::chrono::steady_clock::now();
    const QString refusal = Refusal([&] { C_ParticleFieldSet::Store(set, *Field(5), 0); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    EXPECT_TRUE(refusal.contains(lock) && refusal.contains(QStringLiteral("65534"))) << refusal.toStdString();
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join(QLatin1Char('\n')).toStdString();
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    holder = 0;
    EXPECT_EQ(Digest(folder, set), before);
    C_ParticleFieldSet::Store(set, *Field(5), 0);
    EXPECT_EQ(ParticlesIn(set), 5);
    EXPECT_EQ(StoreTest::PartsIn(folder), QStringList());
}

// A file with another name in the place of the lock file (a hard link that a user made, or that an
// archive unpacked over the set): a store, or a copy onto the set, never writes or empties it; the
// name in the lock's place goes, the store goes on, and the file keeps its bytes under its other name.
TEST_F(HostileSetFolders, AFileOfMoreNamesInTheLockPlaceIsNeverWritten)
{
    struct Row
    {
        const char* name;
        std::function<void()> change;
        int particles;
    };
    const std::vector<Row> rows = {
        {"a store", [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }, 5},
        {"a copy onto the set",
         [&] {
             C_ParticleFieldSet::Store(in("T"), *Field(7), 0);
             ASSERT_TRUE(SetApi::C_SetFactory::Instance().Copy(in("T"), set, true, true));
         },
         7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeFolder();
        const QString thesis = in("home/docs/letter.txt");
        FileTest::write(thesis, QByteArray(3 * 1048576, 't'));
        ASSERT_EQ(::link(QFile::encodeName(thesis).constData(), QFile::encodeName(lock).constData()), 0);
        const StoreTest::SwapLog log;
        row.change();
        EXPECT_EQ(ParticlesIn(set), row.particles);
        EXPECT_EQ(FileTest::read(thesis), QByteArray(3 * 1048576, 't'));
        EXPECT_FALSE(QFileInfo(lock).exists());
        const QString logged = log.lines().join(QLatin1Char('\n'));
        EXPECT_TRUE(logged.contains(QStringLiteral("names"))) << logged.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(thesis).constData(), &status), 0);
        EXPECT_EQ(status.st_nlink, 1u);
    }
}

// What another user put in the lock file's place in a shared sticky folder, where the set's owner may
// not remove it, never lets a store swap without a lock and a journal: the store fails at once,
// naming the file and saying to remove it, and the set and everything beside it stay as they were.
// Where the folder lets the store remove another user's empty file, it takes a lock of its own.
TEST_F(HostileSetFolders, AnotherUsersFileInTheLockPlaceLetsNoStoreSwapWithoutALock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser has a child of another user";
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        int folderMode;
        bool stored;
    };
    const auto anotherUsersEmptyFile = [&] {
        FileTest::write(lock, QByteArray());
        ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 4321, 4321), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0666), 0);
    };
    const std::vector<Row> rows = {
        {"a file of root's that the user may not open",
         [&] {
             FileTest::write(lock, QByteArray());
             ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
         },
         01777, false},
        {"an empty file of another user that anyone may write", anotherUsersEmptyFile, 01777, false},
        {"a hard link to a file of root's",
         [&] {
             FileTest::write(in("root.txt"), "root's");
             ASSERT_EQ(::link(QFile::encodeName(in("root.txt")).constData(), QFile::encodeName(lock).constData()), 0);
         },
         01777, false},
        {"an empty file of another user in a folder without the sticky bit", anotherUsersEmptyFile, 0777, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeFolder();
        OwnTree(set, Nobody);
        Own(set + QStringLiteral(".set"), Nobody);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(row.folderMode)), 0);
        row.arrange();
        const QStringList before = Digest(folder, set);
        const auto start = std::chrono::steady_clock::now();
        const std::string refusal = InChild(folder, true, [&] {
            C_ParticleFieldSet::Store(set, *Field(5), 0);
            return std::string();
        });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        if (refusal == "<unreached>")
            GTEST_SKIP() << "the temporary folder is not reachable by another user";
        // Nothing of the store is left beside the set: no part, no old set.
        const QStringList parts = StoreTest::PartsIn(folder);
        if (row.stored) {
            EXPECT_EQ(refusal, std::string());
            EXPECT_EQ(ParticlesIn(set), 5);
        } else {
            const QString text = QString::fromStdString(refusal);
            EXPECT_TRUE(text.contains(lock) && text.contains(QStringLiteral("emove"))) << refusal;
            EXPECT_EQ(parts, QStringList{QFileInfo(lock).fileName()});
            EXPECT_EQ(ParticlesIn(set), 3);
            EXPECT_EQ(Digest(folder, set), before);
        }
    }
}

// A pipe where a reader expects a file (a data file of a particle set or of an image set, a buffer
// file given to the buffer import) is refused at once, naming it; nothing waits for a writer.
TEST_F(HostileSetFolders, APipeWhereAFileBelongsIsRefusedAtOnce)
{
    const auto particles = [&] {
        RTE::DummyActivityControl control;
        C_ParticleFieldSet::Open(set)->LoadParticleField(control, nullptr);
        return std::string("read");
    };
    struct Row
    {
        const char* name;
        QString pipe;
        std::function<std::string()> read;
    };
    makeFolder();
    const QString images = in("images");
    {
        SetApi::C_Set imageSet(images, QStringLiteral("images"), SetApi::I_Set::SET_TYPE_IMAGE);
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        buffer->CreateImageFrame(4, 4, 1, BufferApi::DT_WORD);
        imageSet.StoreBuffer(buffer.get(), 0);
        imageSet.StoreBuffer(buffer.get(), 1);
    }
    const std::vector<Row> rows = {
        {"snapshots.bin", set + QStringLiteral("/snapshots.bin"), particles},
        {"info.bin", set + QStringLiteral("/info.bin"), particles},
        {"attributes.attr", set + QStringLiteral("/attributes.attr"), particles},
        {"an image set's second file", images + QStringLiteral("/B00002.im7"),
         [&] {
             const std::unique_ptr<BufferApi::I_Buffer> loaded =
                 SetApi::C_SetFactory::Instance().Open(images, false)->LoadBuffer(1);
             return std::string(loaded ? "read" : "not read");
         }},
        {"a buffer file to import", in("frame.im7"),
         [&] {
             const std::unique_ptr<BufferApi::I_Buffer> imported(BufferApi::ImportBuffer(in("frame.im7"), {}));
             return std::string(imported ? "read" : "not read");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file goes aside while the pipe takes its place, and comes back for the next row.
        const QString kept = in("kept");
        const bool keeps = QFile::rename(row.pipe, kept);
        ASSERT_EQ(::mkfifo(QFile::encodeName(row.pipe).constData(), 0600), 0);
        const std::string text = InChild(folder, false, row.read);
        EXPECT_NE(text, "<still waiting>");
        EXPECT_NE(text, "read");
        if (text != "not read") {
            EXPECT_EQ(QString::fromStdString(text), row.pipe + QStringLiteral(" is not a regular file"));
        }
        QFile::remove(row.pipe);
        if (keeps) {
            ASSERT_TRUE(QFile::rename(kept, row.pipe));
        }
    }
}

// A refusal says what lies there: a folder with files in the lock file's place is called so, also for
// the superuser; a store into a folder that may not be written names that folder.
TEST_F(HostileSetFolders, ARefusalSaysWhatLiesThere)
{
    makeFolder();
    QDir().mkpath(lock);
    FileTest::write(lock + QStringLiteral("/file"), "file");
    const QString refusal = Refusal([&] { C_ParticleFieldSet::Store(set, *Field(5), 0); });
    EXPECT_TRUE(refusal.contains(lock + QStringLiteral(", where its swap lock belongs, is a folder that holds files")))
        << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("may not remove"))) << refusal.toStdString();

    makeFolder();
    const bool root = ::geteuid() == 0;
    if (root) {
        OwnTree(folder, Nobody);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const std::string stored = InChild(folder, root, [&] {
        C_ParticleFieldSet::Store(set, *Field(5), 0);
        return std::string("stored");
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (stored == "stored" || stored == "<unreached>")
        GTEST_SKIP() << "file modes do not bind this user here";
    EXPECT_EQ(QString::fromStdString(stored),
              QStringLiteral("Can't store the set %1: the folder %2 may not be written: %3")
                  .arg(set, folder, qt_error_string(EACCES)));
}

} // namespace

} // namespace hostile_set_folders_test_file
