#pragma once

#include <QString>

namespace RTE {

// The largest time unit (hour down to nanosecond) in which the value, given in unitId, is greater
// than 1 in magnitude; picosecond when there is none. InvalidArgumentError for an id of no time unit.
QString GetOptimalUnitIdForTime(double value, const QString& unitId);

} // namespace RTE
