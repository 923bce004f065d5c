// Parts on Linux: created with O_EXCL, held with flock (the kernel drops the lock when the holder's
// process ends, however it ends), taken over by rename.
#include "Keel/OperatingSystem/PartFiles.h"

#include "Keel/Exception.h"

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
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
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

// Removes the ".set" file of a part set and what killed saves of it left beside it.
void RemoveSetFileOfPart(const QString& part)
{
    const QString file = part + SetSuffix;
    RemoveSetFile(part);
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        const QString leftover = PartPath(file, PartKind::File, number);
        if (!Present(Native(leftover)))
            return;
        RemoveLeftover(leftover, false);
    }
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
// under the set's swap lock.
void RemoveDiscarded(const QString& target)
{
    const QString lock = PartPath(target, PartKind::Lock, 0);
    const bool unfinished = HoldsJournal(lock);
    int free = 0;
    for (std::uint64_t number = 0; number < MostParts && free < DiscardedGap; ++number) {
        const QString path = PartPath(target, PartKind::Discarded, number);
        if (!Present(Native(path)) && !Present(Native(path + SetSuffix))) {
            ++free;
            continue;
        }
        free = 0;
        if (unfinished)
            qCWarning(SetSwapLog).noquote()
                << QStringLiteral("%1 is kept: the swap lock %2 of %3 holds a swap that was not finished")
                       .arg(path, lock, target);
        else if (Present(Native(path)))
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
        RemoveDiscarded(target);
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
    if (m_handle >= 0 && TryLock(m_handle) != Lock::Held)
        Close(m_handle);
}

DiscardedSet::~DiscardedSet()
{
    Close(m_handle);
}

bool DiscardedSet::remove()
{
    const bool folderGone = m_handle < 0 ? !Present(Native(m_path)) : RemoveTree(Native(m_path));
    // The ".set" file goes last: while it is there, no other swap takes the name.
    const bool fileGone = RemoveSetFile(m_path);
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

// The sets that the thread reads whole at the moment.
thread_local std::vector<QString> wholeReads;

} // namespace

WholeRead::WholeRead(const QString& set)
{
    wholeReads.push_back(set);
}

WholeRead::~WholeRead()
{
    wholeReads.pop_back();
}

bool WholeRead::underWay(const QString& set)
{
    return std::find(wholeReads.begin(), wholeReads.end(), set) != wholeReads.end();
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

// The journal of a swap in its lock files: a header line "brindle-swap", the generation (1 for the
// renames of the swap, 2 for those that undo a failed one), the number of renames done, the
// swap's number and the journal's length in bytes, then a line per set ("S"), the old set put aside ("A") and rename ("M"), each path
// as its bytes in percent encoding.
struct Journal
{
    std::uint64_t id = 0;
    int generation = 1;
    std::uint64_t done = 0;
    QStringList sets;
    QString aside;
    std::vector<SetSwap::Step> steps;
};

constexpr char JournalTag[] = "brindle-swap ";
constexpr qsizetype TagLength = sizeof(JournalTag) - 1;
constexpr qsizetype DoneDigits = 10;
// Of fixed width, so that the header's size is known before the length is: a journal written over a
// longer one and cut off before the file is cut to its size ends where its header says.
constexpr qsizetype LengthDigits = 10;
// Where the number of renames done lies, so that it is written in place after each rename.
constexpr qsizetype DoneOffset = TagLength + 2;
// A journal larger than this is no journal of this code.
constexpr qint64 LargestJournal = qint64(64) << 20;

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

QString Decoded(const QByteArray& text)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(text));
}

QByteArray DoneText(std::uint64_t done)
{
    return QByteArray::number(qulonglong(done)).rightJustified(DoneDigits, '0');
}

QByteArray JournalBytes(const Journal& journal)
{
    QByteArray body;
    for (const QString& set : journal.sets)
        body += "S " + Encoded(set) + '\n';
    if (!journal.aside.isEmpty())
        body += "A " + Encoded(journal.aside) + '\n';
    for (const SetSwap::Step& step : journal.steps)
        body += "M " + Encoded(step.from) + ' ' + Encoded(step.to) + '\n';
    const QByteArray header = JournalTag + QByteArray::number(journal.generation) + ' ' + DoneText(journal.done) + ' '
                              + QByteArray::number(qulonglong(journal.id), 16).rightJustified(16, '0') + ' ';
    const qsizetype length = header.size() + LengthDigits + 1 + body.size();
    return header + QByteArray::number(qlonglong(length)).rightJustified(LengthDigits, '0') + '\n' + body;
}

