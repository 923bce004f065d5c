#pragma once

#include "Keel/Frequency.h"

#include <QMetaType>

#include <ostream>

namespace RTE {

// An engine speed in revolutions per minute; never negative (NaN is let through).
class Rpm
{
public:
    Rpm(double rpm = 0.0);
    // The frequency's hertz times 60; throws for the infinite frequency.
    explicit Rpm(const Frequency& frequency);
    Rpm& operator=(double rpm);

    Frequency toFrequency() const;
    explicit operator Frequency() const { return toFrequency(); }
    double get() const { return m_rpm; }
    operator double() const { return m_rpm; }

    friend bool operator==(const Rpm& a, const Rpm& b) { return a.m_rpm == b.m_rpm; }

private:
    static double Checked(double rpm);

    double m_rpm = 0.0;
};

// The value as the stream writes a double, then " RPM".
std::ostream& operator<<(std::ostream& stream, const Rpm& rpm);

} // namespace RTE

Q_DECLARE_METATYPE(RTE::Rpm)
