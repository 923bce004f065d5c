#pragma once

// Leftovers: what stores, swaps and removals that were cut off left beside a target (parts that
// nobody holds, old sets under discarded names), found by the names of parts and removed by the
// next store to the same target.

#include "Keel/OperatingSystem/PartNames.h"

#include <QString>

#include <cstdint>

namespace RTE::FileSystem {

// More stores at once to one target than a program makes; beyond them a store is refused.
constexpr std::uint64_t MostParts = 1024;
// How many numbers from MostParts on a part set may get that no store could make and hold, at
// random, so that no other store meets it (PartFolder).
constexpr std::uint64_t UnheldSetParts = std::uint64_t(1) << 62;

// Removes the part at the path when no store holds it: a file, or a folder with everything in it
// (links, never what they point to) and the ".set" file beside it; a link in a folder's place goes as
// a link. True when it went.
bool RemoveLeftover(const QString& path, bool folder);
// Removes what killed saves of the file left beside it.
void RemoveFileLeftovers(const QString& file);
// Removes the ".set" file of a part set and what killed saves of it left beside it.
void RemoveSetFileOfPart(const QString& part);
// Whether the ".set" file of a part lies there without its folder and stays. Every swap of this code
// moves both under the swap lock, so such a file is a leftover, unless the target's folder lies there
// without a ".set" file of its own: that is what an older swap cut off left of the set in the
// target's place, which needs the file.
bool OrphanSetFileKept(const QString& target, const QString& part);
// Removes the leftovers among the parts after `number` up to the first number that has none.
void RemoveLeftoversAfter(const QString& target, PartKind kind, std::uint64_t number);
// Removes the part sets of the target, with their ".set" files, of the numbers that no store holds
// (UnheldSetParts), which only a listing of the target's folder finds: what a store that could not
// hold its part and then failed could not remove itself, such as when descriptors ran out. Called
// under the set's swap lock, which the swap of such a part takes as well.
void RemoveUnheldSetParts(const QString& target);

// Removes the old sets that swaps put under discarded names and that nobody removes any more; called
// under the set's swap lock. Nothing goes while a lock file of the set holds the journal of a swap
// that was not finished: what such a swap moved stays where it lies until the swap is finished.
void RemoveDiscarded(const QString& target);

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

} // namespace RTE::FileSystem
