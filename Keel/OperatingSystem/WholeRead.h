#pragma once

// Whole reads of a set: a read of a set's entries that sees them as a swap (SetSwap.h) leaves them,
// before it or after it, never in its middle.

#include "Keel/OperatingSystem/HalfPlacedSets.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace RTE::FileSystem {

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
// before too while its lock file held no journal (a set is never whole in the middle of a swap, whose
// journal its lock file holds meanwhile). Reads that do not stand are tried again after a pause;
// throws RTE::Exception naming the set when none stood within SwapLockPatience.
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
        // A set that a swap left half-placed is put whole under its lock first.
        const auto stands = [&] {
            return StateOfSet(set) == before && (before.whole() || (!EntryPresent(lock) && !LiesHalfPlaced(set)));
        };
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
    const SwapLock shared(set, LockMode::Shared, FinishCutOffSwaps);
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

} // namespace RTE::FileSystem
