// Preloaded into a child process by the tests that replay what a store did to the file system
// (crash_states.py reads what it writes). Where FS_RECORD_LOG names a file, every call that changes a
// file or a folder or puts one on the disk is logged there, one line a call, in the order of the
// calls; an entry is named by device and inode, so that it keeps its name when a rename moves it, and
// the bytes written go to the file of the same name with ".data" appended. Where FS_RECORD_KEEP names
// a folder, what a removal or a rename would drop moves there instead, under its inode number, so
// that a replay can later put every entry back with its identity.
#undef _FORTIFY_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Finds the definition that follows this library in the search order, which is how a wrapper
// reaches the function it stands in front of. A plain call by name would come back to the wrapper.
// Callers hold the result in a static, so each lookup runs once.
template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Opens through the kernel alone, so that the recorder's own files never reach its log.
int OpenPlain(int folder, const char* path, int flags, mode_t mode = 0)
{
    return int(syscall(SYS_openat, folder, path, flags | O_CLOEXEC, mode));
}

// The descriptors stay at -1 while nothing is open, which is what Turn tests. The statuses are
// taken once at opening: two of them recognise the recorder's own files, the third tells which
// file system the keeping folder is on.
struct Files
{
    int log = -1;
    int data = -1;
    int keep = -1;
    struct stat logStatus {};
    struct stat dataStatus {};
    struct stat keepStatus {};
};

