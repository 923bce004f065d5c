// The platform part of the file-system services on Linux: the path form, the
// drive mapping, native deletion, stream positions and descriptor streams.
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/NativeEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <unistd.h>

namespace RTE::FileSystem {

// Maps drive letters and shares to Linux folders and back, and carries out file operations through
// POSIX calls. MapLinuxDrive and UnmapLinuxDrive are the two directions over one table behind a
// mutex, filled by the two setters, which the configuration reader calls line by line.
// SetPosition, GetSize, Write and Flush throw on failure, while the helpers in Private report
// through return values, errno or a refusal text. OpenRegularFile stands under both
// OpenStreamToRead and ReadBytes, which turn its result into a stream, the whole content or a
// reason.
const QString Slash = QStringLiteral("/");

namespace {

// Literals rather than QString objects: FixPath may run before this unit's statics are built.
constexpr QLatin1String DoubleSlash("//");
constexpr QLatin1String Separator("/");

// Both tables are read and changed only with the mutex held. An empty target erases its entry, so
// a stored target is never empty.
struct DriveMappings
{
    QMutex mutex;
    // Keyed by the letter as NormalisedDrive gives it, so "c:" and "C:" meet the same entry.
    std::map<char, QString> drives;
    // Keyed by the share in lower case: share names do not depend on case.
    std::map<QString, std::pair<QString, QString>> shares;
};

DriveMappings& Mappings()
{
    // Built on the first call, so a static initialiser in another unit can already use the
    // mappings.
    static DriveMappings mappings;
    return mappings;
}

char NormalisedDrive(char drive)
{
    return (drive >= 'a' && drive <= 'z') ? char(drive - 'a' + 'A') : drive;
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The target followed by the rest of a mapped path, with "/" between elements.
QString Join(const QString& target, QString rest)
{
    // Join("/mnt/c", "\dir\f") gives "/mnt/c/dir/f". Leading separators go first, so a bare "C:\"
    // yields the target itself and "C:f" maps like "C:\f".
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return target;
    return target.endsWith(QLatin1Char('/')) ? target + rest : target + QLatin1Char('/') + rest;
}

// Whether `path` starts with `prefix` as whole elements (followed by its end or a separator).
bool HasPrefix(const QString& path, const QString& prefix, Qt::CaseSensitivity cs)
{
    if (prefix.isEmpty() || !path.startsWith(prefix, cs))
        return false;
    // The equal-size test comes first and keeps at() inside the string. "/mnt/c" is a prefix of
    // "/mnt/c/x" but not of "/mnt/cd"; a prefix such as "/" ends its element itself.
    return path.size() == prefix.size() || IsSeparator(path.at(prefix.size()))
           || IsSeparator(prefix.back());
}

} // namespace

QString FixPath(const QString& path)
{
    // Most paths need no change: one look through them spares the copy and the searches.
    const QChar* text = path.constData();
    bool change = false;
    // Stops at the first backslash or at the second of two adjacent slashes. A share path
    // "//srv/a" also counts as a change, though it comes out the same below.
    for (qsizetype i = 0; i < path.size() && !change; ++i)
        change = text[i] == QLatin1Char('\\') ||
                 (i > 0 && text[i] == QLatin1Char('/') && text[i - 1] == QLatin1Char('/'));
    if (!change)
        return path;
    QString fixed = path;
    fixed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The leading pair is set apart because MapLinuxDrive knows a share by it: "\\srv\a" must
    // become "//srv/a", not "/srv/a".
    if (fixed.startsWith(DoubleSlash))
        return QString(DoubleSlash) + fixed.mid(2).replace(DoubleSlash, Separator);
    return fixed.replace(DoubleSlash, Separator);
}

std::uint32_t getMaxPathLength()
{
    return 260;
}

bool RemoveFileNative(const QString& path)
{
    // Removes the name only: a symbolic link goes, not its target, and a file still open elsewhere
    // stays readable there. A folder makes it fail.
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool MapLinuxDrive(QString& path)
{
    DriveMappings& mappings = Mappings();
    QMutexLocker lock(&mappings.mutex);
    // The range test comes before the cast to char, which could otherwise turn some other
    // character into a drive letter. A path of this form is never looked up among the shares.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).unicode() < 128) {
        const auto found = mappings.drives.find(NormalisedDrive(char(path.at(0).unicode())));
        if (found == mappings.drives.end())
            return false;
        path = Join(found->second, path.mid(2));
        return true;
    }
    // Works on a copy, so that the caller's path keeps its backslashes when no share matches.
    QString candidate = path;
    candidate.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!candidate.startsWith(DoubleSlash))
        return false;
    // The longest configured share wins, so "//srv/a/b" beats "//srv/a".
    const std::pair<QString, QString>* best = nullptr;
    for (const auto& [key, share] : mappings.shares) {
        if (HasPrefix(candidate, share.first, Qt::CaseInsensitive)
            && (!best || share.first.size() > best->first.size()))
            best = &share;
    }
    if (!best)
        return false;
    // With "//Srv/A" mapped to "/mnt/a", "\\srv\a\x" leaves "/x" after the seven characters of the
    // share and becomes "/mnt/a/x".
    path = Join(best->second, candidate.mid(best->first.size()));
    return true;
}

QString LinuxDriveMapping(const QString& path)
{
    // A path without a mapping comes back unchanged; callers who must tell the two cases apart use
    // MapLinuxDrive.
    QString mapped = path;
    MapLinuxDrive(mapped);
    return mapped;
}

QString UnmapLinuxDrive(const QString& path)
{
    DriveMappings& mappings = Mappings();
    QMutexLocker lock(&mappings.mutex);
    QString prefix;
    qsizetype matched = -1;
    for (const auto& [drive, target] : mappings.drives) {
        // The longest target wins. The strict comparison settles ties: of two drives with the same
        // target the lower letter stays, and a drive goes before a share.
        if (HasPrefix(path, target, Qt::CaseSensitive) && target.size() > matched) {
            matched = target.size();
            prefix = QString(QLatin1Char(drive)) + QLatin1Char(':');
        }
    }
    for (const auto& [key, share] : mappings.shares) {
        if (HasPrefix(path, share.second, Qt::CaseSensitive) && share.second.size() > matched) {
            matched = share.second.size();
            prefix = share.first;
        }
    }
    if (matched < 0)
        return path;
    QString rest = path.mid(matched);
    // A target that ends in a slash takes it out of the rest. With Z: on "/", "/etc" leaves "etc",
    // and the slash put back makes "Z:/etc".
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return prefix + rest;
}

QString GetLinuxDriveMapping(char drive)
{
    DriveMappings& mappings = Mappings();
    QMutexLocker lock(&mappings.mutex);
    const auto found = mappings.drives.find(NormalisedDrive(drive));
    return found == mappings.drives.end() ? QString() : found->second;
}

void SetLinuxDriveMapping(char drive, const QString& target)
{
    DriveMappings& mappings = Mappings();
    QMutexLocker lock(&mappings.mutex);
    if (target.isEmpty())
        mappings.drives.erase(NormalisedDrive(drive));
    else
        mappings.drives[NormalisedDrive(drive)] = target;
}

void SetLinuxShareMapping(const QString& share, const QString& target)
{
    QString normalised = share;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing slashes would keep HasPrefix from matching the bare share. "\\Srv\A\" is stored as
    // "//Srv/A" under the key "//srv/a"; the spelling given here is what UnmapLinuxDrive shows.
    while (normalised.size() > 2 && normalised.endsWith(QLatin1Char('/')))
        normalised.chop(1);
    DriveMappings& mappings = Mappings();
    QMutexLocker lock(&mappings.mutex);
    if (target.isEmpty())
        mappings.shares.erase(normalised.toLower());
    else
        mappings.shares[normalised.toLower()] = {normalised, target};
}

void ReadLinuxDriveMappingConfiguration(const QString& file)
{
    QFile input(file);
    // A file that does not open changes nothing: mappings set earlier stay in force.
    if (!OpenToRead(input, QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&input);
    QString line;
    // No lock is held here, since each setter takes the mutex itself and it is not recursive.
    while (stream.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        // A line counts only with exactly one tab. Nothing is trimmed, and an empty second field
        // removes the mapping.
        if (fields.size() != 2)
            continue;
        const QString& source = fields.at(0);
        if (source.size() == 2 && source.at(1) == QLatin1Char(':'))
            SetLinuxDriveMapping(source.toUtf8().at(0), fields.at(1));
        else if (source.size() > 2 && source.startsWith(DoubleSlash))
            SetLinuxShareMapping(source, fields.at(1));
    }
}

std::int64_t GetPosition(FILE* stream)
{
    if (!stream)
        return -1;
    return std::int64_t(::ftello(stream));
}

void SetPosition(FILE* stream, std::uint64_t offset)
{
    // off_t is signed, so the range is checked before the cast; a larger offset would turn
    // negative.
    if (!stream || offset > std::uint64_t(INT64_MAX) || ::fseeko(stream, off_t(offset), SEEK_SET) != 0)
        RTE_THROW(Exception, QStringLiteral("Could not set the file position to ") + QString::number(offset));
}

std::uint64_t GetSize(FILE* stream)
{
    // A regular file read through the stream has the size that the file system gives;
    // seeking to its end would read its last block and throw the stream's buffer away.
    struct stat status {};
    // While the stream is writing, its buffer may hold bytes that st_size does not count yet. Such
    // streams take the way below, where the seek flushes them first.
    if (stream && !__fwriting(stream) && ::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode))
        return std::uint64_t(status.st_size);
    const std::int64_t position = GetPosition(stream);
    if (position < 0 || ::fseeko(stream, 0, SEEK_END) != 0)
        RTE_THROW(Exception, QStringLiteral("Could not determine the size of the file"));
    const std::int64_t size = GetPosition(stream);
    // The position is put back before the size is judged, so that a failed look at the end does
    // not leave the stream there.
    SetPosition(stream, std::uint64_t(position));
    if (size < 0)
        RTE_THROW(Exception, QStringLiteral("Could not determine the size of the file"));
    return std::uint64_t(size);
}

void Write(FILE* stream, const void* data, std::size_t bytes, const QString& failure)
{
    if (bytes == 0)
        return;
    if (!stream)
        RTE_THROW(FileWriteError, failure, EBADF);
    // Cleared so that an error left by an earlier call is not reported as the reason; EIO stands
    // in when the library sets none. Success may only mean that the bytes reached the stream's
    // buffer, so a full disk can show first in Flush.
    errno = 0;
    if (std::fwrite(data, 1, bytes, stream) != bytes)
        RTE_THROW(FileWriteError, failure, errno != 0 ? errno : EIO);
}

void Flush(FILE* stream, const QString& failure)
{
    if (!stream)
        RTE_THROW(FileWriteError, failure, EBADF);
    errno = 0;
    // A stream whose earlier write failed holds its error: the bytes behind it are lost.
    if (std::fflush(stream) != 0 || std::ferror(stream))
        RTE_THROW(FileWriteError, failure, errno != 0 ? errno : EIO);
}

namespace Private {

// Returns 0 or an errno value. The folder itself is tried first, and only ENOENT, a missing folder
// above it, leads to the recursion.
int MakeFolders(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const auto made = [&native]() -> int {
        if (::mkdir(native.constData(), 0777) == 0)
            return 0;
        const int error = errno;
        struct stat status {};
        // Another process may have made it meanwhile; a file in its place is no folder.
        if (error != EEXIST || ::stat(native.constData(), &status) != 0)
            return error;
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    };
    const int error = made();
    if (error != ENOENT)
        return error;
    // Trailing slashes are stepped over first: for "/a/b/" the search starts at "b" and finds the
    // slash at index 2, so "/a" is made next. With a slash at 0 or none there is nothing above
    // left to make.
    qsizetype slash = path.size() - 1;
    while (slash > 0 && path.at(slash) == QLatin1Char('/'))
        --slash;
    slash = path.lastIndexOf(QLatin1Char('/'), slash);
    if (slash <= 0)
        return error;
    const int above = MakeFolders(path.left(slash));
    return above != 0 ? above : made();
}

bool MayPass(int error)
{
    // These errors lie in rights, in the path or in a read-only mount. Any other value, such as
    // EBUSY or ENOSPC, answers true.
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return false;
    default:
        return true;
    }
}

QString ReplaceFile(const QString& from, const QString& to)
{
    // rename replaces an existing target in one step, so other processes find the old file or the
    // new one under the name. It fails across file systems. An empty result means success.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return qt_error_string(errno);
}

int OpenRegularFile(const QString& path, QString& refusal)
{
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A socket does not open at all.
    if (handle < 0 && errno == ENXIO)
        refusal = QStringLiteral("%1 is not a regular file").arg(path);
    if (handle < 0)
        return -1;
    struct stat status {};
    bool regular = false;
    // Looks at the open descriptor, not the path, which could name another file by now. A folder
    // leaves the refusal empty and sets EISDIR, which HeldFiles::hold relies on.
    if (::fstat(handle, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            errno = EISDIR;
        else if (!S_ISREG(status.st_mode))
            refusal = QStringLiteral("%1 is not a regular file").arg(path);
        else
            regular = true;
    }
    // O_NONBLOCK is the one status flag the file was opened with: none is left.
    if (regular && ::fcntl(handle, F_SETFL, 0) == 0)
        return handle;
    // Kept over the close, which may change errno.
    const int error = refusal.isEmpty() ? errno : EINVAL;
    ::close(handle);
    errno = error;
    return -1;
}

void AddOwnerWritePermission(const QString& path)
{
    // O_PATH needs no read permission on the file itself. With O_NOFOLLOW it opens a link as such,
    // which the test below passes over. A mode of 0444 becomes 0644; failures are not reported.
    const int handle = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (handle >= 0 && ::fstat(handle, &status) == 0 && !S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        ChangeModeOfPath(handle, (status.st_mode & 07777) | S_IWUSR);
    if (handle >= 0)
        ::close(handle);
}

E_DriveType DriveType(const QString& root)
{
    const QString path = LinuxDriveMapping(root);
    if (!QFileInfo::exists(path))
        return DriveNoRootDirectory;
    const QStorageInfo volume(path);
    const QByteArray type = volume.fileSystemType();
    static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs",
                                              "ceph", "glusterfs", "fuse.sshfs", "fuse.glusterfs"};
    if (network.contains(type))
        return DriveRemote;
    if (type == "tmpfs" || type == "ramfs")
        return DriveRamDisk;
    if (type == "iso9660" || type == "udf")
        return DriveOptical;
    // The block device's own flag, or that of the disk a partition lies on.
    const QString device = QFileInfo(QString::fromLocal8Bit(volume.device())).fileName();
    if (!device.isEmpty()) {
        const QString block = QStringLiteral("/sys/class/block/") + device;
        // For "sda1" the entry is a link into the folder of its disk, so ".." reaches the flag of
        // "sda". The first flag that opens decides, and a volume without either counts as fixed.
        for (const QString& flag : {block + QStringLiteral("/removable"), block + QStringLiteral("/../removable")}) {
            QFile removable(flag);
            if (removable.open(QIODevice::ReadOnly))
                return removable.readAll().trimmed() == "1" ? DriveRemovable : DriveFixed;
        }
    }
    return DriveFixed;
}

namespace {

// Writes all of the bytes; false on failure.
bool WriteAll(int to, const char* bytes, qint64 size)
{
    // write may take only part of the bytes, so the loop goes on from where it stopped. A result
    // of 0 counts as failure, as it could otherwise repeat forever.
    while (size > 0) {
        const ssize_t written = ::write(to, bytes, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Whether the kernel cannot copy between these two descriptors at all.
bool KernelCopyUnavailable(int error)
{
    // These errors send CopyPiece to read and write instead; others, such as ENOSPC, end the copy.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

// Copies from the current positions of both descriptors and moves them on. The buffer must hold
// `size` bytes, since one read may ask for them all. A result below `size` means that the source
// ended; after -1 the target may already hold part of the piece.
qint64 CopyPiece(int from, int to, qint64 size, char* buffer)
{
    qint64 copied = 0;
    bool inKernel = true;
    while (copied < size) {
        const auto wanted = std::size_t(size - copied);
        ssize_t done = 0;
        if (inKernel) {
            // Null offsets make the kernel use and advance the descriptors' own positions, so read
            // and write can take over exactly where it stopped.
            done = ::copy_file_range(from, nullptr, to, nullptr, wanted, 0);
            // Some file systems answer 0 before their end: a read tells.
            if (done == 0 || (done < 0 && KernelCopyUnavailable(errno))) {
                inKernel = false;
                continue;
            }
        } else {
            done = ::read(from, buffer, wanted);
            if (done > 0 && !WriteAll(to, buffer, done))
                return -1;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        // With 60 bytes left and a size of 100, the kernel copies 60 and then answers 0; the read
        // that follows also gives 0, and 60 is returned.
        if (done == 0)
            break;
        copied += done;
    }
    return copied;
}

// The stream owns only the duplicate: closing it leaves `handle` open. Both share one file
// position, and "wb" does not truncate here, as fdopen never does.
FILE* OpenStreamOnDuplicate(int handle, bool writing)
{
    // Close-on-exec, so that a child process never inherits the open file.
    const int duplicate = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return nullptr;
    FILE* stream = ::fdopen(duplicate, writing ? "wb" : "rb");
    if (!stream)
        ::close(duplicate);
    return stream;
}

} // namespace Private

FILE* OpenStreamToRead(const QString& path)
{
    QString refusal;
    const int handle = Private::OpenRegularFile(path, refusal);
    // With a refusal the descriptor is already closed, so throwing leaks nothing. Other failures
    // give a null stream with errno set.
    if (!refusal.isEmpty())
        RTE_THROW(Exception, refusal);
    if (handle < 0)
        return nullptr;
    FILE* stream = ::fdopen(handle, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(handle);
        errno = error;
    }
    return stream;
}

std::optional<QByteArray> ReadBytes(const QString& path, QString* reason)
{
    QString refusal;
    // Reads errno when called, so it must run before anything else can change it.
    const auto fail = [reason, &refusal] {
        if (reason)
            *reason = refusal.isEmpty() ? qt_error_string(errno) : refusal;
        return std::nullopt;
    };
    const int handle = Private::OpenRegularFile(path, refusal);
    if (handle < 0)
        return fail();
    // Small files (".set" files, tables) come in one read and the empty read that ends them.
    QByteArray bytes(16384, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // Grown before the read, because a read of 0 bytes would return 0 and pass for the end. A
        // file of 20000 bytes fills 16384, then 3616 of the doubled 32768.
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(handle, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int failure = errno;
            ::close(handle);
            errno = failure;
            return fail();
        }
        if (got == 0) {
            ::close(handle);
            // Cuts off the unfilled rest. An empty file gives an empty array, which is distinct
            // from the nullopt of a failure.
            bytes.truncate(filled);
            return bytes;
        }
        filled += got;
    }
}

} // namespace RTE::FileSystem
