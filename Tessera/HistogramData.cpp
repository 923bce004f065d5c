/*
 * Holds the bins of a histogram with axis titles and units as one value object and derives
 * statistics from the bin values. Bins enter through a constructor or setData, copied or moved,
 * and stay in the order given, neither sorted nor checked. getStatistics walks them anew on each
 * call, so it also reflects changes made through the iterators.
 */
#include "Tessera/HistogramData.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include <algorithm>
#include <cmath>

namespace DataObjects {

Interval::Interval(const RTE::RangeT<double>& bounds, double binValue) : range(bounds), value(binValue) {}

// Orders the bounds, so Interval(5, 2, v) covers 2 to 5. The constructor from a range takes its
// bounds as they are.
Interval::Interval(double a, double b, double binValue)
    : range(std::min(a, b), std::max(a, b)), value(binValue)
{
}

HistogramData::HistogramData(const Intervals& intervals, const QString& xTitle, const QString& yTitle,
                             const QString& xUnit, const QString& yUnit)
    : m_intervals(intervals), m_xTitle(xTitle), m_yTitle(yTitle), m_xUnit(xUnit), m_yUnit(yUnit)
{
}

// Takes over the vector's storage instead of copying the bins.
HistogramData::HistogramData(Intervals&& intervals, const QString& xTitle, const QString& yTitle,
                             const QString& xUnit, const QString& yUnit)
    : m_intervals(std::move(intervals)), m_xTitle(xTitle), m_yTitle(yTitle), m_xUnit(xUnit), m_yUnit(yUnit)
{
}

HistogramData::~HistogramData() = default;

QString HistogramData::getTypeIdentifier() const
{
    return TypeIds::HistogramData;
}

GlobalAndFrameAttributes HistogramData::getAllAttributes() const
{
    return {};
}

std::unique_ptr<Variant> HistogramData::createCopy() const
{
    return std::make_unique<HistogramData>(*this);
}

void HistogramData::setData(const Intervals& intervals)
{
    m_intervals = intervals;
}

void HistogramData::setData(Intervals&& intervals)
{
    m_intervals = std::move(intervals);
}

unsigned int HistogramData::getIntervalCount() const
{
    return static_cast<unsigned int>(m_intervals.size());
}

HistogramData::Statistics HistogramData::getStatistics() const
{
    Statistics result;
    result.count = getIntervalCount();
    // Leaves the optionals empty with a count of 0, and keeps the division by the count below from
    // seeing zero.
    if (m_intervals.empty())
        return result;

    // Starting from the first value rather than 0 keeps the extremes right for one-sided data: -3
    // and -1 give a maximum of -1.
    double minimum = m_intervals.front().value;
    double maximum = minimum;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (const Interval& interval : m_intervals) {
        const double v = interval.value;
        // The first smallest and the last largest.
        if (v < minimum)
            minimum = v;
        if (!(v < maximum))
            maximum = v;
        sum += v;
        sumOfSquares += v * v;
    }
    const double count = double(m_intervals.size());
    const double mean = sum / count;
    // Mean of the squares minus square of the mean, which needs a single pass. Values 1, 2, 3, 4
    // give 30 / 4 - 2.5 * 2.5 = 1.25, so a deviation of about 1.118.
    const double variance = sumOfSquares / count - mean * mean;
    result.minimum = minimum;
    result.maximum = maximum;
    result.mean = mean;
    // Rounding can push the variance of nearly equal values just below zero; that is no spread,
    // not a missing one. A variance that is not a number stays so.
    result.standardDeviation = variance < 0.0 ? 0.0 : std::sqrt(variance);
    return result;
}

} // namespace DataObjects
