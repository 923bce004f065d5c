// Preloaded into a child process by the tests of the order of a store's syncs: logs, to the file
// that SYNC_ORDER_LOG names, every call through which data, a sync, a rename or a removal reaches
// the file system, in the order of the calls. A line names the entry by device and inode, so that
// a file keeps its name in the log when a rename moves it; a rename also lists every entry of the
// tree that it moves, as it lies before the rename.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

int LogFile()
{
    static const int log = [] {
        const char* path = getenv("SYNC_ORDER_LOG");
        return path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    return log;
}

void Line(const char* text)
{
    if (LogFile() >= 0)
        syscall(SYS_write, LogFile(), text, strlen(text));
}

char Kind(const struct stat& status)
{
    return S_ISDIR(status.st_mode) ? 'd' : S_ISREG(status.st_mode) ? 'f' : 'o';
}

// "<what> <device>:<inode> <kind>" for the entry open at the descriptor; nothing for the log itself,
// pipes and terminals.
void OfDescriptor(const char* what, int handle)
{
    struct stat status {};
    if (handle < 0 || handle == LogFile() || fstat(handle, &status) != 0 || Kind(status) == 'o')
        return;
    char text[256];
    snprintf(text, sizeof text, "%s %llu:%llu %c\n", what, (unsigned long long)status.st_dev,
             (unsigned long long)status.st_ino, Kind(status));
    Line(text);
}

void OfEntry(const char* what, int folder, const char* path)
{
    struct stat status {};
    if (fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    char text[4200];
    snprintf(text, sizeof text, "%s %llu:%llu %c %s\n", what, (unsigned long long)status.st_dev,
             (unsigned long long)status.st_ino, Kind(status), path);
    Line(text);
}

int ListEntry(const char* path, const struct stat*, int, struct FTW*)
{
    OfEntry("in", AT_FDCWD, path);
    return 0;
}

// The path of the name in the folder of the descriptor (as given where it is absolute or the
// folder is the working one); false where the folder's path cannot be told.
bool WholePath(int folder, const char* name, char* whole, size_t size)
{
    if (name[0] == '/' || folder == AT_FDCWD) {
        snprintf(whole, size, "%s", name);
        return true;
    }
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t length = readlink(link, whole, size - 1);
    if (length < 0)
        return false;
    snprintf(whole + length, size - size_t(length), "/%s", name);
    return true;
}

// Before a rename: the source, the target, each by its path, and every entry of the tree moved.
void OfRename(int fromFolder, const char* from, int toFolder, const char* to)
{
    char source[4200];
    char target[4200];
    if (!WholePath(fromFolder, from, source, sizeof source) || !WholePath(toFolder, to, target, sizeof target))
        return;
    char text[sizeof source + sizeof target + 16];
    snprintf(text, sizeof text, "rename %s -> %s\n", source, target);
    Line(text);
    nftw(source, ListEntry, 16, FTW_PHYS);
}

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int handle, const void* data, size_t bytes)
{
    OfDescriptor("write", handle);
    return Next<ssize_t (*)(int, const void*, size_t)>("write")(handle, data, bytes);
}

ssize_t writev(int handle, const struct iovec* pieces, int count)
{
    OfDescriptor("write", handle);
    return Next<ssize_t (*)(int, const struct iovec*, int)>("writev")(handle, pieces, count);
}

ssize_t pwrite(int handle, const void* data, size_t bytes, off_t offset)
{
    OfDescriptor("pwrite", handle);
    return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(handle, data, bytes, offset);
}

ssize_t pwrite64(int handle, const void* data, size_t bytes, off64_t offset)
{
    OfDescriptor("pwrite", handle);
    return Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(handle, data, bytes, offset);
}

int ftruncate(int handle, off_t length)
{
    OfDescriptor("write", handle);
    return Next<int (*)(int, off_t)>("ftruncate")(handle, length);
}

int ftruncate64(int handle, off64_t length)
{
    OfDescriptor("write", handle);
    return Next<int (*)(int, off64_t)>("ftruncate64")(handle, length);
}

// A stream's bytes reach its file at the latest when it is flushed or closed.
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    OfDescriptor("write", fileno(stream));
    return Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite")(data, size, count, stream);
}

int fflush(FILE* stream)
{
    if (stream != nullptr)
        OfDescriptor("write", fileno(stream));
    return Next<int (*)(FILE*)>("fflush")(stream);
}

int fclose(FILE* stream)
{
    OfDescriptor("write", fileno(stream));
    return Next<int (*)(FILE*)>("fclose")(stream);
}

ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t bytes, unsigned int flags)
{
    OfDescriptor("write", to);
    return Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range")(
        from, fromOffset, to, toOffset, bytes, flags);
}

ssize_t sendfile(int to, int from, off_t* offset, size_t bytes)
{
    OfDescriptor("write", to);
    return Next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile")(to, from, offset, bytes);
}

int fsync(int handle)
{
    const int result = Next<int (*)(int)>("fsync")(handle);
    if (result == 0)
        OfDescriptor("sync", handle);
    return result;
}

int fdatasync(int handle)
{
    const int result = Next<int (*)(int)>("fdatasync")(handle);
    if (result == 0)
        OfDescriptor("sync", handle);
    return result;
}

int rename(const char* from, const char* to)
{
    OfRename(AT_FDCWD, from, AT_FDCWD, to);
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    OfRename(fromFolder, from, toFolder, to);
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    OfRename(fromFolder, from, toFolder, to);
    return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromFolder, from, toFolder,
                                                                                       to, flags);
}

int unlink(const char* path)
{
    OfEntry("remove", AT_FDCWD, path);
    return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int folder, const char* path, int flags)
{
    OfEntry("remove", folder, path);
    return Next<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
}

int rmdir(const char* path)
{
    OfEntry("remove", AT_FDCWD, path);
    return Next<int (*)(const char*)>("rmdir")(path);
}

int remove(const char* path)
{
    OfEntry("remove", AT_FDCWD, path);
    return Next<int (*)(const char*)>("remove")(path);
}

} // extern "C"
