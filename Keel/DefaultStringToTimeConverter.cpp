/*
 * Turns duration texts into seconds by trying the hours pattern, then the minutes pattern, then a
 * number with a unit. canConvert and toSeconds go through the same three forms, so a text refused
 * by the first yields NaN from the second. The patterns capture the sign in group 1, apart from
 * the digits.
 */
#include "Keel/DefaultStringToTimeConverter.h"

#include "Keel/TimeTextPatterns.h"
#include "Keel/TimeUnits.h"

#include <QRegularExpressionMatch>

#include <limits>
#include <optional>

namespace RTE {

namespace {

// An empty group reads as 0; the fraction group keeps its point (".25").
double number(const QRegularExpressionMatch& match, int group)
{
    return match.captured(group).toDouble();
}

double signedBy(const QRegularExpressionMatch& match, double seconds)
{
    // The sign applies to the finished sum, not to the leading number: "-1:30" becomes -(60 + 30)
    // = -90, where a signed minute would give -30.
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// The value and unit of the number-and-unit form, when its unit is a time unit and its number
// holds a digit.
std::optional<double> numberWithTimeUnit(const QString& text)
{
    const QRegularExpressionMatch match = TimeTextPatterns::numberAndUnit.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(2) + match.captured(3);
    if (!digits.contains(QRegularExpression(QStringLiteral("\\d"))))
        return std::nullopt;
    QString unit = match.captured(4);
    // The plain-letter spelling is replaced by the unit's own id before TimeUnits is asked about
    // it.
    if (unit == QLatin1String("us"))
        unit = TimeUnits::Microsecond;
    const TimeUnits units;
    if (!units.CanScale(unit, TimeUnits::Second))
        return std::nullopt;
    return signedBy(match, units.Convert(number(match, 2) + number(match, 3), unit, TimeUnits::Second));
}

} // namespace

bool DefaultStringToTimeConverter::canConvert(const QString& text)
{
    return TimeTextPatterns::hours.match(text).hasMatch() || TimeTextPatterns::minutes.match(text).hasMatch() ||
           numberWithTimeUnit(text).has_value();
}

double DefaultStringToTimeConverter::toSeconds(const QString& text)
{
    const QRegularExpressionMatch hours = TimeTextPatterns::hours.match(text);
    // "1:05:03.25" gives 5 * 60 + 1 * 3600 + 3 + 0.25 = 3903.25.
    if (hours.hasMatch())
        return signedBy(hours, number(hours, 3) * 60 + number(hours, 2) * 3600 + number(hours, 4) + number(hours, 5));
    const QRegularExpressionMatch minutes = TimeTextPatterns::minutes.match(text);
    if (minutes.hasMatch())
        return signedBy(minutes, number(minutes, 2) * 60 + number(minutes, 3) + number(minutes, 4));
    return numberWithTimeUnit(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace RTE
