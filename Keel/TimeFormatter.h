#pragma once

#include <QDateTime>
#include <QString>

#include <string>

namespace Common {

// Date-times read from the many forms that data files hold and written as ISO or system-locale
// text; millisecond durations written on a scale from milliseconds to days.
class TimeFormatter
{
public:
    // The first valid reading of the text (ISO forms, fixed formats in English and German,
    // Qt's text form, the long form of the system locale, then of every locale); invalid when
    // none reads it.
    static QDateTime fromAny(const QString& text);

    // Local time with its fixed offset from UTC, in ISO form ("2024-05-01T10:00:00+02:00");
    // empty for an unreadable text or an invalid date-time.
    static QString toISOFormat(const QString& text);
    static QString toISOFormat(const QDateTime& dateTime);

    // Local time in the short form of the system locale; "N/A" for an empty text or an invalid
    // date-time, an unreadable text is given back as it is.
    static QString toSysFormat(const QString& text);
    static QString toSysFormat(const QDateTime& dateTime);

    // "day", "h", "min", "s" or "ms": the largest unit that the duration reaches.
    static std::string labelForTime(double ms);
    // The duration on its scale: "250", "1.500 seconds", "01:01.000 minutes", "1 day, 01:01:01.001".
    static QString timeFormatted(double ms, bool withUnit);

private:
    enum E_TimeScale
    {
        Milliseconds = 0,
        Seconds = 1,
        Minutes = 2,
        Hours = 3,
        Days = 4
    };

    static E_TimeScale timeScaleForTimeInMs(double ms);
    static QString unitLabelFormScale(E_TimeScale scale);
    static QString timeForScale(double ms, E_TimeScale scale, bool withUnit);
};

} // namespace Common
