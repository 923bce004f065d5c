// Parts on Linux: created with O_EXCL, held with flock (the kernel drops the lock when the holder's
// process ends, however it ends), taken over by rename.
#include "Keel/OperatingSystem/PartFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

// More stores at once to one target than a program makes; beyond them a store is refused.
constexpr std::uint64_t MostParts = 1024;
// How often one number is tried again when its part went away under the store.
constexpr int TriesPerNumber = 4;
const QString SetSuffix = QStringLiteral(".set");

Q_LOGGING_CATEGORY(SetSwapLog, "brindle.keel.setswap")

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool Present(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

// Whether the open entry of that status is still the entry at the path: a cleaner may have removed
// it before the lock was taken.
bool StillAt(const struct stat& own, const QByteArray& path)
{
    struct stat there {};
    return own.st_nlink > 0 && ::lstat(path.constData(), &there) == 0 && own.st_dev == there.st_dev
           && own.st_ino == there.st_ino;
}

bool StillAt(int handle, const QByteArray& path)
{
    struct stat own {};
    return ::fstat(handle, &own) == 0 && StillAt(own, path);
}

enum class Lock { Held, Busy, Unavailable };

Lock TryLock(int handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return Lock::Held;
    // A file system without locks holds nothing: such parts are never taken for leftovers.
    return errno == EWOULDBLOCK || errno == EINTR ? Lock::Busy : Lock::Unavailable;
}

void Close(int& handle)
{
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

bool IsLink(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Walks the folders of the tree, links not followed: `visit` takes each folder with its status before
// it is listed and says whether it passes. True when every folder passed.
template <class Visit>
bool EveryFolder(const QByteArray& folder, const Visit& visit)
{
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return true;
    if (!visit(folder, status))
        return false;
    DIR* listing = ::opendir(folder.constData());
    // The owner opens it once it is made writable.
    if (listing == nullptr)
        return status.st_uid == ::geteuid();
    bool all = true;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            all = EveryFolder(folder + '/' + name, visit) && all;
    }
    ::closedir(listing);
    return all;
}

// Gives the folders of the tree that belong to the process's owner the owner's rights to change
// them, so that what is in them can go; links are not followed.
void MakeRemovable(const QByteArray& folder)
{
    EveryFolder(folder, [](const QByteArray& path, const struct stat& status) {
        if (status.st_uid == ::geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(path.constData(), (status.st_mode & 07777) | S_IRWXU);
        return true;
    });
}

// Removes the folder with everything in it, links as links.
bool RemoveTree(const QByteArray& folder)
{
    if (!Present(folder))
        return true;
    if (IsLink(folder))
        return ::unlink(folder.constData()) == 0;
    MakeRemovable(folder);
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), error);
    return !error;
}

bool RemoveLeftover(const QString& path, bool folder);

// Removes the ".set" file beside the folder at the path. True when none is left.
bool RemoveSetFile(const QString& path)
{
    const QByteArray file = Native(path + SetSuffix);
    return ::unlink(file.constData()) == 0 || !Present(file);
}

// Removes what killed saves of the file left beside it.
void RemoveFileLeftovers(const QString& file)
{
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        const QString leftover = PartPath(file, PartKind::File, number);
        if (!Present(Native(leftover)))
            return;
        RemoveLeftover(leftover, false);
    }
}

// Removes the ".set" file of a part set and what killed saves of it left beside it.
void RemoveSetFileOfPart(const QString& part)
{
    RemoveSetFile(part);
    RemoveFileLeftovers(part + SetSuffix);
}

// Removes the part at the path when no store holds it: a file, or a folder with everything in it
// (links, never what they point to) and the ".set" file beside it; a link in a folder's place goes as
// a link. True when it went.
bool RemoveLeftover(const QString& path, bool folder)
{
    const QByteArray native = Native(path);
    if (folder && IsLink(native))
        return RemoveSetTree(path);
    int handle =
        ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (handle < 0)
        return false;
    bool removed = false;
    // Held by this process, nobody can take the part over or remove it meanwhile.
    if (TryLock(handle) == Lock::Held && StillAt(handle, native)) {
        removed = folder ? RemoveTree(native) : ::unlink(native.constData()) == 0;
        if (removed && folder)
            RemoveSetFileOfPart(path);
    }
    Close(handle);
    return removed;
}

// How many free discarded numbers in a row end the search for leftovers: the removals that run at
// once leave gaps among the numbers taken.
constexpr int DiscardedGap = 8;

// Whether the lock file of the set holds the journal of a swap that was not finished: one that a
// kill cut off, whose finishing failed or was refused, or whose putting back failed. What such a
// swap moved stays where it lies, under whatever name, until the swap is finished.
bool HoldsJournal(const QString& lock)
{
    struct stat status {};
    if (::lstat(Native(lock).constData(), &status) != 0)
        return errno != ENOENT;
    return status.st_size > 0;
}

