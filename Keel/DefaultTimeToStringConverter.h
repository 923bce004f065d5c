#pragma once

#include <QString>

namespace RTE {

// Duration texts in one time unit. Each takes the magnitude of the value in its unit and whether
// the value is negative, which puts "-" in front.
class DefaultTimeToStringConverter
{
public:
    // "<sign><value with three decimals> <unit>"
    static QString toPicosecond(double value, bool negative);
    static QString toNanosecond(double value, bool negative);
    static QString toMicrosecond(double value, bool negative);
    static QString toMillisecond(double value, bool negative);
    static QString toSecond(double value, bool negative);
    // "<sign><minutes>:<SS.sss> min": 1.0875 minutes give "1:05.250 min".
    static QString toMinute(double minutes, bool negative);
    // "<sign><hours>:<MM>:<SS.sss> h": 1.0842361 hours give "1:05:03.250 h".
    static QString toHour(double hours, bool negative);
    // The zero text of a time unit ("0:00:00.000 h", "0.000 ms", ...); InvalidArgumentError for
    // an id of no time unit.
    static QString convertZero(const QString& unitId);
};

} // namespace RTE
