/*
 * Converts a signed 64-bit picosecond count to and from other units, text and settings. The
 * integer setters and the sums go through unsigned arithmetic and wrap, while the double operators
 * and FromString end in SaturatingCount, which clamps and throws on NaN. ToString picks its unit
 * from the magnitude and writes one space before it, which is the form FromString splits, so the
 * two must keep the same unit words. The stored class and version written by SerializeTo are what
 * DeserializeFrom checks before it takes the count.
 */
#include "Keel/TimeSpan.h"

#include "Keel/Exception.h"
#include "Keel/Settings.h"
#include "Keel/StringLatin1.h"

#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace RTE {

const QString TimeSpan::TypeName = QStringLiteral("RTE::TimeSpan");
const QString TimeSpan::Key = QStringLiteral("timespan");

namespace {

constexpr std::int64_t psPerSecond = 1000000000000;
// Exactly representable as a double, which INT64_MAX is not; the range checks therefore compare
// against 2^63.
constexpr double twoPow63 = 9223372036854775808.0;

// Two's-complement arithmetic without the undefined behaviour of signed overflow.
std::int64_t Wrap(std::uint64_t value)
{
    return static_cast<std::int64_t>(value);
}

std::int64_t WrappingMultiply(std::int64_t value, std::int64_t factor)
{
    // Modulo 2^64, signed and unsigned products have the same bits, so negative values come out
    // right: -2 times 1000 gives -2000.
    return Wrap(static_cast<std::uint64_t>(value) * static_cast<std::uint64_t>(factor));
}

// Truncates toward zero into the count; beyond the 64-bit range the span saturates.
std::int64_t SaturatingCount(double value)
{
    if (std::isnan(value))
        RTE_THROW(InvalidArgumentError, QStringLiteral("Time span value is not a number."));
    // The bounds must be tested before the cast, because casting a double outside the 64-bit range
    // is undefined.
    if (value >= twoPow63)
        return INT64_MAX;
    if (value <= -twoPow63)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// The saturation bounds are compared with the quantity before scaling; the
// product can still round onto 2^63, which SaturatingCount catches.
std::int64_t Saturate(double quantity, double bound, double scale)
{
    // An infinite quantity is clamped here; NaN fails both comparisons and reaches
    // SaturatingCount, which throws.
    if (quantity >= bound)
        return INT64_MAX;
    if (quantity <= -bound)
        return INT64_MIN;
    return SaturatingCount(quantity * scale);
}

QString Plural(double value)
{
    return value > 1.0 || value < -1.0 ? QStringLiteral("s") : QString();
}

QString ZeroText()
{
    // Uses the microsecond unit that FromString accepts, so a streamed zero can be read back.
    return QStringLiteral("0 ") + QChar(0xB5) + QLatin1Char('s');
}

} // namespace

void TimeSpan::SetNanoSeconds(std::int64_t value)
{
    // Wraps once the product leaves 64 bits, which is at about 9.22e15 ns or 106 days.
    m_ps = WrappingMultiply(value, 1000);
}

void TimeSpan::SetMicroSeconds(std::int64_t value)
{
    m_ps = WrappingMultiply(value, 1000000);
}

void TimeSpan::SetMilliSeconds(std::int64_t value)
{
    m_ps = WrappingMultiply(value, 1000000000);
}

void TimeSpan::SetSeconds(std::int64_t value)
{
    m_ps = WrappingMultiply(value, psPerSecond);
}

TimeSpan TimeSpan::operator+(const TimeSpan& other) const
{
    return TimeSpan(Wrap(static_cast<std::uint64_t>(m_ps) + static_cast<std::uint64_t>(other.m_ps)));
}

TimeSpan TimeSpan::operator-(const TimeSpan& other) const
{
    return TimeSpan(Wrap(static_cast<std::uint64_t>(m_ps) - static_cast<std::uint64_t>(other.m_ps)));
}

TimeSpan& TimeSpan::operator+=(const TimeSpan& other)
{
    return *this = *this + other;
}

TimeSpan& TimeSpan::operator-=(const TimeSpan& other)
{
    return *this = *this - other;
}

TimeSpan TimeSpan::operator*(double factor) const
{
    // The count passes through a double with 53 significant bits, so above 2^53 ps, about 9007
    // seconds, the lowest digits can change even with a factor of 1.
    return TimeSpan(SaturatingCount(static_cast<double>(m_ps) * factor));
}

TimeSpan& TimeSpan::operator*=(double factor)
{
    return *this = *this * factor;
}

TimeSpan TimeSpan::operator/(double divisor) const
{
    // Dividing a nonzero span by zero gives an infinity, which saturates; zero divided by zero is
    // NaN and throws.
    return TimeSpan(SaturatingCount(static_cast<double>(m_ps) / divisor));
}

double TimeSpan::operator/(const TimeSpan& other) const
{
    return static_cast<double>(m_ps) / static_cast<double>(other.m_ps);
}

TimeSpan TimeSpan::operator%(const TimeSpan& other) const
{
    RTE_EXPECTS(other.m_ps != 0);
    if (other.m_ps == -1)
        return TimeSpan(); // INT64_MIN % -1 overflows in hardware
    return TimeSpan(m_ps % other.m_ps);
}

TimeSpan TimeSpan::Abs() const
{
    // Negates in unsigned arithmetic. Minimum has no positive counterpart in 64 bits and comes
    // back as itself.
    return m_ps < 0 ? TimeSpan(Wrap(0 - static_cast<std::uint64_t>(m_ps))) : *this;
}

QString TimeSpan::ToString(int precision) const
{
    const double count = static_cast<double>(m_ps);
    // The magnitude of INT64_MIN does not fit; it sorts with the days anyway.
    const std::uint64_t m = m_ps < 0 ? 0 - static_cast<std::uint64_t>(m_ps) : static_cast<std::uint64_t>(m_ps);
    // The unit is chosen from the unsigned magnitude m, but the signed count is what gets scaled
    // and printed, so the minus sign survives.
    const auto format = [precision](const QString& pattern, double value) {
        return pattern.arg(value, 0, 'g', precision);
    };
    if (m == 0)
        return format(QStringLiteral("%1 s"), 0.0);
    if (m < 1000u)
        return format(QStringLiteral("%1 ps"), count);
    if (m < 1000000u)
        return format(QStringLiteral("%1 ns"), count / 1e3);
    if (m < 1000000000u)
        return format(QStringLiteral("%1 ") + QChar(0xB5) + QLatin1Char('s'), count / 1e6);
    if (m < 1000000000000u)
        return format(QStringLiteral("%1 ms"), count / 1e9);
    if (m < 60000000000000u)
        return format(QStringLiteral("%1 s"), count / 1e12);
    double value = 0.0;
    QString pattern;
    // From one minute on the unit is a word that may need a plural. For 90 s, m is 9e13, below the
    // 3.6e15 of an hour, and 9e13 / 6e13 gives "1.5 minutes".
    if (m < 3600000000000000u) {
        value = count / 6e13;
        pattern = QStringLiteral("%1 minute%2");
    } else if (m < 86400000000000000u) {
        value = count / 3.6e15;
        pattern = QStringLiteral("%1 hour%2");
    } else {
        value = count / 8.64e16;
        pattern = QStringLiteral("%1 day%2");
    }
    return pattern.arg(value, 0, 'g', precision).arg(Plural(value));
}

TimeSpan TimeSpan::FromString(const QString& text)
{
    // Empty parts are kept so that a doubled, leading or trailing space yields more than two parts
    // and fails the check below.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    RTE_ENSURES(parts.size() == 2);

    bool ok = false;
    const double n = parts[0].toDouble(&ok);
    // A number that does not read is refused rather than taken as zero.
    if (!ok || std::isnan(n))
        RTE_THROW(InvalidArgumentError,
                  QStringLiteral("Invalid number - Don't know how to convert the given string '%1' into a TimeSpan.")
                      .arg(text));

    // This is 2^63 / 1e12, the seconds at which the picosecond count leaves 64 bits. The bounds of
    // the smaller units follow the same way from their own scale.
    constexpr double secondsBound = 9223372.036854776;
    const QString& unit = parts[1];
    // Days, hours and minutes are first reduced to seconds so that they share one bound. "2 days"
    // becomes 172800 s and then 1.728e17 ps; "107 days" is 9244800 s, above the bound, and gives
    // INT64_MAX.
    if (unit == u"day" || unit == u"days")
        return TimeSpan(Saturate(n * 24 * 60 * 60, secondsBound, 1e12));
    if (unit == u"hour" || unit == u"hours")
        return TimeSpan(Saturate(n * 60 * 60, secondsBound, 1e12));
    if (unit == u"minute" || unit == u"minutes")
        return TimeSpan(Saturate(n * 60, secondsBound, 1e12));
    if (unit == u"s")
        return TimeSpan(Saturate(n, secondsBound, 1e12));
    if (unit == u"ms")
        return TimeSpan(Saturate(n, 9223372036.854776, 1e9));
    if (unit == QString(QChar(0xB5)) + QLatin1Char('s'))
        return TimeSpan(Saturate(n, 9223372036854.775, 1e6));
    if (unit == u"ns")
        return TimeSpan(Saturate(n, 9223372036854776.0, 1e3));
    // The count needs no scaling, but a fraction is still truncated: "0.5 ps" gives zero.
    if (unit == u"ps")
        return TimeSpan(Saturate(n, twoPow63, 1.0));
    RTE_THROW(Exception,
              QStringLiteral("Unknown unit - Don't know how to convert the given string '%1' into a TimeSpan.").arg(text));
}

Storage::Settings& TimeSpan::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(TypeName);
    node.SetVersion(1);
    node.Set(Key, static_cast<long long>(m_ps));
    return node;
}

void TimeSpan::DeserializeFrom(const Storage::Settings& node)
{
    // Cleared first, so a node that is refused leaves zero and not the previous value. The version
    // is looked at only when the class matches.
    m_ps = 0;
    if (node.IsClass(TypeName) && Storage::IsSupportedVersion(node))
        m_ps = node.Get(Key, 0LL);
}

std::ostream& operator<<(std::ostream& stream, const TimeSpan& span)
{
    // Zero is handled apart because ToString would write it as "0 s".
    return stream << String::ToLatin1String(span.ToPicoSeconds() == 0 ? ZeroText() : span.ToString(-1));
}

QTextStream& operator<<(QTextStream& stream, const TimeSpan& span)
{
    return stream << (span.ToPicoSeconds() == 0 ? ZeroText() : span.ToString(-1));
}

} // namespace RTE