// Removes the old sets that swaps put under discarded names and that nobody removes any more; called
// under the set's swap lock. The log line of a swap that could not be finished names what stays.
void RemoveDiscarded(const QString& target)
{
    if (HoldsJournal(PartPath(target, PartKind::Lock, 0)))
        return;
    int free = 0;
    for (std::uint64_t number = 0; number < MostParts && free < DiscardedGap; ++number) {
        const QString path = PartPath(target, PartKind::Discarded, number);
        if (!Present(Native(path)) && !Present(Native(path + SetSuffix))) {
            ++free;
            continue;
        }
        free = 0;
        if (Present(Native(path)))
            RemoveLeftover(path, true);
        else
            RemoveSetFile(path);
    }
}

// Whether the ".set" file of a part lies there without its folder and stays. Every swap of this code
// moves both under the swap lock, so such a file is a leftover, unless the target's folder lies there
// without a ".set" file of its own: that is what an older swap cut off left of the set in the
// target's place, which needs the file.
bool OrphanSetFileKept(const QString& target, const QString& part)
{
    return Present(Native(part + SetSuffix)) && !Present(Native(part)) && Present(Native(target))
           && !Present(Native(target + SetSuffix));
}

// Removes the leftovers among the parts after `number` up to the first number that has none.
void RemoveLeftoversAfter(const QString& target, PartKind kind, std::uint64_t number)
{
    const bool folder = kind == PartKind::Set;
    for (std::uint64_t later = number + 1; later < MostParts; ++later) {
        const QString path = PartPath(target, kind, later);
        if (!Present(Native(path)) && !(folder && Present(Native(path + SetSuffix))))
            return;
        if (folder && OrphanSetFileKept(target, path))
            continue;
        if (!Present(Native(path)))
            RemoveSetFileOfPart(path);
        else
            RemoveLeftover(path, folder);
    }
}

// Creates the part of that number and takes its lock: the descriptor, with the part's status in
// `created`, or -1 with the errno in `failure`: EBUSY when another store holds that number, EAGAIN
// when a cleaner took it before the lock.
int CreatePart(const QString& path, bool folder, int& failure, struct stat& created)
{
    const QByteArray native = Native(path);
    int handle = -1;
    if (folder) {
        if (::mkdir(native.constData(), 0777) == 0)
            handle = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY);
    } else {
        handle = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (handle < 0) {
        failure = errno;
        return -1;
    }
    failure = 0;
    const Lock lock = TryLock(handle);
    // A cleaner that took the part before the lock has unlinked it; nobody else renames a part.
    if (lock != Lock::Busy && ::fstat(handle, &created) == 0 && created.st_nlink > 0)
        return handle;
    Close(handle);
    failure = lock == Lock::Busy ? EBUSY : EAGAIN;
    return -1;
}

// The first number whose part this store could make and lock, removing leftovers on the way. The
// part of a set is made under the set's swap lock, so that no swap moves parts meanwhile.
int AcquirePart(const QString& target, PartKind kind, QString& path, int& failure, struct stat& created)
{
    const bool folder = kind == PartKind::Set;
    std::optional<SwapLock> swap;
    if (folder) {
        swap.emplace(target);
        swap->refuseChange();
        RemoveDiscarded(target);
        // What a killed write of the set's own ".set" file left, a killed create for one, goes too.
        RemoveFileLeftovers(target + SetSuffix);
    }
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        path = PartPath(target, kind, number);
        if (folder && OrphanSetFileKept(target, path))
            continue;
        if (folder && !Present(Native(path)))
            RemoveSetFileOfPart(path);
        for (int attempt = 0; attempt < TriesPerNumber; ++attempt) {
            const int handle = CreatePart(path, folder, failure, created);
            if (handle >= 0) {
                RemoveLeftoversAfter(target, kind, number);
                return handle;
            }
            if (failure == EBUSY)
                break;
            if (failure == EAGAIN)
                continue;
            if (failure != EEXIST)
                return -1;
            if (!RemoveLeftover(path, folder))
                break;
        }
    }
    failure = EBUSY;
    return -1;
}

// Owner and group where the process may set them, else the group alone where that is allowed.
// True when the entry has both of `from`.
bool TakeOwner(int handle, const struct stat& own, const struct stat& from)
{
    if (own.st_uid == from.st_uid && own.st_gid == from.st_gid)
        return true;
    if (::fchown(handle, from.st_uid, from.st_gid) == 0)
        return true;
    return own.st_gid != from.st_gid && ::fchown(handle, uid_t(-1), from.st_gid) == 0 && own.st_uid == from.st_uid;
}

void ChangeOwnerAndMode(int handle, const struct stat& from, bool folder)
{
    struct stat own {};
    if (::fstat(handle, &own) != 0)
        return;
    // The mode bits are taken also where the owner is not: a stranger's file stays as closed.
    TakeOwner(handle, own, from);
    ::fchmod(handle, mode_t(KeptModeBits(from.st_mode, folder)));
}

// The longest name that a part takes: "." and 16 hex digits, ".", a number of up to 20 digits and ".part".
constexpr int LongestPartName = 43;

// The longest file name that the file system takes in the folder, or in the nearest folder above
// it that exists.
int LongestName(const QString& folder)
{
    QString existing = folder;
    for (;;) {
        errno = 0;
        const long longest = ::pathconf(Native(existing).constData(), _PC_NAME_MAX);
        if (longest > 0)
            return int(std::min<long>(longest, INT_MAX));
        // No limit at all.
        if (errno == 0)
            return INT_MAX;
        const QString above = QFileInfo(existing).absolutePath();
        if ((errno != ENOENT && errno != ENOTDIR) || above == existing)
            return NAME_MAX;
        existing = above;
    }
}

} // namespace

