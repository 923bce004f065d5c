#pragma once

// The swap of the entries of sets: the renames that put a new set in the place of an old one, as one
// step that a kill cannot cut, under the sets' swap locks (SwapLock.h), with a journal in each lock
// file (SwapJournal.h) that whoever takes one of the locks next follows to finish a swap cut off.

#include "Keel/OperatingSystem/SwapJournal.h"
#include "Keel/OperatingSystem/SwapLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace RTE::FileSystem {

// The renames that swap the entries of sets (a set's folder and its ".set" file, the parts beside it
// and what moves between their folders), as one step that neither a kill nor a power cut can cut:
// the swap holds the swap locks of every set it touches, exclusively and in one order, and writes
// the renames into each lock file before the first one, as a journal that names each set by its
// folder's identity and each entry that a rename moves by its own (SwapJournal.h). Whoever takes
// one of these locks next, by whatever path, finds the journal of a swap that was cut off and
// finishes it, or, where it cannot, undoes it (SwapReplay.h), before anything else, with a log line.
// A journal is followed only where every set that it names holds it (the same swap) in its lock
// file; one that some of them do not hold is of a swap that was finished, that never began, or of no
// swap at all, and is set aside. One that can be neither finished nor undone leaves the journal in
// place and the set as the swap left it, readable, and every swap of the set refuses to start over
// it. A set that a swap left half-placed with no journal to follow is put whole again
// (HalfPlacedSets.h). A swap also removes the old sets that cut-off removals left under discarded
// names, unless a lock file of the set still holds a journal. A swap whose rename fails turns its
// journal to putting back and puts back what it renamed; the journal stays for the next holder when
// a rename of the putting back fails.
class SetSwap
{
public:
    using Rename = std::function<bool(const QString& from, const QString& to)>;
    using Step = SwapStep;

    // Takes the locks of the sets (folder paths), finishing the swaps that their journals record. The
    // leftovers of cut-off removals are swept for every set but those in `swept`, which the caller's
    // store swept under the same set's lock a moment before.
    explicit SetSwap(const QStringList& sets, const QStringList& swept = {});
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
    friend QString FinishCutOffSwaps(const QString& set);
    void acquire(QStringList sets, const QStringList& swept);
    // Finishes the swaps whose journals the locks hold, or sets aside those that not every set holds.
    void finishSwaps();
    SwapLock* lockOf(const QString& set) const;
    // The path (absolute and clean) of a set that the journal of the lock names; empty where none is found.
    static QString journalSet(const SwapLock& holder, const SwapJournalSet& set);
    static const QString& refusalOf(const SwapLock& lock);

    std::vector<std::unique_ptr<SwapLock>> m_locks;
};

// The SwapFinisher of every swap lock but those of a swap itself: finishes the swaps that the journal
// in the lock of the set records, and gives back why the set may not be changed after all.
QString FinishCutOffSwaps(const QString& set);

// Called after the journal of a swap is written (0) and after each of its renames (1, 2, ...), so
// that tests can cut a swap off at any step; returns the previous one.
using SwapStepHook = void (*)(int step);
SwapStepHook SetSwapStepHook(SwapStepHook hook);

} // namespace RTE::FileSystem
