/*
 * Computes weighted centroids in two and three dimensions with one shared loop. Each public
 * function passes the loop two small lambdas, one adding a scaled point to the sum and one
 * dividing the sum, because only these steps depend on the number of coordinates.
 */
#include "Keel/PointMath.h"

#include "Keel/Exception.h"

namespace RTE {

namespace {

template <class Point, class AddScaled, class Divide>
Point Centroid(const std::vector<Point>& points, const std::vector<double>& weights, AddScaled addScaled,
               Divide divide)
{
    RTE_VERIFY(weights.empty() || weights.size() == points.size(),
               QStringLiteral("Size of points and weights not identical"));
    // The sum relies on a default-constructed point being zero.
    Point sum;
    double divisor = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Without weights each point counts as 1, so the divisor ends up as the number of points.
        const double weight = weights.empty() ? 1.0 : weights[i];
        addScaled(sum, points[i], weight);
        divisor += weight;
    }
    // With x values 0 and 4 and weights 1 and 3 the sum is 12, the divisor 4 and the centroid 3.
    if (divisor != 0.0)
        divide(sum, divisor);
    return sum;
}

} // namespace

Math::Point2T<double> ComputeCentroid2d(const std::vector<Math::Point2T<double>>& points,
                                        const std::vector<double>& weights)
{
    using Point = Math::Point2T<double>;
    return Centroid(
        points, weights,
        [](Point& sum, const Point& p, double w) {
            sum.x += w * p.x;
            sum.y += w * p.y;
        },
        [](Point& sum, double d) {
            sum.x /= d;
            sum.y /= d;
        });
}

Math::Point3T<double> ComputeCentroid3d(const std::vector<Math::Point3T<double>>& points,
                                        const std::vector<double>& weights)
{
    using Point = Math::Point3T<double>;
    return Centroid(
        points, weights,
        [](Point& sum, const Point& p, double w) {
            sum.x += w * p.x;
            sum.y += w * p.y;
            sum.z += w * p.z;
        },
        [](Point& sum, double d) {
            sum.x /= d;
            sum.y /= d;
            sum.z /= d;
        });
}

} // namespace RTE