bool TakeOwnerAndMode(const QString& entry, const QString& from)
{
    struct stat status {};
    if (::stat(Native(from).constData(), &status) != 0)
        return false;
    int handle = ::open(Native(entry).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat own {};
    // A file takes after a file, a folder after a folder.
    const bool alike = handle >= 0 && ::fstat(handle, &own) == 0 && (own.st_mode & S_IFMT) == (status.st_mode & S_IFMT);
    if (alike)
        ChangeOwnerAndMode(handle, status, S_ISDIR(status.st_mode));
    Close(handle);
    return alike;
}

PartFile::PartFile(const QString& target)
{
    QString reason;
    create(target, reason);
    if (m_handle < 0)
        RTE_THROW(Exception, QStringLiteral("Unable to create file \"%1\": %2").arg(target, reason));
}

PartFile::PartFile(const QString& target, QString& reason)
{
    create(target, reason);
}

void PartFile::create(const QString& target, QString& reason)
{
    m_target = target;
    int failure = 0;
    struct stat created {};
    // A folder never gives its place to a file: the store is refused before anything is written.
    struct stat there {};
    if (::lstat(Native(target).constData(), &there) == 0 && S_ISDIR(there.st_mode)) {
        reason = qt_error_string(EISDIR);
        return;
    }
    m_handle = AcquirePart(target, PartKind::File, m_path, failure, created);
    if (m_handle < 0) {
        reason = qt_error_string(failure);
        return;
    }
    m_newFileMode = created.st_mode & 0777;
    // While it is written, the part of a file that exists is for its writer's eyes only; it takes the
    // file's own bits when it takes its place.
    struct stat old {};
    m_private = ::stat(Native(target).constData(), &old) == 0 && (m_newFileMode & 0077) != 0
                && ::fchmod(m_handle, mode_t(m_newFileMode & 0700)) == 0;
}

PartFile::~PartFile()
{
    discard();
    Close(m_handle);
}

QString PartFile::commit(std::optional<std::uint32_t> mode)
{
    m_mode = mode;
    return CommitParts({this});
}

bool PartFile::replaces() const
{
    // A part in the part of a set goes to the disk with the set, whatever it replaces there.
    return Present(Native(m_target)) && PlaceOf(m_target) == m_target;
}

QString PartFile::place()
{
    const QByteArray to = Native(m_target);
    struct stat old {};
    if (m_mode)
        ::fchmod(m_handle, mode_t(*m_mode));
    else if (::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ChangeOwnerAndMode(m_handle, old, false);
    else if (m_private)
        ::fchmod(m_handle, mode_t(m_newFileMode));
    if (::rename(Native(m_path).constData(), to.constData()) != 0) {
        const QString reason = qt_error_string(errno);
        discard();
        return reason;
    }
    m_placed = true;
    return QString();
}

QString CommitParts(const std::vector<PartFile*>& parts, std::size_t* failed)
{
    const auto failAt = [&](std::size_t index, const QString& reason) {
        for (std::size_t k = index; k < parts.size(); ++k)
            parts[k]->discard();
        if (failed != nullptr)
            *failed = index;
        return reason;
    };
    SyncBatch data;
    SyncBatch folders;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PartFile& part = *parts[i];
        if (part.m_handle < 0 || part.m_placed)
            return failAt(0, QStringLiteral("The part of %1 is gone.").arg(part.m_target));
        if (part.replaces()) {
            data.file(part.m_handle, part.m_target);
            folders.folder(QFileInfo(part.m_target).absolutePath());
        }
    }
    if (const QString failure = data.sync(); !failure.isEmpty())
        return failAt(0, failure);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (const QString reason = parts[i]->place(); !reason.isEmpty()) {
            folders.sync();
            return failAt(i, reason);
        }
    }
    const QString failure = folders.sync();
    if (!failure.isEmpty() && failed != nullptr)
        *failed = parts.size() - 1;
    return failure;
}

void PartFile::discard()
{
    if (m_handle < 0 || m_placed)
        return;
    ::unlink(Native(m_path).constData());
    m_placed = true;
}

PartFolder::PartFolder(const QString& target)
{
    int failure = 0;
    struct stat created {};
    m_handle = AcquirePart(target, PartKind::Set, m_path, failure, created);
    // Beyond the numbers that stores take, so that none of them ever meets it.
    if (m_handle < 0)
        m_path = PartPath(target, PartKind::Set, MostParts + (QRandomGenerator::system()->generate64() >> 2));
    Private::NoteSetPart(m_path, target);
}

PartFolder::~PartFolder()
{
    Private::ForgetSetPart(m_path);
    Close(m_handle);
}

