// Swap locks on Linux: lock files held with flock (the kernel drops the lock when the holder's
// process ends, however it ends), opened relative to the folder of the set and never through a link.
#include "Keel/OperatingSystem/SwapLock.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/HalfPlacedSets.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RTE::FileSystem {

Q_LOGGING_CATEGORY(SetSwapLog, "brindle.keel.setswap")

namespace {

std::mutex& LoggedMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

} // namespace

namespace Private {

QString SwapKey(const QString& set)
{
    return QDir::cleanPath(QFileInfo(set).absoluteFilePath());
}

// Whether the line was not yet logged in the process under the key: the lock file, the entry as it
// lies and the cause. A process that opens a set again and again logs what it meets there once.
bool LogFirstTime(const QString& key)
{
    static std::set<QString> logged;
    const std::lock_guard lock(LoggedMutex());
    // A long-running process forgets what it logged rather than grow.
    if (logged.size() > 1024)
        logged.clear();
    return logged.insert(key).second;
}

void WarnOnce(const QString& key, const QString& line)
{
    if (LogFirstTime(key))
        qCWarning(SetSwapLog).noquote() << line;
}

// What a store that meets a journal that could not be finished is told.
QString UnfinishedRefusal(const QString& set, const QString& lock, const QString& why, const QString& aside)
{
    const QString old = aside.isEmpty() ? QString() : QStringLiteral(" (its old set lies aside at %1)").arg(aside);
    return QStringLiteral("The set %1 can't be changed: its swap lock %2 holds the journal of a swap that was cut off "
                          "and could not be finished (%3), so the set's entries stay as that swap left them%4. Once "
                          "the cause is mended, the next open of the set finishes the swap; to give it up, remove %2.")
        .arg(set, lock, why, old);
}

} // namespace Private

using namespace Private;

namespace {

// The lock files that the thread holds, so that it takes one again at no cost.
thread_local std::vector<QString> heldLocks;

// The user's name and number, or the number alone.
QString UserName(uid_t user)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(user);
    return QString::number(user);
}

// The entry as it lies, for log lines that are written once for the same entry and cause.
QString Identity(const struct stat& status)
{
    return QStringLiteral("%1:%2:%3.%4:%5")
        .arg(status.st_dev)
        .arg(status.st_ino)
        .arg(status.st_ctim.tv_sec)
        .arg(status.st_ctim.tv_nsec)
        .arg(status.st_size);
}

// Whether only the process's own user may open the lock file: then no other user's process can hold it.
bool OnlyOwnUserOpens(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & 077) == 0 && status.st_nlink == 1;
}

// How long the lock file is waited for: a stranger's swap may hold it for its own reasons.
std::chrono::seconds PatienceFor(bool own)
{
    return own ? OwnSwapLockPatience : SwapLockPatience;
}

// The lock files (device and node) that kept the process waiting for all of their patience: while
// one stays, it is tried once, not waited for again.
struct Waited
{
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};

Waited& WaitedFiles()
{
    static Waited waited;
    return waited;
}

// The descriptors of the lock files that the process's threads hold: a forked child gets them,
// and with them the locks, which no thread of the child lets go. It lets go of them at once.
struct HeldDescriptors
{
    std::mutex mutex;
    std::vector<int> handles;
};

HeldDescriptors& Held()
{
    static HeldDescriptors* held = new HeldDescriptors;
    return *held;
}

void NoteHeld(int handle)
{
    HeldDescriptors& held = Held();
    const std::lock_guard lock(held.mutex);
    held.handles.push_back(handle);
}

void ForgetHeld(int handle)
{
    HeldDescriptors& held = Held();
    const std::lock_guard lock(held.mutex);
    held.handles.erase(std::find(held.handles.begin(), held.handles.end(), handle));
}

// Before a fork the mutexes of the swap locks are taken, so that the child finds what they guard
// whole and them free; the child's descriptors of held lock files come to refer to nothing.

void BeforeFork()
{
    Held().mutex.lock();
    WaitedFiles().mutex.lock();
    LoggedMutex().lock();
}

void AfterForkInParent()
{
    LoggedMutex().unlock();
    WaitedFiles().mutex.unlock();
    Held().mutex.unlock();
}

