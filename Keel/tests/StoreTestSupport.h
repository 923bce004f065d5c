#pragma once

// Stores that replace what was there, tried as a user meets them: the modes and owners that a
// replaced file had, names as long as the file system allows, and stores that are killed half-way
// (SIGKILL) in a child process, after which the target must hold old or new data whole and the
// next store must leave nothing of the killed one behind.

#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/tests/OutputCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace StoreTest {

// The permission bits of the entry (not following a link); -1 when it is missing.
inline int ModeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

inline void SetMode(const QString& path, int mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

struct Owner
{
    uid_t user = 0;
    gid_t group = 0;
    bool operator==(const Owner&) const = default;
};

inline Owner OwnerOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return {status.st_uid, status.st_gid};
}

// An owner other than the process itself that an entry may be given: only the superuser gives
// entries away, so elsewhere there is none.
inline bool OtherOwner(Owner& owner)
{
    if (::geteuid() != 0)
        return false;
    owner = {4321, 4322};
    return true;
}

inline void GiveAway(const QString& path, const Owner& owner)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner.user, owner.group), 0) << path.toStdString();
}

// Lets file modes bind this process as they bind a user: the superuser gives up its power to pass
// them by, for good (a test does this in a child process). False when it cannot.
inline bool BoundByFileModes()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << capability);
        data[0].permitted &= ~(1u << capability);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The process's mode for new files, read without changing it for other threads for long.
inline int NewFileMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return int(0666 & ~mask);
}

// The modes of old files that a replacement keeps; writers that refuse to replace a file that may
// not be written skip the read-only one.
inline std::vector<int> OldModes(bool readOnlyReplaced)
{
    std::vector<int> modes{0600, 0640, 0664};
    if (readOnlyReplaced)
        modes.push_back(0444);
    return modes;
}

// A name of exactly `bytes` bytes in UTF-8 that ends in the extension: the letter or the
// character repeated, filled up with "a" where the character does not fit.
inline QString NameOfBytes(int bytes, const QString& extension, const QString& character = QStringLiteral("n"))
{
    const int characterBytes = int(character.toUtf8().size());
    QString name;
    int left = bytes - int(extension.toUtf8().size());
    for (; left >= characterBytes; left -= characterBytes)
        name += character;
    name += QString(left, QLatin1Char('a'));
    return name + extension;
}

// Names of 1, 200, 233, 254 and 255 bytes, and names near the limit in two-, three- and four-byte
// characters, each ending in the extension and within `most` bytes.
inline QStringList LongNames(const QString& extension, int most = 255)
{
    QStringList names;
    for (const int bytes : {1 + int(extension.toUtf8().size()), 200, 233, 254, 255})
        if (bytes <= most)
            names << NameOfBytes(bytes, extension);
    for (const QString& character : {QStringLiteral("\u00e9"), QStringLiteral("\u20ac"), QStringLiteral("\U0001F600")})
        names << NameOfBytes(most, extension, character) << NameOfBytes(most - 1, extension, character);
    return names;
}

// The parts among the entries below the folder, hidden ones too, by relative path.
inline QStringList PartsIn(const QString& folder)
{
    QStringList parts;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (RTE::FileSystem::IsPartName(walk.fileName()))
            parts << QDir(folder).relativeFilePath(path);
    }
    parts.sort();
    return parts;
}

// The entries directly in the folder, hidden ones too, sorted as QStringList sorts.
inline QStringList EntriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

inline QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// How long after its start a store is killed: from before its first byte to past its end.
inline std::vector<std::chrono::microseconds> KillDelays()
{
    std::vector<std::chrono::microseconds> delays;
    for (const int microseconds : {0, 200, 500, 1000, 2000, 3500, 5000, 8000, 12000, 20000, 35000, 60000})
        delays.emplace_back(microseconds);
    return delays;
}

// Runs the stores in a child process, one after the other without end, and kills the child with
// SIGKILL after the delay: the kill lands wherever the stores stand, usually in the middle of one.
// The child makes one store before the parent waits, so the delay counts from there and the kill
// meets stores as they run once warm (the first store of a child copies the pages it writes).
inline void KillStoresAfter(std::chrono::microseconds delay, const std::function<void(int round)>& store)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        try {
            store(0);
            const char ready = 'r';
            if (::write(ends[1], &ready, 1) != 1)
                ::_exit(1);
            for (int round = 1;; ++round)
                store(round);
        } catch (...) {
            ::_exit(2);
        }
    }
    ::close(ends[1]);
    char ready = 0;
    ASSERT_EQ(::read(ends[0], &ready, 1), 1);
    ::close(ends[0]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A store that fails ends the child before the kill: that is no interrupted store.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the stores of the child failed";
}

// Kills stores at every delay: after each kill `check` finds old or new data whole, and the next
// store of this process leaves no part of the killed ones in the folder. At least one kill must
// have left parts, or the cleaning was never tried.
inline void ExpectKilledStoresLeaveOldOrNewAndNoParts(const QString& folder,
                                                      const std::function<void(int round)>& store,
                                                      const std::function<void()>& check)
{
    int leftBehind = 0;
    const auto killAfter = [&](std::chrono::microseconds delay) {
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " microseconds");
        KillStoresAfter(delay, store);
        check();
        if (!PartsIn(folder).isEmpty())
            ++leftBehind;
        store(0);
        check();
        EXPECT_EQ(PartsIn(folder), QStringList());
    };
    for (const std::chrono::microseconds delay : KillDelays())
        killAfter(delay);
    // A small file's part lies in its folder for a moment of each store only: more kills, at delays
    // spread over a few stores, until one meets it.
    for (int extra = 0; leftBehind == 0 && extra < 200; ++extra)
        killAfter(std::chrono::microseconds(extra * 37 % 2000));
    EXPECT_GT(leftBehind, 0) << "no kill left a part behind";
}

// The step of a swap at which the child of `CutOffAt` kills itself.
inline int& KillStep()
{
    static int step = -1;
    return step;
}

inline void KillAtStep(int step)
{
    if (step == KillStep())
        ::raise(SIGKILL);
}

// The step for `CutOffAt` whose child sets no hook on the swap's steps: its work kills itself.
constexpr int NoSwapStep = -1;

// Whether the work, run in a child that kills itself with SIGKILL after the swap's step given, was
// cut off there; false when it ran to its end. Work that throws ends the child with a code of its
// own, which fails the test rather than passing for a cut-off.
inline bool CutOffAt(int step, const std::function<void()>& work)
{
    KillStep() = step;
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child process to cut off";
        return false;
    }
    if (child == 0) {
        if (step != NoSwapStep)
            RTE::FileSystem::SetSwapStepHook(&KillAtStep);
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the child that was cut off was not waited for";
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "the operation failed";
    return WIFSIGNALED(status);
}

// The warnings that swaps of sets log while it lives.
class SwapLog : public CategoryLog
{
public:
    SwapLog()
        : CategoryLog("brindle.keel.setswap")
    {
    }
};

} // namespace StoreTest