// The environment is read at the first use and the result kept for the life of the process, so a
// later change of the variables has no effect. The descriptors are never closed here.
const Files& Recorder()
{
    static const Files files = [] {
        Files made;
        if (const char* path = getenv("FS_RECORD_LOG")) {
            // Without O_TRUNC, and with O_APPEND, a second process that is given the same log adds
            // to what is there instead of writing over it.
            made.log = OpenPlain(AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT, 0644);
            made.data = OpenPlain(AT_FDCWD, (std::string(path) + ".data").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            fstat(made.log, &made.logStatus);
            fstat(made.data, &made.dataStatus);
        }
        if (const char* path = getenv("FS_RECORD_KEEP")) {
            made.keep = OpenPlain(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
            fstat(made.keep, &made.keepStatus);
        }
        return made;
    }();
    return files;
}

// Not recursive: a thread that locked it twice would wait for itself, which is what depth
// prevents.
pthread_mutex_t turnMutex = PTHREAD_MUTEX_INITIALIZER;
// The number of Turn objects alive in this thread.
thread_local int depth = 0;

// One call of the process at a time, so that the log holds the calls in the order in which they
// happened; the calls that the recorder makes itself pass through.
class Turn
{
public:
    // The first Turn of a thread sees depth 0, becomes the outer one and takes the lock. A wrapper
    // entered from inside that call sees 1 or more, so it neither locks nor logs, and its call
    // goes straight on.
    Turn() : m_outer(depth++ == 0)
    {
        if (m_outer)
            pthread_mutex_lock(&turnMutex);
    }
    ~Turn()
    {
        if (m_outer)
            pthread_mutex_unlock(&turnMutex);
        --depth;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // Both questions are false in a nested call, even when the files are open, so one test at the
    // top of a wrapper covers nesting and a missing setting alike.
    bool logs() const { return m_outer && Recorder().log >= 0; }
    bool keeps() const { return m_outer && Recorder().keep >= 0; }

private:
    bool m_outer;
};

// The errno of the call, kept over what the recorder does after it.
class KeptErrno
{
public:
    // Must be declared right after the real call, before anything else can change errno. The
    // destructor then restores the value on each way out of the function.
    KeptErrno() : m_errno(errno) {}
    ~KeptErrno() { errno = m_errno; }
    KeptErrno(const KeptErrno&) = delete;
    KeptErrno& operator=(const KeptErrno&) = delete;

private:
    int m_errno;
};

// Inode numbers repeat from one file system to the next, so the device has to match as well.
bool Same(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Lets the recorder pass over its log and data file when the program itself gets at them.
bool Own(const struct stat& status)
{
    return Same(status, Recorder().logStatus) || Same(status, Recorder().dataStatus);
}

// Both numbers are decimal: device 2049 and inode 77 give "2049:77".
std::string Id(const struct stat& status)
{
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// The bytes of a name, those that would split a line or a field as %XX.
std::string Escaped(const char* name)
{
    std::string text;
    // Read as unsigned, so that a byte of 0x80 or more is a positive number and prints as two
    // digits. "a b" becomes "a%20b", and "100%" becomes "100%25", which keeps the escape itself
    // unambiguous. The four chars of code hold the sign, two digits and the terminator.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if (*c <= ' ' || *c >= 0x7f || *c == '%') {
            char code[4];
            snprintf(code, sizeof code, "%%%02X", *c);
            text += code;
        } else {
            text += char(*c);
        }
    }
    return text;
}

// The text and its newline go out in a single append, so that a line from another process sharing
// the log, such as a forked child, does not land in the middle of it.
void Line(const std::string& text)
{
    const std::string line = text + "\n";
    syscall(SYS_write, Recorder().log, line.data(), line.size());
}

// The regular file or folder open at the descriptor; false for anything else and the recorder's own files.
bool Entry(int handle, struct stat& status)
{
    // A negative handle is refused before fstat, so the result of a failed open can be passed in
    // as it is. On success status is filled for the caller, who needs it for the Id.
    return handle >= 0 && fstat(handle, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
           && !Own(status);
}

// Narrows Entry to files that hold bytes. Writes to pipes, sockets and terminals are left out of
// the log by this test.
bool RegularFile(int handle, struct stat& status)
{
    return Entry(handle, status) && S_ISREG(status.st_mode);
}

// The folder that holds the last name of the path, and that name.
bool ParentOf(int folder, const char* path, struct stat& parent, std::string& name)
{
    // Trailing slashes go first, so "a/b/" gives the folder "a" and the name "b". A bare "b" lies
    // in ".", and "/b" lies in "/". For "/" and for an empty path no name is left, and the result
    // is false.
    std::string whole(path);
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    const std::size_t slash = whole.rfind('/');
    name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    const std::string above = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    return !name.empty() && fstatat(folder, above.c_str(), &parent, 0) == 0;
}

// Gives two fields, the Id of the parent folder and the escaped name. Where the parent cannot be
// found, "? ?" still fills two fields, so the ones after them keep their positions in the line.
std::string Place(int folder, const char* path)
{
    struct stat parent {};
    std::string name;
    if (!ParentOf(folder, path, parent, name))
        return "? ?";
    return Id(parent) + " " + Escaped(name.c_str());
}

// Streams open for writing: their bytes reach the kernel inside the C library, out of the recorder's
// sight, so what each holds is compared with what it held when the recorder last looked.
struct Stream
{
    // Taken when the watching began; it serves as the identity of the file, not as its present
    // size.
    struct stat status;
    std::string bytes;
};

// Keyed by descriptor, and used only while a logging Turn holds the lock. As the kernel hands out
// descriptor numbers again, an entry has to go when its stream is closed. Being built on first
// use, the map is ready even for a call made before the library's static objects would be.
std::map<int, Stream>& Streams()
{
    static std::map<int, Stream> streams;
    return streams;
}

// Opening the /proc entry gives a descriptor with a position of its own, so reading does not move
// the stream's position and works for a stream opened only for writing. It also reaches a file
// that has been renamed or unlinked. The whole file is read; if it cannot be opened the result is
// empty.
std::string Content(int handle)
{
    const int reading = OpenPlain(AT_FDCWD, ("/proc/self/fd/" + std::to_string(handle)).c_str(), O_RDONLY);
    std::string bytes;
    if (reading < 0)
        return bytes;
    char block[65536];
    ssize_t got = 0;
    while ((got = read(reading, block, sizeof block)) > 0)
        bytes.append(block, std::size_t(got));
    close(reading);
    return bytes;
}

// A change through another descriptor of a file that a stream writes is no change of the stream.
void Refresh(const struct stat& status)
{
    // Without a new snapshot the next LookAt would find these bytes different from the old ones
    // and log them a second time as the stream's own.
    for (auto& [handle, stream] : Streams())
        if (Same(stream.status, status))
            stream.bytes = Content(handle);
}

// Appends the bytes to the data file and logs where they belong. With 100 bytes already in the
// data file, 5 bytes written at offset 20 of 2049:77 give "write 2049:77 20 5 100": the offset in
// the file, the count, and the place in the data file where the bytes begin.
void Data(int handle, off_t offset, const void* bytes, std::size_t count)
{
    struct stat status {};
    struct stat data {};
    if (count == 0 || !RegularFile(handle, status) || fstat(Recorder().data, &data) != 0)
        return;
    // The bytes go before the line, so a process killed between the two leaves bytes that no line
    // names rather than a line whose bytes are absent. The size in data was taken before this
    // write, since it is the starting place.
    syscall(SYS_write, Recorder().data, bytes, count);
    Line("write " + Id(status) + " " + std::to_string(offset) + " " + std::to_string(count) + " "
         + std::to_string(data.st_size));
    Refresh(status);
}

// Where a write() at the descriptor's position lands.
off_t WritePosition(int handle)
{
    struct stat status {};
    // A descriptor opened for appending writes at the end whatever its position: with a file of
    // 300 bytes the answer is 300, even where lseek would say 0. It has to be asked before the
    // write, which moves both the end and the position.
    if ((fcntl(handle, F_GETFL) & O_APPEND) != 0 && fstat(handle, &status) == 0)
        return status.st_size;
    return lseek(handle, 0, SEEK_CUR);
}

// Joins the pieces as the kernel took them, up to the count it reported. Pieces of 4 and 6 bytes
// with 7 written give all of the first and 3 bytes of the second.
void Gathered(int handle, off_t offset, const struct iovec* pieces, int count, ssize_t written)
{
    std::string bytes;
    for (int i = 0; i < count && ssize_t(bytes.size()) < written; ++i)
        bytes.append(static_cast<const char*>(pieces[i].iov_base),
                     std::min<std::size_t>(pieces[i].iov_len, std::size_t(written) - bytes.size()));
    Data(handle, offset, bytes.data(), bytes.size());
}

// The bytes that a copy in the kernel put in place, read back from its source.
void CopiedFrom(int from, off_t fromOffset, int to, off_t toOffset, ssize_t copied)
{
    std::string bytes(std::size_t(copied), '\0');
    // pread leaves the position of the source alone, so the program notices nothing. If the source
    // does not give back exactly the copied count, the log gets an "unsupported copy" line in
    // place of a write whose bytes would be incomplete.
    if (pread(from, bytes.data(), bytes.size(), fromOffset) != copied) {
        struct stat status {};
        if (RegularFile(to, status))
            Line("unsupported copy " + Id(status));
        return;
    }
    Data(to, toOffset, bytes.data(), bytes.size());
}

// Logs the size that the file has now, read from the descriptor, so it must run after the call
// that changed it.
void Truncated(int handle)
{
    struct stat status {};
    if (RegularFile(handle, status)) {
        Line("truncate " + Id(status) + " " + std::to_string(status.st_size));
        Refresh(status);
    }
}

// Works on a status taken after the change and accepts entries of any type, symbolic links
// included. The mode keeps the permission, set-ID and sticky bits and is printed in decimal, so
// 0644 appears as 420.
void Attributes(const struct stat& status)
{
    if (!Own(status))
        Line("attrs " + Id(status) + " " + std::to_string(status.st_mode & 07777) + " " + std::to_string(status.st_uid)
             + " " + std::to_string(status.st_gid));
}

// Turns the difference between two snapshots into lines. From "abcd" to "abXd!" the first
// difference is at 2, so one write of "Xd!" at offset 2 is logged, with the unchanged "d" in it.
// From "abcd" to "ab" there is a truncate to 2 and no write, as nothing follows the common part.
void LookAt(int handle, Stream& stream)
{
    const std::string now = Content(handle);
    if (now.size() < stream.bytes.size())
        Line("truncate " + Id(stream.status) + " " + std::to_string(now.size()));
    std::size_t first = 0;
    while (first < now.size() && first < stream.bytes.size() && now[first] == stream.bytes[first])
        ++first;
    if (first < now.size())
        Data(handle, off_t(first), now.data() + first, now.size() - first);
    // The comparison works on its own copy in now, because Data refreshes the snapshots of this
    // file on the way.
    stream.bytes = now;
}

// Run by a wrapper ahead of its own call, so that bytes which a stream's full buffer sent out in
// the meantime are logged before that call's line. LookAt changes entries but adds and removes
// none, so the loop stays valid.
void LookAtStreams()
{
    for (auto& [handle, stream] : Streams())
        LookAt(handle, stream);
}

void WatchStream(FILE* stream, const char* mode)
{
    struct stat status {};
    // "r+" can write too, hence the plus sign in the test. What the file holds at this moment
    // becomes the baseline, so bytes that were there before are not logged as written. Assigning
    // replaces an older entry under the same descriptor number.
    if (stream != nullptr && (strpbrk(mode, "wa+") != nullptr) && RegularFile(fileno(stream), status))
        Streams()[fileno(stream)] = {status, Content(fileno(stream))};
}

// Shared path of the open family. It looks at the name before the call, because afterwards nothing
// tells whether the file was new, then compares that with the status of the opened descriptor to
// choose the line. The mode is handed to call, which carries the real function and its other
// arguments.
template <class Call>
int Opened(int folder, const char* path, int flags, mode_t mode, Call call)
{
    Turn turn;
    if (!turn.logs())
        return call(mode);
    LookAtStreams();
    struct stat before {};
    const bool existed = fstatat(folder, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string place = Place(folder, path);
    const int handle = call(mode);
    const KeptErrno kept;
    struct stat status {};
    // A failed open ends here with its errno kept, and so does one that gave a folder, a device or
    // one of the recorder's own files.
    if (!RegularFile(handle, status))
        return handle;
    // The access mode is a small number within the flags, with O_RDONLY being 0, so it must be
    // masked out and compared rather than tested as a bit.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits must be present to tell it from a
    // plain folder open. It comes first because such a file has no name: the path is that of the
    // folder, and a "create" with a place would be wrong.
    if ((flags & O_TMPFILE) == O_TMPFILE)
        Line("tmpfile " + Id(status) + " " + std::to_string(status.st_mode & 07777));
    else if (!existed && (flags & O_CREAT) != 0)
        Line("create " + place + " " + Id(status) + " " + std::to_string(status.st_mode & 07777));
    else if (writing && (flags & O_TRUNC) != 0 && S_ISREG(before.st_mode) && before.st_size > 0)
        Line("truncate " + Id(status) + " 0");
    // The flags go in as one decimal number, so a reader of the log can see bits such as O_APPEND
    // or O_SYNC that govern later writes. An open for reading leaves no such line.
    if (writing)
        Line("open " + Id(status) + " " + std::to_string(flags));
    return handle;
}

// The caller passes a mode only with O_CREAT or O_TMPFILE. Fetching an argument that was not
// passed is undefined, so otherwise the answer is 0.
mode_t ModeOf(int flags, va_list& rest)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(rest, int)) : 0;
}

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);

// Picks the real function by name and binds the path and flags to it, so that Opened need not know
// which one it calls. The fortified and creat forms arrive here as well and are logged as ordinary
// opens. The local names hide the wrappers.
int OpenNamed(const char* which, const char* path, int flags, mode_t mode)
{
    static const OpenCall open = Next<OpenCall>("open");
    static const OpenCall open64 = Next<OpenCall>("open64");
    const OpenCall call = strcmp(which, "open") == 0 ? open : open64;
    return Opened(AT_FDCWD, path, flags, mode, [&](mode_t m) { return call(path, flags, m); });
}

// As OpenNamed, with the folder that a relative path starts from; the same folder goes to Opened
// for its looks at the name.
int OpenAtNamed(const char* which, int folder, const char* path, int flags, mode_t mode)
{
    static const OpenAtCall openat = Next<OpenAtCall>("openat");
    static const OpenAtCall openat64 = Next<OpenAtCall>("openat64");
    const OpenAtCall call = strcmp(which, "openat") == 0 ? openat : openat64;
    return Opened(folder, path, flags, mode, [&](mode_t m) { return call(folder, path, flags, m); });
}

// Does for fopen what Opened does for open, reading the intent from the mode text instead of
// flags. The bytes written later do not pass through the write wrappers, so the stream is also put
// under watch.
FILE* StreamOpened(const char* path, const char* mode, FILE* (*call)(const char*, const char*))
{
    Turn turn;
    if (!turn.logs())
        return call(path, mode);
    LookAtStreams();
    struct stat before {};
    const bool existed = stat(path, &before) == 0;
    const std::string place = Place(AT_FDCWD, path);
    FILE* stream = call(path, mode);
    const KeptErrno kept;
    struct stat status {};
    if (stream == nullptr || !RegularFile(fileno(stream), status))
        return stream;
    // "r+" never creates a file, so only w and a count here. The place was worked out before the
    // call, the Id after it, when the new file has an inode.
    if (!existed && strpbrk(mode, "wa") != nullptr)
        Line("create " + place + " " + Id(status) + " " + std::to_string(status.st_mode & 07777));
    else if (strchr(mode, 'w') != nullptr && before.st_size > 0)
        Line("truncate " + Id(status) + " 0");
    if (strpbrk(mode, "wa+") != nullptr)
        Line("open " + Id(status) + " " + mode);
    // Comes after the call, so that the baseline of a "w" stream is the emptied file.
    WatchStream(stream, mode);
    return stream;
}

// Shared path of the writing calls. It measures the position before the call and hands it to log
// with the count that call returned; callers whose offset is an argument ignore the position. A
// failed write or one of 0 bytes leaves no line.
template <class Call>
ssize_t Written(int handle, Call call, const std::function<void(off_t, ssize_t)>& log)
{
    Turn turn;
    struct stat status {};
    if (!turn.logs() || !RegularFile(handle, status))
        return call();
    LookAtStreams();
    const off_t offset = WritePosition(handle);
    const ssize_t written = call();
    const KeptErrno kept;
    if (written > 0)
        log(offset, written);
    return written;
}

// After a call that may have changed the entry's mode or owner.
template <class Call>
int AttributesSet(Call call, const std::function<bool(struct stat&)>& look)
{
    Turn turn;
    if (!turn.logs())
        return call();
    LookAtStreams();
    const int result = call();
    const KeptErrno kept;
    struct stat status {};
    // The look comes after the call, so the line holds what the kernel set rather than what was
    // asked for: a chown, for one, may clear the set-user-ID bit.
    if (result == 0 && look(status))
        Attributes(status);
    return result;
}

// Whether the entry lies on the file system of the keeping folder, where it can wait.
bool Keepable(const struct stat& status)
{
    // Neither a hard link nor a rename can cross file systems, so an entry elsewhere cannot be
    // moved to the keeping folder.
    return status.st_dev == Recorder().keepStatus.st_dev;
}

// A file that a removal or a rename would drop keeps a link under its inode number in the keeping folder.
void KeepFile(int folder, const char* path, const struct stat& status)
{
    // With a second name left the file survives by itself, so only the last link is kept. The
    // extra link also holds the inode number in use, so that it cannot pass to a new file and blur
    // the log. Flags of 0 link a symbolic link itself, not its target. This linkat enters the
    // wrapper, where the nested Turn lets it through without a line.
    if (!S_ISDIR(status.st_mode) && status.st_nlink == 1 && Keepable(status))
        linkat(folder, path, Recorder().keep, std::to_string(status.st_ino).c_str(), 0);
}

// False also when the folder cannot be opened or the path is a symbolic link, which O_NOFOLLOW
// refuses.
bool EmptyFolder(int folder, const char* path)
{
    const int handle = OpenPlain(folder, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    DIR* listing = handle < 0 ? nullptr : fdopendir(handle);
    if (listing == nullptr) {
        // fdopendir takes over the descriptor when it succeeds, and closedir then closes it; it is
        // closed by hand only when fdopendir failed.
        if (handle >= 0)
            close(handle);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(listing))
        empty = empty && (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0);
    closedir(listing);
    return empty;
}

using RenameAtCall = int (*)(int, const char*, int, const char*);

// Moves entries to and from the keeping folder without a line in the log, as it goes past the
// renameat wrapper.
int RenameInKernel(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const RenameAtCall renameat = Next<RenameAtCall>("renameat");
    return renameat(fromFolder, from, toFolder, to);
}

// Shared path of the renames. In order: look at both names, put aside what the target name would
// lose, rename, undo the putting aside if that failed, then log. The looks must come first, since
// the rename changes what both names stand for.
template <class Call>
int Renamed(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags, Call call)
{
    Turn turn;
    if (!turn.logs() && !turn.keeps())
        return call();
    if (turn.logs())
        LookAtStreams();
    struct stat moved {};
    struct stat replaced {};
    const bool source = fstatat(fromFolder, from, &moved, AT_SYMLINK_NOFOLLOW) == 0;
    const bool target = fstatat(toFolder, to, &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string fromPlace = Place(fromFolder, from);
    const std::string toPlace = Place(toFolder, to);
    // An empty folder that the rename would replace waits in the keeping folder, and comes back if it fails.
    bool folderKept = false;
    // Nothing is dropped when both names are links to one file, when RENAME_EXCHANGE swaps the
    // two, or when RENAME_NOREPLACE makes the call fail because the target exists.
    if (turn.keeps() && source && target && !Same(moved, replaced) && (flags & (RENAME_NOREPLACE | RENAME_EXCHANGE)) == 0) {
        // A folder cannot have a hard link, so it is moved away whole and the rename finds the
        // name free. A folder with entries stays, and the kernel refuses the rename. A file gets
        // its extra link instead and keeps its name until the rename replaces it.
        if (S_ISDIR(replaced.st_mode) && S_ISDIR(moved.st_mode) && Keepable(replaced) && EmptyFolder(toFolder, to))
            folderKept = RenameInKernel(toFolder, to, Recorder().keep, std::to_string(replaced.st_ino).c_str()) == 0;
        else
            KeepFile(toFolder, to, replaced);
    }
    const int result = call();
    const KeptErrno kept;
    // The errno of the failed rename is already held in kept, so this second rename cannot hide it
    // from the caller.
    if (result != 0 && folderKept)
        RenameInKernel(Recorder().keep, std::to_string(replaced.st_ino).c_str(), toFolder, to);
    if (result == 0 && source && turn.logs())
        Line("rename " + fromPlace + " " + toPlace + " " + Id(moved) + " " + std::to_string(flags));
    return result;
}

using UnlinkAtCall = int (*)(int, const char*, int);

// The plain way out for all removals; AT_REMOVEDIR in the flags makes it act as rmdir.
int UnlinkInKernel(int folder, const char* path, int flags)
{
    static const UnlinkAtCall unlinkat = Next<UnlinkAtCall>("unlinkat");
    return unlinkat(folder, path, flags);
}

// unlink, unlinkat and rmdir: with a keeping folder, a folder moves there rather than going.
int Removed(int folder, const char* path, int flags)
{
    Turn turn;
    if (!turn.logs() && !turn.keeps())
        return UnlinkInKernel(folder, path, flags);
    if (turn.logs())
        LookAtStreams();
    struct stat status {};
    // Taken before the removal, because afterwards the name no longer leads to the inode that the
    // line has to give.
    const bool there = fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string place = Place(folder, path);
    const bool folderRemoval = (flags & AT_REMOVEDIR) != 0;
    int result = 0;
    if (turn.keeps() && there && folderRemoval && S_ISDIR(status.st_mode) && Keepable(status)) {
        // A rename would move a full folder without complaint, so the check that rmdir makes is
        // done here, with the result and errno that rmdir would give.
        if (!EmptyFolder(folder, path)) {
            errno = ENOTEMPTY;
            return -1;
        }
        result = RenameInKernel(folder, path, Recorder().keep, std::to_string(status.st_ino).c_str());
    } else {
        // The file gets its link in the keeping folder before the unlink; after it there would be
        // no name left to link from.
        if (turn.keeps() && there && !folderRemoval)
            KeepFile(folder, path, status);
        result = UnlinkInKernel(folder, path, flags);
    }
    const KeptErrno kept;
    if (result == 0 && there && turn.logs())
        Line(std::string(folderRemoval ? "rmdir " : "unlink ") + place + " " + Id(status));
    return result;
}

// Shared path of mkdir and symlink. The target is null for a folder; for a symbolic link its
// escaped text becomes the last field.
template <class Call>
int Made(int folder, const char* path, const char* what, const char* target, Call call)
{
    Turn turn;
    if (!turn.logs())
        return call();
    LookAtStreams();
    const int result = call();
    const KeptErrno kept;
    struct stat status {};
    // The inode exists only after the call, and the mode read here already has the umask applied.
    // A folder "sub" of mode 0755 may give "mkdir 2049:2 sub 2049:90 493". AT_SYMLINK_NOFOLLOW
    // makes a new link describe itself, not what it points to.
    if (result == 0 && fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        std::string line = std::string(what) + " " + Place(folder, path) + " " + Id(status) + " "
                           + std::to_string(status.st_mode & 07777);
        if (target != nullptr)
            line += " " + Escaped(target);
        Line(line);
    }
    return result;
}

int Linked(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    using LinkAtCall = int (*)(int, const char*, int, const char*, int);
    static const LinkAtCall linkat = Next<LinkAtCall>("linkat");
    Turn turn;
    if (!turn.logs())
        return linkat(fromFolder, from, toFolder, to, flags);
    LookAtStreams();
    struct stat status {};
    // The defaults are opposite: linkat leaves a symbolic link unfollowed unless told otherwise,
    // while fstatat follows it. The flag is turned round so that the Id is that of the inode being
    // linked.
    const int look = (flags & AT_SYMLINK_FOLLOW) != 0 ? 0 : AT_SYMLINK_NOFOLLOW;
    // AT_EMPTY_PATH is passed on because the source may be the descriptor itself with an empty
    // path, one way in which a file opened with O_TMPFILE gets its name.
    const bool source = fstatat(fromFolder, from, &status, look | (flags & AT_EMPTY_PATH)) == 0;
    const int result = linkat(fromFolder, from, toFolder, to, flags);
    const KeptErrno kept;
    if (result == 0 && source)
        Line("link " + Id(status) + " " + Place(toFolder, to));
    return result;
}

// Takes the result of a call that has just run, so errno is still that of the call. Folders count
// as well as files, since syncing a folder is what makes the names in it durable. A failed sync
// promises nothing and gets no line.
int Synced(const char* what, int handle, int result, const std::string& detail = std::string())
{
    const KeptErrno kept;
    struct stat status {};
    if (result == 0 && Entry(handle, status))
        Line(std::string(what) + " " + Id(status) + detail);
    return result;
}

// The streams are looked at before the sync, so that the bytes it covers stand ahead of its line
// in the log.
template <class Call>
int Sync(const char* what, int handle, Call call, const std::string& detail = std::string())
{
    Turn turn;
    if (!turn.logs())
        return call();
    LookAtStreams();
    return Synced(what, handle, call(), detail);
}

// Judges by the size before and after, so growing and shrinking both come out as "truncate" with
// the new size: from 100 to 4096 gives 4096. A call that leaves the size alone, such as an
// fallocate that keeps it, gives no line.
int GrownBy(int handle, const std::function<int()>& call)
{
    Turn turn;
    struct stat before {};
    if (!turn.logs() || !RegularFile(handle, before))
        return call();
    LookAtStreams();
    const int result = call();
    const KeptErrno kept;
    struct stat after {};
    if (result == 0 && fstat(handle, &after) == 0 && after.st_size != before.st_size) {
        Line("truncate " + Id(after) + " " + std::to_string(after.st_size));
        Refresh(after);
    }
    return result;
}

// Runs in the child, where only the forking thread exists. Had another thread held the mutex at
// the fork, nobody in the child could release it, and its first wrapped call would wait for ever.
void ResetAfterFork()
{
    pthread_mutex_init(&turnMutex, nullptr);
}

// Registered when the library is loaded, before main, so that it is in place for the program's own
// forks.
[[gnu::constructor]] void Start()
{
    pthread_atfork(nullptr, nullptr, ResetAfterFork);
}

} // namespace

extern "C" {

// The names that the C library's headers call for an open without a mode when a program is built
// with _FORTIFY_SOURCE. The headers do not declare them otherwise, hence the declarations. Without
// these wrappers the opens of such programs would miss the log.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);

// A variable argument list cannot simply be passed on to another variadic function, so the mode is
// taken out here and travels as an ordinary argument.
int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    return OpenNamed("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    return OpenNamed("open64", path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    return OpenNamed("open", path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return OpenNamed("open64", path, flags, 0);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    return OpenAtNamed("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    return OpenAtNamed("openat64", folder, path, flags, mode);
}

int __openat_2(int folder, const char* path, int flags)
{
    return OpenAtNamed("openat", folder, path, flags, 0);
}

int __openat64_2(int folder, const char* path, int flags)
{
    return OpenAtNamed("openat64", folder, path, flags, 0);
}

// Spelled out as the open that creat is defined to be, so that Opened sees O_CREAT and O_TRUNC and
// logs the creation or the truncation.
int creat(const char* path, mode_t mode)
{
    return OpenNamed("open", path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    return OpenNamed("open64", path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto call = Next<FILE* (*)(const char*, const char*)>("fopen");
    return StreamOpened(path, mode, call);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto call = Next<FILE* (*)(const char*, const char*)>("fopen64");
    return StreamOpened(path, mode, call);
}

FILE* fdopen(int handle, const char* mode)
{
    static const auto call = Next<FILE* (*)(int, const char*)>("fdopen");
    Turn turn;
    // The descriptor was opened earlier by another call, so there is no creation to log here; what
    // is new is that bytes may now go through a stream's buffer.
    FILE* stream = call(handle, mode);
    const KeptErrno kept;
    if (turn.logs())
        WatchStream(stream, mode);
    return stream;
}

int fflush(FILE* stream)
{
    static const auto call = Next<int (*)(FILE*)>("fflush");
    Turn turn;
    const int result = call(stream);
    const KeptErrno kept;
    if (turn.logs()) {
        // A null stream means all output streams are flushed, so all watched ones are looked at.
        // The look follows the flush, when the bytes have reached the file.
        if (stream == nullptr)
            LookAtStreams();
        else if (const auto watched = Streams().find(fileno(stream)); watched != Streams().end())
            LookAt(watched->first, watched->second);
    }
    return result;
}

int fclose(FILE* stream)
{
    static const auto flush = Next<int (*)(FILE*)>("fflush");
    static const auto call = Next<int (*)(FILE*)>("fclose");
    Turn turn;
    if (turn.logs())
        if (const auto watched = Streams().find(fileno(stream)); watched != Streams().end()) {
            // Flushed with the real function first, because after fclose the descriptor is gone
            // and its last bytes could not be compared. The entry is erased before the close, so a
            // later file with the same descriptor number is not taken for this stream.
            flush(stream);
            LookAt(watched->first, watched->second);
            Streams().erase(watched);
        }
    return call(stream);
}

ssize_t write(int handle, const void* data, size_t bytes)
{
    static const auto call = Next<ssize_t (*)(int, const void*, size_t)>("write");
    // The callback gets the count that the kernel took: if 6 of 10 bytes went out, 6 are logged,
    // and the program's next attempt gets its own line.
    return Written(
        handle, [&] { return call(handle, data, bytes); },
        [&](off_t offset, ssize_t written) { Data(handle, offset, data, std::size_t(written)); });
}

ssize_t pwrite(int handle, const void* data, size_t bytes, off_t offset)
{
    static const auto call = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Written(
        handle, [&] { return call(handle, data, bytes, offset); },
        [&](off_t, ssize_t written) { Data(handle, offset, data, std::size_t(written)); });
}

ssize_t pwrite64(int handle, const void* data, size_t bytes, off64_t offset)
{
    static const auto call = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Written(
        handle, [&] { return call(handle, data, bytes, offset); },
        [&](off_t, ssize_t written) { Data(handle, offset, data, std::size_t(written)); });
}

ssize_t writev(int handle, const struct iovec* pieces, int count)
{
    static const auto call = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return Written(
        handle, [&] { return call(handle, pieces, count); },
        [&](off_t offset, ssize_t written) { Gathered(handle, offset, pieces, count, written); });
}

ssize_t pwritev(int handle, const struct iovec* pieces, int count, off_t offset)
{
    static const auto call = Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    return Written(
        handle, [&] { return call(handle, pieces, count, offset); },
        [&](off_t, ssize_t written) { Gathered(handle, offset, pieces, count, written); });
}

ssize_t pwritev64(int handle, const struct iovec* pieces, int count, off64_t offset)
{
    static const auto call = Next<ssize_t (*)(int, const struct iovec*, int, off64_t)>("pwritev64");
    return Written(
        handle, [&] { return call(handle, pieces, count, offset); },
        [&](off_t, ssize_t written) { Gathered(handle, offset, pieces, count, written); });
}

ssize_t pwritev2(int handle, const struct iovec* pieces, int count, off_t offset, int flags)
{
    static const auto call = Next<ssize_t (*)(int, const struct iovec*, int, off_t, int)>("pwritev2");
    return Written(
        handle, [&] { return call(handle, pieces, count, offset, flags); },
        [&](off_t position, ssize_t written) {
            // An offset of -1 asks for the descriptor's position, so the one that Written measured
            // before the call is used.
            Gathered(handle, offset == -1 ? position : offset, pieces, count, written);
        });
}

ssize_t pwritev64v2(int handle, const struct iovec* pieces, int count, off64_t offset, int flags)
{
    static const auto call = Next<ssize_t (*)(int, const struct iovec*, int, off64_t, int)>("pwritev64v2");
    return Written(
        handle, [&] { return call(handle, pieces, count, offset, flags); },
        [&](off_t position, ssize_t written) {
            Gathered(handle, offset == -1 ? position : offset, pieces, count, written);
        });
}

ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t bytes, unsigned int flags)
{
    static const auto call =
        Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    // A null pointer means the descriptor's own position. Both offsets are copied before the call,
    // since the kernel advances them, and the bytes are read back from where the copy started. A
    // target of -1 stands for the position that Written measures.
    const off_t source = fromOffset != nullptr ? *fromOffset : lseek(from, 0, SEEK_CUR);
    const off_t target = toOffset != nullptr ? *toOffset : -1;
    return Written(
        to, [&] { return call(from, fromOffset, to, toOffset, bytes, flags); },
        [&](off_t position, ssize_t copied) { CopiedFrom(from, source, to, target >= 0 ? target : position, copied); });
}

ssize_t sendfile(int to, int from, off_t* offset, size_t bytes)
{
    static const auto call = Next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    // Saved before the call, which moves the offset past the copied bytes. The destination has no
    // offset argument, so the measured position serves for it.
    const off_t source = offset != nullptr ? *offset : lseek(from, 0, SEEK_CUR);
    return Written(
        to, [&] { return call(to, from, offset, bytes); },
        [&](off_t position, ssize_t copied) { CopiedFrom(from, source, to, position, copied); });
}

ssize_t sendfile64(int to, int from, off64_t* offset, size_t bytes)
{
    static const auto call = Next<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
    const off_t source = offset != nullptr ? *offset : lseek(from, 0, SEEK_CUR);
    return Written(
        to, [&] { return call(to, from, offset, bytes); },
        [&](off_t position, ssize_t copied) { CopiedFrom(from, source, to, position, copied); });
}

ssize_t splice(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t bytes, unsigned int flags)
{
    static const auto call = Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("splice");
    return Written(
        to, [&] { return call(from, fromOffset, to, toOffset, bytes, flags); },
        [&](off_t, ssize_t) {
            // One end of a splice is a pipe, and bytes taken out of a pipe cannot be read again.
            // The line therefore marks the file as changed in a way the log cannot reproduce.
            struct stat status {};
            if (RegularFile(to, status))
                Line("unsupported splice " + Id(status));
        });
}

int ftruncate(int handle, off_t length)
{
    static const auto call = Next<int (*)(int, off_t)>("ftruncate");
    return GrownBy(handle, [&] { return call(handle, length); });
}

int ftruncate64(int handle, off64_t length)
{
    static const auto call = Next<int (*)(int, off64_t)>("ftruncate64");
    return GrownBy(handle, [&] { return call(handle, length); });
}

int truncate(const char* path, off_t length)
{
    static const auto call = Next<int (*)(const char*, off_t)>("truncate");
    Turn turn;
    if (!turn.logs())
        return call(path, length);
    // Truncated works on a descriptor, so one is opened for the path beforehand; reading access is
    // enough to ask for the size.
    const int handle = OpenPlain(AT_FDCWD, path, O_RDONLY);
    const int result = call(path, length);
    const KeptErrno kept;
    if (result == 0)
        Truncated(handle);
    if (handle >= 0)
        close(handle);
    return result;
}

// Relies on off_t being as wide as off64_t, as it is on 64-bit Linux; with a narrower off_t a
// large length would be cut.
int truncate64(const char* path, off64_t length)
{
    return truncate(path, length);
}

int fallocate(int handle, int mode, off_t offset, off_t length)
{
    static const auto call = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    return GrownBy(handle, [&] { return call(handle, mode, offset, length); });
}

int fallocate64(int handle, int mode, off64_t offset, off64_t length)
{
    static const auto call = Next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return GrownBy(handle, [&] { return call(handle, mode, offset, length); });
}

// Reports failure by returning an error number instead of -1, which GrownBy handles because it
// tests for 0 alone.
int posix_fallocate(int handle, off_t offset, off_t length)
{
    static const auto call = Next<int (*)(int, off_t, off_t)>("posix_fallocate");
    return GrownBy(handle, [&] { return call(handle, offset, length); });
}

int posix_fallocate64(int handle, off64_t offset, off64_t length)
{
    static const auto call = Next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    return GrownBy(handle, [&] { return call(handle, offset, length); });
}

void* mmap(void* address, size_t bytes, int protection, int flags, int handle, off_t offset)
{
    static const auto call = Next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    Turn turn;
    struct stat status {};
    // Stores through a shared writable mapping change the file with no call to intercept, so the
    // log says that this file cannot be followed. A private or read-only mapping does not alter
    // the file, and an anonymous one has no regular file behind it. The line goes out before the
    // mapping is made.
    if (turn.logs() && (protection & PROT_WRITE) != 0 && (flags & MAP_SHARED) != 0 && RegularFile(handle, status))
        Line("unsupported mmap " + Id(status));
    return call(address, bytes, protection, flags, handle, offset);
}

void* mmap64(void* address, size_t bytes, int protection, int flags, int handle, off64_t offset)
{
    return mmap(address, bytes, protection, flags, handle, offset);
}

int fsync(int handle)
{
    static const auto call = Next<int (*)(int)>("fsync");
    return Sync("fsync", handle, [&] { return call(handle); });
}

int fdatasync(int handle)
{
    static const auto call = Next<int (*)(int)>("fdatasync");
    return Sync("fdatasync", handle, [&] { return call(handle); });
}

int sync_file_range(int handle, off64_t offset, off64_t bytes, unsigned int flags)
{
    static const auto call = Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    // The range and flags follow the Id as three more fields, as in "syncrange 2049:77 0 4096 2".
    return Sync(
        "syncrange", handle, [&] { return call(handle, offset, bytes, flags); },
        " " + std::to_string(offset) + " " + std::to_string(bytes) + " " + std::to_string(flags));
}

// The descriptor may be any file or folder on the file system to be synced; the device in the
// logged Id tells which one that is.
int syncfs(int handle)
{
    static const auto call = Next<int (*)(int)>("syncfs");
    return Sync("syncfs", handle, [&] { return call(handle); });
}

void sync()
{
    static const auto call = Next<void (*)()>("sync");
    Turn turn;
    if (turn.logs())
        LookAtStreams();
    call();
    // There is no result to test and no entry to name, so the line is the bare word.
    if (turn.logs())
        Line("sync");
}

int fchmod(int handle, mode_t mode)
{
    static const auto call = Next<int (*)(int, mode_t)>("fchmod");
    return AttributesSet([&] { return call(handle, mode); }, [&](struct stat& s) { return Entry(handle, s); });
}

int fchown(int handle, uid_t owner, gid_t group)
{
    static const auto call = Next<int (*)(int, uid_t, gid_t)>("fchown");
    return AttributesSet([&] { return call(handle, owner, group); }, [&](struct stat& s) { return Entry(handle, s); });
}

int fchmodat(int folder, const char* path, mode_t mode, int flags)
{
    static const auto call = Next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    // The look takes over AT_SYMLINK_NOFOLLOW from the call, so that it reads the entry the call
    // was aimed at.
    return AttributesSet([&] { return call(folder, path, mode, flags); },
                         [&](struct stat& s) { return fstatat(folder, path, &s, flags & AT_SYMLINK_NOFOLLOW) == 0; });
}

int fchownat(int folder, const char* path, uid_t owner, gid_t group, int flags)
{
    static const auto call = Next<int (*)(int, const char*, uid_t, gid_t, int)>("fchownat");
    // AT_EMPTY_PATH matters too: with an empty path the entry is the descriptor given as folder,
    // and the look has to find the same one.
    const int look = flags & (AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH);
    return AttributesSet([&] { return call(folder, path, owner, group, flags); },
                         [&](struct stat& s) { return fstatat(folder, path, &s, look) == 0; });
}

int chmod(const char* path, mode_t mode)
{
    static const auto call = Next<int (*)(const char*, mode_t)>("chmod");
    // stat follows symbolic links just as chmod does, so the attributes are those of the target.
    return AttributesSet([&] { return call(path, mode); }, [&](struct stat& s) { return stat(path, &s) == 0; });
}

int chown(const char* path, uid_t owner, gid_t group)
{
    static const auto call = Next<int (*)(const char*, uid_t, gid_t)>("chown");
    return AttributesSet([&] { return call(path, owner, group); }, [&](struct stat& s) { return stat(path, &s) == 0; });
}

int lchown(const char* path, uid_t owner, gid_t group)
{
    static const auto call = Next<int (*)(const char*, uid_t, gid_t)>("lchown");
    // Here the link itself is changed, so lstat is needed in place of stat.
    return AttributesSet([&] { return call(path, owner, group); }, [&](struct stat& s) { return lstat(path, &s) == 0; });
}

int rename(const char* from, const char* to)
{
    static const auto call = Next<int (*)(const char*, const char*)>("rename");
    return Renamed(AT_FDCWD, from, AT_FDCWD, to, 0, [&] { return call(from, to); });
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    return Renamed(fromFolder, from, toFolder, to, 0, [&] { return RenameInKernel(fromFolder, from, toFolder, to); });
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto call = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // The flags are needed twice: by the kernel, and by Renamed, which decides from them whether a
    // target is lost and writes them into the line.
    return Renamed(fromFolder, from, toFolder, to, flags, [&] { return call(fromFolder, from, toFolder, to, flags); });
}

int unlink(const char* path)
{
    return Removed(AT_FDCWD, path, 0);
}

int unlinkat(int folder, const char* path, int flags)
{
    return Removed(folder, path, flags);
}

int rmdir(const char* path)
{
    return Removed(AT_FDCWD, path, AT_REMOVEDIR);
}

int remove(const char* path)
{
    struct stat status {};
    // Chooses as the C library's remove does: rmdir for a folder, unlink for the rest. lstat makes
    // a symbolic link to a folder count as a link, so the link goes and the folder stays. A
    // missing path takes the unlink way and fails there with its own errno.
    const bool folder = lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
    return Removed(AT_FDCWD, path, folder ? AT_REMOVEDIR : 0);
}

int mkdir(const char* path, mode_t mode)
{
    static const auto call = Next<int (*)(const char*, mode_t)>("mkdir");
    return Made(AT_FDCWD, path, "mkdir", nullptr, [&] { return call(path, mode); });
}

int mkdirat(int folder, const char* path, mode_t mode)
{
    static const auto call = Next<int (*)(int, const char*, mode_t)>("mkdirat");
    return Made(folder, path, "mkdir", nullptr, [&] { return call(folder, path, mode); });
}

int symlink(const char* target, const char* path)
{
    static const auto call = Next<int (*)(const char*, const char*)>("symlink");
    // The new entry is the second argument; the first is only text stored in the link, which need
    // not name anything that exists.
    return Made(AT_FDCWD, path, "symlink", target, [&] { return call(target, path); });
}

int symlinkat(const char* target, int folder, const char* path)
{
    static const auto call = Next<int (*)(const char*, int, const char*)>("symlinkat");
    return Made(folder, path, "symlink", target, [&] { return call(target, folder, path); });
}

int link(const char* from, const char* to)
{
    // Flags of 0 match link on Linux, which links a symbolic link itself rather than its target.
    return Linked(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return Linked(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