void AfterForkInChild()
{
    HeldDescriptors& held = Held();
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Each descriptor stays taken, so that the lock that its thread's stack still names closes no other file.
    for (const int handle : held.handles)
        if (nothing >= 0)
            ::dup3(nothing, handle, O_CLOEXEC);
    if (nothing >= 0)
        ::close(nothing);
    held.handles.clear();
    heldLocks.clear();
    AfterForkInParent();
}

[[maybe_unused]] const int forkHandlers = ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);

// The process that holds the lock file, as /proc/locks names it, with its command's name.
QString HolderOf(const struct stat& status)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray file = QByteArray::number(major(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(status.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Waiters are marked "->"; holders are not.
        if (fields.size() < 6 || fields[1] == "->" || fields[1] != "FLOCK" || fields[5] != file)
            continue;
        const QByteArray pid = fields[4];
        QFile command(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
        const QByteArray name = command.open(QIODevice::ReadOnly) ? command.readAll().trimmed() : QByteArray();
        return name.isEmpty() ? QStringLiteral("the process %1").arg(QString::fromLatin1(pid))
                              : QStringLiteral("the process %1 (%2)").arg(QString::fromLatin1(pid), QString::fromLocal8Bit(name));
    }
    return QString();
}

enum class Wait { Held, TimedOut, Unavailable };

Wait WaitForLock(int handle, LockMode mode, const struct stat& status)
{
    const int operation = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
    Waited& waited = WaitedFiles();
    const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
    bool spent;
    {
        const std::lock_guard lock(waited.mutex);
        spent = waited.files.count(file) != 0;
    }
    using Clock = std::chrono::steady_clock;
    const bool own = OnlyOwnUserOpens(status);
    const Clock::time_point end = Clock::now() + (spent ? Clock::duration::zero() : Clock::duration(PatienceFor(own)));
    // A swap of the process's own user lets go within milliseconds: it is waited for in short steps.
    const std::chrono::microseconds longest(own ? 2000 : 10000);
    std::chrono::microseconds pause(100);
    for (;;) {
        if (::flock(handle, operation | LOCK_NB) == 0) {
            if (spent) {
                const std::lock_guard lock(waited.mutex);
                waited.files.erase(file);
            }
            return Wait::Held;
        }
        // A file system without locks holds nothing: the file stays for the next store, which finds it again.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Wait::Unavailable;
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            const std::lock_guard lock(waited.mutex);
            if (waited.files.size() > 1024)
                waited.files.clear();
            waited.files.insert(file);
            return Wait::TimedOut;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
        pause = std::min(pause * 2, longest);
    }
}

// What lies where the lock file of a set belongs: a lock file, something else (a link, a pipe, a
// folder), a file of more names than that one (a hard link), a file that this process may not open
// (another user's), nothing by now, or no lock file can be made (a folder that may not be written).
enum class LockEntry { File, Other, Linked, Closed, Gone, Unavailable };

// Opens the lock file in the folder, made there when there is none: a regular file of one name,
// neither followed where it is a link nor opened where it is anything else (a device may answer its
// opening), nor opened where it has other names, whose file a lock's writes would change.
LockEntry OpenLockFile(int folder, const QByteArray& name, int& handle, struct stat& status)
{
    handle = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0 && errno == EEXIST) {
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? LockEntry::Gone : LockEntry::Unavailable;
        if (!S_ISREG(status.st_mode))
            return LockEntry::Other;
        if (status.st_nlink > 1)
            return LockEntry::Linked;
        handle = ::openat(folder, name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0 && (errno == EACCES || errno == EPERM))
            return LockEntry::Closed;
        if (handle < 0)
            return errno == ENOENT || errno == ELOOP ? LockEntry::Gone : LockEntry::Unavailable;
    }
    if (handle < 0)
        return LockEntry::Unavailable;
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        Close(handle);
        return LockEntry::Gone;
    }
    if (status.st_nlink > 1) {
        Close(handle);
        return LockEntry::Linked;
    }
    return LockEntry::File;
}

// Whether the open lock file is still the entry of that name in the folder; its status, taken now,
// goes to `own`.
bool StillIn(int handle, int folder, const QByteArray& name, struct stat& own)
{
    struct stat there {};
    return ::fstat(handle, &own) == 0 && own.st_nlink > 0
           && ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && own.st_dev == there.st_dev
           && own.st_ino == there.st_ino;
}

