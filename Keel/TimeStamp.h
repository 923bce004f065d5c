#pragma once

#include "Keel/TimeSpan.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <ostream>

namespace RTE {

// A point in time: a Qt date-time at whole seconds plus a picosecond fraction.
class TimeStamp
{
public:
    enum E_Timezone { UTC = 0, Local = 1 };

    // The Unix epoch in UTC.
    TimeStamp();
    // The milliseconds of the date-time move into the fraction.
    explicit TimeStamp(const QDateTime& dateTime);
    // Local time from seconds since the epoch; the fraction must be below one second.
    TimeStamp(std::int64_t secondsSinceEpoch, std::uint64_t fraction);

    static TimeStamp Now();

    std::int64_t GetSecondsSinceEpoch() const;
    std::uint64_t GetSecondsFraction() const { return m_fraction; }
    QDateTime GetAsQDateTimeWithMsPrecision() const;
    QString toString(const QString& format) const;
    QString toString(Qt::DateFormat format) const;

    TimeStamp operator+(const TimeSpan& span) const;
    TimeStamp& operator+=(const TimeSpan& span);
    void AddTimeSpan(const TimeSpan& span);
    // this - other; throws VerificationFailed when it does not fit a TimeSpan.
    TimeSpan operator-(const TimeStamp& other) const;
    // other - this.
    TimeSpan GetTimeSpanTo(const TimeStamp& other) const;

    bool operator==(const TimeStamp& other) const;
    bool operator!=(const TimeStamp& other) const { return !(*this == other); }
    bool operator<(const TimeStamp& other) const;
    bool operator>(const TimeStamp& other) const;
    bool operator<=(const TimeStamp& other) const { return *this == other || *this < other; }
    bool operator>=(const TimeStamp& other) const { return *this == other || *this > other; }

    // ISO 8601 with up to twelve fraction digits after a comma, e.g. "2024-05-01T10:00:00,25Z".
    QString ToISO8601String(const E_Timezone& zone) const;
    static TimeStamp FromISO8601String(const QString& text);

private:
    void CheckIntegrity() const;

    QDateTime m_dateTime;
    std::uint64_t m_fraction = 0;
};

// Writes ToISO8601String(UTC) as Latin-1.
std::ostream& operator<<(std::ostream& stream, const TimeStamp& stamp);

} // namespace RTE