void RefuseTooLongSetPath(const QString& target)
{
    const QFileInfo info(target);
    const qsizetype folder = QFile::encodeName(info.absolutePath()).size();
    const qsizetype name = QFile::encodeName(info.fileName()).size();
    const int longestName = LongestName(info.absolutePath());
    if (name + 4 > longestName)
        RTE_THROW(Exception, QStringLiteral("The name of the set %1 is too long: the name of its \".set\" file would "
                                            "pass the %2 bytes that the file system takes")
                                 .arg(target)
                                 .arg(longestName));
    // The set's folder or a part in its place, and in it an entry or a part.
    const qsizetype longest = folder + 1 + std::max<qsizetype>(name, LongestPartName) + 1 + LongestPartName;
    if (longest > PATH_MAX - 1)
        RTE_THROW(Exception, QStringLiteral("The path of the set %1 is too long: its files would lie at paths of more "
                                            "than the %2 bytes that the system takes")
                                 .arg(target)
                                 .arg(PATH_MAX - 1));
}

QString DiscardedPath(const QString& target)
{
    for (std::uint64_t number = 0;; ++number) {
        const QString path = PartPath(target, PartKind::Discarded, number);
        if (!Present(Native(path)) && !Present(Native(path + SetSuffix)))
            return path;
    }
}

DiscardedSet::DiscardedSet(const QString& path) : m_path(path)
{
    const QByteArray native = Native(path);
    // A link in the place of the old folder goes as it is.
    if (IsLink(native))
        ::unlink(native.constData());
    m_handle = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY);
    // Where the file system holds no locks, no other store takes the folder for a leftover either.
    if (m_handle >= 0 && TryLock(m_handle) == Lock::Busy)
        Close(m_handle);
    // A ".set" file without a folder goes while the swap lock keeps its name from other swaps; later,
    // another store could take the name for an old set of its own.
    if (m_handle < 0 && !Present(native))
        RemoveSetFile(path);
}

DiscardedSet::~DiscardedSet()
{
    Close(m_handle);
}

bool DiscardedSet::remove()
{
    // The ".set" file goes first: while the held folder is there, no other store takes the name, nor
    // removes the file as the leftover of a removal that was cut off.
    const bool fileGone = RemoveSetFile(m_path);
    const bool folderGone = m_handle < 0 ? !Present(Native(m_path)) : RemoveTree(Native(m_path));
    Close(m_handle);
    return folderGone && fileGone;
}

bool RemoveSetTree(const QString& path)
{
    const bool folderGone = RemoveTree(Native(path));
    return RemoveSetFile(path) && folderGone;
}

bool SetTreeRemovable(const QString& path)
{
    return EveryFolder(Native(path), [](const QByteArray& folder, const struct stat& status) {
        return status.st_uid == ::geteuid() || ::access(folder.constData(), R_OK | W_OK | X_OK) == 0;
    });
}

bool IsWholeSet(const QString& set)
{
    // A folder and a file as they are, while no swap is under way: whole now, with no other look.
    const QByteArray folder = Native(set);
    struct stat folderStatus {};
    struct stat fileStatus {};
    if (!Present(Native(PartPath(set, PartKind::Lock, 0))) && ::lstat(folder.constData(), &folderStatus) == 0
        && S_ISDIR(folderStatus.st_mode) && ::lstat((folder + ".set").constData(), &fileStatus) == 0
        && S_ISREG(fileStatus.st_mode))
        return true;
    return ReadSetWhole(set, [&set] { return QFileInfo(set).isDir() && QFileInfo(set + SetSuffix).isFile(); });
}

bool EntryPresent(const QString& path)
{
    return Present(Native(path));
}

namespace {

struct WholeReadOfSet
{
    QString set;
    std::optional<SetState> seen;
};

// The sets that the thread reads whole at the moment.
thread_local std::vector<WholeReadOfSet> wholeReads;

} // namespace

WholeRead::WholeRead(const QString& set) : m_index(wholeReads.size())
{
    wholeReads.push_back({set, std::nullopt});
}

WholeRead::~WholeRead()
{
    wholeReads.pop_back();
}

void WholeRead::see(const SetState& state) const
{
    wholeReads[m_index].seen = state;
}

bool WholeRead::underWay(const QString& set)
{
    return std::any_of(wholeReads.begin(), wholeReads.end(),
                       [&set](const WholeReadOfSet& read) { return read.set == set; });
}

std::optional<SetState> WholeRead::seen(const QString& set)
{
    const auto read = std::find_if(wholeReads.rbegin(), wholeReads.rend(),
                                   [&set](const WholeReadOfSet& whole) { return whole.set == set; });
    return read == wholeReads.rend() ? std::nullopt : read->seen;
}

SetState StateOfSet(const QString& set)
{
    const QByteArray folder = Native(set);
    const auto entry = [](const QByteArray& path) {
        struct stat status {};
        SetState::Entry state;
        if (::lstat(path.constData(), &status) != 0)
            return state;
        state.present = true;
        state.device = status.st_dev;
        state.node = status.st_ino;
        state.seconds = status.st_ctim.tv_sec;
        state.nanoseconds = status.st_ctim.tv_nsec;
        return state;
    };
    return SetState{entry(folder), entry(folder + ".set")};
}

