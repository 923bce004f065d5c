#pragma once

#include "Keel/TimeSpan.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <ostream>

class QTextStream;

namespace Storage {
class Settings;
}

namespace RTE {

// A frequency held as the length of one period in picoseconds, so that it converts
// exactly to and from time spans. Period 0 is the infinite frequency; a period of
// 2^63 - 1 or more is the zero frequency. A higher frequency compares greater.
class Frequency
{
public:
    static const QString TypeName;  // "RTE::Frequency", class of the settings form and meta-type name
    static const QString PeriodKey; // "period", the settings child holding the period

    constexpr Frequency() = default;
    // The span's picoseconds taken as unsigned: a negative span is the zero frequency.
    explicit Frequency(const TimeSpan& period);

    static Frequency FromPeriod(const TimeSpan& period);
    static Frequency FromHertz(double hz);
    static Frequency FromMilliHertz(double milliHertz);
    static Frequency FromRPM(double rpm, int degreesPerCycle);
    // "<number> <unit>" with exactly one space; the unit is Hz, kHz or MHz in any case.
    static Frequency FromString(const QString& text);
    static Frequency Zero();
    static Frequency Maximum();
    void SetZeroFrequency();

    double ToHertz() const;
    double ToKiloHertz() const;
    std::uint64_t ToMilliHertz() const;
    double ToRPM(int degreesPerCycle) const;
    TimeSpan ToPeriod() const;
    QString ToString(int precision) const;

    bool IsCloseTo(const Frequency& other, std::uint64_t tolerance) const;
    bool IsZeroFrequency() const;
    bool isInfinite() const { return m_period == 0; }
    bool isValid() const;

    // A factor that is not positive (NaN included) gives the zero frequency.
    Frequency& operator*=(double factor);
    // A divisor that is not positive (NaN included) gives the infinite frequency.
    Frequency& operator/=(double divisor);

    friend bool operator==(const Frequency& a, const Frequency& b) { return a.m_period == b.m_period; }
    friend bool operator<(const Frequency& a, const Frequency& b) { return a.m_period > b.m_period; }
    friend bool operator>(const Frequency& a, const Frequency& b) { return b < a; }
    friend bool operator<=(const Frequency& a, const Frequency& b) { return !(b < a); }
    friend bool operator>=(const Frequency& a, const Frequency& b) { return !(a < b); }

    // Class "RTE::Frequency", version 1, the period under "period".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Another class or version gives period 0; another version is reported.
    void DeserializeFrom(const Storage::Settings& node);

private:
    static Frequency WithPeriod(std::uint64_t period);
    // The period of a quotient: truncated toward zero; negative, NaN and 2^64 or more give the zero frequency.
    static Frequency FromQuotient(double period);

    std::uint64_t m_period = 0;
};

Frequency operator*(Frequency frequency, double factor);
Frequency operator/(Frequency frequency, double divisor);
// The quotient of the two frequencies in millihertz; throws when either is infinite.
double operator/(const Frequency& a, const Frequency& b);

Frequency Hertz(double hz);
Frequency kiloHertz(double khz);

// Both write ToString(-1); the standard stream gets Latin-1.
std::ostream& operator<<(std::ostream& stream, const Frequency& frequency);
QTextStream& operator<<(QTextStream& stream, const Frequency& frequency);

} // namespace RTE

Q_DECLARE_METATYPE(RTE::Frequency)
