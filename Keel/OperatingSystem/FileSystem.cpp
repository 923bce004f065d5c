/*
 * Queries, creates, copies, moves and removes files and folders, and measures paths against a
 * length limit. Many functions first bring the path through FixPath and then act through Qt,
 * std::filesystem or the handle-based TreeFolder. CopyOver replaces a single file by filling a
 * PartFile and committing it at the end, while whole folders go through CopyVisibleEntries or the
 * two path-based recursive copies. Folder creation and WaitForAccess share one process-wide retry
 * policy. Depending on the function, a failure surfaces as an exception, as a returned text or
 * bool, or not at all.
 */
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/SetTree.h"

#include "Keel/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace RTE::FileSystem {

namespace {

namespace fs = std::filesystem;

std::atomic<int> retryAttempts{Private::RetryPolicy().attempts};
std::atomic<long long> retryPauseMs{Private::RetryPolicy().pause.count()};

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMs.load()));
}

const QDir::Filters EntryFilter = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

// The source of a copy, open for reading; RTE::Exception where it is no regular file.
class CopySource
{
public:
    explicit CopySource(const QString& path)
    {
        QString refusal;
        m_handle = Private::OpenRegularFile(path, refusal);
        // Read straight after the open, before a later call can overwrite errno; it means nothing
        // when the open succeeded.
        m_reason = qt_error_string(errno);
        if (!refusal.isEmpty())
            RTE_THROW(Exception, refusal);
        m_open = m_handle >= 0 && ::fstat(m_handle, &m_status) == 0;
        if (m_handle >= 0 && !m_open)
            m_reason = qt_error_string(errno);
    }
    ~CopySource()
    {
        if (m_handle >= 0)
            ::close(m_handle);
    }
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;

    bool open() const { return m_open; }
    int handle() const { return m_handle; }
    // The source's permission bits and its owner's write permission, as a copy takes them.
    std::uint32_t copyMode() const { return (m_status.st_mode & 0777) | S_IWUSR; }
    const QString& reason() const { return m_reason; }

private:
    int m_handle = -1;
    bool m_open = false;
    struct stat m_status {};
    QString m_reason;
};

// Copies `source` over the file `target` or onto its free name, with the source's permissions as a
// copy has them; the target stays as it was unless the whole copy succeeded. Returns an empty text or
// the error. RTE::Exception where the source is no regular file.
QString CopyOver(const QString& source, const QString& target)
{
    // Built outside the try block, so that the refusal of a source that is no regular file leaves
    // as an exception, while an exception from the PartFile below comes back as text.
    const CopySource input(source);
    if (!input.open())
        return input.reason();
    try {
        PartFile part(target);
        if (!Private::CopyInPieces(input.handle(), part.handle()))
            return qt_error_string(errno);
        // The mode comes from the source: a read-only 0444 becomes 0444 | 0200 = 0644, and the
        // 0777 mask drops the set-user-ID, set-group-ID and sticky bits.
        return part.commit(input.copyMode());
    } catch (const Exception& e) {
        return e.message();
    }
}

