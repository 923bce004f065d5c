#pragma once

// Parts: what a store writes beside its target before the whole of it takes the target's place.
// Every part lies in the target's folder under a hidden name made from a hash of the target's name,
// short whatever that name, so a target may be as long as a name may be. A store holds an advisory
// lock on its part while it runs, which the system drops when the store's process ends: a part
// that nobody holds is the leftover of a store that was cut off, and the next store to the same
// target removes it; a part that a store still holds is never touched.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace RTE::FileSystem {

// What a part stands for: a file, a set (a folder with its ".set" file beside it), an old set that a
// swap put out of the way of a new one, or the lock of the renames that swap sets.
enum class PartKind { File, Set, Discarded, Lock };

// The hidden path of the part of that kind and number beside the target: "." and 16 hex digits of
// a hash of the kind and the target's name, ".", the number and ".part".
QString PartPath(const QString& target, PartKind kind, std::uint64_t number);
// Whether the entry name is that of a part (also of the ".set" file of a part set): hidden names
// that end in ".part" or ".part.set". Listings of items, sets and stream files leave them out.
bool IsPartName(const QString& name);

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

// A free hidden path beside the set, where the swap that replaces it puts its old folder and ".set"
// file; taken under the set's swap lock. The next store to the set removes what lies there.
QString DiscardedPath(const QString& target);
// The old set that a swap put under a discarded name, held from before the swap lets go of its lock
// until it is removed: no store takes it for a leftover meanwhile, nor its name for another old set.
// Made under the set's swap lock; a link in the place of its folder goes at once, and so does a
// ".set" file that has no folder beside it.
class DiscardedSet
{
public:
    explicit DiscardedSet(const QString& path);
    ~DiscardedSet();
    DiscardedSet(const DiscardedSet&) = delete;
    DiscardedSet& operator=(const DiscardedSet&) = delete;

    // Removes the ".set" file and then the folder with what it holds. True when nothing of them is left.
    bool remove();

private:
    QString m_path;
    int m_handle = -1;
};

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
// store takes, where the caller's own attempt to make the set meets the failure.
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

} // namespace Private

// How a swap lock is held: shared by readers of the set, which see it whole while they hold it, or
// exclusive by the one swap that renames its entries.
enum class LockMode { Shared, Exclusive };

// How long a swap lock is waited for when a process of another user may hold it: a swap holds it for
// milliseconds.
constexpr std::chrono::seconds SwapLockPatience{5};

struct SwapJournal;

// Holds the renames that put a set in the place of another one to one store at a time, across
// processes, and keeps readers that hold it shared out of the middle of a swap: a lock file beside
// the set, under the part name of its kind, which the last holder removes when it lets go and
// which a holder cut off leaves for the next one to take. A lock file that holds the journal of a
// swap that was cut off is finished first (see SetSwap), whoever takes it. Where no lock file can
// be made (a folder that may not be written), nothing is held and the renames meet the failure
// themselves. A thread that holds the lock of a set already takes it again at no cost.
//
// A lock file lies in a folder that may come from anyone, and what it holds is outside input. A lock
// file that holds anything but a journal that is followed (see SwapJournal.h), and anything else in
// its place (a link, a pipe, a folder), is ignored by a reader, with a log line, and set aside by an
// exclusive holder: it empties such a file of its own user and removes the rest where it may (a
// folder only when it is empty). A lock file that only the process's own user may open is waited for as long as
// its holder keeps it, any other one for SwapLockPatience at most, once in a process while it stays.
// Without a lock, held() is false; refuseChange() says why an exclusive holder may not go on.
class SwapLock
{
public:
    explicit SwapLock(const QString& target, LockMode mode = LockMode::Exclusive);
    ~SwapLock();
    SwapLock(const SwapLock&) = delete;
    SwapLock& operator=(const SwapLock&) = delete;

