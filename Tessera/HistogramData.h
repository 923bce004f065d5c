#pragma once

#include "Tessera/Variant.h"

#include "Keel/RangeT.h"

#include <QString>

#include <optional>
#include <vector>

namespace DataObjects {

// One bin of a histogram: its bounds, minimum first, and its value (count or height).
struct Interval
{
    Interval() = default;
    Interval(const RTE::RangeT<double>& bounds, double binValue);
    // The smaller of a and b becomes the minimum.
    Interval(double a, double b, double binValue);

    RTE::RangeT<double> range;
    double value = 0.0;
};

// A histogram as a stand-alone data object: bins in order and the titles and units of
// both axes. It has no attributes of its own.
class HistogramData : public Variant
{
public:
    using Intervals = std::vector<Interval>;

    // Over the bin values only; the bounds take no part. Without bins every optional is empty.
    struct Statistics
    {
        unsigned int count = 0;
        std::optional<double> minimum;
        std::optional<double> maximum;
        std::optional<double> mean;
        // Population standard deviation.
        std::optional<double> standardDeviation;
    };

    HistogramData() = default;
    HistogramData(const HistogramData& other) = default;
    HistogramData(HistogramData&& other) = default;
    HistogramData(const Intervals& intervals, const QString& xTitle, const QString& yTitle, const QString& xUnit,
                  const QString& yUnit);
    HistogramData(Intervals&& intervals, const QString& xTitle, const QString& yTitle, const QString& xUnit,
                  const QString& yUnit);
    HistogramData& operator=(const HistogramData& other) = default;
    HistogramData& operator=(HistogramData&& other) = default;
    ~HistogramData() override;

    QString getTypeIdentifier() const override;
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    // Replaces the bins; titles and units stay.
    void setData(const Intervals& intervals);
    void setData(Intervals&& intervals);

    Intervals::iterator begin() { return m_intervals.begin(); }
    Intervals::iterator end() { return m_intervals.end(); }
    Intervals::const_iterator begin() const { return m_intervals.begin(); }
    Intervals::const_iterator end() const { return m_intervals.end(); }
    unsigned int getIntervalCount() const;

    QString getXTitle() const { return m_xTitle; }
    QString getYTitle() const { return m_yTitle; }
    QString getXUnit() const { return m_xUnit; }
    QString getYUnit() const { return m_yUnit; }
    void setXTitle(const QString& title) { m_xTitle = title; }
    void setYTitle(const QString& title) { m_yTitle = title; }
    void setXUnit(const QString& unit) { m_xUnit = unit; }
    void setYUnit(const QString& unit) { m_yUnit = unit; }

    Statistics getStatistics() const;

private:
    Intervals m_intervals;
    QString m_xTitle;
    QString m_yTitle;
    QString m_xUnit;
    QString m_yUnit;
};

} // namespace DataObjects
