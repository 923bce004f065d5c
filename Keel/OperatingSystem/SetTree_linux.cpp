// Set trees on Linux: folders held by descriptors and listed with fdopendir, every entry reached with
// openat and O_NOFOLLOW (a path below a folder with openat2, RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS
// where the kernel has it, else one name at a time), changed with fchown, fchmod, unlinkat, renameat
// and symlinkat relative to those descriptors.
#include "Keel/OperatingSystem/SetTree.h"

#include "Keel/OperatingSystem/FileSystemPlatform.h"
#include "Keel/OperatingSystem/Leftovers.h"
#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/PartNames.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace RTE::FileSystem {

using namespace Private;

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int FolderPathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The text of the system's reason in errno.
QString Reason()
{
    return qt_error_string(errno);
}

// Whether the kernel lacks openat2, found at its first refusal.
std::atomic<bool> noOpenat2{false};

// Opens the entry at the relative path below the folder, no element of it a link and none of them
// "..": with openat2 in one call where the kernel has it, else one name at a time.
int OpenBeneath(int folder, const QByteArray& relative, int flags)
{
    if (!relative.contains('/'))
        return ::openat(folder, relative.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = std::uint64_t(flags | O_NOFOLLOW | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long handle = -1;
        // A rename elsewhere on the system while the path is resolved asks for another try.
        for (int attempt = 0; attempt < 8; ++attempt) {
            handle = ::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how);
            if (handle >= 0 || errno != EAGAIN)
                break;
        }
        if (handle >= 0 || (errno != ENOSYS && errno != EAGAIN))
            return int(handle);
        if (errno == ENOSYS)
            noOpenat2 = true;
    }
    const QList<QByteArray> names = relative.split('/');
    int current = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    for (qsizetype i = 0; current >= 0 && i < names.size(); ++i) {
        const QByteArray& name = names[i];
        if (name.isEmpty() || name == "." || name == "..") {
            Close(current);
            errno = EXDEV;
            return -1;
        }
        const bool last = i + 1 == names.size();
        const int next = ::openat(current, name.constData(), last ? flags | O_NOFOLLOW | O_CLOEXEC : FolderFlags);
        const int error = errno;
        Close(current);
        errno = error;
        current = next;
    }
    return current;
}

struct Listed
{
    QByteArray name;
    unsigned char type;
};

// The names in the open folder, "." and ".." left out, with the kinds the listing tells (DT_UNKNOWN
// where it tells none); false when it cannot be listed. Read straight with getdents64 from the held
// descriptor, rewound first: a listing of a few calls, where a stream of its own costs five more.
bool Names(int folder, std::vector<Listed>& names)
{
    if (::lseek(folder, 0, SEEK_SET) < 0) {
        // A folder held by its path alone may be entered, not listed.
        if (errno == EBADF)
            errno = EACCES;
        return false;
    }
    alignas(8) char buffer[32768];
    for (;;) {
        const long read = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (read < 0) {
            if (errno == EBADF)
                errno = EACCES;
            return false;
        }
        if (read == 0)
            return true;
        for (long offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            names.push_back({QByteArray(name), entry->d_type});
        }
    }
}

TreeEntry EntryOf(int folder, const QByteArray& name, const struct stat& status)
{
    TreeEntry entry;
    entry.name = name;
    entry.mode = status.st_mode & 07777;
    entry.size = status.st_size;
    if (S_ISREG(status.st_mode)) {
        entry.kind = EntryKind::File;
    } else if (S_ISDIR(status.st_mode)) {
        entry.kind = EntryKind::Folder;
    } else if (S_ISLNK(status.st_mode)) {
        entry.kind = EntryKind::Link;
        struct stat pointed {};
        if (::fstatat(folder, name.constData(), &pointed, 0) == 0) {
            entry.toFolder = S_ISDIR(pointed.st_mode);
            entry.toFile = S_ISREG(pointed.st_mode);
        }
    }
    return entry;
}

// The folder and the name in it of an entry at a relative path below a held folder.
class Place
{
public:
    Place(const TreeFolder& folder, const QByteArray& relative)
    {
        const qsizetype slash = relative.lastIndexOf('/');
        if (slash < 0) {
            m_folder = &folder;
            m_name = relative;
            return;
        }
        m_own = folder.below(relative.left(slash));
        m_folder = &m_own;
        m_name = relative.mid(slash + 1);
    }

