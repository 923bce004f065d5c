#pragma once

// The titles of the sets of a folder, kept between the calls that name a new set there, so that
// naming a set costs the same whatever the folder holds: a set is opened only when its ".set"
// file is new or changed since the last call, which the system's change notifications tell.

#include <QString>

#include <functional>

namespace SetApi::Private {

// Whether a set of the folder that opened has that title.
using TitleQuery = std::function<bool(const QString& title)>;

// Brings the titles of the folder's sets up to date and runs `use` with a query of them. The sets
// are those of the non-hidden files directly in the folder whose names contain ".set" in any
// letter case, opened through the set factory with the cache flag; a set that does not open has
// no title. Where the folder cannot be watched, every set is opened on each call. Calls of all
// threads take turns.
QString withSetTitles(const QString& folder, bool cache, const std::function<QString(const TitleQuery&)>& use);

} // namespace SetApi::Private