// The nearest folder above the path that is there.
QString NearestFolderAbove(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    // Climbs until a folder is there; the root is its own parent, which ends the loop. With only
    // "/a" present, "/a/b/c" starts at "/a/b" and gives "/a".
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

// Tries again only what may pass by itself; the message ends in the system's reason. The part of a
// set that cannot be made for want of rights names the folder that may not be written: the set may
// well be there already.
void CreateFolder(const QString& fixed)
{
    // At least one try: with 0 or less from the policy, `attempt`, which starts at 1, would never
    // equal the limit, and the loop would not end while MayPass keeps accepting the error.
    const int attempts = std::max(1, retryAttempts.load());
    for (int attempt = 1;; ++attempt) {
        const int error = Private::MakeFolders(fixed);
        if (error == 0)
            break;
        const QString set = PlaceOf(fixed);
        // Inside a set these three errors end the attempts at once, without asking MayPass, so the
        // caller is not kept waiting.
        if (set != fixed && (error == EACCES || error == EPERM || error == EROFS))
            RTE_THROW(Exception, QStringLiteral("Can't store the set %1: the folder %2 may not be written: %3")
                                     .arg(set, NearestFolderAbove(fixed), qt_error_string(error)));
        if (attempt == attempts || !Private::MayPass(error))
            RTE_THROW(Exception, QStringLiteral("Can't create the folder %1: %2").arg(fixed, qt_error_string(error)));
        Pause();
    }
}

std::uint32_t Length(const QString& text)
{
    return std::uint32_t(text.size());
}

// The longest path that the folder `folder` reaches, its own path counted as `base`; a linked
// folder counts with its own name, as a copy takes it.
std::uint32_t FolderPathLength(const QString& folder, const QString& base)
{
    // Starts with the folder's own path, so an empty folder still counts. From base "D:/x" (4) the
    // entry "sub" gives 4 + 1 + 3 = 8, and "a.txt" in it 8 + 1 + 5 = 14.
    std::uint32_t longest = Length(base);
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = base + QLatin1Char('/') + entry.fileName();
        longest = std::max(longest, Length(path));
        // Not entering linked folders also keeps a link to a folder above from sending the
        // recursion round in circles.
        if (entry.isDir() && !entry.isSymLink())
            longest = std::max(longest, FolderPathLength(entry.absoluteFilePath(), path));
    }
    return longest;
}

fs::path NativePath(const QString& path)
{
    return fs::path(QFile::encodeName(FixPath(path)).toStdString());
}

// The absolute path with links, "." and ".." resolved as far as it exists; empty when that fails.
fs::path Resolved(const QString& path)
{
    std::error_code error;
    // Made absolute first, since weakly_canonical leaves a relative path relative when not even
    // its first element exists, and LiesWithin could not compare it with an absolute one.
    const fs::path absolute = fs::absolute(NativePath(path), error);
    if (error)
        return fs::path();
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? fs::path() : resolved;
}

// Removes the folder with everything in it; a link in its place goes itself, never what it
// points to. A file is no folder: it stays, as where nothing is.
bool RemoveTree(const QString& path)
{
    const QFileInfo entry(path);
    // isDir() follows links, so isSymLink() is needed to send a link to a file or to nothing to
    // the removal. True does not prove that anything was removed.
    return (!entry.isSymLink() && !entry.isDir()) || RemoveFolderTree(path);
}

// Copies the visible entries of the folder into the other one, folders with what they hold and links
// as links.
void CopyVisibleEntries(const TreeFolder& from, const TreeFolder& to)
{
    // Stops with an exception at the first entry that fails; what was copied by then stays in the
    // target. Each level works through held folders rather than paths, and `path` serves only the
    // messages.
    std::vector<TreeEntry> entries;
    if (!from.entries(entries))
        RTE_THROW(Exception,
                  QStringLiteral("Could not read the folder %1: %2").arg(from.path(), qt_error_string(errno)));
    for (const TreeEntry& entry : entries) {
        if (entry.hidden())
            continue;
        const QString path = from.pathOf(entry.name);
        QString reason;
        if (entry.kind == EntryKind::Link) {
            if (!CopyTreeLink(from, entry.name, to, entry.name, false, reason))
                RTE_THROW(Exception, QStringLiteral("Could not copy link: ") + path);
        } else if (entry.kind == EntryKind::Folder) {
            const TreeFolder below = from.below(entry.name);
            const TreeFolder into = to.make(entry.name);
            if (!below.held() || !into.held())
                RTE_THROW(Exception, QStringLiteral("Could not copy folder: ") + path);
            CopyVisibleEntries(below, into);
        } else if (entry.kind == EntryKind::File
                   && CopyTreeFile(from, entry.name, to, entry.name, {}, reason) != FileCopied::Copied) {
            RTE_THROW(Exception, QStringLiteral("Could not copy file: ") + path);
        }
    }
}

} // namespace

namespace Private {

RetryPolicy SetRetryPolicy(const RetryPolicy& policy)
{
    const RetryPolicy previous = GetRetryPolicy();
    retryAttempts = policy.attempts;
    retryPauseMs = policy.pause.count();
    return previous;
}

RetryPolicy GetRetryPolicy()
{
    return RetryPolicy{retryAttempts.load(), std::chrono::milliseconds(retryPauseMs.load())};
}

} // namespace Private

