// Syncs on Linux: sync_file_range starts the writeback of every file of a batch, fdatasync waits
// for each, fsync of a folder's descriptor puts its entries on the disk.
#include "Keel/OperatingSystem/DiskSync.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SetTree.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

// Where the file system holds nothing that a sync could put on a disk (a pipe, a device, a file
// system without the call), there is nothing to wait for.
bool Synced(int result)
{
    return result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EROFS;
}

// The path as its user knows it, also where it lies in the part of a set.
QString Failure(const QString& path)
{
    const QString reason = qt_error_string(errno);
    return QStringLiteral("%1 could not be put on the disk: %2").arg(PlaceOf(path), reason);
}

} // namespace

SyncBatch::~SyncBatch()
{
    for (const File& file : m_files)
        if (file.own)
            ::close(file.handle);
}

void SyncBatch::file(int handle, const QString& path)
{
    m_files.push_back({handle, path});
}

void SyncBatch::folder(const QString& path)
{
    if (std::find(m_folders.begin(), m_folders.end(), path) == m_folders.end())
        m_folders.push_back(path);
}

void SyncBatch::tree(const QString& path)
{
    // A file of the tree is opened from its folder's descriptor, never through a link.
    const auto file = [this](int folder, const QByteArray& name, const QString& filePath) {
        const int handle = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        // Out of descriptors the file is waited for all the same, opened again then; a file that may
        // not be read was written by none of this process's stores.
        if (handle < 0) {
            if (errno == EMFILE || errno == ENFILE)
                m_files.push_back({-1, filePath});
            return;
        }
        ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (m_kept < KeptOpen) {
            ++m_kept;
            m_files.push_back({handle, filePath, true});
            return;
        }
        ::close(handle);
        m_files.push_back({-1, filePath});
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return;
    if (S_ISREG(status.st_mode)) {
        file(AT_FDCWD, native, path);
        return;
    }
    if (!S_ISDIR(status.st_mode))
        return;
    const std::function<void(const TreeFolder&)> walk = [&](const TreeFolder& at) {
        folder(at.path());
        // The kinds that the listing tells: a file opened without following a link and without
        // waiting is synced whatever it became since.
        std::vector<TreeEntry> entries;
        at.kinds(entries);
        for (const TreeEntry& entry : entries) {
            if (entry.kind == EntryKind::File)
                file(at.handle(), entry.name, at.pathOf(entry.name));
            else if (entry.kind == EntryKind::Folder)
                walk(at.below(entry.name));
        }
    };
    walk(TreeFolder::open(path));
}

QString SyncBatch::sync()
{
    for (const File& file : m_files)
        if (file.handle >= 0 && !file.own)
            ::sync_file_range(file.handle, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (const File& file : m_files) {
        // Opened again, a file of a tree that became a pipe meanwhile keeps nothing waiting.
        const int handle = file.handle >= 0 ? file.handle
                                            : ::open(QFile::encodeName(file.path).constData(),
                                                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0 && errno == ENOENT)
            continue;
        const bool synced = handle >= 0 && Synced(::fdatasync(handle));
        const QString failure = synced ? QString() : Failure(file.path);
        if (file.handle < 0 && handle >= 0)
            ::close(handle);
        if (!synced)
            return failure;
    }
    for (const QString& path : m_folders) {
        const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0) {
            if (errno == EACCES || errno == ENOENT)
                continue;
            return Failure(path);
        }
        const bool synced = Synced(::fsync(handle));
        const QString failure = synced ? QString() : Failure(path);
        ::close(handle);
        if (!synced)
            return failure;
    }
    return QString();
}

} // namespace RTE::FileSystem