QString KindOf(const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a link");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// What the lock file of the set holds, once it is locked: nothing, a journal to follow, or what is
// set aside, with the cause. A journal is one to follow only where the lock files of every set that
// it names hold it as well.
struct LockContent
{
    std::optional<SwapJournal> journal;
    QString cause;
};

LockContent Inspect(int handle, int folder, const QString& key)
{
    const QFileInfo set(key);
    SwapJournalReading reading = ReadSwapJournal(handle, folder, set.fileName());
    if (!reading.journal)
        return {std::nullopt, reading.refusal};
    const QByteArray own = SwapIdentity(folder, {});
    for (const SwapJournalSet& named : reading.journal->sets) {
        if (named.folder == own && named.name == set.fileName())
            continue;
        const QString path = SwapJournalSetPath(named, set.absolutePath(), own);
        if (path.isEmpty() || SwapJournalIdOf(path) != reading.journal->id)
            return {std::nullopt, QStringLiteral("it names %1, whose swap lock does not hold it")
                                      .arg(path.isEmpty() ? named.hint + QLatin1Char('/') + named.name : path)};
    }
    return {std::move(reading.journal), QString()};
}

} // namespace

SwapLock::SwapLock(const QString& target, LockMode mode, SwapFinisher finish) : m_target(target), m_mode(mode)
{
    acquire(finish);
}

SwapLock::SwapLock(const QString& target, LockMode mode, Raw) : m_target(target), m_mode(mode)
{
    acquire(nullptr);
}

