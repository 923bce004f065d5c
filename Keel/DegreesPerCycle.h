#pragma once

#include <QMetaType>

namespace RTE {

// The number of crank-angle degrees of one engine cycle: exactly 360 or 720.
class DegreesPerCycle
{
public:
    DegreesPerCycle(double degrees = 360.0);
    DegreesPerCycle& operator=(double degrees);

    double get() const { return m_degrees; }
    operator double() const { return m_degrees; }

    friend bool operator==(const DegreesPerCycle& a, const DegreesPerCycle& b) { return a.m_degrees == b.m_degrees; }

private:
    static double Checked(double degrees);

    double m_degrees = 360.0;
};

} // namespace RTE

Q_DECLARE_METATYPE(RTE::DegreesPerCycle)
