// Journals on Linux: lock files read through their descriptors, entries known by their file handles
// (name_to_handle_at) and renamed with renameat2 below folders opened with O_NOFOLLOW, one name at a
// time.
#include "Keel/OperatingSystem/SwapJournal.h"
#include "Keel/OperatingSystem/NativeEntries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

// Room for the header line of a journal.
constexpr qsizetype HeaderRoom = 128;

using Private::Handle;

// The folder that holds the last of the names below `folder`, each folder on the way opened without
// following a link: -1 when one is missing (errno ENOENT), or else with the reason in `why`.
int FolderOf(int folder, const QStringList& names, QString& why)
{
    int current = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (current < 0)
        why = qt_error_string(errno);
    for (qsizetype i = 0; current >= 0 && i + 1 < names.size(); ++i) {
        const QByteArray name = QFile::encodeName(names[i]);
        const int next = ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        struct stat status {};
        if (next < 0 && error != ENOENT)
            why = ::fstatat(current, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)
                      ? QStringLiteral("the folder %1 on the way is a link").arg(names[i])
                      : QStringLiteral("%1: %2").arg(names[i], qt_error_string(error));
        ::close(current);
        errno = error;
        current = next;
    }
    return current;
}

// The identity of the entry of that name in the open folder (the folder itself for an empty name),
// a link as it is: 'h', the handle's kind and bytes, where the file system gives a handle; else 'i'
// and the node number. Empty, with errno, when there is none.
QByteArray IdentityIn(int folder, const QByteArray& name)
{
    int mount = 0;
    const int flags = name.isEmpty() ? AT_EMPTY_PATH : 0;
    const QByteArray handle = Private::FileHandleAt(folder, name.constData(), flags, mount);
    if (!handle.isEmpty())
        return QByteArray(1, 'h') + handle;
    if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EOVERFLOW && errno != ENOSYS)
        return {};
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW | flags) != 0)
        return {};
    QByteArray identity(1, 'i');
    const std::uint64_t node = status.st_ino;
    identity.append(reinterpret_cast<const char*>(&node), sizeof node);
    return identity;
}

} // namespace

QByteArray SwapIdentity(int folder, const QStringList& names, QString* failure)
{
    QString why;
    if (names.isEmpty()) {
        QByteArray identity = IdentityIn(folder, QByteArray());
        if (identity.isEmpty() && failure != nullptr)
            *failure = qt_error_string(errno);
        return identity;
    }
    // An entry of the folder itself needs no descriptor of its own.
    if (names.size() == 1) {
        QByteArray identity = IdentityIn(folder, QFile::encodeName(names.front()));
        if (identity.isEmpty() && errno != ENOENT && failure != nullptr)
            *failure = qt_error_string(errno);
        return identity;
    }
    const Handle holder(FolderOf(folder, names, why));
    if (holder < 0) {
        if (failure != nullptr)
            *failure = why;
        return {};
    }
    QByteArray identity = IdentityIn(holder, QFile::encodeName(names.back()));
    if (identity.isEmpty() && errno != ENOENT && failure != nullptr)
        *failure = qt_error_string(errno);
    return identity;
}

QByteArray SwapIdentityAt(const QString& path)
{
    const QFileInfo entry(path);
    const Handle folder(
        ::open(QFile::encodeName(entry.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0)
        return {};
    return IdentityIn(folder, QFile::encodeName(entry.fileName()));
}

SwapJournalReading ReadSwapJournal(int handle, int folder, const QString& name)
{
    SwapJournalReading reading;
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        reading.refusal = QStringLiteral("unreadable");
        return reading;
    }
    if (status.st_size == 0)
        return reading;
    if (status.st_uid != ::geteuid()) {
        reading.refusal = QStringLiteral("another user's file");
        return reading;
    }
    if (status.st_size > LargestSwapJournal) {
        reading.refusal = QStringLiteral("too large");
        return reading;
    }
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    if (::pread(handle, bytes.data(), std::size_t(bytes.size()), 0) != bytes.size()) {
        reading.refusal = QStringLiteral("unreadable");
        return reading;
    }
    return ReadSwapJournal(bytes, [&] { return SwapJournalHolder{SwapIdentity(folder, {}), name}; });
}

std::optional<std::uint64_t> SwapJournalIdOf(const QString& set)
{
    const QFileInfo lock(PartPath(set, PartKind::Lock, 0));
    const Handle folder(::open(QFile::encodeName(lock.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray name = QFile::encodeName(lock.fileName());
    struct stat status {};
    // Nothing but a regular file is opened: a device may answer its opening.
    if (folder < 0 || ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode))
        return std::nullopt;
    const Handle file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return std::nullopt;
    QByteArray header(HeaderRoom, Qt::Uninitialized);
    const ssize_t read = ::pread(file, header.data(), std::size_t(header.size()), 0);
    if (read <= 0)
        return std::nullopt;
    header.truncate(qsizetype(read));
    return SwapJournalId(header);
}

QString SwapJournalSetPath(const SwapJournalSet& set, const QString& holderFolder, const QByteArray& holderIdentity)
{
    if (set.folder == holderIdentity)
        return holderFolder + QLatin1Char('/') + set.name;
    const Handle folder(::open(QFile::encodeName(set.hint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0 || IdentityIn(folder, QByteArray()) != set.folder)
        return QString();
    return set.hint + QLatin1Char('/') + set.name;
}

SwapRename RenameSwapEntry(int fromFolder, const QStringList& from, int toFolder, const QStringList& to,
                           QString& reason)
{
    const Handle source(FolderOf(fromFolder, from, reason));
    if (source < 0)
        return reason.isEmpty() ? SwapRename::Passed : SwapRename::Failed;
    const QByteArray sourceName = QFile::encodeName(from.back());
    const QByteArray targetName = QFile::encodeName(to.back());
    struct stat status {};
    if (::fstatat(source, sourceName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return SwapRename::Passed;
        reason = qt_error_string(errno);
        return SwapRename::Failed;
    }
    const Handle target(FolderOf(toFolder, to, reason));
    if (target < 0) {
        if (reason.isEmpty())
            reason = qt_error_string(errno);
        return SwapRename::Failed;
    }
    if (::fstatat(target, targetName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return SwapRename::Passed;
    int renamed = ::renameat2(source, sourceName.constData(), target, targetName.constData(), RENAME_NOREPLACE);
    // A file system that cannot refuse to replace: the look above found the target free.
    if (renamed != 0 && errno == EINVAL)
        renamed = ::renameat(source, sourceName.constData(), target, targetName.constData());
    if (renamed != 0) {
        if (errno == EEXIST)
            return SwapRename::Passed;
        reason = qt_error_string(errno);
        return SwapRename::Failed;
    }
    return SwapRename::Done;
}

} // namespace RTE::FileSystem
