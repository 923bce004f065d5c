#include "Keel/OptimalTimeUnit.h"

#include "Keel/Exception.h"
#include "Keel/TimeUnits.h"

#include <cmath>

namespace RTE {

QString GetOptimalUnitIdForTime(double value, const QString& unitId)
{
    const TimeUnits units;
    if (!units.CanScale(unitId, TimeUnits::Second))
        RTE_THROW(InvalidArgumentError);
    for (const QString* candidate : {&TimeUnits::Hour, &TimeUnits::Minute, &TimeUnits::Second, &TimeUnits::Millisecond,
                                     &TimeUnits::Microsecond, &TimeUnits::Nanosecond})
        if (std::abs(units.Convert(value, unitId, *candidate)) > 1)
            return *candidate;
    return TimeUnits::Picosecond;
}

} // namespace RTE