int SwapLock::take(struct stat& status)
{
    const QByteArray name = Native(QFileInfo(m_path).fileName());
    const bool shared = m_mode == LockMode::Shared;
    // What a reader meets and what a store does about it are a line each.
    const auto keyOf = [&](const char* what, const struct stat& status) {
        const QString road = shared ? QStringLiteral(", read ") : QStringLiteral(", stored ");
        return m_path + QLatin1Char(' ') + QLatin1String(what) + road + Identity(status);
    };
    for (;;) {
        int handle = -1;
        status = {};
        switch (OpenLockFile(m_folder, name, handle, status)) {
        case LockEntry::Gone:
            continue;
        case LockEntry::Unavailable:
            return -1;
        case LockEntry::Other: {
            const QString key = keyOf("other", status);
            if (shared) {
                WarnOnce(key, QStringLiteral("%1, where the swap lock of %2 belongs, is %3, no lock file: the set is "
                                             "read without the lock")
                                  .arg(m_path, m_target, KindOf(status)));
                return -1;
            }
            if (::unlinkat(m_folder, name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) == 0) {
                WarnOnce(key, QStringLiteral("%1, where the swap lock of %2 belongs, was %3, no lock file: it was "
                                             "removed")
                                  .arg(m_path, m_target, KindOf(status)));
                continue;
            }
            const bool holdsFiles = errno == ENOTEMPTY || errno == EEXIST;
            m_refusal = holdsFiles ? QStringLiteral("The set %1 can't be changed: %2, where its swap lock belongs, is a "
                                                    "folder that holds files, no lock file. Remove %2.")
                                         .arg(m_target, m_path)
                                   : QStringLiteral("The set %1 can't be changed: %2, where its swap lock belongs, is %3, "
                                                    "no lock file, and this process may not remove it. Remove %2.")
                                         .arg(m_target, m_path, KindOf(status));
            WarnOnce(key, m_refusal);
            return -1;
        }
        case LockEntry::Linked: {
            // Its file has other names: the lock's writes would change it, so only its name here goes.
            const QString key = keyOf("linked", status);
            if (shared) {
                WarnOnce(key, QStringLiteral("%1, where the swap lock of %2 belongs, is a file of %3 names, no lock "
                                             "file of its own: the set is read without the lock")
                                  .arg(m_path, m_target)
                                  .arg(status.st_nlink));
                return -1;
            }
            if (::unlinkat(m_folder, name.constData(), 0) == 0) {
                WarnOnce(key, QStringLiteral("%1, where the swap lock of %2 belongs, was a file of %3 names, no lock "
                                             "file of its own: that name was removed, the file keeps its others")
                                  .arg(m_path, m_target)
                                  .arg(status.st_nlink));
                continue;
            }
            m_refusal = QStringLiteral("The set %1 can't be changed: %2, where its swap lock belongs, is a file of %3 "
                                       "names (a hard link), no lock file of its own, and this process may not remove "
                                       "that name. Remove %2; the file keeps its other names.")
                            .arg(m_target, m_path)
                            .arg(status.st_nlink);
            WarnOnce(key, m_refusal);
            return -1;
        }
        case LockEntry::Closed: {
            // Whether its user's process holds it cannot be known: a store neither takes it nor removes it.
            const QString key = keyOf("closed", status);
            const QString user = UserName(status.st_uid);
            if (shared) {
                WarnOnce(key, QStringLiteral("The swap lock %1 of %2 is a file of the user %3 that this process may "
                                             "not open: the set is read without the lock")
                                  .arg(m_path, m_target, user));
                return -1;
            }
            m_refusal = QStringLiteral("The set %1 can't be changed: its swap lock %2 is a file of the user %3 that this "
                                       "process may not open, so no swap of it can be held to one store at a time. "
                                       "Should no program of that user be changing the set, remove %2.")
                            .arg(m_target, m_path, user);
            WarnOnce(key, m_refusal);
            return -1;
        }
        case LockEntry::File:
            break;
        }
        const Wait wait = WaitForLock(handle, m_mode, status);
        if (wait == Wait::TimedOut) {
            const QString user = UserName(status.st_uid);
            const QString seconds = QString::number(PatienceFor(OnlyOwnUserOpens(status)).count());
            const QString holder = HolderOf(status);
            const QString by = holder.isEmpty() ? QStringLiteral("another process") : holder;
            const QString key = keyOf("held", status);
            if (shared) {
                WarnOnce(key, QStringLiteral("The swap lock %1 of %2, a file of the user %3, is held by %5 for more "
                                             "than %4 s: the set is read without it")
                                  .arg(m_path, m_target, user, seconds, by));
            } else {
                m_refusal = QStringLiteral("The set %1 can't be changed now: its swap lock %2, a file of the user %3, "
                                           "is held by %5 for more than %4 s. Should no program of that user be "
                                           "changing the set, remove %2.")
                                .arg(m_target, m_path, user, seconds, by);
                WarnOnce(key, m_refusal);
            }
        }
        if (wait != Wait::Held) {
            Close(handle);
            return -1;
        }
        // The holder before removed the file it held: this one is no longer the lock of the set.
        if (!StillIn(handle, m_folder, name, status)) {
            Close(handle);
            continue;
        }
        // Another user's file may be written by that user while it holds a journal: a store, which
        // holds it now, puts a lock file of its own in its place, or does not go on at all.
        if (!shared && status.st_uid != ::geteuid() && status.st_size == 0) {
            const QString key = keyOf("foreign", status);
            const QString user = UserName(status.st_uid);
            if (::unlinkat(m_folder, name.constData(), 0) == 0) {
                WarnOnce(key, QStringLiteral("The swap lock %1 of %2 was a file of the user %3: it was removed, and "
                                             "the store takes a lock file of its own")
                                  .arg(m_path, m_target, user));
                Close(handle);
                continue;
            }
            m_refusal = QStringLiteral("The set %1 can't be changed: its swap lock %2 is a file of the user %3 that this "
                                       "process may not remove, and a swap writes its journal only into a lock file of "
                                       "its own. Should no program of that user be changing the set, remove %2.")
                            .arg(m_target, m_path, user);
            WarnOnce(key, m_refusal);
            Close(handle);
            return -1;
        }
        return handle;
    }
}

