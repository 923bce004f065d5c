#include "Keel/TimeUnits.h"

#include "Keel/NumberFormat.h"

#include <cmath>
#include <limits>
#include <optional>

namespace RTE {

const QString TimeUnits::TypeIdentifier = QStringLiteral("Time");
const QString TimeUnits::Second = QStringLiteral("s");
const QString TimeUnits::Millisecond = QStringLiteral("ms");
const QString TimeUnits::Microsecond = QString::fromLatin1("\xb5" "s");
const QString TimeUnits::Nanosecond = QStringLiteral("ns");
const QString TimeUnits::Picosecond = QStringLiteral("ps");
const QString TimeUnits::Minute = QStringLiteral("min");
const QString TimeUnits::Hour = QStringLiteral("h");

TimeUnits::TimeUnits()
{
    SetBaseUnitId(Second, Second, 0.0);
    AppendTargetUnit(Millisecond, Millisecond, 0.001, 0.0);
    AppendTargetUnit(Microsecond, Microsecond, 1e-06, 0.0);
    AppendTargetUnit(Nanosecond, Nanosecond, 1e-09, 0.0);
    AppendTargetUnit(Picosecond, Picosecond, 1e-12, 0.0);
    AppendTargetUnit(Minute, Minute, 60.0, 0.0);
    AppendTargetUnit(Hour, Hour, 3600.0, 0.0);
}

namespace {

// The duration in seconds; nothing when the id is not a time id.
std::optional<double> toSeconds(double value, const QString& unitId)
{
    const TimeUnits units;
    if (!units.CanScale(unitId, TimeUnits::Second))
        return std::nullopt;
    return units.Convert(value, unitId, TimeUnits::Second);
}

// The whole seconds, truncated toward zero; NaN gives 0 and durations beyond 64 bits saturate.
long long wholeSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds >= 9.2e18 || seconds <= -9.2e18)
        return seconds > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return static_cast<long long>(seconds);
}

// A field of two digits at least: a leading zero below 10.
QString twoDigits(long long value)
{
    return (value < 10 ? QStringLiteral("0%1") : QStringLiteral("%1")).arg(value);
}

// The seconds field rounded to the six significant digits it is written with; when it rounds to
// a whole minute, the minute is carried into the minutes and the field is 0.
double carrySeconds(double rest, long long& minutes)
{
    if (!std::isfinite(rest))
        return rest;
    const double rounded = QString::number(rest, 'g', 6).toDouble();
    if (std::fabs(rounded) != 60)
        return rounded;
    minutes += rounded > 0 ? 1 : -1;
    return 0.0;
}

// The rounded seconds with a leading zero below 10.
QString twoDigits(double rounded)
{
    return (rounded < 10 ? QStringLiteral("0%1") : QStringLiteral("%1")).arg(QString::number(rounded, 'g', 6));
}

} // namespace

QString TimeUnits::toHourString(double value, const QString& unitId)
{
    const std::optional<double> seconds = toSeconds(value, unitId);
    if (!seconds)
        return QString();
    const long long whole = wholeSeconds(*seconds);
    long long hours = whole / 3600;
    long long minutes = whole / 60 - hours * 60;
    const double rest =
        carrySeconds(*seconds - static_cast<double>(hours) * 3600 - static_cast<double>(minutes) * 60, minutes);
    if (minutes == 60 || minutes == -60) {
        hours += minutes / 60;
        minutes = 0;
    }
    return QStringLiteral("%1:%2:%3 h").arg(hours).arg(twoDigits(minutes), twoDigits(rest));
}

QString TimeUnits::toMinuteString(double value, const QString& unitId)
{
    const std::optional<double> seconds = toSeconds(value, unitId);
    if (!seconds)
        return QString();
    // The minutes run on past the hour, so the seconds field never holds whole hours.
    long long minutes = wholeSeconds(*seconds) / 60;
    const double rest = carrySeconds(*seconds - static_cast<double>(minutes) * 60, minutes);
    return QStringLiteral("%1:%2 min").arg(twoDigits(minutes), twoDigits(rest));
}

QString TimeUnits::toNiceString(double value, const QString& unitId)
{
    const std::optional<double> seconds = toSeconds(value, unitId);
    if (!seconds)
        return QString();
    const double s = *seconds;
    if (s >= 3600)
        return toHourString(s, Second);
    if (s >= 60)
        return toMinuteString(s, Second);
    if (s >= 1)
        return QStringLiteral("%1 s").arg(Common::FormatWithoutTrailingZeros(s));
    if (s >= 0.001)
        return QStringLiteral("%1 ms").arg(Common::FormatWithoutTrailingZeros(s * 1e3));
    if (s >= 1e-6)
        return QStringLiteral("%1 %2s").arg(Common::FormatWithoutTrailingZeros(s * 1e6), QString::fromLatin1("\xb5"));
    if (s >= 1e-9)
        return QStringLiteral("%1 ns").arg(Common::FormatWithoutTrailingZeros(s * 1e9));
    return QStringLiteral("%1 ps").arg(Common::FormatWithoutTrailingZeros(s * 1e12));
}

} // namespace RTE
