#pragma once

#include "Keel/Point2T.h"
#include "Keel/Point3T.h"

#include <vector>

namespace RTE {

// Weighted centroid: without weights the mean of the points, with weights sum(w * p) / sum(w).
// A zero divisor (no points, weights adding up to 0) gives the undivided sum. Weights that are
// neither empty nor one per point throw VerificationFailed.
Math::Point2T<double> ComputeCentroid2d(const std::vector<Math::Point2T<double>>& points,
                                        const std::vector<double>& weights);
Math::Point3T<double> ComputeCentroid3d(const std::vector<Math::Point3T<double>>& points,
                                        const std::vector<double>& weights);

} // namespace RTE
