// Parts on Linux: created with O_EXCL, held with flock (the kernel drops the lock when the holder's
// process ends, however it ends), taken over by rename.
#include "Keel/OperatingSystem/PartFiles.h"

#include "Keel/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

// More stores at once to one target than a program makes; beyond them a store is refused.
constexpr std::uint64_t MostParts = 1024;
// How often one number is tried again when its part went away under the store.
constexpr int TriesPerNumber = 4;
const QString SetSuffix = QStringLiteral(".set");

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool Present(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

// Whether the descriptor is still the entry at the path: a cleaner may have removed it before
// the lock was taken.
bool StillAt(int handle, const QByteArray& path)
{
    struct stat own {};
    struct stat there {};
    return ::fstat(handle, &own) == 0 && own.st_nlink > 0 && ::lstat(path.constData(), &there) == 0
           && own.st_dev == there.st_dev && own.st_ino == there.st_ino;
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

// Removes the part at the path when no store holds it: a file, or a folder with everything in it
// (links, never what they point to) and the ".set" file beside it. True when it went.
bool RemoveLeftover(const QString& path, bool folder)
{
    const QByteArray native = Native(path);
    int handle = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (handle < 0)
        return false;
    bool removed = false;
    // Held by this process, nobody can take the part over or remove it meanwhile.
    if (TryLock(handle) == Lock::Held && StillAt(handle, native)) {
        if (folder) {
            removed = QDir(path).removeRecursively();
            if (removed && QFileInfo(path + SetSuffix).isFile())
                QFile::remove(path + SetSuffix);
        } else {
            removed = ::unlink(native.constData()) == 0;
        }
    }
    Close(handle);
    return removed;
}

// Whether an old set of the target lies aside: a replacement of it was cut off half-way, and its
// parts hold the only copies of what it was replacing.
bool AsideOfTarget(const QString& target)
{
    const QString prefix = QFileInfo(PartPath(target, PartKind::Aside, 0)).fileName().chopped(6);
    const QDir folder(QFileInfo(target).absolutePath());
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*")}, QDir::AllEntries | QDir::Hidden | QDir::System))
        if (IsPartName(name))
            return true;
    return false;
}

// Removes the old sets that cut-off removals left under discarded names.
void RemoveDiscarded(const QString& target)
{
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        const QString path = PartPath(target, PartKind::Discarded, number);
        if (!Present(Native(path)))
            return;
        RemoveLeftover(path, true);
    }
}

// Removes the leftovers among the parts after `number` up to the first number that has none.
void RemoveLeftoversAfter(const QString& target, PartKind kind, std::uint64_t number)
{
    const bool folder = kind == PartKind::Set;
    for (std::uint64_t later = number + 1; later < MostParts; ++later) {
        const QString path = PartPath(target, kind, later);
        if (!Present(Native(path)) && !(folder && Present(Native(path + SetSuffix))))
            return;
        if (folder && AsideOfTarget(target))
            return;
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

// The first number whose part this store could make and lock, removing leftovers on the way.
int AcquirePart(const QString& target, PartKind kind, QString& path, int& failure, struct stat& created)
{
    const bool folder = kind == PartKind::Set;
    if (folder)
        RemoveDiscarded(target);
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        path = PartPath(target, kind, number);
        // A ".set" file without its folder is what a set replacement cut off after its folder moved
        // leaves: the set in the target's place needs it, so it stays.
        if (folder && Present(Native(path + SetSuffix)) && !Present(Native(path)))
            continue;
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
            // What a store cut off half-way through a replacement left is kept whole.
            if ((folder && AsideOfTarget(target)) || !RemoveLeftover(path, folder))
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
        RTE_THROW(Exception, QStringLiteral("Unable to create file \"") + target + QLatin1Char('"'));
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
    if (m_handle < 0 || m_placed)
        return QStringLiteral("The part of %1 is gone.").arg(m_target);
    const QByteArray to = Native(m_target);
    struct stat old {};
    if (mode)
        ::fchmod(m_handle, mode_t(*mode));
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

int Private::LongestName(const QString& folder)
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

bool RemoveAside(const QString& aside, const QString& target)
{
    QString doomed = aside;
    // Held while it is removed, under whichever name, so that no cleaner takes it meanwhile.
    int handle = ::open(Native(aside).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY);
    if (handle >= 0) {
        TryLock(handle);
        for (std::uint64_t number = 0; number < MostParts; ++number) {
            const QString discarded = PartPath(target, PartKind::Discarded, number);
            if (Present(Native(discarded)))
                continue;
            if (::rename(Native(aside).constData(), Native(discarded).constData()) == 0)
                doomed = discarded;
            break;
        }
    }
    const QString setFile = aside + SetSuffix;
    const bool fileGone = !Present(Native(setFile)) || QFile::remove(setFile);
    const bool folderGone = !Present(Native(doomed)) || QDir(doomed).removeRecursively();
    Close(handle);
    return fileGone && folderGone;
}

SwapLock::SwapLock(const QString& target) : m_path(PartPath(target, PartKind::Lock, 0))
{
    const QByteArray native = Native(m_path);
    for (;;) {
        m_handle = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_handle < 0)
            return;
        int locked;
        do
            locked = ::flock(m_handle, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A file system without locks: the file stays for the next store, which finds it again.
            Close(m_handle);
            return;
        }
        // The holder before removed the file it held: this one is no longer the lock of the set.
        if (StillAt(m_handle, native))
            return;
        Close(m_handle);
    }
}

SwapLock::~SwapLock()
{
    release();
}

void SwapLock::release()
{
    if (m_handle < 0)
        return;
    ::unlink(Native(m_path).constData());
    Close(m_handle);
}

QString AsidePath(const QString& target)
{
    for (;;) {
        const QString path = PartPath(target, PartKind::Aside, QRandomGenerator::system()->generate64());
        if (!Present(Native(path)) && !Present(Native(path + SetSuffix)))
            return path;
    }
}

} // namespace RTE::FileSystem
