#pragma once

#include <vector>

namespace SetApi::Private {

// The crank angles of a recording's exposures, searched for the exposure nearest to an angle in
// logarithmic time with the answer of a scan from the first exposure: the scan stops at the first
// exposure without an angle or whose angle is not below the wanted one; stopping at the first
// gives it, passing the last angle gives the last exposure, and otherwise the nearer of the stop
// and the one before it, a tie going to the earlier.
class ExposureAngles
{
public:
    // The angles of the first angles.size() of count exposures; the later ones have none.
    ExposureAngles(std::vector<double> angles, unsigned int count);

    // 0 when there are no exposures.
    unsigned int nearest(double angle) const;

private:
    std::vector<double> m_angles;
    // The largest angle up to each exposure, a NaN counting as above every angle: the scan stops
    // where this first reaches the wanted angle, in any order of the angles.
    std::vector<double> m_reach;
    unsigned int m_count;
};

} // namespace SetApi::Private
