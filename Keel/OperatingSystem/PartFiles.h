#pragma once

// Parts: a store writes its file or set beside its target under a part name (PartNames.h), and the
// whole of it takes the target's place only when it is complete. A store holds an advisory lock on
// its part while it runs, which the system drops when the store's process ends: a part that nobody
// holds is the leftover of a store that was cut off, and the next store to the same target removes
// it (Leftovers.h); a part that a store still holds is never touched.

#include "Keel/OperatingSystem/PartNames.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace RTE::FileSystem {

// Refuses, before anything is written, a set whose files would lie at paths that the system does
// not take: its ".set" file, and the entries of its folder and the parts that a store makes beside
// the set and in it, each counted as long as a part's name (longer than the names of the files
// that the sets write themselves). RTE::Exception naming the set and saying that its path or name
// is too long.
void RefuseTooLongSetPath(const QString& target);

// Gives the file or folder at `entry` the owner, group and kept mode bits of the entry at `from`;
// owner and group only where the process may set them. A link in either place is never followed, and a
// file with more than one name is left as it is. False when either is missing or they differ in kind.
bool TakeOwnerAndMode(const QString& entry, const QString& from);

// The part of a file, created and locked by the constructor, removed by the destructor unless it
// took the target's place. The part file is empty and open for reading and writing.
class PartFile
{
public:
    // Throws RTE::Exception "Unable to create file \"<target>\": <the system's reason>", with the
    // target as given, when no part can be made beside it or a folder lies at the target.
    explicit PartFile(const QString& target);
    // Throws nothing: without a part, handle() is -1 and the reason holds the system's text.
    PartFile(const QString& target, QString& reason);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const QString& target() const { return m_target; }
    const QString& path() const { return m_path; }
    // The part's descriptor; it keeps the lock until this object ends, also after a commit.
    int handle() const { return m_handle; }

    // The mode bits that the system gave the part as a new file.
    std::uint32_t newFileMode() const { return m_newFileMode; }

    // Takes the target's place with the mode bits given, or else with the owner, group and kept
    // mode bits of the file it replaces, or the mode of a new file when there was none. An empty
    // text on success, else the system's reason; the part is then removed. A part that replaces a
    // file (anything at the target) reaches the disk before the rename, and the folder after it;
    // one onto a free name is not synced, nor one in the part of a set that a store of this process
    // makes, which reaches the disk with the set (SetSwap::run).
    QString commit(std::optional<std::uint32_t> mode = std::nullopt);
    // Removes the part; the target stays as it was.
    void discard();

private:
    friend QString CommitParts(const std::vector<PartFile*>& parts, std::size_t* failed);
    void create(const QString& target, QString& reason);
    // Whether taking the place gives up what lies there, which the part then replaces only once it is
    // on the disk.
    bool replaces() const;
    // Gives the part its mode bits and renames it into the target's place: an empty text, else the
    // system's reason, and the part is removed.
    QString place();

    QString m_target;
    QString m_path;
    int m_handle = -1;
    std::uint32_t m_newFileMode = 0;
    std::optional<std::uint32_t> m_mode;
    // Whether the part's mode was narrowed while it is written.
    bool m_private = false;
    bool m_placed = false;
};

// Puts the parts in their places in that order, as PartFile::commit puts each, with one batch of
// syncs for the data of those that replace a file before the first rename and one for their folders
// after the last. An empty text, else the reason of the first that failed, whose index goes to
// `failed` when given: the parts before it are in place, it and those after it are removed.
QString CommitParts(const std::vector<PartFile*>& parts, std::size_t* failed = nullptr);

// The part of a set: a hidden folder beside the set's folder (its ".set" file goes beside it),
// created and locked by the constructor under the set's swap lock, which first removes the leftovers
// of cut-off stores to the same set. The caller fills it and puts it in place; the destructor drops
// the lock. When no part can be made, handle() is -1 and path() a free hidden path that no other
// store takes, where the caller's own attempt to make the set meets the failure; what such a store
// leaves there goes with the next store of the set (RemoveUnheldSetParts).
class PartFolder
{
public:
    explicit PartFolder(const QString& target);
    ~PartFolder();
    PartFolder(const PartFolder&) = delete;
    PartFolder& operator=(const PartFolder&) = delete;

    const QString& path() const { return m_path; }
    // The folder's descriptor, which holds the lock; it follows the folder when it is renamed.
    int handle() const { return m_handle; }

private:
    QString m_path;
    int m_handle = -1;
};

} // namespace RTE::FileSystem