namespace {

std::atomic<SwapStepHook> stepHook{nullptr};

void ReachedStep(int step)
{
    if (const SwapStepHook hook = stepHook.load())
        hook(step);
}

// The lock files that the thread holds, so that it takes one again at no cost.
thread_local std::vector<QString> heldLocks;

QString SetKey(const QString& set)
{
    return QDir::cleanPath(QFileInfo(set).absoluteFilePath());
}

bool WriteAt(int handle, const QByteArray& bytes, off_t offset)
{
    return ::pwrite(handle, bytes.constData(), std::size_t(bytes.size()), offset) == bytes.size();
}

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

// Whether the line was not yet logged in the process under the key: the lock file, the entry as it
// lies and the cause. A process that opens a set again and again logs what it meets there once.
bool FirstTime(const QString& key)
{
    static std::mutex mutex;
    static std::set<QString> logged;
    const std::lock_guard lock(mutex);
    // A long-running process forgets what it logged rather than grow.
    if (logged.size() > 1024)
        logged.clear();
    return logged.insert(key).second;
}

void WarnOnce(const QString& key, const QString& line)
{
    if (FirstTime(key))
        qCWarning(SetSwapLog).noquote() << line;
}

// Whether only the process's own user may open the lock file: then no other user's process can hold it.
bool OnlyOwnUserOpens(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & 077) == 0 && status.st_nlink == 1;
}

// The lock files (device and node) that kept the process waiting for all of SwapLockPatience: while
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

enum class Wait { Held, TimedOut, Unavailable };