bool WriteAt(int handle, const QByteArray& bytes, off_t offset)
{
    return ::pwrite(handle, bytes.constData(), std::size_t(bytes.size()), offset) == bytes.size();
}

// Whether the path is one of the set's entries, a part beside it, or lies in one of them: the only
// entries that a journal may rename.
bool WithinSet(const QString& path, const QString& set)
{
    const QString folder = QFileInfo(set).absolutePath();
    const QString prefix = folder == QStringLiteral("/") ? folder : folder + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    const QString first = path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
    const QString name = QFileInfo(set).fileName();
    return first == name || first.startsWith(name + QLatin1Char('.')) || IsPartName(first);
}

bool CleanAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

// The journal in the lock file, when it holds one that the process wrote and that renames nothing
// outside the sets it names, of which `set` is one.
std::optional<Journal> ReadJournal(int handle, const QString& set)
{
    struct stat status {};
    if (::fstat(handle, &status) != 0 || status.st_size == 0)
        return std::nullopt;
    const auto refuse = [&](const char* why) -> std::optional<Journal> {
        qCWarning(SetSwapLog).noquote()
            << QStringLiteral("The swap lock of %1 holds no journal of a swap that can be finished (%2)")
                   .arg(set, QLatin1String(why));
        return std::nullopt;
    };
    if (status.st_uid != ::geteuid())
        return refuse("another user's file");
    if (status.st_size > LargestJournal)
        return refuse("too large");
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    if (::pread(handle, bytes.data(), std::size_t(bytes.size()), 0) != bytes.size())
        return refuse("unreadable");
    const QList<QByteArray> header = bytes.left(bytes.indexOf('\n')).mid(TagLength).split(' ');
    Journal journal;
    qlonglong length = 0;
    bool numbers = header.size() == 4;
    if (numbers) {
        bool done = false;
        bool id = false;
        bool counted = false;
        journal.generation = header[0].toInt();
        journal.done = header[1].toULongLong(&done);
        journal.id = header[2].toULongLong(&id, 16);
        length = header[3].toLongLong(&counted);
        numbers = done && id && counted && (journal.generation == 1 || journal.generation == 2);
    }
    // What lies beyond the journal's length is what is left of a longer one that it was written over.
    if (!bytes.startsWith(JournalTag) || !numbers || length <= 0 || length > bytes.size()
        || bytes.at(qsizetype(length) - 1) != '\n')
        return refuse("damaged");
    bytes.truncate(qsizetype(length));
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() == 2 && fields[0] == "S")
            journal.sets << Decoded(fields[1]);
        else if (fields.size() == 2 && fields[0] == "A")
            journal.aside = Decoded(fields[1]);
        else if (fields.size() == 3 && fields[0] == "M")
            journal.steps.push_back({Decoded(fields[1]), Decoded(fields[2])});
        else
            return refuse("damaged");
    }
    if (!journal.sets.contains(SetKey(set)) || journal.done > journal.steps.size())
        return refuse("of other sets");
    const auto confined = [&](const QString& path) {
        return CleanAbsolute(path) && std::any_of(journal.sets.begin(), journal.sets.end(), [&](const QString& owner) {
                   return CleanAbsolute(owner) && WithinSet(path, owner);
               });
    };
    if ((!journal.aside.isEmpty() && !confined(journal.aside))
        || !std::all_of(journal.steps.begin(), journal.steps.end(),
                        [&](const SetSwap::Step& step) { return confined(step.from) && confined(step.to); }))
        return refuse("renames outside its sets");
    return journal;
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

