// A set whose owner changes it while the superuser works on it: a process of the user 65534 keeps
// exchanging a folder and a file of every set and part of that user with links to a folder and a
// file of root's (renameat2 with RENAME_EXCHANGE), while root stores over the set, removes it,
// empties the trash can that holds it, copies it in every form and moves it to another file system.
// Nothing of root's outside the sets changes (an lstat digest of the victim folder, its owners,
// modes, sizes, links and bytes, after every operation), and no copy holds the victim's bytes.
#include "ParticleSetStoreSupport.h"
#include "SetFactoryTestSupport.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/SetTrashCan.h"
#include "Cohort/XYPlotSet.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/EntriesDigest.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Tessera/XYPlot.h"
#include "Tessera/XYPlotList.h"
#include "Trellis/LinearScale.h"

#include <QDirIterator>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace raced_set_folders_test_file {

namespace {

using SetApi::C_ParticleFieldSet;
using SetApi::C_SetFactory;

constexpr uid_t Nobody = 65534;
// How long each operation is raced.
constexpr std::chrono::milliseconds RaceTime{2000};
const QByteArray VictimBytes = "bytes of the victim's own, 7c1e";

// The racer's own steps, plain system calls in a child process: in the folder, "sub" becomes a
// folder with a file of the racer's where it is missing, and "data.im7" a file, and both keep being
// exchanged with links to the victim's folder and file.
void RaceIn(const std::string& folder, const std::string& victimFolder, const std::string& victimFile, int rounds,
            int report)
{
    const std::string sub = folder + "/sub";
    const std::string data = folder + "/data.im7";
    const std::string subLink = folder + "/.sub-link";
    const std::string dataLink = folder + "/.data-link";
    struct stat status {};
    if (::lstat(sub.c_str(), &status) != 0)
        ::mkdir(sub.c_str(), 0777);
    if (::lstat(sub.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        const int decoy = ::open((sub + "/secret.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (decoy >= 0 && ::write(decoy, "decoy", 5) == 5)
            ::close(decoy);
    }
    if (::lstat(data.c_str(), &status) != 0) {
        const int decoy = ::open(data.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (decoy >= 0 && ::write(decoy, "decoy", 5) == 5)
            ::close(decoy);
    }
    ::symlink(victimFolder.c_str(), subLink.c_str());
    ::symlink(victimFile.c_str(), dataLink.c_str());
    for (int i = 0; i < rounds; ++i) {
        const bool exchanged = ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, subLink.c_str(), RENAME_EXCHANGE) == 0;
        ::renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, dataLink.c_str(), RENAME_EXCHANGE);
        if (exchanged && i == 0 && ::write(report, "x", 1) != 1)
            ::_exit(1);
    }
}

// A folder D of sets that a child of the user 65534 races in, a victim folder of root's beside it
// ("victims/v" with a file of 0600 and a folder of 0500 that holds one), and a folder of another
// file system for moves.
class RacedSetFolders : public SetFactoryTest::SetFolder
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only the superuser has a child of another user";
        SetFolder::SetUp();
        // Reachable by another user, as a shared folder is.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        factory.EnableCache(false);
        folder = in("D");
        QDir().mkpath(folder + "/trash");
        QDir().mkpath(in("copies"));
        victim = in("victims/v");
        QDir().mkpath(victim + "/locked");
        FileTest::write(victim + "/secret.txt", VictimBytes);
        FileTest::write(victim + "/locked/inner.txt", VictimBytes);
        for (const auto& [path, mode] : {std::pair{victim + "/secret.txt", 0600}, {victim + "/locked/inner.txt", 0600},
                                         {victim + "/locked", 0500}})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        victims = victimsNow();
    }

    void TearDown() override
    {
        stopRacer();
        if (!victim.isEmpty())
            ::chmod(QFile::encodeName(victim + "/locked").constData(), 0700);
        SetFolder::TearDown();
    }

    QStringList victimsNow() const { return EntriesDigest::BesideSets(in("victims"), {}); }

    // The racer works in every folder of the user 65534 directly in the folders given: sets, and
    // the parts and old sets of stores.
    void startRacer(const QStringList& watched)
    {
        std::vector<std::string> folders;
        for (const QString& path : watched)
            folders.push_back(QFile::encodeName(path).toStdString());
        const std::string victimFolder = QFile::encodeName(victim).toStdString();
        const std::string victimFile = victimFolder + "/secret.txt";
        int reports[2];
        ASSERT_EQ(::pipe2(reports, O_CLOEXEC), 0);
        m_racer = ::fork();
        ASSERT_GE(m_racer, 0);
        if (m_racer == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(1);
            for (;;) {
                for (const std::string& watchedFolder : folders) {
                    DIR* listing = ::opendir(watchedFolder.c_str());
                    if (listing == nullptr)
                        continue;
                    std::vector<std::string> mine;
                    std::vector<std::string> parts;
                    while (const dirent* entry = ::readdir(listing)) {
                        const std::string name = entry->d_name;
                        const std::string path = watchedFolder + "/" + name;
                        struct stat status {};
                        if (name == "." || name == ".." || ::lstat(path.c_str(), &status) != 0
                            || !S_ISDIR(status.st_mode))
                            continue;
                        if (status.st_uid == Nobody)
                            mine.push_back(path);
                        else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
                            parts.push_back(path);
                    }
                    ::closedir(listing);
                    // The part of a store that root still fills is waited for until root gives it away,
                    // and raced in for as long as root may walk it then.
                    for (const std::string& part : parts) {
                        for (int tries = 0; tries < 100000; ++tries) {
                            if (::mkdir((part + "/sub").c_str(), 0777) == 0 || errno != EACCES) {
                                RaceIn(part, victimFolder, victimFile, 4096, reports[1]);
                                break;
                            }
                        }
                    }
                    for (const std::string& path : mine)
                        RaceIn(path, victimFolder, victimFile, 64, reports[1]);
                }
            }
        }
        ::close(reports[1]);
        m_reports = reports[0];
        ::fcntl(m_reports, F_SETFL, O_NONBLOCK);
    }

    // Stops the racer; how often it exchanged a folder with a link.
    int stopRacer()
    {
        if (m_racer <= 0)
            return 0;
        ::kill(m_racer, SIGKILL);
        ::waitpid(m_racer, nullptr, 0);
        m_racer = 0;
        int exchanges = 0;
        char bytes[256];
        for (ssize_t got; (got = ::read(m_reports, bytes, sizeof bytes)) > 0;)
            exchanges += int(got);
        ::close(m_reports);
        return exchanges;
    }

    // Runs the step again and again for RaceTime while the racer works, each time with a number of
    // its own, until the victim folder changes or the step finds the victim's bytes.
    void race(const QStringList& watched, const std::function<bool(int)>& step)
    {
        victims = victimsNow();
        startRacer(watched);
        const auto end = std::chrono::steady_clock::now() + RaceTime;
        for (int steps = 0; std::chrono::steady_clock::now() < end;) {
            const bool clean = step(steps++);
            const QStringList now = victimsNow();
            if (!clean || now != victims) {
                EXPECT_TRUE(clean) << "a copy holds the victim's bytes after " << steps << " steps";
                EXPECT_EQ(now, victims) << "after " << steps << " steps";
                break;
            }
        }
        EXPECT_GT(stopRacer(), 0) << "the racer never exchanged a folder";
    }

    // A new set of the user 65534 in D, under a name that no set had before: its ".set" file, a data
    // file, and a folder of its own. What the racer made of a set that stays is never written into.
    QString makeSet()
    {
        const QString set = folder + QStringLiteral("/S%1").arg(m_sets++);
        EXPECT_FALSE(QFileInfo::exists(set) || QFileInfo(set).isSymLink());
        SetFactoryTest::WriteNumberedSet(set);
        QDir().mkpath(set + "/sub");
        FileTest::write(set + "/sub/secret.txt", "decoy");
        GiveAway(set);
        GiveAway(set + ".set");
        return set;
    }

    // The set's own folder goes last: until then the racer may not change what lies in it, so that
    // no path that this walk takes leads through a link of the racer's to the victim.
    static void GiveAway(const QString& path)
    {
        QDirIterator walk(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            ::lchown(QFile::encodeName(walk.next()).constData(), Nobody, Nobody);
        ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody);
    }

    // Whether no file of the copy at the path (links not followed) holds the victim's bytes; the
    // copy is removed.
    static bool NoVictimBytesIn(const QString& path)
    {
        bool clean = true;
        QDirIterator walk(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = walk.next();
            struct stat status {};
            if (::lstat(QFile::encodeName(file).constData(), &status) == 0 && S_ISREG(status.st_mode)
                && FileTest::read(file).contains(VictimBytes)) {
                ADD_FAILURE() << file.toStdString() << " holds the victim's bytes";
                clean = false;
            }
        }
        QDir(path).removeRecursively();
        QFile::remove(path + ".set");
        return clean;
    }

    QString folder;
    QString victim;
    QStringList victims;
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;

private:
    pid_t m_racer = 0;
    int m_reports = -1;
    int m_sets = 0;
};

// Stores over a set of the user 65534 give the new set that user's owners and modes: the part is
// given away only once nothing in it is walked any more, and the old set goes through descriptors.
TEST_F(RacedSetFolders, StoresOverTheSetTouchNothingOfRoots)
{
    struct Row
    {
        const char* name;
        std::function<void(const QString&, int)> store;
    };
    const std::vector<Row> rows = {
        {"a particle field",
         [](const QString& set, int n) {
             C_ParticleFieldSet::Store(set, *ParticleSetStore::Field(unsigned(n % 5) + 1), 0);
         }},
        {"a plot set",
         [](const QString& set, int n) {
             std::vector<DataObjects::XYPlotPoint> points{{0.5, double(n), true, 0.0}};
             std::vector<DataObjects::XYPlot> plots;
             plots.emplace_back(QStringLiteral("p"), std::move(points), Mv::LinearScale(1.0, 0.0, QStringLiteral("s")),
                                Mv::LinearScale(1.0, 0.0, QStringLiteral("m")));
             const DataObjects::XYPlotList list(std::move(plots));
             SetApi::XYPlotSet::Create(set, QStringLiteral("T"))->AppendXYPlotList(list);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString set = folder + "/" + row.name;
        row.store(set, 0);
        QDir().mkpath(set + "/sub");
        FileTest::write(set + "/sub/secret.txt", "decoy");
        GiveAway(set);
        GiveAway(set + ".set");
        race({folder}, [&](int n) {
            try {
                row.store(set, n + 1);
            } catch (const RTE::Exception&) {
                // A store that the racer's changes stop is no harm done; what it touched is.
            }
            return true;
        });
        EXPECT_EQ(StoreTest::OwnerOf(set).user, Nobody);
    }
}

// Removals of a set of the user 65534, each form and the trash can, remove the set's own entries only.
TEST_F(RacedSetFolders, RemovalsRemoveNothingOfRoots)
{
    struct Row
    {
        const char* name;
        std::function<void(const QString&)> remove;
    };
    const std::vector<Row> rows = {
        {"Remove with an error text",
         [&](const QString& set) {
             QString error;
             factory.Remove(set, error);
         }},
        {"Remove with progress", [&](const QString& set) { factory.Remove(set, control, feedback, nullptr); }},
        {"the trash can, emptied",
         [&](const QString& set) {
             SetApi::SetTrashCan trash(folder + "/trash");
             trash.put(set);
             trash.empty();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        race({folder, folder + "/trash"}, [&](int) {
            row.remove(makeSet());
            return true;
        });
    }
}

// Every form of copy takes the set's own entries, links as links, and never the victim's bytes.
TEST_F(RacedSetFolders, CopiesTakeNothingOfRoots)
{
    struct Row
    {
        const char* name;
        std::function<void(const QString&, const QString&)> copy;
    };
    const std::vector<Row> rows = {
        {"the list copy",
         [&](const QString& set, const QString& target) {
             QDir().mkpath(target);
             factory.Copy(QStringList{set}, target, control, feedback, false);
         }},
        {"Copy with progress", [&](const QString& set, const QString& target) {
             factory.Copy(set, target, control, feedback, false, true);
         }},
        {"Copy by name, recursive",
         [&](const QString& set, const QString& target) { factory.Copy(set, target, true, false); }},
        {"Copy by name, flat", [&](const QString& set, const QString& target) { factory.Copy(set, target, false, true); }},
        {"CopyMultiSet", [&](const QString& set, const QString& target) { factory.CopyMultiSet(set, target); }},
    };
    const QString set = makeSet();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        race({folder}, [&](int n) {
            const QString target = in("copies") + QStringLiteral("/C%1").arg(n);
            row.copy(set, target);
            return NoVictimBytesIn(target);
        });
    }
}

// Moves to another file system copy the set and then remove it: neither half takes or removes
// anything of root's.
TEST_F(RacedSetFolders, MovesAcrossFileSystemsTakeAndRemoveNothingOfRoots)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brindle-raced-XXXXXX"));
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()).device() == QStorageInfo(folder).device())
        GTEST_SKIP() << "no second file system";
    struct Row
    {
        const char* name;
        std::function<void(const QString&, const QString&)> move;
    };
    const std::vector<Row> rows = {
        {"Move with progress",
         [&](const QString& set, const QString& target) { factory.Move(set, target, control, feedback, false); }},
        {"Move by name", [&](const QString& set, const QString& target) { factory.Move(set, target, false); }},
        {"the list move",
         [&](const QString& set, const QString& target) {
             QDir().mkpath(target);
             factory.Move(QStringList{set}, target, control, feedback, false);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        race({folder}, [&](int n) {
            const QString target = elsewhere.filePath(QStringLiteral("M%1").arg(n));
            row.move(makeSet(), target);
            return NoVictimBytesIn(target);
        });
    }
}

} // namespace

} // namespace raced_set_folders_test_file