void SwapLock::acquire(SwapFinisher finish)
{
    m_path = PartPath(m_target, PartKind::Lock, 0);
    if (std::find(heldLocks.begin(), heldLocks.end(), m_path) != heldLocks.end()) {
        m_again = true;
        return;
    }
    m_folder = ::open(Native(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return;
    const QString key = SwapKey(m_target);
    const QByteArray name = Native(QFileInfo(m_path).fileName());
    // The swaps that this lock tried to finish, and why the last one was not finished.
    std::optional<std::uint64_t> attempted;
    int attempts = 0;
    QString unfinished;
    bool placed = false;
    for (;;) {
        struct stat status {};
        int handle = take(status);
        if (handle < 0)
            return;
        // An empty lock file, as its status since the lock was taken shows, holds nothing to read.
        LockContent content = status.st_size == 0 ? LockContent{} : Inspect(handle, m_folder, key);
        if (content.journal) {
            // A swap that its holder left half-way is finished under the locks of all its sets; should
            // that fail, the lock is taken as it is.
            if (finish != nullptr && attempted != content.journal->id && attempts < 3) {
                Close(handle);
                attempted = content.journal->id;
                ++attempts;
                unfinished = finish(key);
                continue;
            }
            if (finish == nullptr)
                m_journal = std::make_unique<SwapJournal>(std::move(*content.journal));
            else if (!unfinished.isEmpty() && attempted == content.journal->id)
                m_refusal = unfinished;
            else
                m_refusal = UnfinishedRefusal(m_target, m_path, QStringLiteral("see the log"),
                                              content.journal->aside
                                                  ? QFileInfo(m_path).absolutePath() + QLatin1Char('/')
                                                        + content.journal->aside->names.join(QLatin1Char('/'))
                                                  : QString());
        } else if (!content.cause.isEmpty()) {
            const QString logged = m_path
                                   + (m_mode == LockMode::Shared ? QStringLiteral(" aside, read ")
                                                                 : QStringLiteral(" aside, stored "))
                                   + content.cause + QLatin1Char(' ') + Identity(status);
            const QString what = QStringLiteral("The swap lock %1 of %2 holds no journal that is followed (%3)")
                                     .arg(m_path, m_target, content.cause);
            if (m_mode == LockMode::Shared) {
                WarnOnce(logged, what + QStringLiteral(": it is ignored"));
            } else if (status.st_uid == ::geteuid() && ::fstat(handle, &status) == 0 && status.st_nlink == 1) {
                // An exclusive holder sets it aside: what it held is no swap to finish. A file that has
                // other names by now is not emptied: only its name here goes.
                ::ftruncate(handle, 0);
                WarnOnce(logged, what + QStringLiteral(": it was emptied"));
            } else if (::unlinkat(m_folder, name.constData(), 0) == 0) {
                WarnOnce(logged, what + QStringLiteral(": it was removed"));
                Close(handle);
                continue;
            } else {
                m_refusal = QStringLiteral("The set %1 can't be changed: its swap lock %2, a file of the user %3, "
                                           "holds no journal that is followed (%4), and this process may not remove "
                                           "it. Remove %2.")
                                .arg(m_target, m_path, UserName(status.st_uid), content.cause);
                WarnOnce(logged, m_refusal);
                Close(handle);
                return;
            }
        }
        // A set that a swap left half-placed with no journal to follow is put whole first.
        if (finish != nullptr && !content.journal && !placed && LiesHalfPlaced(m_target)) {
            Close(handle);
            placed = true;
            unfinished = finish(key);
            continue;
        }
        m_handle = handle;
        NoteHeld(m_handle);
        heldLocks.push_back(m_path);
        return;
    }
}

SwapLock::~SwapLock()
{
    release();
}

const QByteArray& SwapLock::folderIdentity() const
{
    if (m_folderIdentity.isEmpty() && m_folder >= 0)
        m_folderIdentity = SwapIdentity(m_folder, {});
    return m_folderIdentity;
}

void SwapLock::refuseChange() const
{
    if (!m_refusal.isEmpty())
        RTE_THROW(Exception, m_refusal);
}

void SwapLock::release()
{
    if (m_again) {
        m_again = false;
        return;
    }
    if (m_handle >= 0) {
        heldLocks.erase(std::find(heldLocks.begin(), heldLocks.end(), m_path));
        ForgetHeld(m_handle);
        // The last holder removes the file, unless it holds the journal of a swap still to be finished.
        const QByteArray name = Native(QFileInfo(m_path).fileName());
        struct stat status {};
        if ((m_mode == LockMode::Exclusive || TryLock(m_handle) == Lock::Held)
            && StillIn(m_handle, m_folder, name, status) && status.st_size == 0)
            ::unlinkat(m_folder, name.constData(), 0);
        Close(m_handle);
    }
    Close(m_folder);
}

} // namespace RTE::FileSystem