Wait WaitForLock(int handle, LockMode mode, const struct stat& status)
{
    const int operation = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
    if (OnlyOwnUserOpens(status)) {
        int locked;
        do
            locked = ::flock(handle, operation);
        while (locked != 0 && errno == EINTR);
        // A file system without locks holds nothing: the file stays for the next store, which finds it again.
        return locked == 0 ? Wait::Held : Wait::Unavailable;
    }
    Waited& waited = WaitedFiles();
    const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
    bool spent;
    {
        const std::lock_guard lock(waited.mutex);
        spent = waited.files.count(file) != 0;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + (spent ? Clock::duration::zero() : Clock::duration(SwapLockPatience));
    std::chrono::microseconds pause(100);
    for (;;) {
        if (::flock(handle, operation | LOCK_NB) == 0) {
            if (spent) {
                const std::lock_guard lock(waited.mutex);
                waited.files.erase(file);
            }
            return Wait::Held;
        }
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
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

// What lies where the lock file of a set belongs.
enum class LockEntry { File, Other, Gone, Unavailable };

// Opens the lock file in the folder, made there when there is none: a regular file, neither followed
// where it is a link nor opened where it is anything else (a device may answer its opening).
LockEntry OpenLockFile(int folder, const QByteArray& name, int& handle, struct stat& status)
{
    handle = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0 && errno == EEXIST) {
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? LockEntry::Gone : LockEntry::Unavailable;
        if (!S_ISREG(status.st_mode))
            return LockEntry::Other;
        handle = ::openat(folder, name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0)
            return errno == ENOENT || errno == ELOOP ? LockEntry::Gone : LockEntry::Unavailable;
    }
    if (handle < 0)
        return LockEntry::Unavailable;
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        Close(handle);
        return LockEntry::Gone;
    }
    return LockEntry::File;
}

// Whether the open lock file is still the entry of that name in the folder.
bool StillIn(int handle, int folder, const QByteArray& name)
{
    struct stat own {};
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

LockContent Inspect(int handle, const QString& key)
{
    SwapJournalReading reading = ReadSwapJournal(handle, key);
    if (!reading.journal)
        return {std::nullopt, reading.refusal};
    for (const QString& set : std::as_const(reading.journal->sets))
        if (set != key && SwapJournalIdOf(set) != reading.journal->id)
            return {std::nullopt, QStringLiteral("it names %1, whose swap lock does not hold it").arg(set)};
    return {std::move(reading.journal), QString()};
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

} // namespace

SwapStepHook SetSwapStepHook(SwapStepHook hook)
{
    return stepHook.exchange(hook);
}

SwapLock::SwapLock(const QString& target, LockMode mode) : m_target(target), m_mode(mode)
{
    acquire(true);
}

SwapLock::SwapLock(const QString& target, LockMode mode, Raw) : m_target(target), m_mode(mode)
{
    acquire(false);
}

int SwapLock::take()
{
    const QByteArray name = Native(QFileInfo(m_path).fileName());
    for (;;) {
        int handle = -1;
        struct stat status {};
        switch (OpenLockFile(m_folder, name, handle, status)) {
        case LockEntry::Gone:
            continue;
        case LockEntry::Unavailable:
            return -1;
        case LockEntry::Other: {
            // What a reader meets and what a store does about it are a line each.
            const QString key = m_path + (m_mode == LockMode::Shared ? QStringLiteral(" other, read ")
                                                                     : QStringLiteral(" other, stored "))
                                + Identity(status);
            if (m_mode == LockMode::Shared) {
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
            m_refusal = QStringLiteral("The set %1 can't be changed: %2, where its swap lock belongs, is %3, no lock "
                                       "file, and this process may not remove it. Remove %2.")
                            .arg(m_target, m_path, KindOf(status));
            WarnOnce(key, m_refusal);
            return -1;
        }
        case LockEntry::File:
            break;
        }
        const Wait wait = WaitForLock(handle, m_mode, status);
        if (wait == Wait::TimedOut) {
            const QString user = UserName(status.st_uid);
            const QString seconds = QString::number(SwapLockPatience.count());
            const QString key = m_path
                                + (m_mode == LockMode::Shared ? QStringLiteral(" held, read ")
                                                              : QStringLiteral(" held, stored "))
                                + Identity(status);
            if (m_mode == LockMode::Shared) {
                WarnOnce(key, QStringLiteral("The swap lock %1 of %2, a file of the user %3, is held by another "
                                             "process for more than %4 s: the set is read without it")
                                  .arg(m_path, m_target, user, seconds));
            } else {
                m_refusal = QStringLiteral("The set %1 can't be changed now: its swap lock %2, a file of the user %3, "
                                           "is held by another process for more than %4 s. Should no program of that "
                                           "user be changing the set, remove %2.")
                                .arg(m_target, m_path, user, seconds);
                WarnOnce(key, m_refusal);
            }
        }
        if (wait != Wait::Held) {
            Close(handle);
            return -1;
        }
        // The holder before removed the file it held: this one is no longer the lock of the set.
        if (!StillIn(handle, m_folder, name)) {
            Close(handle);
            continue;
        }
        return handle;
    }
}

void SwapLock::acquire(bool finishCutOffSwaps)
{
    m_path = PartPath(m_target, PartKind::Lock, 0);
    if (std::find(heldLocks.begin(), heldLocks.end(), m_path) != heldLocks.end()) {
        m_again = true;
        return;
    }
    m_folder = ::open(Native(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return;
    const QString key = SetKey(m_target);
    const QByteArray name = Native(QFileInfo(m_path).fileName());
    // The swaps that this lock tried to finish, and why the last one was not finished.
    std::optional<std::uint64_t> attempted;
    int attempts = 0;
    QString unfinished;
    for (;;) {
        int handle = take();
        if (handle < 0)
            return;
        struct stat status {};
        ::fstat(handle, &status);
        LockContent content = Inspect(handle, key);
        if (content.journal) {
            // A swap that its holder left half-way is finished under the locks of all its sets; should
            // that fail, the lock is taken as it is.
            if (finishCutOffSwaps && attempted != content.journal->id && attempts < 3) {
                Close(handle);
                attempted = content.journal->id;
                ++attempts;
                const SetSwap finished(QStringList{key});
                const SwapLock* own = finished.lockOf(key);
                unfinished = own != nullptr ? own->m_refusal : QString();
                continue;
            }
            if (!finishCutOffSwaps)
                m_journal = std::make_unique<SwapJournal>(std::move(*content.journal));
            else if (!unfinished.isEmpty() && attempted == content.journal->id)
                m_refusal = unfinished;
            else
                m_refusal = UnfinishedRefusal(m_target, m_path, QStringLiteral("see the log"), content.journal->aside);
        } else if (!content.cause.isEmpty()) {
            const QString logged = m_path
                                   + (m_mode == LockMode::Shared ? QStringLiteral(" aside, read ")
                                                                 : QStringLiteral(" aside, stored "))
                                   + content.cause + QLatin1Char(' ') + Identity(status);
            const QString what = QStringLiteral("The swap lock %1 of %2 holds no journal that is followed (%3)")
                                     .arg(m_path, m_target, content.cause);
            if (m_mode == LockMode::Shared) {
                WarnOnce(logged, what + QStringLiteral(": it is ignored"));
            } else if (status.st_uid == ::geteuid()) {
                // An exclusive holder sets it aside: what it held is no swap to finish.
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
        m_handle = handle;
        heldLocks.push_back(m_path);
        return;
    }
}

SwapLock::~SwapLock()
{
    release();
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
        // The last holder removes the file, unless it holds the journal of a swap still to be finished.
        const QByteArray name = Native(QFileInfo(m_path).fileName());
        struct stat status {};
        if ((m_mode == LockMode::Exclusive || TryLock(m_handle) == Lock::Held) && ::fstat(m_handle, &status) == 0
            && status.st_size == 0 && StillIn(m_handle, m_folder, name))
            ::unlinkat(m_folder, name.constData(), 0);
        Close(m_handle);
    }
    Close(m_folder);
}

SetSwap::SetSwap(const QStringList& sets)
{
    acquire(sets);
}

SetSwap::~SetSwap()
{
    release();
}

void SetSwap::release()
{
    while (!m_locks.empty())
        m_locks.pop_back();
}

SwapLock* SetSwap::lockOf(const QString& set) const
{
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_target == set)
            return lock.get();
    return nullptr;
}

void SetSwap::acquire(QStringList sets)
{
    for (;;) {
        for (QString& set : sets)
            set = SetKey(set);
        // One order for every swap, so that two of them never wait for each other.
        sets.sort();
        sets.removeDuplicates();
        release();
        for (const QString& set : std::as_const(sets))
            m_locks.push_back(std::unique_ptr<SwapLock>(new SwapLock(set, LockMode::Exclusive, SwapLock::Raw{})));
        bool wider = false;
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_journal)
                for (const QString& set : std::as_const(lock->m_journal->sets))
                    if (!sets.contains(set)) {
                        sets << set;
                        wider = true;
                    }
        if (wider)
            continue;
        finishSwaps();
        // What removals of old sets that were cut off left goes with the next swap of the set.
        for (const QString& set : std::as_const(sets))
            RemoveDiscarded(set);
        return;
    }
}

void SetSwap::finishSwaps()
{
    std::vector<SwapLock*> holders;
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_journal)
            holders.push_back(lock.get());
    // Of the copies of one swap's journal, the latest generation that went furthest counts.
    std::sort(holders.begin(), holders.end(), [](const SwapLock* a, const SwapLock* b) {
        return std::tie(a->m_journal->id, b->m_journal->generation, b->m_journal->done)
               < std::tie(b->m_journal->id, a->m_journal->generation, a->m_journal->done);
    });
    for (std::size_t first = 0; first < holders.size();) {
        std::size_t end = first;
        while (end < holders.size() && holders[end]->m_journal->id == holders[first]->m_journal->id)
            ++end;
        const std::vector<SwapLock*> copies(holders.begin() + std::ptrdiff_t(first),
                                            holders.begin() + std::ptrdiff_t(end));
        first = end;
        const SwapJournal journal = *copies.front()->m_journal;
        const QString sets = journal.sets.join(QStringLiteral(", "));
        // Every set that a copy names holds one, or the swap was finished, never began, or is none.
        bool held = true;
        bool whole = true;
        for (const SwapLock* copy : copies)
            for (const QString& set : std::as_const(copy->m_journal->sets)) {
                const SwapLock* lock = lockOf(set);
                held = held && lock != nullptr && lock->m_handle >= 0;
                whole = whole && lock != nullptr && lock->m_journal && lock->m_journal->id == journal.id;
            }
        if (held && !whole) {
            for (SwapLock* copy : copies) {
                WarnOnce(copy->m_path + QStringLiteral(" apart %1").arg(journal.id),
                         QStringLiteral("The swap lock %1 of %2 holds the journal of a swap of %3 that not every one "
                                        "of those sets holds: it is not followed, and was emptied")
                             .arg(copy->m_path, copy->m_target, sets));
                ::ftruncate(copy->m_handle, 0);
                copy->m_journal.reset();
            }
            continue;
        }
        QString failure;
        if (!held) {
            failure = QStringLiteral("not every swap lock of %1 could be taken").arg(sets);
        } else {
            const SwapEntries entries(journal.sets);
            for (std::size_t k = std::size_t(journal.done); k < journal.steps.size() && failure.isEmpty(); ++k) {
                const SetSwap::Step& step = journal.steps[k];
                const std::optional<SwapEntry> from = entries.find(step.from);
                const std::optional<SwapEntry> to = entries.find(step.to);
                QString why;
                if (!from || !to)
                    failure = QStringLiteral("%1 or %2 is no entry of its sets").arg(step.from, step.to);
                else if (RenameSwapEntry(lockOf(journal.sets[from->set])->m_folder, from->names,
                                         lockOf(journal.sets[to->set])->m_folder, to->names, why)
                         == SwapRename::Failed)
                    failure = QStringLiteral("%1 could not be renamed to %2: %3").arg(step.from, step.to, why);
            }
        }
        const QString cutOff = QStringLiteral("a swap of %1 that was cut off after %2 of its %3 renames")
                                   .arg(sets)
                                   .arg(journal.done)
                                   .arg(journal.steps.size());
        if (!failure.isEmpty()) {
            for (SwapLock* copy : copies)
                copy->m_refusal = UnfinishedRefusal(copy->m_target, copy->m_path, failure, journal.aside);
            const QString kept = journal.aside.isEmpty()
                                     ? QString()
                                     : QStringLiteral(", and the old set that it put aside at %1").arg(journal.aside);
            const QString line =
                QStringLiteral("Can't finish %1: %2; its journal stays in the swap locks of those sets%3")
                    .arg(cutOff, failure, kept);
            if (FirstTime(copies.front()->m_path + QStringLiteral(" unfinished ") + line))
                qCCritical(SetSwapLog).noquote() << line;
            continue;
        }
        qCWarning(SetSwapLog).noquote() << QStringLiteral("Finishing %1").arg(cutOff);
        // The old set goes only once the renames that replaced it are on the disk.
        SyncBatch folders;
        for (const SetSwap::Step& step : journal.steps) {
            folders.folder(QFileInfo(step.from).absolutePath());
            folders.folder(QFileInfo(step.to).absolutePath());
        }
        const QString unsynced = journal.aside.isEmpty() ? QString() : folders.sync();
        for (SwapLock* copy : copies) {
            ::ftruncate(copy->m_handle, 0);
            copy->m_journal.reset();
        }
        if (!unsynced.isEmpty())
            qCCritical(SetSwapLog).noquote()
                << QStringLiteral("The old set %1 of %2 stays: %3").arg(journal.aside, sets, unsynced);
        else if (!journal.aside.isEmpty() && !DiscardedSet(journal.aside).remove())
            qCWarning(SetSwapLog).noquote()
                << QStringLiteral("The replaced set %1 could not be removed").arg(journal.aside);
    }
}

bool SetSwap::run(const std::vector<Step>& steps, const QString& aside, const Rename& rename, QString& failed)
{
    // The journal of a swap that was not finished is what finishes it: no other swap writes over it.
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        lock->refuseChange();
    std::vector<int> journals;
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_handle >= 0)
            journals.push_back(lock->m_handle);
    SwapJournal journal;
    journal.id = QRandomGenerator::system()->generate64();
    journal.aside = aside.isEmpty() ? aside : SetKey(aside);
    for (const Step& step : steps)
        journal.steps.push_back({SetKey(step.from), SetKey(step.to)});
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        journal.sets << SetKey(lock->m_target);
    const auto write = [&] {
        const QByteArray bytes = SwapJournalBytes(journal);
        return std::all_of(journals.begin(), journals.end(), [&](int handle) {
            return WriteAt(handle, bytes, 0) && ::ftruncate(handle, off_t(bytes.size())) == 0;
        });
    };
    const auto clear = [&] {
        for (const int handle : journals)
            ::ftruncate(handle, 0);
    };
    const auto count = [&](std::uint64_t done) {
        journal.done = done;
        for (const int handle : journals)
            WriteAt(handle, SwapJournalDoneText(done), SwapJournalDoneOffset);
    };
    // A swap that gives up an old set syncs three times: the new entries, and the entries of the
    // lock files that its locks made, before the journal, which must never be followed to put in
    // place what is not on the disk; the journal before the first rename, so that a power cut leaves
    // the sets as they were or a journal that finishes the swap; the folders that the renames changed
    // before the old set is removed.
    const bool givesUp = !journal.aside.isEmpty();
    const QString sets = journal.sets.join(QStringLiteral(", "));
    const auto sync = [&](SyncBatch& batch, const QString& what) {
        if (const QString failure = batch.sync(); !failure.isEmpty()) {
            clear();
            RTE_THROW(Exception, what.arg(sets, failure));
        }
    };
    const QString unchanged = QStringLiteral("The set %1 can't be changed: %2");
    if (givesUp) {
        SyncBatch entries;
        for (const Step& step : journal.steps)
            if (journal.sets.contains(step.to)
                || (step.to.endsWith(SetSuffix) && journal.sets.contains(step.to.chopped(SetSuffix.size())))) {
                entries.tree(step.from);
                entries.folder(QFileInfo(step.from).absolutePath());
            }
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0)
                entries.folder(QFileInfo(lock->m_path).absolutePath());
        sync(entries, unchanged);
    }
    // A swap that could not be recorded could not be finished after a kill: it does not start.
    if (!write()) {
        clear();
        failed.clear();
        return false;
    }
    if (givesUp) {
        SyncBatch records;
        for (const std::unique_ptr<SwapLock>& lock : m_locks)
            if (lock->m_handle >= 0)
                records.file(lock->m_handle, lock->m_path);
        sync(records, unchanged);
    }
    ReachedStep(0);
    const std::vector<Step> planned = journal.steps;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (rename(planned[i].from, planned[i].to)) {
            count(i + 1);
            ReachedStep(int(i + 1));
            continue;
        }
        failed = steps[i].from;
        journal.generation = 2;
        journal.aside.clear();
        journal.steps.clear();
        for (std::size_t k = i; k-- > 0;)
            journal.steps.push_back({planned[k].to, planned[k].from});
        journal.done = 0;
        write();
        // From the first rename that could not be put back on, the journal stays for the next holder.
        bool putBack = true;
        for (std::size_t k = 0; k < journal.steps.size(); ++k) {
            if (!rename(journal.steps[k].from, journal.steps[k].to)) {
                qCCritical(SetSwapLog).noquote() << QStringLiteral("%1 could not be put back from %2")
                                                        .arg(journal.steps[k].to, journal.steps[k].from);
                putBack = false;
            } else if (putBack) {
                count(k + 1);
            }
        }
        if (putBack)
            clear();
        return false;
    }
    if (givesUp) {
        SyncBatch folders;
        for (const Step& step : planned) {
            folders.folder(QFileInfo(step.from).absolutePath());
            folders.folder(QFileInfo(step.to).absolutePath());
        }
        sync(folders, QStringLiteral("The set %1 was swapped, but %2: its old set stays aside until the next "
                                     "store of the set"));
    }
    clear();
    return true;
}

UnlockedReads::UnlockedReads(const QString& set)
    : m_set(set), m_end(std::chrono::steady_clock::now() + SwapLockPatience)
{
}

SetState UnlockedReads::start()
{
    m_before = StateOfSet(m_set);
    return m_before;
}

bool UnlockedReads::stands()
{
    const SetState after = StateOfSet(m_set);
    if (after == m_before && (m_before.whole() || m_last == m_before))
        return true;
    m_last = after;
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_end)
        RTE_THROW(Exception, QStringLiteral("The set %1 was not read: without its swap lock, no read of it stood, as "
                                            "its entries changed or lay as in the middle of a swap for %2 s")
                                 .arg(m_set)
                                 .arg(SwapLockPatience.count()));
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(m_pause, m_end - now));
    m_pause = std::min(m_pause * 2, std::chrono::microseconds(50000));
    return false;
}

} // namespace RTE::FileSystem
