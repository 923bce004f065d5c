/*
 * Formats a duration that is already expressed in the unit the method stands for; nothing is
 * converted between units here. Picoseconds to seconds share one plain decimal form, while minutes
 * and hours are split into whole parts and a seconds field written by writeSeconds. The sign comes
 * only from the flag, because the splitting with floor relies on a value that is not negative.
 * convertZero picks its text by unit id and mirrors these layouts.
 */
#include "Keel/DefaultTimeToStringConverter.h"

#include "Keel/Exception.h"
#include "Keel/TimeUnits.h"

#include <QTextStream>

#include <cmath>

namespace RTE {

namespace {

QString withThreeDecimals(double value, bool negative, const QString& unit)
{
    return QStringLiteral("%1%2 %3").arg(negative ? QStringLiteral("-") : QString(), QString::number(value, 'f', 3),
                                         unit);
}

// Seconds in a field of six characters with three decimals: "05.250".
void writeSeconds(QTextStream& stream, double seconds)
{
    // The width counts the point and the decimals, so 5.25 becomes "5.250" and one zero is put in
    // front. A field width stays in force on a QTextStream, so without the reset at the end the
    // unit text that follows would be padded with zeros too.
    stream.setFieldWidth(6);
    stream.setPadChar(QLatin1Char('0'));
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(3);
    stream << seconds;
    stream.reset();
}

} // namespace

QString DefaultTimeToStringConverter::toPicosecond(double value, bool negative)
{
    return withThreeDecimals(value, negative, TimeUnits::Picosecond);
}

QString DefaultTimeToStringConverter::toNanosecond(double value, bool negative)
{
    return withThreeDecimals(value, negative, TimeUnits::Nanosecond);
}

QString DefaultTimeToStringConverter::toMicrosecond(double value, bool negative)
{
    return withThreeDecimals(value, negative, TimeUnits::Microsecond);
}

QString DefaultTimeToStringConverter::toMillisecond(double value, bool negative)
{
    return withThreeDecimals(value, negative, TimeUnits::Millisecond);
}

QString DefaultTimeToStringConverter::toSecond(double value, bool negative)
{
    return withThreeDecimals(value, negative, TimeUnits::Second);
}

QString DefaultTimeToStringConverter::toMinute(double minutes, bool negative)
{
    QString text;
    QTextStream stream(&text);
    // For 1.0875 the whole part is 1, and 65.25 - 60 leaves 5.25 seconds.
    const double whole = std::floor(minutes);
    stream << (negative ? "-" : "") << whole << ':';
    writeSeconds(stream, minutes * 60 - whole * 60);
    stream << " min";
    stream.flush();
    return text;
}

QString DefaultTimeToStringConverter::toHour(double hours, bool negative)
{
    QString text;
    QTextStream stream(&text);
    // For 1.0842361 the rest is about 5.054 minutes, of which 5 are whole; the remaining 0.054
    // minutes make about 3.25 seconds.
    const double whole = std::floor(hours);
    const double restMinutes = (hours - whole) * 60;
    const double wholeMinutes = std::floor(restMinutes);
    stream << (negative ? "-" : "") << whole << ':';
    stream.setFieldWidth(2);
    stream.setPadChar(QLatin1Char('0'));
    stream << wholeMinutes;
    // Ends the two-character field before the colon, which would otherwise come out as "0:".
    stream.reset();
    stream << ':';
    writeSeconds(stream, (restMinutes - wholeMinutes) * 60);
    stream << " h";
    stream.flush();
    return text;
}

QString DefaultTimeToStringConverter::convertZero(const QString& unitId)
{
    // This check has to come first: the last return answers for every id that matched no
    // comparison, so an id that is no time unit would otherwise be reported as zero picoseconds.
    if (!TimeUnits().CanScale(unitId, TimeUnits::Second))
        RTE_THROW(InvalidArgumentError);
    if (unitId == TimeUnits::Hour)
        return QStringLiteral("0:00:00.000 h");
    if (unitId == TimeUnits::Minute)
        return QStringLiteral("0:00.000 min");
    for (const QString* unit : {&TimeUnits::Second, &TimeUnits::Millisecond, &TimeUnits::Microsecond,
                                &TimeUnits::Nanosecond})
        if (unitId == *unit)
            return QStringLiteral("0.000 ") + *unit;
    return QStringLiteral("0.000 ") + TimeUnits::Picosecond;
}

} // namespace RTE