namespace {

// QFile keeps no reason that it did not find itself; this sets one from outside.
class ReasonOfFile : public QFile
{
public:
    // setErrorString() is protected in QIODevice. Naming it through this derived class is allowed,
    // and the resulting member pointer belongs to the base class, so it can be called on a plain
    // QFile without a cast.
    static void set(QFile& file, const QString& reason) { (file.*(&ReasonOfFile::setErrorString))(reason); }
};

} // namespace

bool OpenToRead(QIODevice& device, QIODevice::OpenMode mode)
{
    // Only a QFile takes over a descriptor opened here; another device gets its own open() and
    // none of the checks below.
    QFile* const opened = qobject_cast<QFile*>(&device);
    if (opened == nullptr)
        return device.open(mode);
    QFile& file = *opened;
    const QString path = file.fileName();
    // Paths of Qt's own (resources) lie in no file system: no pipe waits there.
    if (!QFileInfo(path).isNativePath())
        return file.open(mode);
    QString refusal;
    const int handle = Private::OpenRegularFile(path, refusal);
    if (!refusal.isEmpty())
        RTE_THROW(Exception, refusal);
    if (handle >= 0 && file.open(handle, mode, QFileDevice::AutoCloseHandle))
        return true;
    const int error = errno;
    for (const int want : {EMFILE, ENFILE, ENOMEM})
        if (error == want)
            RTE_THROW(Exception, QStringLiteral("Can't open %1: %2").arg(path, qt_error_string(error)));
    // A folder is told as QFile tells it.
    ReasonOfFile::set(file, error == EISDIR ? QCoreApplication::translate("QIODevice", "file to open is a directory")
                                            : qt_error_string(error));
    return false;
}

bool Exists(const QString& path)
{
    // QFileInfo::exists() follows links, so a link whose target is gone counts as missing. Code
    // that must not overlook such a link has to ask isSymLink() too, as RemoveFile does.
    return !path.isEmpty() && QFileInfo::exists(FixPath(path));
}

std::uint64_t GetSize(const QString& path)
{
    const QFileInfo info(FixPath(path));
    RTE_VERIFY(info.exists(), QStringLiteral("File not found during 'GetSize': ") + path);
    return std::uint64_t(info.size());
}

QDateTime GetModificationTime(const QString& path)
{
    const QFileInfo info(FixPath(path));
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toLocalTime();
}

bool HasWritePermissions(const QString& path)
{
    const QString fixed = FixPath(path);
    const QFileInfo info(fixed);
    if (!info.isDir())
        return info.isWritable();
    // For a folder the answer comes from really creating a file in it, not from permission bits.
    // The milliseconds in the name make a clash with an existing file unlikely.
    QFile probe(fixed + QStringLiteral("/WritePermissionTest")
                + QString::number(QDateTime::currentMSecsSinceEpoch()));
    const bool writable = probe.open(QIODevice::ReadWrite);
    if (writable) {
        probe.close();
        probe.remove();
    }
    return writable;
}

void SetWritePermission(const QString& path)
{
    const QString fixed = FixPath(path);
    const QFileInfo info(fixed);
    // A link's mode is not its own: what it points to is left alone.
    if (info.isSymLink())
        return;
    // Only the owner's write bit is added; read and group bits stay as they are.
    if (info.isDir())
        AddOwnerWriteBelow(TreeFolder::open(fixed));
    else if (info.exists())
        Private::AddOwnerWritePermission(fixed);
}

void CreateDirectory(const QString& path, const std::string& label)
{
    const QString fixed = FixPath(path);
    CreateFolder(fixed);
    WaitForAccess(fixed, label);
}

void CreateDirectoryHierarchy(const QString& path, const std::string& label)
{
    QString fixed = FixPath(path);
    // The root itself keeps its separator.
    while (fixed.size() > 1 && (fixed.endsWith(QLatin1Char('/')) || fixed.endsWith(QLatin1Char('\\'))))
        fixed.chop(1);
    CreateFolder(fixed);
    WaitForAccess(fixed, label);
}

QString MakeFolders(const QString& path)
{
    const int error = Private::MakeFolders(FixPath(path));
    return error == 0 ? QString() : qt_error_string(error);
}