    bool held() const { return m_folder->held(); }
    int handle() const { return m_folder->handle(); }
    const char* name() const { return m_name.constData(); }
    QString path() const { return m_folder->pathOf(m_name); }

private:
    TreeFolder m_own;
    const TreeFolder* m_folder = nullptr;
    QByteArray m_name;
};

// Gives the open folder of the process's owner the owner's rights where it lacks any, so that what it
// holds can be listed and removed.
void MakeChangeable(int folder)
{
    struct stat status {};
    if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU
        && ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        ::fchmod(folder, (status.st_mode & 07777) | S_IRWXU);
}

// Opens the folder of that name so that what it holds can be removed: a folder of the process's
// owner that it may not list is given the owner's rights through a descriptor of its path first.
// -1 with errno where no folder lies there.
int OpenToEmpty(int folder, const char* name)
{
    int handle = ::openat(folder, name, FolderFlags);
    if (handle < 0 && errno == EACCES) {
        const Handle path(::openat(folder, name, FolderPathFlags));
        struct stat status {};
        if (path >= 0 && ::fstat(path, &status) == 0 && status.st_uid == ::geteuid()
            && ChangeModeOfPath(path, (status.st_mode & 07777) | S_IRWXU))
            handle = ::openat(path, ".", FolderFlags);
        if (handle < 0)
            errno = EACCES;
    }
    if (handle >= 0)
        MakeChangeable(handle);
    return handle;
}

bool RemoveAt(int folder, const QByteArray& name, unsigned char type);

bool Empty(int folder)
{
    std::vector<Listed> names;
    if (!Names(folder, names))
        return false;
    bool all = true;
    for (const Listed& entry : names)
        all = RemoveAt(folder, entry.name, entry.type) && all;
    return all;
}

