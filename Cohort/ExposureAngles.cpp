/*
 * Finds the nearest exposure by bisecting the running maximum of the angles, which never falls
 * even where the angles do.
 */
#include "Cohort/ExposureAngles.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace SetApi::Private {

ExposureAngles::ExposureAngles(std::vector<double> angles, unsigned int count)
    : m_angles(std::move(angles)), m_count(count)
{
    RTE_EXPECTS(m_angles.size() <= m_count);
    m_reach.reserve(m_angles.size());
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double reach = -infinity;
    for (const double angle : m_angles) {
        reach = std::max(reach, std::isnan(angle) ? infinity : angle);
        m_reach.push_back(reach);
    }
}

unsigned int ExposureAngles::nearest(double angle) const
{
    if (m_count == 0)
        return 0;
    const auto stop =
        std::partition_point(m_reach.begin(), m_reach.end(), [angle](double reach) { return angle > reach; });
    const auto i = static_cast<unsigned int>(stop - m_reach.begin());
    if (i == 0)
        return 0;
    if (i == m_angles.size())
        return m_count - 1;
    // For angles 10, 20, 30 and a wanted 16, i is 1, after is 4 and before is 6, so the result is
    // 1. A NaN at i makes the comparison false and gives i - 1.
    const double after = m_angles[i] - angle;
    const double before = angle - m_angles[i - 1];
    return before > after ? i : i - 1;
}

} // namespace SetApi::Private