void SwapLock::acquire(bool finishCutOffSwaps)
{
    m_path = PartPath(m_target, PartKind::Lock, 0);
    if (std::find(heldLocks.begin(), heldLocks.end(), m_path) != heldLocks.end()) {
        m_again = true;
        return;
    }
    const QByteArray native = Native(m_path);
    bool finishing = finishCutOffSwaps;
    for (;;) {
        int handle = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0)
            return;
        int locked;
        do
            locked = ::flock(handle, m_mode == LockMode::Shared ? LOCK_SH : LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A file system without locks: the file stays for the next store, which finds it again.
            Close(handle);
            return;
        }
        // The holder before removed the file it held: this one is no longer the lock of the set.
        if (!StillAt(handle, native)) {
            Close(handle);
            continue;
        }
        // A swap that its holder left half-way is finished under the locks of all its sets, once;
        // should that fail, the lock is taken as it is.
        if (finishing) {
            if (const std::optional<Journal> journal = ReadJournal(handle, m_target)) {
                Close(handle);
                finishing = false;
                const SetSwap finished(journal->sets + QStringList{SetKey(m_target)});
                continue;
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

void SwapLock::release()
{
    if (m_again) {
        m_again = false;
        return;
    }
    if (m_handle < 0)
        return;
    heldLocks.erase(std::find(heldLocks.begin(), heldLocks.end(), m_path));
    // The last holder removes the file, unless it holds the journal of a swap still to be finished.
    struct stat status {};
    if ((m_mode == LockMode::Exclusive || TryLock(m_handle) == Lock::Held) && ::fstat(m_handle, &status) == 0
        && status.st_size == 0 && StillAt(status, Native(m_path)))
        ::unlink(Native(m_path).constData());
    Close(m_handle);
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
        std::vector<std::pair<Journal, std::size_t>> journals;
        bool wider = false;
        for (std::size_t i = 0; i < m_locks.size(); ++i) {
            if (m_locks[i]->m_handle < 0)
                continue;
            if (std::optional<Journal> journal = ReadJournal(m_locks[i]->m_handle, m_locks[i]->m_target)) {
                for (const QString& set : std::as_const(journal->sets))
                    if (!sets.contains(set)) {
                        sets << set;
                        wider = true;
                    }
                journals.emplace_back(std::move(*journal), i);
            }
        }
        if (wider)
            continue;
        // Of the copies of one swap's journal, the latest generation that went furthest counts.
        std::sort(journals.begin(), journals.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first.id, b.first.generation, b.first.done)
                   < std::tie(b.first.id, a.first.generation, a.first.done);
        });
        for (std::size_t first = 0; first < journals.size();) {
            const Journal& journal = journals[first].first;
            std::size_t end = first;
            while (end < journals.size() && journals[end].first.id == journal.id)
                ++end;
            qCWarning(SetSwapLog).noquote()
                << QStringLiteral("Finishing a swap of %1 that was cut off after %2 of its %3 renames")
                       .arg(journal.sets.join(QStringLiteral(", ")))
                       .arg(journal.done)
                       .arg(journal.steps.size());
            bool finished = true;
            for (std::size_t k = std::size_t(journal.done); k < journal.steps.size() && finished; ++k) {
                const QByteArray from = Native(journal.steps[k].from);
                const QByteArray to = Native(journal.steps[k].to);
                if (Present(from) && !Present(to) && ::rename(from.constData(), to.constData()) != 0) {
                    qCCritical(SetSwapLog).noquote() << QStringLiteral("%1 could not be renamed to %2: %3")
                                                            .arg(journal.steps[k].from, journal.steps[k].to,
                                                                 qt_error_string(errno));
                    finished = false;
                }
            }
            if (finished) {
                for (std::size_t copy = first; copy < end; ++copy)
                    ::ftruncate(m_locks[journals[copy].second]->m_handle, 0);
                if (!journal.aside.isEmpty() && !DiscardedSet(journal.aside).remove())
                    qCWarning(SetSwapLog).noquote()
                        << QStringLiteral("The replaced set %1 could not be removed").arg(journal.aside);
            }
            first = end;
        }
        // What removals of old sets that were cut off left goes with the next swap of the set.
        for (const QString& set : std::as_const(sets))
            RemoveDiscarded(set);
        return;
    }
}

bool SetSwap::run(const std::vector<Step>& steps, const QString& aside, const Rename& rename, QString& failed)
{
    std::vector<int> journals;
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_handle >= 0)
            journals.push_back(lock->m_handle);
    Journal journal;
    journal.id = QRandomGenerator::system()->generate64();
    journal.aside = aside.isEmpty() ? aside : SetKey(aside);
    for (const Step& step : steps)
        journal.steps.push_back({SetKey(step.from), SetKey(step.to)});
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        journal.sets << SetKey(lock->m_target);
    const auto write = [&] {
        const QByteArray bytes = JournalBytes(journal);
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
            WriteAt(handle, DoneText(done), DoneOffset);
    };
    // The journal of a swap that was not finished is what finishes it: no other swap writes over it.
    for (const std::unique_ptr<SwapLock>& lock : m_locks)
        if (lock->m_handle >= 0 && HoldsJournal(lock->m_path))
            RTE_THROW(Exception, QStringLiteral("Can't swap the set %1: its swap lock %2 holds a swap that was not "
                                                "finished, whose entries stay as they lie until it is")
                                     .arg(lock->m_target, lock->m_path));
    // A swap that could not be recorded could not be finished after a kill: it does not start.
    if (!write()) {
        clear();
        failed.clear();
        return false;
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
    clear();
    return true;
}

} // namespace RTE::FileSystem