// Removes the entry of that name in the folder: a file or a link itself, a folder with what it holds.
bool RemoveAt(int folder, const QByteArray& name, unsigned char type)
{
    if (type != DT_DIR) {
        if (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT)
            return true;
        if (errno != EISDIR)
            return false;
    }
    const int child = OpenToEmpty(folder, name.constData());
    if (child < 0) {
        // No folder by now: what lies there instead goes itself.
        if (errno == ELOOP || errno == ENOTDIR)
            return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT;
        return errno == ENOENT;
    }
    const bool emptied = Empty(child);
    ::close(child);
    return (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
}

bool Removable(int folder, const QByteArray& name)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return true;
    const bool own = status.st_uid == ::geteuid();
    const Handle handle(::openat(folder, name.constData(), FolderFlags));
    // The owner opens it once it is made writable.
    if (handle < 0)
        return own;
    if (!own && ::faccessat(handle, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    std::vector<Listed> names;
    if (!Names(handle, names))
        return own;
    bool all = true;
    for (const Listed& entry : names)
        if (entry.type == DT_DIR || entry.type == DT_UNKNOWN)
            all = Removable(handle, entry.name) && all;
    return all;
}

// Owner and group where the process may set them, else the group alone where that is allowed.
void TakeOwner(int handle, const struct stat& own, const struct stat& from)
{
    if ((own.st_uid == from.st_uid && own.st_gid == from.st_gid) || ::fchown(handle, from.st_uid, from.st_gid) == 0)
        return;
    if (own.st_gid != from.st_gid)
        ::fchown(handle, uid_t(-1), from.st_gid);
}

void TakeBelow(int own, int theirs)
{
    std::vector<Listed> names;
    if (!Names(own, names))
        return;
    for (const Listed& listed : names) {
        const char* name = listed.name.constData();
        struct stat from {};
        if (::fstatat(theirs, name, &from, AT_SYMLINK_NOFOLLOW) != 0
            || !(S_ISREG(from.st_mode) || S_ISDIR(from.st_mode)))
            continue;
        const bool folder = S_ISDIR(from.st_mode);
        // A file that has all of it already is only looked at: nothing is changed, so nothing is opened.
        struct stat seen {};
        if (!folder && ::fstatat(own, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(seen.st_mode)
            && Private::TakenAlready(seen, from, false))
            continue;
        const Handle entry(::openat(own, name, folder ? FolderFlags : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat mine {};
        // A file takes after a file, a folder after a folder; a file of more names is not this set's alone.
        if (entry < 0 || ::fstat(entry, &mine) != 0 || (mine.st_mode & S_IFMT) != (from.st_mode & S_IFMT)
            || (!folder && mine.st_nlink != 1))
            continue;
        if (folder) {
            const Handle below(::openat(theirs, name, FolderPathFlags));
            if (below >= 0)
                TakeBelow(entry, below);
        }
        ChangeOwnerAndMode(entry, mine, from, folder);
    }
}

// Puts the entries of the folder on the disk, through a descriptor that may be one of its path only.
bool SyncFolder(int folder)
{
    if (::fsync(folder) == 0)
        return true;
    if (errno != EBADF)
        return errno == EINVAL || errno == EROFS;
    const Handle readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable >= 0 && (::fsync(readable) == 0 || errno == EINVAL || errno == EROFS);
}

// Creates a part for the file at the path in the folder, under the first free number, held as a
// store holds its part; -1 with errno where none can be made.
int CreatePartIn(int folder, const QString& place, QByteArray& name)
{
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        name = QFile::encodeName(QFileInfo(PartPath(place, PartKind::File, number)).fileName());
        const int handle =
            ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle >= 0) {
            TryLock(handle);
            return handle;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EBUSY;
    return -1;
}

// Writes the open regular file of that status to its place, as CopyTreeFile says.
FileCopied WriteCopy(int input, const struct stat& status, const Place& out, const TreeFileCopy& how,
                     QString& reason)
{
    const auto fail = [&reason](const QString& why) {
        reason = why;
        return FileCopied::Failed;
    };
    if (!out.held())
        return fail(Reason());
    const QString place = out.path();
    // In the part of a set that a store of this process makes, the set takes its place whole.
    const bool inSetPart = PlaceOf(place) != place;
    int output = -1;
    if (inSetPart || !how.beside) {
        output = ::openat(out.handle(), out.name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (output < 0 && errno != EEXIST)
            return fail(Reason());
    }
    const bool direct = output >= 0;
    bool present = false;
    QByteArray part;
    if (!direct) {
        struct stat there {};
        present = ::fstatat(out.handle(), out.name(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (present && (!how.overwrite || S_ISDIR(there.st_mode)))
            return fail(qt_error_string(S_ISDIR(there.st_mode) ? EISDIR : EEXIST));
        output = CreatePartIn(out.handle(), place, part);
        if (output < 0)
            return fail(Reason());
    }
    const char* written = direct ? out.name() : part.constData();
    const auto abandon = [&](const QString& why) {
        Close(output);
        ::unlinkat(out.handle(), written, 0);
        return fail(why);
    };
    const auto pieces = std::uint32_t(status.st_size / CopyPieceSize + 1);
    bool stopped = false;
    const bool copied = CopyInPieces(
        input, output,
        [&](std::uint32_t piece) {
            if (pieces > 1 && how.progress)
                how.progress(piece, pieces);
            stopped = how.cancel && how.cancel();
            return !stopped;
        },
        status.st_size);
    if (!copied)
        return abandon(stopped ? QStringLiteral("The copy was canceled") : Reason());
    if (::fchmod(output, (status.st_mode & 0777) | S_IWUSR) != 0)
        return abandon(Reason());
    // What a copy replaces outside the part of a set is given up only once the copy is on the disk.
    const bool replaces = present && !inSetPart;
    if (replaces && ::fdatasync(output) != 0 && errno != EINVAL && errno != EROFS)
        return abandon(QStringLiteral("%1 could not be put on the disk: %2").arg(place, Reason()));
    if (!direct && ::renameat(out.handle(), written, out.handle(), out.name()) != 0)
        return abandon(Reason());
    Close(output);
    if (replaces && !SyncFolder(out.handle()))
        return fail(QStringLiteral("%1 could not be put on the disk: %2").arg(place, Reason()));
    return FileCopied::Copied;
}

bool CopyLinkAt(const Place& in, const Place& out, bool overwrite, QString& reason)
{
    const auto fail = [&reason] {
        reason = Reason();
        return false;
    };
    if (!in.held() || !out.held())
        return fail();
    QByteArray pointed(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(in.handle(), in.name(), pointed.data(), std::size_t(pointed.size()));
    if (length < 0)
        return fail();
    if (length >= pointed.size()) {
        errno = ENAMETOOLONG;
        return fail();
    }
    pointed.truncate(length);
    struct stat there {};
    if (::fstatat(out.handle(), out.name(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = S_ISDIR(there.st_mode) ? EISDIR : EEXIST;
        if (!overwrite || S_ISDIR(there.st_mode) || ::unlinkat(out.handle(), out.name(), 0) != 0)
            return fail();
    }
    return ::symlinkat(pointed.constData(), out.handle(), out.name()) == 0 || fail();
}

QString NoRegularFile(const QString& path)
{
    return QStringLiteral("%1 is not a regular file").arg(path);
}

QString CopyEvery(const TreeFolder& from, const TreeFolder& to, bool missingOnly)
{
    std::vector<TreeEntry> entries;
    if (!from.entries(entries))
        return QStringLiteral("%1: %2").arg(from.path(), Reason());
    for (const TreeEntry& entry : entries) {
        const bool there = to.entry(entry.name).has_value();
        if (there && missingOnly && entry.kind != EntryKind::Folder)
            continue;
        QString reason;
        switch (entry.kind) {
        case EntryKind::Folder: {
            if (there && !missingOnly)
                return QStringLiteral("%1: %2").arg(to.pathOf(entry.name), qt_error_string(EEXIST));
            const TreeFolder source = from.below(entry.name);
            const TreeFolder into = to.make(entry.name);
            if (!source.held() || !into.held())
                return QStringLiteral("%1: %2").arg(source.held() ? to.pathOf(entry.name) : from.pathOf(entry.name),
                                                    Reason());
            reason = CopyEvery(source, into, missingOnly);
            break;
        }
        case EntryKind::Link:
            CopyTreeLink(from, entry.name, to, entry.name, false, reason);
            break;
        case EntryKind::File:
            if (CopyTreeFile(from, entry.name, to, entry.name, {}, reason) == FileCopied::NoFile)
                reason = NoRegularFile(from.pathOf(entry.name));
            break;
        case EntryKind::Other:
            reason = NoRegularFile(from.pathOf(entry.name));
            break;
        }
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

// The path without the separators at its end, which would have its last element followed.
QString Trimmed(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

} // namespace

QString TreeEntry::text() const
{
    return QFile::decodeName(name);
}

bool TreeEntry::hidden() const
{
    const qsizetype slash = name.lastIndexOf('/');
    return name.size() > slash + 1 && name.at(slash + 1) == '.';
}

TreeFolder::TreeFolder(int handle, QString path) : m_handle(handle), m_path(std::move(path)) {}

TreeFolder::~TreeFolder()
{
    const int error = errno;
    Close(m_handle);
    errno = error;
}

TreeFolder::TreeFolder(TreeFolder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_path(std::move(other.m_path))
{
}

TreeFolder& TreeFolder::operator=(TreeFolder&& other) noexcept
{
    if (this != &other) {
        Close(m_handle);
        m_handle = std::exchange(other.m_handle, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

namespace {

// A descriptor of the folder at the path, the last element followed where `follow` says; of its path
// alone where the process may enter the folder but not list it.
int OpenFolder(const QString& path, bool follow)
{
    const QByteArray native = Native(path);
    const int flags = follow ? FolderFlags & ~O_NOFOLLOW : FolderFlags;
    int handle = ::open(native.constData(), flags);
    if (handle < 0 && errno == EACCES) {
        handle = ::open(native.constData(), O_PATH | flags);
        if (handle < 0)
            errno = EACCES;
    }
    return handle;
}

} // namespace

TreeFolder TreeFolder::open(const QString& path)
{
    const QString trimmed = Trimmed(path);
    const int handle = OpenFolder(trimmed, false);
    const int error = errno;
    TreeFolder folder(handle, trimmed);
    errno = error;
    return folder;
}

TreeFolder TreeFolder::holding(const QString& path, QByteArray& name)
{
    const QFileInfo entry(QDir::cleanPath(path));
    name = Native(entry.fileName());
    if (name.isEmpty() || name == "." || name == "..") {
        errno = EINVAL;
        return {};
    }
    const QString folder = entry.absolutePath();
    const int handle = OpenFolder(folder, true);
    const int error = errno;
    TreeFolder held(handle, folder);
    errno = error;
    return held;
}

TreeFolder TreeFolder::below(const QByteArray& relative) const
{
    if (m_handle < 0) {
        errno = EBADF;
        return {};
    }
    const int handle = relative.isEmpty() ? ::fcntl(m_handle, F_DUPFD_CLOEXEC, 0)
                                          : OpenBeneath(m_handle, relative, O_RDONLY | O_DIRECTORY);
    const int error = errno;
    TreeFolder folder(handle, pathOf(relative));
    errno = error;
    return folder;
}

TreeFolder TreeFolder::make(const QByteArray& relative) const
{
    TreeFolder current = below(QByteArray());
    for (const QByteArray& name : relative.split('/')) {
        if (!current.held() || name.isEmpty())
            break;
        TreeFolder next = current.below(name);
        if (!next.held() && errno == ENOENT) {
            // Another process may have made it meanwhile.
            if (::mkdirat(current.m_handle, name.constData(), 0777) == 0 || errno == EEXIST)
                next = current.below(name);
        }
        const int error = errno;
        current = std::move(next);
        errno = error;
    }
    return current;
}

QString TreeFolder::pathOf(const QByteArray& relative) const
{
    if (relative.isEmpty())
        return m_path;
    return m_path + (m_path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QFile::decodeName(relative);
}

bool TreeFolder::entries(std::vector<TreeEntry>& into) const
{
    std::vector<Listed> names;
    if (m_handle < 0 || !Names(m_handle, names))
        return false;
    into.reserve(into.size() + names.size());
    for (const Listed& listed : names) {
        struct stat status {};
        // What went since the listing is no entry any more.
        if (::fstatat(m_handle, listed.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            into.push_back(EntryOf(m_handle, listed.name, status));
    }
    return true;
}

bool TreeFolder::kinds(std::vector<TreeEntry>& into) const
{
    std::vector<Listed> names;
    if (m_handle < 0 || !Names(m_handle, names))
        return false;
    into.reserve(into.size() + names.size());
    for (const Listed& listed : names) {
        TreeEntry entry;
        entry.name = listed.name;
        unsigned char type = listed.type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(m_handle, listed.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(status.st_mode)   ? DT_REG
                   : S_ISDIR(status.st_mode) ? DT_DIR
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : DT_FIFO;
        }
        entry.kind = type == DT_REG   ? EntryKind::File
                     : type == DT_DIR ? EntryKind::Folder
                     : type == DT_LNK ? EntryKind::Link
                                      : EntryKind::Other;
        into.push_back(std::move(entry));
    }
    return true;
}

std::optional<TreeEntry> TreeFolder::entry(const QByteArray& relative) const
{
    const Place place(*this, relative);
    struct stat status {};
    if (!place.held() || ::fstatat(place.handle(), place.name(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return EntryOf(place.handle(), QByteArray(place.name()), status);
}

namespace {

bool Walk(const TreeFolder& folder, const QByteArray& prefix, bool hidden, std::vector<TreeEntry>& into)
{
    std::vector<TreeEntry> here;
    bool whole = folder.entries(here);
    int error = whole ? 0 : errno;
    for (TreeEntry& entry : here) {
        if (!hidden && entry.hidden())
            continue;
        const QByteArray name = entry.name;
        entry.name = prefix + name;
        into.push_back(entry);
        if (entry.kind != EntryKind::Folder)
            continue;
        const TreeFolder below = folder.below(name);
        if (!(below.held() && Walk(below, prefix + name + '/', hidden, into)) && whole) {
            whole = false;
            error = errno;
        }
    }
    errno = error;
    return whole;
}

} // namespace

bool WalkTree(const TreeFolder& root, bool hidden, std::vector<TreeEntry>& into)
{
    return Walk(root, QByteArray(), hidden, into);
}

bool RemoveTreeEntry(const TreeFolder& folder, const QByteArray& relative)
{
    const Place place(folder, relative);
    if (!place.held())
        return errno == ENOENT;
    return RemoveAt(place.handle(), QByteArray(place.name()), DT_UNKNOWN);
}

FileCopied CopyTreeFile(const TreeFolder& source, const QByteArray& from, const TreeFolder& target,
                        const QByteArray& to, const TreeFileCopy& how, QString& reason)
{
    const Place in(source, from);
    if (!in.held()) {
        reason = Reason();
        return FileCopied::Failed;
    }
    const Handle input(::openat(in.handle(), in.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (input < 0 && errno == ELOOP)
        return CopyTreeLink(source, from, target, to, how.overwrite, reason) ? FileCopied::Copied
                                                                              : FileCopied::Failed;
    // A socket does not open at all.
    if (input < 0 && errno == ENXIO)
        return FileCopied::NoFile;
    struct stat status {};
    if (input < 0 || ::fstat(input, &status) != 0) {
        reason = Reason();
        return FileCopied::Failed;
    }
    if (!S_ISREG(status.st_mode))
        return FileCopied::NoFile;
    // O_NONBLOCK is the one status flag the file was opened with: none is left.
    if (::fcntl(input, F_SETFL, 0) != 0) {
        reason = Reason();
        return FileCopied::Failed;
    }
    return WriteCopy(input, status, Place(target, to), how, reason);
}

bool CopyTreeLink(const TreeFolder& source, const QByteArray& from, const TreeFolder& target, const QByteArray& to,
                  bool overwrite, QString& reason)
{
    return CopyLinkAt(Place(source, from), Place(target, to), overwrite, reason);
}

QString CopyWholeTree(const QString& source, const QString& target, bool missingOnly)
{
    const TreeFolder from = TreeFolder::open(source);
    if (!from.held())
        return QStringLiteral("%1: %2").arg(source, Reason());
    const TreeFolder to = TreeFolder::open(target);
    if (!to.held())
        return QStringLiteral("%1: %2").arg(target, Reason());
    return CopyEvery(from, to, missingOnly);
}

QString CopyTreeEntry(const QString& from, const QString& to, bool overwrite)
{
    QByteArray sourceName;
    QByteArray targetName;
    const TreeFolder source = TreeFolder::holding(from, sourceName);
    if (!source.held())
        return QStringLiteral("%1: %2").arg(from, Reason());
    const std::optional<TreeEntry> entry = source.entry(sourceName);
    if (!entry)
        return QStringLiteral("%1: %2").arg(from, Reason());
    if (entry->kind != EntryKind::File)
        return NoRegularFile(from);
    const TreeFolder target = TreeFolder::holding(to, targetName);
    QString reason;
    TreeFileCopy how;
    how.overwrite = overwrite;
    switch (CopyTreeFile(source, sourceName, target, targetName, how, reason)) {
    case FileCopied::Copied:
        return QString();
    case FileCopied::NoFile:
        return NoRegularFile(from);
    case FileCopied::Failed:
        break;
    }
    return QStringLiteral("Can't copy %1 to %2: %3").arg(from, to, reason);
}

bool RenameSetEntry(const QString& from, const QString& to)
{
    const QStringList source = QDir::cleanPath(QFileInfo(from).absoluteFilePath()).split(QLatin1Char('/'));
    const QStringList target = QDir::cleanPath(QFileInfo(to).absoluteFilePath()).split(QLatin1Char('/'));
    qsizetype common = 0;
    while (common + 1 < source.size() && common + 1 < target.size() && source[common] == target[common])
        ++common;
    const QStringList sourceTail = source.mid(common);
    const QStringList targetTail = target.mid(common);
    // Entries below an old set's hidden name are what a kept folder carries, as are their places.
    const bool carried = (sourceTail.size() > 1 && IsPartName(sourceTail.first()))
                         || (targetTail.size() > 1 && IsPartName(targetTail.first()));
    QByteArray sourceName;
    QByteArray targetName;
    TreeFolder sourceFolder;
    TreeFolder targetFolder;
    // Entries of one folder are renamed within the one descriptor of it.
    const bool oneFolder = !carried && source.mid(0, source.size() - 1) == target.mid(0, target.size() - 1)
                           && !target.last().isEmpty();
    if (carried) {
        QByteArray ignored;
        const TreeFolder holding = TreeFolder::holding(source.mid(0, common + 1).join(QLatin1Char('/')), ignored);
        sourceName = Native(sourceTail.last());
        targetName = Native(targetTail.last());
        sourceFolder = holding.below(Native(sourceTail.mid(0, sourceTail.size() - 1).join(QLatin1Char('/'))));
        targetFolder = holding.below(Native(targetTail.mid(0, targetTail.size() - 1).join(QLatin1Char('/'))));
    } else {
        sourceFolder = TreeFolder::holding(from, sourceName);
        if (oneFolder)
            targetName = Native(target.last());
        else
            targetFolder = TreeFolder::holding(to, targetName);
    }
    const int sourceHandle = sourceFolder.handle();
    const int targetHandle = oneFolder ? sourceHandle : targetFolder.handle();
    if (sourceHandle < 0 || targetHandle < 0)
        return false;
    if (::renameat2(sourceHandle, sourceName.constData(), targetHandle, targetName.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot refuse to replace is asked whether the name is free first.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat there {};
    if (::fstatat(targetHandle, targetName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(sourceHandle, sourceName.constData(), targetHandle, targetName.constData()) == 0;
}

bool RemoveFolderTree(const QString& path)
{
    struct stat status {};
    if (::lstat(Native(path).constData(), &status) != 0)
        return true;
    QByteArray name;
    const TreeFolder folder = TreeFolder::holding(path, name);
    // A folder is emptied at once; should something else lie there by then, it goes itself.
    return folder.held() && RemoveAt(folder.handle(), name, S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN);
}

bool RemoveSetFile(const QString& path)
{
    const QByteArray file = Native(path + SetSuffix);
    return ::unlink(file.constData()) == 0 || errno == ENOENT || !Present(file);
}

bool RemoveSetTree(const QString& path)
{
    const bool folderGone = RemoveFolderTree(path);
    return RemoveSetFile(path) && folderGone;
}

bool SetTreeRemovable(const QString& path)
{
    QByteArray name;
    const TreeFolder folder = TreeFolder::holding(path, name);
    // Where its folder cannot be reached, there is nothing to remove either.
    return !folder.held() || Removable(folder.handle(), name);
}

void TakeOwnersAndModes(const QString& made, const QString& from)
{
    const Handle own(::open(Native(Trimmed(made)).constData(), FolderFlags));
    const Handle theirs(::open(Native(Trimmed(from)).constData(), FolderPathFlags));
    struct stat status {};
    if (own < 0 || theirs < 0 || ::fstat(theirs, &status) != 0)
        return;
    TakeBelow(own, theirs);
    ChangeOwnerAndMode(own, status, true);
}

void AddOwnerWriteBelow(const TreeFolder& folder)
{
    std::vector<TreeEntry> entries;
    folder.entries(entries);
    for (const TreeEntry& entry : entries) {
        if (entry.hidden())
            continue;
        if (entry.kind == EntryKind::Folder) {
            AddOwnerWriteBelow(folder.below(entry.name));
        } else if (entry.kind == EntryKind::File && (entry.mode & S_IWUSR) == 0) {
            const Handle file(::openat(folder.handle(), entry.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat status {};
            if (file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
                ChangeModeOfPath(file, (status.st_mode & 07777) | S_IWUSR);
        }
    }
}

void Private::ChangeOwnerAndMode(int handle, const struct stat& from, bool folder)
{
    struct stat own {};
    if (::fstat(handle, &own) == 0)
        ChangeOwnerAndMode(handle, own, from, folder);
}

void Private::ChangeOwnerAndMode(int handle, const struct stat& own, const struct stat& from, bool folder)
{
    // The mode bits are taken also where the owner is not: a stranger's file stays as closed. A change
    // of owner may clear bits, so the mode is set after one; else only where it differs.
    const bool taken = TakenAlready(own, from, folder);
    TakeOwner(handle, own, from);
    if (!taken)
        ::fchmod(handle, mode_t(KeptModeBits(from.st_mode, folder)));
}

bool Private::TakenAlready(const struct stat& own, const struct stat& from, bool folder)
{
    return own.st_uid == from.st_uid && own.st_gid == from.st_gid
           && (own.st_mode & 07777) == KeptModeBits(from.st_mode, folder);
}

} // namespace RTE::FileSystem
