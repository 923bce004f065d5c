#pragma once

#include <QString>

namespace SetApi {

class I_Set;

// The feature flag that lets one element hold frames of different sizes.
const QString DifferentFrameSizesFlag = QStringLiteral("SetApiSupportsDifferentFrameSizes");

// The element whose first frame's "AcqTimeSeries" (or "AcqPhase") lies nearest to the value,
// found by halving, the values taken as rising with the index; a tie goes to the later element.
// A set without the attribute raises RTE::VerificationFailed "Set does not have <name> attribute".
unsigned int getIndexForAcqTimeSeriesValue(const I_Set& set, double value);
unsigned int getIndexForAcqPhaseValue(const I_Set& set, double value);

// The flag in memory only; the flag file stays as it is.
void enableDifferentFrameSizeSupport(bool on);
bool supportsDifferentFrameSize();

// A set path in the path's folder that no set uses and no open set there has as its title: the
// path itself when free, else the path with "_01", "_02", ... appended; a name ending in "~" or
// "~<number>" is numbered "~01", "~02", ... instead. The sets of the folder are opened through
// the set factory with the cache flag.
QString MakeUniqueSetName(const QString& path, bool cache);
// Moves the folder `from` to `to` and the file `from` + suffix to `to` + suffix, undoing the
// first move when the second fails; false, with nothing moved, when something is at `to`. A
// change of letter case only goes through a temporary name. With clearTitle the recorded full
// title of the moved set is cleared.
bool renameSetOrProject(const QString& from, const QString& to, const QString& suffix, bool clearTitle);
// A rename, else a move of the folder; false when both fail.
bool renameFolder(const QString& from, const QString& to);

} // namespace SetApi
