#pragma once

// The replay of a swap that was cut off: the journal that the swap wrote into its lock files
// (SwapJournal.h) followed by the identities of the entries it moves, never by a count of renames
// done. Each rename whose entry lies at its source still, and whose target is free, is done; one
// whose entry lies at its target already is passed; where every set's place holds the entry that the
// swap puts there, the old set is removed, but only where the entry at its name is the one that the
// swap put aside. Where the swap cannot be finished so, it is undone: every entry goes back where it
// lay before the swap. Called by SetSwap (SetSwap.h) under the locks of all the journal's sets.

#include "Keel/OperatingSystem/SwapJournal.h"

#include <QString>

#include <vector>

namespace RTE::FileSystem {

// The folder that holds a set of the journal, open, and its path.
struct ReplayFolder
{
    int handle = -1;
    QString path;
};

// A copy of the journal: the lock file that holds it (open), its path, the set whose lock it is, and
// where the refusal of changes to that set goes when the swap stays unfinished.
struct ReplayCopy
{
    int handle = -1;
    QString path;
    QString target;
    QString* refusal = nullptr;
};

enum class Replayed { Finished, PutBack, Unfinished };

// Finishes or undoes the swap of the journal, whose sets lie in the folders given (one for each set,
// in the journal's order); the copies are emptied unless the swap stays unfinished, when each copy's
// refusal says why and what to do.
Replayed ReplaySwap(const SwapJournal& journal, const std::vector<ReplayFolder>& folders,
                    const std::vector<ReplayCopy>& copies);

} // namespace RTE::FileSystem
