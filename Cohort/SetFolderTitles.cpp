#include "Cohort/SetFolderTitles.h"

#include "Cohort/C_SetFactory.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace SetApi::Private {

namespace {

// The folders whose titles are kept; the one named in least recently goes first.
constexpr std::size_t KeptFolders = 8;

// What changes the titles: entries that come, go or are renamed, files written or given other
// rights, and the folder itself going away.
constexpr std::uint32_t Watched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Folder
{
    int watch = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // Every entry is to be looked at, not only those reported changed.
    bool whole = true;
    std::set<QString> changed;
    // The title of each set file that opened, and how many of them have each title.
    QHash<QString, QString> titleOf;
    QHash<QString, int> titles;
    std::uint64_t used = 0;
};

using Folders = std::map<QString, Folder>;

// Whether changes that other machines make in the folder go unreported: on network and user-space
// file systems the titles are taken anew at every call.
bool Unwatchable(const QByteArray& folder)
{
    struct statfs system {};
    if (::statfs(folder.constData(), &system) != 0)
        return true;
    static constexpr unsigned long Remote[] = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x5346414F, // AFS
    };
    const auto type = static_cast<unsigned long>(system.f_type);
    return std::find(std::begin(Remote), std::end(Remote), type) != std::end(Remote);
}

// The names of the folder's entries.
std::vector<QString> EntryNames(const QByteArray& folder)
{
    std::vector<QString> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.constData()), &::closedir);
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(QFile::decodeName(entry->d_name));
    }
    return names;
}

class Titles
{
public:
    ~Titles()
    {
        if (m_notifications >= 0 && m_owner == ::getpid())
            ::close(m_notifications);
    }

    QString run(const QString& path, bool cache, const std::function<QString(const TitleQuery&)>& use)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ownNotifications();
        drain();
        const QByteArray native = QFile::encodeName(path);
        struct stat status {};
        if (::stat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            if (const auto gone = m_folders.find(path); gone != m_folders.end())
                forget(gone);
            return use([](const QString&) { return false; });
        }
        const Folders::iterator entry = m_folders.try_emplace(path).first;
        Folder& folder = entry->second;
        folder.used = ++m_clock;
        if (folder.watch < 0 || folder.device != status.st_dev || folder.inode != status.st_ino) {
            release(entry);
            folder.watch = m_notifications < 0 || Unwatchable(native)
                               ? -1
                               : ::inotify_add_watch(m_notifications, native.constData(), Watched);
            folder.device = status.st_dev;
            folder.inode = status.st_ino;
            folder.whole = true;
        }
        std::vector<QString> names;
        if (folder.whole || folder.watch < 0) {
            folder.titleOf.clear();
            folder.titles.clear();
            folder.changed.clear();
            folder.whole = false;
            names = EntryNames(native);
        } else {
            names.assign(folder.changed.begin(), folder.changed.end());
            folder.changed.clear();
        }
        try {
            for (const QString& name : names)
                look(folder, path, name, cache);
        } catch (...) {
            folder.whole = true;
            throw;
        }
        evictBeside(entry);
        return use([&folder](const QString& title) { return folder.titles.contains(title); });
    }

private:
    // A child of a fork shares the notifications of its parent: it starts its own, so that
    // neither takes the other's events.
    void ownNotifications()
    {
        const pid_t self = ::getpid();
        if (m_owner == self)
            return;
        if (m_notifications >= 0)
            ::close(m_notifications);
        m_folders.clear();
        m_notifications = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_owner = self;
    }

    void drain()
    {
        if (m_notifications < 0)
            return;
        alignas(inotify_event) char buffer[16 * 1024];
        for (ssize_t got; (got = ::read(m_notifications, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                note(*event);
            }
        }
    }

    void note(const inotify_event& event)
    {
        for (auto& [path, folder] : m_folders) {
            if (event.mask & IN_Q_OVERFLOW) {
                folder.whole = true;
                continue;
            }
            if (folder.watch != event.wd)
                continue;
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                folder.whole = true;
                if (event.mask & IN_IGNORED)
                    folder.watch = -1;
            } else if (event.len > 0) {
                folder.changed.insert(QFile::decodeName(event.name));
            }
        }
    }

    // Ends the folder's watch unless another path of it shares the watch.
    void release(Folders::iterator folder)
    {
        const int watch = folder->second.watch;
        folder->second.watch = -1;
        if (watch < 0)
            return;
        for (const auto& [path, other] : m_folders) {
            if (other.watch == watch)
                return;
        }
        ::inotify_rm_watch(m_notifications, watch);
    }

    void forget(Folders::iterator folder)
    {
        release(folder);
        m_folders.erase(folder);
    }

    void evictBeside(Folders::iterator current)
    {
        if (m_folders.size() <= KeptFolders)
            return;
        Folders::iterator oldest = m_folders.end();
        for (auto folder = m_folders.begin(); folder != m_folders.end(); ++folder) {
            if (folder != current && (oldest == m_folders.end() || folder->second.used < oldest->second.used))
                oldest = folder;
        }
        forget(oldest);
    }

    // Takes the entry's title anew, as listing the folder's sets would find it.
    static void look(Folder& folder, const QString& path, const QString& name, bool cache)
    {
        if (const auto old = folder.titleOf.constFind(name); old != folder.titleOf.cend()) {
            if (--folder.titles[*old] == 0)
                folder.titles.remove(*old);
            folder.titleOf.erase(old);
        }
        static const QRegularExpression SetFile(QStringLiteral(".*\\.set"), QRegularExpression::CaseInsensitiveOption);
        if (name.startsWith(u'.') || !SetFile.match(name).hasMatch())
            return;
        const QString file = path.endsWith(u'/') ? path + name : path + u'/' + name;
        struct stat status {};
        if (::stat(QFile::encodeName(file).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(file, cache);
        if (!set->IsOpen())
            return;
        const QString title = set->GetTitle();
        folder.titleOf.insert(name, title);
        ++folder.titles[title];
    }

    std::mutex m_mutex;
    int m_notifications = -1;
    pid_t m_owner = 0;
    Folders m_folders;
    std::uint64_t m_clock = 0;
};

} // namespace

QString withSetTitles(const QString& folder, bool cache, const std::function<QString(const TitleQuery&)>& use)
{
    static Titles titles;
    return titles.run(folder, cache, use);
}

} // namespace SetApi::Private
