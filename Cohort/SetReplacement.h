#pragma once

// Replacing a set on disk (its folder and its ".set" file) so that a failure never costs the old
// one: the new set is made beside it under a hidden name, which listings leave out, and takes its
// place only when complete.

#include "Keel/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace RTE::FileSystem {
class PartFolder;
}

namespace SetApi::Private {

// The looks at the place of a set below see its folder and its ".set" file as a swap of the set
// leaves them, before it or after it, never in its middle, each in one look.

// Whether anything lies at the path or in the place of its ".set" file.
bool SetOnDisk(const QString& path);
// Whether the ".set" file of a set lies at the path: a regular file, not a link, a folder or
// anything else. A path without one is no set, whatever else lies there.
bool SetFileAt(const QString& path);
// What no set can replace: a file where the set's folder belongs, or a folder (or anything but a
// file or a link) where its ".set" file belongs.
bool SetPlaceBlocked(const QString& path);
// The names of every entry of the folder, hidden ones too.
QStringList FolderEntries(const QString& folder);
// Whether a folder that is no set lies at the path: it holds entries, and no SetFileAt. A set made
// there would mix its files with the folder's own and overwrite them.
bool PlainFolderAt(const QString& path);
// Whether what lies at the path is no set: PlainFolderAt, or something that is not SetFileAt in the
// place of the ".set" file.
bool NoSetAt(const QString& path);
// Refuses to make anything where PlainFolderAt: RTE::Exception naming the folder. An empty folder
// and a set's own folder pass.
void RefusePlainFolder(const QString& path);
// What a store asks of its target before it writes anything, in one look: PlainFolderRefusal's
// reason (empty where RefusePlainFolder lets it pass), SetPlaceBlocked and SetOnDisk.
struct SetPlace
{
    QString plainFolderRefusal;
    bool blocked = false;
    bool onDisk = false;
};
SetPlace LookAtSetPlace(const QString& path);
// Refuses to make a set where PlainFolderAt or SetPlaceBlocked, before anything is written or
// removed: RTE::Exception naming the path. Every store, copy, move or creation of a set asks this first.
void RefuseSetPlace(const QString& path);

// Refuses, with RTE::Exception naming the set, to replace a set whose folder holds what this process
// may not remove (folders of another owner that it may not write): the old set would stay behind.
void RefuseUnremovableSet(const QString& path);

// The set that was replaced: the hidden name under which it lay aside while it was removed,
// empty when there was none, and which of its parts there were.
struct ReplacedSet
{
    QString aside;
    bool folder = false;
    bool file = false;
};

// What ReplaceSet moves into the target: a part of this process, or a set of its own that readers
// may open, whose swap lock it takes as well.
enum class SwapSource { Part, Set };

// What a store may find in the place of the target when its swap runs: anything it may replace, or
// nothing at all, or nothing but a link in the place of the ".set" file, which the set replaces.
enum class TargetPlace { Any, Free, FreeButALink };

// What ReplaceSet throws when a set is to go into a free place and something lies there: nothing
// was renamed.
class SetPlaceTaken : public RTE::Exception
{
public:
    using RTE::Exception::Exception;
};

// Puts the set at `from` (folder and ".set" file, both required) in the place of the set at `to`:
// the old set goes aside under a hidden name, the new one takes its place, and the old one is
// removed. The entries of the old folder named in `carried` move into the new folder unless it holds
// an entry of that name; a folder that both hold is merged so. Nothing is carried out of a link in
// the old folder's place: what it points at is not the set's. The renames are one swap (SetSwap.h):
// readers of either set see it before or after, and a swap that a kill cuts off is finished by the
// next one to take a lock of its sets. When a rename fails, every name goes back as it was and
// RTE::Exception is thrown; a place that is blocked, or an old set that this process could not remove,
// is refused the same way, and so is a folder that is no set (PlainFolderAt) found at the target under
// the swap lock: what was put in it since the store looked stays. An old set that cannot be removed
// after all stays hidden, with a warning. `placed` runs once the new set is in place, before another
// store may move it aside. Into a place that is to be free, anything else at the target (an empty
// folder too), found under the swap lock, is refused with SetPlaceTaken, so that a set stored there
// meanwhile stays. With `swept`, the caller's store swept the leftovers beside the target under its
// swap lock a moment before (as a SetReplacement's part does), and the swap does not sweep again.
ReplacedSet ReplaceSet(const QString& from, const QString& to, const QStringList& carried = {},
                       const std::function<void()>& placed = {}, SwapSource source = SwapSource::Part,
                       TargetPlace place = TargetPlace::Any, bool swept = false);

// Whether the files and folders of a new set take the owner, group and mode of those of the set
// that it replaces (a set stored anew), or keep their own (a set copied or moved there).
enum class ReplacedModes { Own, Kept };

// A new set made under a hidden name beside the set it is to replace, held as a part (PartFiles.h)
// while this object lives; making it removes the leftovers of cut-off replacements of the same set,
// and it is refused as RefuseUnremovableSet refuses before anything is made. Unless it took that
// place, it is removed when this object ends.
class SetReplacement
{
public:
    explicit SetReplacement(const QString& target, ReplacedModes modes = ReplacedModes::Own);
    ~SetReplacement();
    SetReplacement(const SetReplacement&) = delete;
    SetReplacement& operator=(const SetReplacement&) = delete;

    const QString& target() const { return m_target; }
    // Where the new set is made (its folder; the ".set" file beside it).
    const QString& path() const { return m_path; }
    // ReplaceSet from path() to target(), the owners and modes taken first where they are kept;
    // afterwards the new set is the target's.
    ReplacedSet commit(const QStringList& carried = {}, TargetPlace place = TargetPlace::Any);

private:
    QString m_target;
    std::unique_ptr<RTE::FileSystem::PartFolder> m_part;
    QString m_path;
    ReplacedModes m_modes;
    bool m_committed = false;
};

// The rename that ReplaceSet uses, so that tests can make one fail; returns the previous one.
using RenameFunction = bool (*)(const QString& from, const QString& to);
RenameFunction SetReplacementRename(RenameFunction rename);

} // namespace SetApi::Private
