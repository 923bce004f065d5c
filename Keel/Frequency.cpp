/*
 * Converts between frequencies and the stored period in whole picoseconds. The factory functions
 * turn hertz, revolutions or text into a quotient for FromQuotient, which truncates it and maps
 * what cannot be a period to the zero frequency. Two ranges are special and tested before
 * dividing: period 0 makes the hertz and RPM getters throw, and 2^63 - 1 or more reads as 0 Hz.
 * Since the period is what is stored, multiplying a frequency divides m_period and dividing
 * multiplies it.
 */
#include "Keel/Frequency.h"

#include "Keel/Exception.h"
#include "Keel/Settings.h"
#include "Keel/StringLatin1.h"

#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace RTE {

const QString Frequency::TypeName = QStringLiteral("RTE::Frequency");
const QString Frequency::PeriodKey = QStringLiteral("period");

namespace {

constexpr std::uint64_t zeroFrequencyPeriod = std::numeric_limits<std::uint64_t>::max();
// Periods from 2^63 - 1 on stand for the zero frequency.
constexpr std::uint64_t firstZeroFrequencyPeriod = (std::uint64_t(1) << 63) - 1;
// The first double beyond the range of std::uint64_t; casting a quotient this large would be
// undefined behaviour.
constexpr double twoPow64 = 18446744073709551616.0;

[[noreturn]] void ThrowZeroPeriod()
{
    RTE_THROW(Exception, QStringLiteral("Division by zero when trying to calculate a frequency from a zero period."));
}

// Revolutions per engine cycle: 1 for 360 degrees, 2 for 720.
int RevolutionsPerCycle(int degreesPerCycle)
{
    // Only whole revolutions count: 719 degrees give 1, while anything below 360 gives 0 or less
    // and throws.
    const int revolutions = degreesPerCycle / 360;
    if (revolutions <= 0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Invalid number of degrees per cycle: %1").arg(degreesPerCycle));
    return revolutions;
}

} // namespace

Frequency::Frequency(const TimeSpan& period) : m_period(static_cast<std::uint64_t>(period.ToPicoSeconds())) {}

Frequency Frequency::WithPeriod(std::uint64_t period)
{
    Frequency result;
    result.m_period = period;
    return result;
}

Frequency Frequency::FromQuotient(double period)
{
    // Any negative quotient, -0 and -1 < q < 0 included, reads as a negative frequency.
    if (std::isnan(period) || std::signbit(period) || period >= twoPow64)
        return WithPeriod(zeroFrequencyPeriod);
    return WithPeriod(static_cast<std::uint64_t>(period));
}

Frequency Frequency::FromPeriod(const TimeSpan& period)
{
    return Frequency(period);
}

Frequency Frequency::FromHertz(double hz)
{
    if (hz == 0.0)
        return Zero();
    // A second has 1e12 picoseconds: 50 Hz gives 2e10 and 3 Hz gives 333333333333. Above 1e12 Hz
    // the quotient truncates to 0, the infinite frequency.
    return FromQuotient(1e12 / hz);
}

Frequency Frequency::FromMilliHertz(double milliHertz)
{
    if (milliHertz == 0.0)
        return Zero();
    return FromQuotient(1e15 / milliHertz);
}

Frequency Frequency::FromRPM(double rpm, int degreesPerCycle)
{
    // 6000 rpm are 100 revolutions per second; at 720 degrees per cycle, two revolutions each,
    // that makes 50 Hz.
    return FromHertz(rpm / 60.0 / RevolutionsPerCycle(degreesPerCycle));
}

Frequency Frequency::FromString(const QString& text)
{
    // Empty parts are kept, so a number and unit with two spaces between them split into three
    // parts and fail the check.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    RTE_ENSURES(parts.size() == 2);

    bool ok = false;
    const double number = parts[0].toDouble(&ok);
    if (!ok)
        RTE_THROW(VerificationFailed, QStringLiteral("Cannot convert %1 into a frequency!").arg(parts[0]));

    // After lower-casing, "mHz" and "MHz" are the same unit, megahertz.
    const QString unit = parts[1].toLower();
    double factor = 0.0;
    if (unit == u"hz")
        factor = 1.0;
    else if (unit == u"khz")
        factor = 1e3;
    else if (unit == u"mhz")
        factor = 1e6;
    else
        RTE_THROW(Exception,
                  QStringLiteral("Unknown unit - Don't know how to convert the given string '%1' into a frequency.")
                      .arg(text));
    return FromHertz(number * factor);
}

Frequency Frequency::Zero()
{
    return WithPeriod(zeroFrequencyPeriod);
}

Frequency Frequency::Maximum()
{
    // One picosecond is the shortest period that is not infinite, which makes 1e12 Hz.
    return WithPeriod(1);
}

void Frequency::SetZeroFrequency()
{
    m_period = zeroFrequencyPeriod;
}

double Frequency::ToHertz() const
{
    if (isInfinite())
        ThrowZeroPeriod();
    return IsZeroFrequency() ? 0.0 : 1e12 / static_cast<double>(m_period);
}

double Frequency::ToKiloHertz() const
{
    if (isInfinite())
        ThrowZeroPeriod();
    return IsZeroFrequency() ? 0.0 : 1e9 / static_cast<double>(m_period);
}

std::uint64_t Frequency::ToMilliHertz() const
{
    if (isInfinite())
        ThrowZeroPeriod();
    // The period is at least 1 here, so the quotient fits.
    return IsZeroFrequency() ? 0 : static_cast<std::uint64_t>(1e15 / static_cast<double>(m_period));
}

double Frequency::ToRPM(int degreesPerCycle) const
{
    // Reverses FromRPM: 50 Hz at 720 degrees per cycle gives 50 * 60 * 2 = 6000.
    return ToHertz() * 60.0 * RevolutionsPerCycle(degreesPerCycle);
}

TimeSpan Frequency::ToPeriod() const
{
    // The cast turns the period of Zero(), 2^64 - 1, into -1; the constructor from a TimeSpan
    // casts it back.
    return TimeSpan(static_cast<std::int64_t>(m_period));
}

QString Frequency::ToString(int precision) const
{
    // Must come before ToHertz, which throws for a zero period.
    if (isInfinite())
        return QStringLiteral("invalid frequency, zero period");
    const double hz = ToHertz();
    // 'g' drops trailing zeros and 'f' keeps the given number of decimals: 1500 Hz reads "1.5 kHz"
    // for -1 and "1.50 kHz" for 2.
    const char format = precision == -1 ? 'g' : 'f';
    if (hz < 1000.0)
        return QStringLiteral("%1 Hz").arg(hz, 0, format, precision);
    if (hz < 1e6)
        return QStringLiteral("%1 kHz").arg(hz / 1e3, 0, format, precision);
    return QStringLiteral("%1 MHz").arg(hz / 1e6, 0, format, precision);
}

bool Frequency::IsCloseTo(const Frequency& other, std::uint64_t tolerance) const
{
    // The smaller period is taken from the larger, as an unsigned difference below 0 would wrap.
    // The tolerance is thus in picoseconds, not in hertz.
    const std::uint64_t difference = m_period > other.m_period ? m_period - other.m_period : other.m_period - m_period;
    return difference <= tolerance;
}

bool Frequency::IsZeroFrequency() const
{
    return m_period >= firstZeroFrequencyPeriod;
}

bool Frequency::isValid() const
{
    return m_period >= 1 && m_period < firstZeroFrequencyPeriod;
}

// 50 Hz times 2 takes the period from 2e10 to 1e10. An infinite frequency stays infinite for a
// positive factor.
Frequency& Frequency::operator*=(double factor)
{
    *this = factor > 0.0 ? FromQuotient(static_cast<double>(m_period) / factor) : Zero();
    return *this;
}

// Lengthens the period; one that reaches 2^63 - 1 has become the zero frequency.
Frequency& Frequency::operator/=(double divisor)
{
    *this = divisor > 0.0 ? FromQuotient(static_cast<double>(m_period) * divisor) : Frequency();
    return *this;
}

Frequency operator*(Frequency frequency, double factor)
{
    return frequency *= factor;
}

Frequency operator/(Frequency frequency, double divisor)
{
    return frequency /= divisor;
}

double operator/(const Frequency& a, const Frequency& b)
{
    // Both sides are truncated to whole millihertz first, so 1.5 mHz counts as 1.
    return static_cast<double>(a.ToMilliHertz()) / static_cast<double>(b.ToMilliHertz());
}

Frequency Hertz(double hz)
{
    return Frequency::FromHertz(hz);
}

Frequency kiloHertz(double khz)
{
    return Frequency::FromHertz(khz * 1000.0);
}

Storage::Settings& Frequency::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(TypeName);
    node.SetVersion(1);
    // The raw period is stored instead of hertz, which avoids rounding and keeps the zero and
    // infinite frequencies.
    node.Set(PeriodKey, static_cast<unsigned long long>(m_period));
    return node;
}

void Frequency::DeserializeFrom(const Storage::Settings& node)
{
    m_period = 0;
    // The class is tested first, so that the version of a foreign node is not examined.
    if (node.IsClass(TypeName) && Storage::IsSupportedVersion(node))
        m_period = node.Get(PeriodKey, 0ULL);
}

std::ostream& operator<<(std::ostream& stream, const Frequency& frequency)
{
    return stream << String::ToLatin1String(frequency.ToString(-1));
}

QTextStream& operator<<(QTextStream& stream, const Frequency& frequency)
{
    return stream << frequency.ToString(-1);
}

} // namespace RTE
