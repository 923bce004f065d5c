/*
 * Reads date-times by trying a fixed chain of formats until one gives a valid result, and writes
 * them as ISO or system-locale text. The text overloads go through fromAny and then share the
 * writing with the QDateTime overloads. Durations take a separate path: timeFormatted picks a
 * scale by size and timeForScale writes the number or clock text for it. The locales are
 * function-local statics, built on first use.
 */
#include "Keel/TimeFormatter.h"

#include "Keel/NumberFormatter.h"
#include "Keel/TimeTextPatterns.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <initializer_list>

namespace Common {

namespace {

constexpr double msPerSecond = 1000.0;
constexpr double msPerMinute = 60000.0;
constexpr double msPerHour = 3600000.0;
constexpr double msPerDay = 86400000.0;

// Built once and kept for the life of the process.
const QLocale& englishGermany()
{
    static const QLocale locale(QLocale::English, QLocale::Germany);
    return locale;
}

const QLocale& germanGermany()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

const QLocale& systemLocale()
{
    static const QLocale locale = QLocale::system();
    return locale;
}

QDateTime readInEnglishThenGerman(const QString& text, const QString& format)
{
    const QDateTime english = englishGermany().toDateTime(text, format);
    // When neither language reads the text, the invalid German result tells the caller so.
    return english.isValid() ? english : germanGermany().toDateTime(text, format);
}

QDateTime readLongFormOfAnyLocale(const QString& text)
{
    // Three wildcards match every locale Qt knows. For a text that several locales can read, the
    // first in this list decides.
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                            QLocale::AnyTerritory);
    for (const QLocale& locale : locales) {
        const QDateTime dateTime = locale.toDateTime(text, QLocale::LongFormat);
        if (dateTime.isValid())
            return dateTime;
    }
    return QDateTime();
}

// Midnight plus the whole milliseconds (less than a day), in the given form.
QString clockText(double ms, const QString& format)
{
    // An infinite duration gets the Days scale, where std::fmod yields NaN, and converting that to
    // int would be undefined. The cast also cuts fractions: 1500.9 becomes 1500, shown as "1.500"
    // in seconds.
    const int whole = std::isfinite(ms) ? static_cast<int>(ms) : 0;
    return QTime(0, 0).addMSecs(whole).toString(format);
}

} // namespace