    bool held() const { return m_handle >= 0 || m_again; }
    // Throws RTE::Exception naming the set and the lock file, and saying what the user does, when the
    // set's entries may not be swapped under this lock: the file holds the journal of a swap that
    // could not be finished, another process held it longer than SwapLockPatience, or what lies in
    // its place could not be set aside.
    void refuseChange() const;
    // Lets go before the end of the object: the last holder removes the lock file, then the lock goes.
    void release();

private:
    friend class SetSwap;
    struct Raw
    {
    };
    // Takes the lock without finishing a swap that its file records.
    SwapLock(const QString& target, LockMode mode, Raw);
    void acquire(bool finishCutOffSwaps);
    // The descriptor of the lock file, locked, or -1 where no lock is held.
    int take();

    QString m_target;
    QString m_path;
    LockMode m_mode;
    // The folder that holds the set and its lock file.
    int m_folder = -1;
    int m_handle = -1;
    // Taken again by a thread that holds it.
    bool m_again = false;
    // The journal that the file holds, read when a swap took it to finish it.
    std::unique_ptr<SwapJournal> m_journal;
    // Why the set's entries may not be swapped under this lock.
    QString m_refusal;
};

// The renames that swap the entries of sets (a set's folder and its ".set" file, the parts beside it
// and what moves between their folders), as one step that a kill cannot cut: the swap holds the
// swap locks of every set it touches, exclusively and in one order, and writes the renames into each
// lock file before the first one, as a journal. Whoever takes one of these locks next finds the
// journal of a swap that was cut off and finishes it (every rename whose source is still there and
// whose target is not), before anything else, with a log line. A journal is followed only where every
// set that it names holds it (the same swap) in its lock file; one that some of them do not hold is of
// a swap that was finished, that never began, or of no swap at all, and is set aside. The renames of
// a journal go relative to the folder of each set, through no link; one that fails leaves the journal
// in place and the set as the swap left it, readable, and every swap of the set refuses to start over
// it. A swap also removes the old sets that cut-off removals left under discarded names, unless a
// lock file of the set still holds a journal: while a swap is not finished, what it moved stays where
// it lies. A swap whose rename fails puts back what it renamed, under a journal of its own, which
// stays for the next holder when a rename of the putting back fails.
class SetSwap
{
public:
    using Rename = std::function<bool(const QString& from, const QString& to)>;
    struct Step
    {
        QString from;
        QString to;
    };

    // Takes the locks of the sets (folder paths), finishing the swaps that their journals record.
    explicit SetSwap(const QStringList& sets);
    ~SetSwap();
    SetSwap(const SetSwap&) = delete;
    SetSwap& operator=(const SetSwap&) = delete;

    // Runs the renames in order; `aside`, when not empty, names the old set that the renames put
    // aside, which is removed should the swap be finished by another. On a failure every rename done
    // is undone and the source of the failed one is given back in `failed`; `failed` is empty when
    // the journal could not be written, and nothing was renamed. Throws RTE::Exception, before
    // anything is written, as SwapLock::refuseChange of the lock of one of the sets does.
    bool run(const std::vector<Step>& steps, const QString& aside, const Rename& rename, QString& failed);
    // Lets go of every lock.
    void release();

private:
    friend class SwapLock;
    void acquire(QStringList sets);
    // Finishes the swaps whose journals the locks hold, or sets aside those that not every set holds.
    void finishSwaps();
    SwapLock* lockOf(const QString& set) const;

    std::vector<std::unique_ptr<SwapLock>> m_locks;
};

// Called after the journal of a swap is written (0) and after each of its renames (1, 2, ...), so
// that tests can cut a swap off at any step; returns the previous one.
using SwapStepHook = void (*)(int step);
SwapStepHook SetSwapStepHook(SwapStepHook hook);

// Where the entries of a set stand: its folder and its ".set" file, each by its identity and the
// time of its last change of status, which a rename moves on. Readers compare the state before and
// after they read.
struct SetState
{
    struct Entry
    {
        bool present = false;
        std::uint64_t device = 0;
        std::uint64_t node = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Entry&) const = default;
    };
    Entry folder;
    Entry file;
    bool operator==(const SetState&) const = default;
    bool whole() const { return folder.present && file.present; }
};
SetState StateOfSet(const QString& set);

