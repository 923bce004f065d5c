#pragma once

#include "Keel/DegreesPerCycle.h"

#include <QMetaType>

namespace RTE {

// An angle of an engine cycle of d degrees, centred on zero: -d/2 <= angle < d/2.
class CrankAngle
{
public:
    CrankAngle() = default;
    CrankAngle(double angle, DegreesPerCycle degreesPerCycle);
    // A new angle in the same cycle; the degrees per cycle stay.
    CrankAngle& operator=(double angle);

    operator double() const { return m_angle; }
    DegreesPerCycle degreesPerCycle() const { return m_degreesPerCycle; }

    friend bool operator==(const CrankAngle& a, const CrankAngle& b)
    {
        return a.m_angle == b.m_angle && a.m_degreesPerCycle == b.m_degreesPerCycle;
    }

private:
    DegreesPerCycle m_degreesPerCycle;
    double m_angle = 0.0;
};

} // namespace RTE

Q_DECLARE_METATYPE(RTE::CrankAngle)