QDateTime TimeFormatter::fromAny(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    // The plus sign turns each captureless lambda into a plain function pointer; without it every
    // lambda has its own type and the list could not be deduced. The order matters, since the
    // first valid reading wins: fixed forms come first and the search through all locales, the
    // broadest and costliest, last.
    const auto readings = {
        +[](const QString& t) { return QDateTime::fromString(t, Qt::ISODate); },
        +[](const QString& t) { return QDateTime::fromString(t, Qt::ISODateWithMs); },
        +[](const QString& t) { return QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm:ss")); },
        +[](const QString& t) { return readInEnglishThenGerman(t, QStringLiteral("ddd MMM dd, yyyy HH:mm:ss")); },
        +[](const QString& t) { return readInEnglishThenGerman(t, QStringLiteral("ddd MMM dd HH:mm:ss yyyy")); },
        +[](const QString& t) { return QDateTime::fromString(t, QStringLiteral("ddd MMMM d hh:mm:ss yyyy")); },
        +[](const QString& t) {
            const QDateTime dateTime = QDateTime::fromString(t, Qt::TextDate);
            // A year below 100 is taken as one of this century, so 24 becomes 2024.
            return dateTime.isValid() && dateTime.date().year() < 100 ? dateTime.addYears(2000) : dateTime;
        },
        +[](const QString& t) { return systemLocale().toDateTime(t, QLocale::LongFormat); },
        +[](const QString& t) { return readLongFormOfAnyLocale(t); },
    };
    for (const auto reading : readings) {
        const QDateTime dateTime = reading(text);
        if (dateTime.isValid())
            return dateTime;
    }
    return QDateTime();
}

QString TimeFormatter::toISOFormat(const QString& text)
{
    return toISOFormat(fromAny(text));
}

QString TimeFormatter::toISOFormat(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return QDateTime().toString(Qt::ISODate);
    const QDateTime local = dateTime.toLocalTime();
    // Qt writes no offset for a plain local time in ISO form. Giving the date-time its own current
    // offset as a fixed one keeps the clock reading and makes toString append it, such as
    // "+02:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString TimeFormatter::toSysFormat(const QString& text)
{
    const QDateTime dateTime = fromAny(text);
    if (dateTime.isValid())
        return toSysFormat(dateTime);
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

QString TimeFormatter::toSysFormat(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return QStringLiteral("N/A");
    return systemLocale().toString(dateTime.toLocalTime(), QLocale::ShortFormat);
}

std::string TimeFormatter::labelForTime(double ms)
{
    // Limits are tested from the largest down and include the limit itself: 60000 gives "min",
    // 59999 gives "s". Negative values and NaN fail every test and end as "ms".
    // timeScaleForTimeInMs uses the same limits, so a change here belongs there too.
    if (ms >= msPerDay)
        return "day";
    if (ms >= msPerHour)
        return "h";
    if (ms >= msPerMinute)
        return "min";
    if (ms >= msPerSecond)
        return "s";
    return "ms";
}

QString TimeFormatter::timeFormatted(double ms, bool withUnit)
{
    // 5400000 ms lies between an hour and a day, so it is written on the Hours scale as
    // "01:30:00.000", followed by " hours" when the unit is wanted.
    return timeForScale(ms, timeScaleForTimeInMs(ms), withUnit);
}

TimeFormatter::E_TimeScale TimeFormatter::timeScaleForTimeInMs(double ms)
{
    if (ms >= msPerDay)
        return Days;
    if (ms >= msPerHour)
        return Hours;
    if (ms >= msPerMinute)
        return Minutes;
    if (ms >= msPerSecond)
        return Seconds;
    return Milliseconds;
}

QString TimeFormatter::unitLabelFormScale(E_TimeScale scale)
{
    switch (scale) {
    case Milliseconds:
        return QStringLiteral("milliseconds");
    case Seconds:
        return QStringLiteral("seconds");
    case Minutes:
        return QStringLiteral("minutes");
    case Hours:
        return QStringLiteral("hours");
    case Days:
        return QStringLiteral("days");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

QString TimeFormatter::timeForScale(double ms, E_TimeScale scale, bool withUnit)
{
    const QString suffix = withUnit ? QStringLiteral(" ") + unitLabelFormScale(scale) : QString();
    // Each clock pattern begins at its scale's own unit and drops anything larger, so the scale
    // must fit the duration: 61000 ms on the Seconds scale would read "1.000".
    switch (scale) {
    case Milliseconds:
        return NumberFormatter(3, -3, 5, false).NumberToString(ms) + suffix;
    case Seconds:
        return clockText(ms, QStringLiteral("s.zzz")) + suffix;
    case Minutes:
        return clockText(ms, QStringLiteral("mm:ss.zzz")) + suffix;
    case Hours:
        return clockText(ms, QStringLiteral("hh:mm:ss.zzz")) + suffix;
    case Days: {
        // The rest within the day is taken exactly, whatever the number of days.
        const double days = std::trunc(ms / msPerDay);
        // 90061001 ms give 1 day and a rest of 3661001 ms, written "1 day, 01:01:01.001". The rest
        // stays below 86400000, which fits the int in clockText.
        const double rest = std::fmod(ms, msPerDay);
        // The word for days is part of the text whether or not withUnit is set, and the suffix is
        // not used. Format 'f' without decimals keeps large day counts free of an exponent.
        return QString::number(days, 'f', 0) + (days == 1 ? QStringLiteral(" day, ") : QStringLiteral(" days, ")) +
               clockText(rest, QStringLiteral("hh:mm:ss.zzz"));
    }
    }
    return RTE::TimeTextPatterns::placeholder;
}

} // namespace Common
