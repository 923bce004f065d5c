#pragma once

// Parts: what a store writes beside its target before the whole of it takes the target's place.
// Every part lies in the target's folder under a hidden name made from a hash of the target's name,
// short whatever that name, so a target may be as long as a name may be. A store holds an advisory
// lock on its part while it runs, which the system drops when the store's process ends: a part
// that nobody holds is the leftover of a store that was cut off, and the next store to the same
// target removes it; a part that a store still holds is never touched.

#include <QString>

#include <cstdint>
#include <optional>

namespace RTE::FileSystem {

// What a part stands for: a file, a set (a folder with its ".set" file beside it), an old set that
// lies aside while a new one takes its place, an old set that is being removed once the new one
// took its place, or the lock of the renames that swap two sets.
enum class PartKind { File, Set, Aside, Discarded, Lock };

// The hidden path of the part of that kind and number beside the target: "." and 16 hex digits of
// a hash of the kind and the target's name, ".", the number and ".part".
QString PartPath(const QString& target, PartKind kind, std::uint64_t number);
// Whether the entry name is that of a part (also of the ".set" file of a part set): hidden names
// that end in ".part" or ".part.set". Listings of items, sets and stream files leave them out.
bool IsPartName(const QString& name);
// The longest name that a part takes: "." and 16 hex digits, ".", a number of up to 20 digits and ".part".
constexpr int LongestPartName = 43;

// Refuses, before anything is written, a set whose files would lie at paths that the system does
// not take: its ".set" file, and the entries of its folder and the parts that a store makes beside
// the set and in it, each counted as long as a part's name (longer than the names of the files
// that the sets write themselves). RTE::Exception naming the set and saying that its path or name
// is too long.
void RefuseTooLongSetPath(const QString& target);

// The path as its user knows it: where it lies in the part of a set that a store of this process
// is making (PartFolder), or is the part's ".set" file, the part's path is replaced by the set's;
// any other path comes back as it is.
QString PlaceOf(const QString& path);

// Called inside the handler of a store's failure: the RTE::Exception being handled names the
// target where it named the part (the file of a FileError as well), and, when it did not name the
// target at all, ends in a line that does. Any other exception stays as it is.
void NameTargetInFailure(const QString& part, const QString& target);

// A free hidden path beside the set, where its old folder and ".set" file lie while a new set takes
// their place. What lies aside is kept until RemoveAside: should the store be cut off before, it
// holds what the set was.
QString AsidePath(const QString& target);
// Removes the old set that lay aside once the new one took the target's place: it first goes under
// a discarded part's name, which the next store to the target removes should this removal be cut
// off. True when nothing of it is left.
bool RemoveAside(const QString& aside, const QString& target);

// The bits of a replaced entry that its replacement takes: the permission bits of a file, and of
// a folder also its set-group-id and sticky bits.
std::uint32_t KeptModeBits(std::uint32_t mode, bool folder);
// Gives the file or folder at `entry` (never a link) the owner, group and kept mode bits of the
// entry at `from`; owner and group only where the process may set them. False when either is missing.
bool TakeOwnerAndMode(const QString& entry, const QString& from);

// The part of a file, created and locked by the constructor, removed by the destructor unless it
// took the target's place. The part file is empty and open for reading and writing.
class PartFile
{
public:
    // Throws RTE::Exception "Unable to create file \"<target>\"", with the target as given, when
    // no part can be made beside it.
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
    // text on success, else the system's reason; the part is then removed.
    QString commit(std::optional<std::uint32_t> mode = std::nullopt);
    // Removes the part; the target stays as it was.
    void discard();

private:
    void create(const QString& target, QString& reason);

    QString m_target;
    QString m_path;
    int m_handle = -1;
    std::uint32_t m_newFileMode = 0;
    // Whether the part's mode was narrowed while it is written.
    bool m_private = false;
    bool m_placed = false;
};

// The part of a set: a hidden folder beside the set's folder (its ".set" file goes beside it),
// created and locked by the constructor, which first removes the leftovers of cut-off stores to the
// same set. The caller fills it and puts it in place; the destructor drops the lock. When no part can
// be made, handle() is -1 and path() a free hidden path that no other store takes, where the caller's
// own attempt to make the set meets the failure.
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

namespace Private {

// The name of the part of a set that a store of this process makes, for PlaceOf, from its making
// to its end.
void NoteSetPart(const QString& part, const QString& target);
void ForgetSetPart(const QString& part);

// The longest file name that the file system takes in the folder, or in the nearest folder above
// it that exists.
int LongestName(const QString& folder);

} // namespace Private

// Holds the renames that put a set in the place of another one to one store at a time, across
// processes: a lock file beside the set, under the part name of its kind, which the holder
// removes when it lets go and which a holder cut off leaves for the next one to take. Where no
// lock file can be made (a folder that may not be written), nothing is held and the renames meet
// the failure themselves.
class SwapLock
{
public:
    explicit SwapLock(const QString& target);
    ~SwapLock();
    SwapLock(const SwapLock&) = delete;
    SwapLock& operator=(const SwapLock&) = delete;

    bool held() const { return m_handle >= 0; }
    // Lets go before the end of the object: the lock file goes, then the lock.
    void release();

private:
    QString m_path;
    int m_handle = -1;
};

} // namespace RTE::FileSystem