QString MakeFoldersOfFile(const QString& path)
{
    const QString fixed = FixPath(path);
    const QString name = fixed.mid(fixed.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return qt_error_string(EISDIR);
    return MakeFolders(QFileInfo(fixed).absolutePath());
}

bool WaitForAccess(const QString& path, const std::string& /*label*/)
{
    if (Exists(path))
        return true;
    // Creating and removing a folder beside it makes a network file system refresh its view.
    const QDir parent(QFileInfo(FixPath(path)).absolutePath());
    // The UUID keeps waiters that probe the same parent at once from sharing a folder. Where the
    // parent takes no new folder, the polling below goes on without it.
    const QString probe = QStringLiteral("NoRixFSCache-%1.tmp").arg(QUuid::createUuid().toString(QUuid::WithBraces));
    if (parent.mkdir(probe))
        parent.rmdir(probe);
    const int attempts = std::max(1, retryAttempts.load());
    for (int attempt = 1;; ++attempt) {
        if (Exists(path))
            return true;
        // No pause follows the last look: the default 300 attempts at 100 ms wait 299 times, about
        // 29.9 s, before false comes back.
        if (attempt == attempts)
            return false;
        Pause();
    }
}

void CopyFile(const QString& source, const QString& target, bool overwrite)
{
    RTE_VERIFY(Exists(source), QStringLiteral("Source file for 'CopyFile' doesn't exist: ") + source);
    const QString from = FixPath(source);
    const QString to = FixPath(target);
    if (Exists(to) && !overwrite)
        RTE_THROW(Exception, QStringLiteral("Target file of 'CopyFile' already exists: ") + target);
    // CopyOver's reason is not passed on; the source is opened again to tell the sides apart. If
    // it opens, the plain Exception is thrown, and if not, VerificationFailed blames the source. A
    // source that is no regular file has already left CopyOver with its own exception.
    if (CopyOver(from, to).isEmpty())
        return;
    QFile readable(from);
    if (OpenToRead(readable))
        RTE_THROW(Exception, QStringLiteral("Unknown error during 'CopyFile' ") + source + QStringLiteral(" to ") + target);
    RTE_THROW(VerificationFailed, QStringLiteral("Can't read source file for 'CopyFile' ") + source);
}

void MoveFile(const QString& source, const QString& target, bool overwrite)
{
    RTE_VERIFY(!QDir::isRelativePath(source) && !QDir::isRelativePath(target),
               QStringLiteral("Paths of source and target files must be absolute paths."));
    const QString from = FixPath(source);
    const QString to = FixPath(target);
    if (Exists(to)) {
        RTE_VERIFY(overwrite, QStringLiteral("Target file exists already (and overwrite is off)."));
        // The existing target is replaced in one step, never removed ahead of the move.
        const QString error = Private::ReplaceFile(from, to);
        if (error.isEmpty())
            return;
        // Reached when the one-step replacement failed, as a rename across file systems does. With
        // the source gone a copy has no chance, so the first error is the one reported.
        QFile input(from);
        if (!input.exists())
            RTE_THROW(Exception, error);
        const QString copyError = CopyOver(from, to);
        if (!copyError.isEmpty())
            RTE_THROW(Exception, copyError);
        if (!input.remove())
            RTE_THROW(Exception, input.errorString());
        return;
    }
    // For a free target QFile::rename() is enough: it copies and removes by itself where a plain
    // rename is not possible, and gives false if a file has appeared at the target meanwhile.
    QFile file(from);
    if (!file.rename(to))
        RTE_THROW(Exception, file.errorString());
}

void Rename(const QString& oldPath, const QString& newPath)
{
    if (!QFile::rename(FixPath(oldPath), FixPath(newPath)))
        RTE_THROW(Exception, QStringLiteral("Unknown error during 'Rename'."));
}

void RemoveFile(const QString& path)
{
    const QString fixed = FixPath(path);
    const QFileInfo info(fixed);
    // A missing file is no error. A link to nothing fails exists(), so the second test keeps it
    // from being left behind.
    if (!info.exists() && !info.isSymLink())
        return;
    if (fixed.startsWith(QStringLiteral("//")) && RemoveFileNative(fixed))
        return;
    QFile file(fixed);
    Private::AddOwnerWritePermission(fixed);
    if (!file.remove())
        RTE_THROW(Exception, file.errorString());
}

void RemoveFiles(const QString& folder, const QString& pattern)
{
    const QDir dir(FixPath(folder));
    for (const QString& name : dir.entryList(QStringList{pattern}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

bool CopyLink(const QString& link, const QString& target)
{
    std::error_code error;
    // The link's stored text is copied, so a relative link resolves from its new folder.
    fs::copy_symlink(NativePath(link), NativePath(target), error);
    return !error;
}

bool LiesWithin(const QString& path, const QString& folder)
{
    const fs::path inner = Resolved(path);
    const fs::path outer = Resolved(folder);
    if (inner.empty() || outer.empty())
        return false;
    auto element = inner.begin();
    // Compares element by element, so "/a/bc" does not pass as lying in "/a/b", as a text prefix
    // would: "/" and "a" match, "bc" and "b" do not. A trailing slash yields an empty last part,
    // which is skipped. Equal paths give true.
    for (const fs::path& part : outer) {
        if (part.empty())
            continue;
        if (element == inner.end() || *element != part)
            return false;
        ++element;
    }
    return true;
}

void CopyFolder(const QString& source, const QString& target)
{
    RTE_VERIFY(!QFileInfo::exists(target), QStringLiteral("The target folder must not exist."));
    RTE_VERIFY(!LiesWithin(target, source), QStringLiteral("The target folder must not lie inside the source folder."));
    // What a link in the source's place points at is not copied; of a missing source nothing is.
    const TreeFolder from = TreeFolder::open(source);
    // errno still stems from the open above, so no call may come between. ENOENT lets a missing
    // source through, and the call then ends with an empty target folder.
    if (!from.held() && errno != ENOENT)
        RTE_THROW(Exception, QStringLiteral("Could not copy folder: ") + source);
    if (!QDir().mkpath(target))
        RTE_THROW(Exception, QStringLiteral("Could not create the target folder: ") + target);
    if (!from.held())
        return;
    const TreeFolder to = TreeFolder::open(target);
    if (!to.held())
        RTE_THROW(Exception, QStringLiteral("Could not create the target folder: ") + target);
    CopyVisibleEntries(from, to);
}

void CopyOverwriteRecursive(const QString& source, const QString& target)
{
    if (LiesWithin(target, source) || !QDir().mkpath(target))
        return;
    const QDir dir(source);
    for (const QFileInfo& entry : dir.entryInfoList(EntryFilter, QDir::Unsorted)) {
        const QString to = QDir::cleanPath(target + Slash + entry.fileName());
        if (entry.isSymLink()) {
            // CopyLink fails when the place is taken, so an old file or link goes first.
            // QFile::remove() takes no folder, so a folder of that name stays and the link is not
            // made.
            QFile::remove(to);
            CopyLink(entry.absoluteFilePath(), to);
        } else if (entry.isDir()) {
            CopyOverwriteRecursive(QDir::cleanPath(source + Slash + entry.fileName()), to);
        } else if (QFileInfo(to).isFile()) {
            // An existing file is swapped only once the copy is complete; QFile::copy() below
            // never overwrites, so it serves for the names that are still free.
            CopyOver(entry.absoluteFilePath(), to);
        } else {
            QFile::copy(entry.absoluteFilePath(), to);
        }
    }
}

void LazyCopyFolderContent(const QDir& source, const QDir& target)
{
    if (LiesWithin(target.path(), source.path()))
        return;
    QDir().mkpath(target.path());
    for (const QFileInfo& entry : source.entryInfoList(EntryFilter, QDir::Unsorted)) {
        const QString to = target.filePath(entry.fileName());
        // The lazy copy only fills gaps: a file or link already there stays as it is, and a link
        // to nothing counts as there, which exists() alone would miss.
        const QFileInfo there(to);
        if (entry.isDir() && !entry.isSymLink()) {
            // Entered even when the folder exists in the target, so that files missing deeper down
            // are added too.
            LazyCopyFolderContent(QDir(entry.absoluteFilePath()), QDir(to));
        } else if (!there.exists() && !there.isSymLink()) {
            if (entry.isSymLink())
                CopyLink(entry.absoluteFilePath(), to);
            else
                QFile::copy(entry.absoluteFilePath(), to);
        }
    }
}

void MoveFolder(const QString& source, const QString& target)
{
    RTE_VERIFY(!QDir::isRelativePath(source) && !QDir::isRelativePath(target),
               QStringLiteral("Paths of source and target folders must be absolute paths."));
    RTE_VERIFY(!QFileInfo::exists(target), QStringLiteral("The target folder must not exist."));
    if (QDir().rename(source, QDir::cleanPath(target)))
        return;
    CopyFolder(source, target);
    if (!RemoveTree(source))
        RTE_THROW(Exception, QStringLiteral("Could not remove source folder."));
}

void RemoveDirectory(const QString& path)
{
    if (path.isEmpty())
        RTE_THROW(Exception, QStringLiteral("No directory given to delete."));
    if (!RemoveTree(FixPath(path)))
        RTE_THROW(Exception, QStringLiteral("Unknown error during 'RemoveDirectory' :") + path);
}

void RemoveFolder(const QString& path, bool recursive)
{
    const QString fixed = FixPath(path);
    if (!QFileInfo(fixed).isDir())
        return;
    // rmdir() takes only an empty folder, so without `recursive` a folder that still holds
    // something fails the check below.
    const bool removed = recursive ? RemoveTree(fixed) : QDir().rmdir(fixed);
    RTE_VERIFY(removed, QStringLiteral("Could not remove folder: ") + path);
}

QString ExtractExtension(const QString& path, bool withDot)
{
    const QString fixed = FixPath(path);
    // Only the last element is searched, so the dot in "/a.d/file" starts no extension. "x.tar.gz"
    // gives "gz" and ".profile" gives "profile".
    const QString element = fixed.mid(fixed.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = element.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : element.mid(dot + 1);
    return withDot ? QLatin1Char('.') + extension : extension;
}

QString ExtractFileName(const QString& path, bool withoutExtension)
{
    const QString fixed = FixPath(path);
    QString name = fixed.mid(fixed.lastIndexOf(QLatin1Char('/')) + 1);
    if (withoutExtension) {
        // Only the final extension goes: "v1.2.2" keeps "v1.2".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    // Drops a drive prefix that no slash separates from the name: "C:a.txt" becomes "a.txt".
    if (name.size() > 1 && name.at(1) == QLatin1Char(':'))
        name.remove(0, 2);
    return name;
}

QString ExtractPathName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString folder = QFileInfo(FixPath(path)).path();
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return FixPath(folder);
}

QString GetFileNameWithoutExtension(const QString& path)
{
    // The dot must lie in the last element; a dot in a folder name is no extension.
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The folder part stays in the result: "/a/c.txt" gives "/a/c". For "/a.b/c" the dot at 2 lies
    // before the separator at 4, so the path comes back unchanged, as it does with neither sign,
    // where both are -1.
    return dot > separator ? path.left(dot) : path;
}

bool IsDriveNameValid(const QString& drive)
{
    if (drive.size() != 2 || drive.at(1) != QLatin1Char(':'))
        return false;
    const char16_t letter = drive.at(0).unicode();
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

std::uint32_t PathLength(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return Length(info.absoluteFilePath());
    QString given = path;
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return FolderPathLength(path, given);
}

bool PathLengthExceedsLimit(const QString& targetFolder, const std::vector<QString>& paths)
{
    std::uint32_t longest = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            const QString projected = QFileInfo(targetFolder).absoluteFilePath() + QLatin1Char('/') + info.fileName();
            longest = std::max(longest, Length(projected));
        } else {
            const QString projected = targetFolder + QLatin1Char('/') + QDir(path).dirName();
            // Walks the real source folder but counts each entry under its future place: source
            // "/s/d" holding "f" with target "/t" gives "/t/d/f", 6 characters.
            longest = std::max(longest, FolderPathLength(path, projected));
        }
    }
    // A path of exactly the limit still fits, and an empty list gives 0 and so false.
    return longest > getMaxPathLength();
}

} // namespace RTE::FileSystem
