#pragma once

#include "Keel/CrankAngle.h"

namespace RTE {

// A measured value at a crank angle of the engine cycle.
struct CrankAngleSample
{
    CrankAngleSample() = default;
    CrankAngleSample(const CrankAngle& crankAngle, double measured) : angle(crankAngle), value(measured) {}

    bool operator<(const CrankAngle& other) const { return double(angle) < double(other); }

    CrankAngle angle;
    double value = 0.0;
};

} // namespace RTE
