// Leftovers on Linux: a part is a leftover when its lock can be taken (flock), since the kernel drops
// the lock of a store whose process ended.
#include "Keel/OperatingSystem/Leftovers.h"

#include "Keel/OperatingSystem/NativeEntries.h"
#include "Keel/OperatingSystem/SetTree.h"

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTE::FileSystem {

using namespace Private;

namespace {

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

} // namespace

// Removes what killed saves of the file left beside it.
void RemoveFileLeftovers(const QString& file)
{
    for (std::uint64_t number = 0; number < MostParts; ++number) {
        const QString leftover = PartPath(file, PartKind::File, number);
        if (!Present(Native(leftover)))
            return;
        RemoveLeftover(leftover, false);
    }
}

// Removes the ".set" file of a part set and what killed saves of it left beside it.
void RemoveSetFileOfPart(const QString& part)
{
    RemoveSetFile(part);
    RemoveFileLeftovers(part + SetSuffix);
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
        removed = folder ? RemoveFolderTree(path) : ::unlink(native.constData()) == 0;
        if (removed && folder)
            RemoveSetFileOfPart(path);
    }
    Close(handle);
    return removed;
}

// Removes the old sets that swaps put under discarded names and that nobody removes any more; called
// under the set's swap lock. The log line of a swap that could not be finished names what stays.
void RemoveDiscarded(const QString& target)
{
    if (HoldsJournal(PartPath(target, PartKind::Lock, 0)))
        return;
    int free = 0;
    for (std::uint64_t number = 0; number < MostParts && free < DiscardedGap; ++number) {
        const QString path = PartPath(target, PartKind::Discarded, number);
        if (!Present(Native(path)) && !Present(Native(path + SetSuffix))) {
            ++free;
            continue;
        }
        free = 0;
        if (Present(Native(path)))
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

void RemoveUnheldSetParts(const QString& target)
{
    QByteArray name;
    const TreeFolder folder = TreeFolder::holding(target, name);
    std::vector<TreeEntry> entries;
    if (!folder.held() || !folder.kinds(entries))
        return;
    for (const TreeEntry& entry : entries) {
        const std::optional<std::uint64_t> number =
            entry.hidden() ? PartNumber(target, PartKind::Set, entry.text()) : std::nullopt;
        if (!number || *number < MostParts || *number - MostParts >= UnheldSetParts)
            continue;
        const QString path = PartPath(target, PartKind::Set, *number);
        if (entry.name.endsWith(Native(SetSuffix))) {
            if (!Present(Native(path)) && !OrphanSetFileKept(target, path))
                RemoveSetFileOfPart(path);
        } else {
            RemoveLeftover(path, true);
        }
    }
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
    // Where the file system holds no locks, no other store takes the folder for a leftover either.
    if (m_handle >= 0 && TryLock(m_handle) == Lock::Busy)
        Close(m_handle);
    // A ".set" file without a folder goes while the swap lock keeps its name from other swaps; later,
    // another store could take the name for an old set of its own.
    if (m_handle < 0 && !Present(native))
        RemoveSetFile(path);
}

DiscardedSet::~DiscardedSet()
{
    Close(m_handle);
}

bool DiscardedSet::remove()
{
    // The ".set" file goes first: while the held folder is there, no other store takes the name, nor
    // removes the file as the leftover of a removal that was cut off.
    const bool fileGone = RemoveSetFile(m_path);
    const bool folderGone = m_handle < 0 ? !Present(Native(m_path)) : RemoveFolderTree(m_path);
    Close(m_handle);
    return folderGone && fileGone;
}

} // namespace RTE::FileSystem
