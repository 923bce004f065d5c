// Parts on Linux: created with O_EXCL, held with flock (the kernel drops the lock when the holder's
// process ends, however it ends), taken over by rename.
#include "Keel/OperatingSystem/PartFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SetTree.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

// How often one number is tried again when its part went away under the store.
constexpr int TriesPerNumber = 4;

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
        swap.emplace(target, LockMode::Exclusive, FinishCutOffSwaps);
        swap->refuseChange();
        RemoveDiscarded(target);
        // What a killed write of the set's own ".set" file left, a killed create for one, goes too.
        RemoveFileLeftovers(target + SetSuffix);
        RemoveUnheldSetParts(target);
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
    // What a link in either place points at is neither entry.
    struct stat status {};
    if (::lstat(Native(from).constData(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        return false;
    // A file that has all of it already is only looked at: nothing is changed, so nothing is opened.
    struct stat seen {};
    if (S_ISREG(status.st_mode) && ::lstat(Native(entry).constData(), &seen) == 0 && S_ISREG(seen.st_mode)
        && seen.st_nlink == 1 && Private::TakenAlready(seen, status, false))
        return true;
    int handle = ::open(Native(entry).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat own {};
    // A file takes after a file, a folder after a folder; a file of more names is not the entry's alone.
    const bool alike = handle >= 0 && ::fstat(handle, &own) == 0 && (own.st_mode & S_IFMT) == (status.st_mode & S_IFMT)
                       && (S_ISDIR(own.st_mode) || own.st_nlink == 1);
    if (alike)
        ChangeOwnerAndMode(handle, own, status, S_ISDIR(status.st_mode));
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
        m_path = PartPath(target, PartKind::Set, MostParts + QRandomGenerator::system()->generate64() % UnheldSetParts);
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

} // namespace RTE::FileSystem
