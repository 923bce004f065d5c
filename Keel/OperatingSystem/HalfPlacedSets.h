#pragma once

// Sets that a swap (SetSwap.h) left half-placed with no journal to follow: one whose lock file was
// removed to give up a swap that could not be finished, or held a journal of an older layout. Such a
// set lacks its folder or its ".set" file, while beside it lies the old set that the swap put aside
// under a discarded name, or the ".set" file of the part whose folder took the set's place. The
// next open or store of the set puts it whole again, under its swap lock, before anything else.

#include <QString>

namespace RTE::FileSystem {

// Whether the set lies half-placed so.
bool LiesHalfPlaced(const QString& set);
// Puts the half-placed set whole again, called under its swap lock held exclusively: the old set
// that lies aside whole goes back in its place (a new folder that lies there goes back to its part),
// or else the part's ".set" file joins the folder that took the set's place. Logs what it did; a set
// that lies otherwise stays as it is.
void PlaceHalfPlacedSet(const QString& set);

} // namespace RTE::FileSystem
