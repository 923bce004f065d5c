#pragma once

// Small calls on entries by their native paths and on open descriptors, shared by the units of
// parts, set trees, swap locks, swaps and whole reads.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem::Private {

inline const QString SetSuffix = QStringLiteral(".set");

inline QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

inline bool Present(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

inline bool IsLink(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether the open entry of that status is still the entry at the path: a cleaner may have removed
// it before the lock was taken.
inline bool StillAt(const struct stat& own, const QByteArray& path)
{
    struct stat there {};
    return own.st_nlink > 0 && ::lstat(path.constData(), &there) == 0 && own.st_dev == there.st_dev
           && own.st_ino == there.st_ino;
}

inline bool StillAt(int handle, const QByteArray& path)
{
    struct stat own {};
    return ::fstat(handle, &own) == 0 && StillAt(own, path);
}

// The kind and bytes of the file handle of the entry of that name below the folder, with its mount
// in mount; empty, with the reason in errno, where the system gives none.
inline QByteArray FileHandleAt(int folder, const char* name, int flags, int& mount)
{
    struct
    {
        file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } handle{};
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    if (::name_to_handle_at(folder, name, &handle.head, &mount, flags) != 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(&handle.head.handle_type), sizeof handle.head.handle_type);
    bytes.append(reinterpret_cast<const char*>(handle.head.f_handle), qsizetype(handle.head.handle_bytes));
    return bytes;
}

enum class Lock { Held, Busy, Unavailable };

inline Lock TryLock(int handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return Lock::Held;
    // A file system without locks holds nothing: such parts are never taken for leftovers.
    return errno == EWOULDBLOCK || errno == EINTR ? Lock::Busy : Lock::Unavailable;
}

// Changes the mode of the entry that a descriptor of its path (O_PATH) holds, through the link that
// the system keeps for the descriptor, never through the entry's name.
inline bool ChangeModeOfPath(int handle, mode_t mode)
{
    const QByteArray held = "/proc/self/fd/" + QByteArray::number(handle);
    return ::chmod(held.constData(), mode) == 0;
}

inline void Close(int& handle)
{
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

// A descriptor that closes itself, keeping errno as it was.
class Handle
{
public:
    explicit Handle(int handle) : m_handle(handle) {}
    ~Handle()
    {
        const int error = errno;
        Close(m_handle);
        errno = error;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator int() const { return m_handle; }

private:
    int m_handle;
};

} // namespace RTE::FileSystem::Private
