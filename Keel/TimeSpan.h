#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <ostream>

class QTextStream;

namespace Storage {
class Settings;
}

namespace RTE {

// A signed duration in picoseconds. Integer arithmetic wraps around like the
// 64-bit count it is; the double operators saturate at Minimum and Maximum.
class TimeSpan
{
public:
    static const QString TypeName; // "RTE::TimeSpan", class of the settings form and meta-type name
    static const QString Key;      // "timespan", the settings child holding the count

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t picoSeconds) : m_ps(picoSeconds) {}

    static constexpr TimeSpan Maximum() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan Minimum() { return TimeSpan(INT64_MIN); }
    void SetToMaximum() { m_ps = INT64_MAX; }
    void SetToMinimum() { m_ps = INT64_MIN; }

    void SetPicoSeconds(std::int64_t value) { m_ps = value; }
    void SetNanoSeconds(std::int64_t value);
    void SetMicroSeconds(std::int64_t value);
    void SetMilliSeconds(std::int64_t value);
    void SetSeconds(std::int64_t value);

    constexpr std::int64_t ToPicoSeconds() const { return m_ps; }
    constexpr std::int64_t ToNanoSeconds() const { return m_ps / 1000; }
    constexpr std::int64_t ToMicroSeconds() const { return m_ps / 1000000; }
    constexpr std::int64_t ToMilliSeconds() const { return m_ps / 1000000000; }
    constexpr std::int64_t ToSeconds() const { return m_ps / 1000000000000; }
    double ToPicoSecondsAsDouble() const { return static_cast<double>(m_ps); }
    double ToNanoSecondsAsDouble() const { return static_cast<double>(m_ps) / 1e3; }
    double ToMicroSecondsAsDouble() const { return static_cast<double>(m_ps) / 1e6; }
    double ToMilliSecondsAsDouble() const { return static_cast<double>(m_ps) / 1e9; }
    double ToSecondsAsDouble() const { return static_cast<double>(m_ps) / 1e12; }

    TimeSpan operator+(const TimeSpan& other) const;
    TimeSpan operator-(const TimeSpan& other) const;
    TimeSpan& operator+=(const TimeSpan& other);
    TimeSpan& operator-=(const TimeSpan& other);
    TimeSpan operator*(double factor) const;
    TimeSpan& operator*=(double factor);
    TimeSpan operator/(double divisor) const;
    double operator/(const TimeSpan& other) const;
    // Remainder with the sign of the left operand; the divisor must not be zero.
    TimeSpan operator%(const TimeSpan& other) const;
    TimeSpan Abs() const;

    friend constexpr bool operator==(const TimeSpan&, const TimeSpan&) = default;
    friend constexpr auto operator<=>(const TimeSpan&, const TimeSpan&) = default;

    // The value in the largest unit below its magnitude, e.g. "1.5 minutes".
    QString ToString(int precision = -1) const;
    // "<number> <unit>" with exactly one space; out-of-range values saturate.
    static TimeSpan FromString(const QString& text);

    // Class "RTE::TimeSpan", version 1, the count under "timespan".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Another class, another version or no count gives zero; another version is reported.
    void DeserializeFrom(const Storage::Settings& node);

private:
    std::int64_t m_ps = 0;
};

constexpr TimeSpan PicoSeconds(std::int64_t picoSeconds)
{
    return TimeSpan(picoSeconds);
}

// Both write ToString(-1), except "0 µs" for a zero span; the standard stream gets Latin-1.
std::ostream& operator<<(std::ostream& stream, const TimeSpan& span);
QTextStream& operator<<(QTextStream& stream, const TimeSpan& span);

} // namespace RTE

Q_DECLARE_METATYPE(RTE::TimeSpan)
