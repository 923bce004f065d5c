#pragma once

#include "Keel/Units.h"

namespace RTE {

// The units of durations.
class TimeUnits : public UnitSet<TimeUnits>
{
public:
    static const QString TypeIdentifier;
    static const QString Second;
    static const QString Millisecond;
    static const QString Microsecond;
    static const QString Nanosecond;
    static const QString Picosecond;
    static const QString Minute;
    static const QString Hour;

    TimeUnits();

    // Readable durations of a value given in one of the time ids; empty for any other id. The
    // seconds keep six significant digits, and seconds that round to 60 carry into the minutes.
    // "H:MM:SS.s h"
    static QString toHourString(double value, const QString& unitId);
    // "MM:SS.s min", the minutes counted over the whole duration.
    static QString toMinuteString(double value, const QString& unitId);
    // The hour or minute form from one minute on, else the value with the prefix that reads best.
    static QString toNiceString(double value, const QString& unitId);
};

} // namespace RTE
