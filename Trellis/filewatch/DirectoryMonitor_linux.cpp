// Change notifications through inotify: one watch per folder of the tree, new subfolders
// are watched as they appear, and an eventfd stands in for the close event.
#include "Trellis/filewatch/DirectoryMonitor.h"

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <poll.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace filewatch::Private {

namespace {

// IN_ATTRIB makes a change of permissions or timestamps count as a modification too.
constexpr std::uint32_t changeMask =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

// Call it directly after the failed system call, before anything else can overwrite errno.
[[noreturn]] void throwErrno()
{
    throw std::system_error(errno, std::system_category());
}

std::string joined(const std::string& folder, const char* name)
{
    return folder.empty() ? std::string(name) : folder + '/' + name;
}

// The check for "/" keeps siblings apart that share a prefix: "ab/c" begins with "a", but its
// character at index 1 is "b", so it is not within "a"; "a/c" is.
bool isWithin(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == '/');
}

} // namespace

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throwErrno();
    return S_ISDIR(status.st_mode);
}

struct DirectoryMonitor::Platform
{
    std::string root;
    // -1 means not opened yet, so the destructor can clean up after a constructor that threw
    // between the two descriptors.
    int notifications = -1;
    int closeEvent = -1;
    // Watch descriptor -> folder relative to the root ("" for the root itself).
    std::unordered_map<int, std::string> folders;
    // inotify records are read into a buffer aligned for them.
    alignas(inotify_event) char buffer[262144];

    ~Platform()
    {
        // The leading :: is needed, since a plain close would find DirectoryMonitor::close first.
        if (notifications >= 0)
            ::close(notifications);
        if (closeEvent >= 0)
            ::close(closeEvent);
    }

    std::string absolute(const std::string& relative) const
    {
        return relative.empty() ? root : root + '/' + relative;
    }

    // Watches the folder and every folder below it.
    void watchTree(const std::string& relative, std::vector<Change>* found)
    {
        // The watch is set before the folder is listed, so an entry made in between is not missed.
        // It may instead be seen twice, once in the listing and once as an event. Adding a watch
        // for a folder already watched returns the same descriptor, so the map entry is merely
        // written again.
        const int watch = inotify_add_watch(notifications, absolute(relative).c_str(),
                                            changeMask | IN_ONLYDIR | IN_DONT_FOLLOW);
        // The folder may already be gone again; it is then skipped together with everything below
        // it, without ending the watch of the rest.
        if (watch < 0)
            return;
        folders[watch] = relative;
        watchChildren(relative, found);
    }

    // Entries found below a folder that appeared while watching are reported as added,
    // since their own events came before the folder's watch.
    void watchChildren(const std::string& relative, std::vector<Change>* found)
    {
        std::error_code error;
        // The overloads with an error code do not throw: a folder that cannot be listed, or fails
        // midway, just ends the loop.
        for (std::filesystem::directory_iterator entry(absolute(relative), error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = joined(relative, entry->path().filename().c_str());
            if (found)
                found->push_back({name, Event::added});
            std::error_code kindError;
            // Links to folders are reported as entries but not entered, which keeps the walk
            // inside the tree and free of cycles.
            if (entry->is_directory(kindError) && !entry->is_symlink(kindError))
                watchTree(name, found);
        }
    }

    // A watch belongs to the folder itself, not to its path, and would go on reporting under the
    // old name after a move. Dropping the whole subtree prevents that; if the folder lands inside
    // the tree again, IN_MOVED_TO watches it afresh.
    void forgetTree(const std::string& relative)
    {
        for (auto watch = folders.begin(); watch != folders.end();) {
            if (isWithin(watch->second, relative)) {
                inotify_rm_watch(notifications, watch->first);
                watch = folders.erase(watch);
            } else {
                ++watch;
            }
        }
    }

    void decode(const inotify_event& record, std::vector<Change>& changes)
    {
        // The kernel sends this once a watch has ended, be it through forgetTree() or because the
        // folder was deleted. After forgetTree() the entry is already gone and the erase does
        // nothing.
        if (record.mask & IN_IGNORED) {
            folders.erase(record.wd);
            return;
        }
        const auto folder = folders.find(record.wd);
        // Events about a watched folder itself arrive at its parent's watch as well.
        if (folder == folders.end() || record.len == 0)
            return;
        const std::string name = joined(folder->second, record.name);
        const bool isFolder = record.mask & IN_ISDIR;
        if (record.mask & IN_CREATE) {
            changes.push_back({name, Event::added});
            if (isFolder)
                watchTree(name, &changes);
        } else if (record.mask & IN_DELETE) {
            changes.push_back({name, Event::removed});
        } else if (record.mask & (IN_MODIFY | IN_ATTRIB)) {
            changes.push_back({name, Event::modified});
        } else if (record.mask & IN_MOVED_FROM) {
            changes.push_back({name, Event::renamed_old});
            if (isFolder)
                forgetTree(name);
        } else if (record.mask & IN_MOVED_TO) {
            changes.push_back({name, Event::renamed_new});
            // Passing no list means that only the move is reported: the contents came along with
            // the folder and are not announced as added.
            if (isFolder)
                watchTree(name, nullptr);
        }
    }
};

DirectoryMonitor::DirectoryMonitor(const std::string& folder) : m_platform(std::make_unique<Platform>())
{
    Platform& p = *m_platform;
    p.root = folder;
    // Keeps absolute() from doubling the separator: "/data/" becomes "/data" and "./" becomes ".",
    // while "/" alone stays.
    while (p.root.size() > 1 && p.root.back() == '/')
        p.root.pop_back();
    p.notifications = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (p.notifications < 0)
        throwErrno();
    p.closeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (p.closeEvent < 0)
        throwErrno();
    // Unlike subfolders, the root may be a symbolic link, as IN_DONT_FOLLOW is not given, and a
    // failure here is an error for the caller.
    const int watch = inotify_add_watch(p.notifications, p.root.c_str(), changeMask | IN_ONLYDIR);
    if (watch < 0)
        throwErrno();
    p.folders[watch] = std::string();
    p.watchChildren(std::string(), nullptr);
}

DirectoryMonitor::~DirectoryMonitor() = default;

bool DirectoryMonitor::read(std::vector<Change>& changes)
{
    Platform& p = *m_platform;
    pollfd waits[2] = {{p.notifications, POLLIN, 0}, {p.closeEvent, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        // Tested first, so closing wins over changes still queued. The event is not read back, so
        // its descriptor stays ready and later calls return false as well.
        if (waits[1].revents != 0)
            return false;
        if (waits[0].revents != 0)
            break;
    }
    for (;;) {
        const ssize_t size = ::read(p.notifications, p.buffer, sizeof p.buffer);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            // The descriptor does not block, so EAGAIN means the queue is drained. The list can
            // still be empty then, for instance after nothing but IN_IGNORED records.
            if (errno == EAGAIN)
                return true;
            throwErrno();
        }
        // The kernel keeps every record aligned inside the buffer.
        for (ssize_t at = 0; at < size;) {
            const auto* record = reinterpret_cast<const inotify_event*>(p.buffer + at);
            p.decode(*record, changes);
            // Records vary in length: len counts the name with its padding, so a record with len
            // 16 takes 16 + 16 = 32 bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + record->len);
        }
    }
}

void DirectoryMonitor::close() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_platform->closeEvent, &one, sizeof one);
}

} // namespace filewatch::Private