// Whether an entry, a link as it is, lies at the path.
bool EntryPresent(const QString& path);

// Marks the set as read whole by the thread while it lives: a read of the same set within it is part
// of that read, and checks nothing of its own; it sees the set as the whole read saw it last.
class WholeRead
{
public:
    explicit WholeRead(const QString& set);
    ~WholeRead();
    WholeRead(const WholeRead&) = delete;
    WholeRead& operator=(const WholeRead&) = delete;

    // The state of the set before the whole read's latest try.
    void see(const SetState& state) const;

    static bool underWay(const QString& set);
    // The state of the set that the innermost whole read of it saw; nothing before it saw one.
    static std::optional<SetState> seen(const QString& set);

private:
    std::size_t m_index;
};

// The reads of a set that run without its swap lock, where none could be held: a read stands when
// the set's entries are the same before and after it, and the set was whole or lay so in the read
// before too (a set is never whole in the middle of a swap, nor still in it for long). Reads that do
// not stand are tried again after a pause; throws RTE::Exception naming the set when none stood
// within SwapLockPatience.
class UnlockedReads
{
public:
    explicit UnlockedReads(const QString& set);

    // The state of the set before a read.
    SetState start();
    // Whether the read since start() stands.
    bool stands();

private:
    QString m_set;
    std::chrono::steady_clock::time_point m_end;
    std::chrono::microseconds m_pause{500};
    SetState m_before;
    std::optional<SetState> m_last;
};

// Reads the set whole, old or new should a swap replace it meanwhile: `read` runs first without a
// lock when no swap is under way (its lock file is not there), and stands when the set is the same
// set afterwards and was whole, or no swap began meanwhile (a set is never whole in the middle of a
// swap). Otherwise, or when it threw and the set changed, it runs again under the set's swap lock,
// held shared, which finishes a swap that was cut off first; where no lock can be held, it runs
// until it stands as UnlockedReads says. `read` must be free to run more than once. The state of the
// set that a read sees goes to `seen`, when given, before the read runs.
template <class Read>
auto ReadSetWhole(const QString& set, Read&& read, SetState* seen = nullptr)
{
    if (WholeRead::underWay(set)) {
        if (seen != nullptr) {
            const std::optional<SetState> state = WholeRead::seen(set);
            *seen = state ? *state : StateOfSet(set);
        }
        return read();
    }
    const WholeRead whole(set);
    const QString lock = PartPath(set, PartKind::Lock, 0);
    if (!EntryPresent(lock)) {
        const SetState before = StateOfSet(set);
        whole.see(before);
        const auto stands = [&] { return StateOfSet(set) == before && (before.whole() || !EntryPresent(lock)); };
        if (seen != nullptr)
            *seen = before;
        try {
            auto result = read();
            if (stands())
                return result;
        } catch (...) {
            if (stands())
                throw;
        }
    }
    const SwapLock shared(set, LockMode::Shared);
    if (!shared.held()) {
        UnlockedReads reads(set);
        for (;;) {
            const SetState before = reads.start();
            whole.see(before);
            if (seen != nullptr)
                *seen = before;
            try {
                auto result = read();
                if (reads.stands())
                    return result;
            } catch (...) {
                if (reads.stands())
                    throw;
            }
        }
    }
    const SetState state = StateOfSet(set);
    whole.see(state);
    if (seen != nullptr)
        *seen = state;
    return read();
}

// Whether the set's folder and its ".set" file are there (links followed), as a swap leaves them:
// before it or after it, never in its middle.
bool IsWholeSet(const QString& set);

// Removes the folder with all it holds (links, never what they point at) and the ".set" file
// beside it; a link in the folder's place goes as a link. Folders of the process's owner that may
// not be written are made writable first. True when nothing of it is left.
bool RemoveSetTree(const QString& path);
// Whether RemoveSetTree can remove the folder and everything in it: every folder in it may be written
// by the process, or belongs to its owner. A missing folder and a link can.
bool SetTreeRemovable(const QString& path);

} // namespace RTE::FileSystem
