/*
 * Tests the histogram type: bins with ordered bounds, axis titles and units, and statistics taken
 * over the bin values rather than over the bin positions. histogramOf turns a list of values into
 * bins for the statistics tests, which cover ordinary, empty, rounding and not-a-number input. The
 * last tests check what a copy and a replacement of the bins keep.
 */
#include "Tessera/HistogramData.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace histogram_data_test_file {

using DataObjects::HistogramData;
using DataObjects::Interval;

namespace {

// Puts the values into adjacent bins of width 1 starting at 0, so value k lies in the range k to k
// + 1.
HistogramData histogramOf(const std::vector<double>& values)
{
    std::vector<Interval> intervals;
    double lower = 0.0;
    for (double value : values) {
        intervals.emplace_back(lower, lower + 1.0, value);
        lower += 1.0;
    }
    return HistogramData(std::move(intervals), "Velocity", "Count", "m/s", "");
}

} // namespace

TEST(HistogramDataTest, IntervalOrdersItsBounds)
{
    // The bounds come in the wrong order, 5 before 2, and must be swapped without touching the
    // value.
    const Interval interval(5, 2, 7);
    EXPECT_EQ(interval.range.min, 2);
    EXPECT_EQ(interval.range.max, 5);
    EXPECT_EQ(interval.value, 7);
}

TEST(HistogramDataTest, StatisticsOfValues)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double minimum;
        double maximum;
        double mean;
        double deviation;
    };
    // The deviation divides by the count, not by count - 1: for 1 to 4 the mean square is 30 / 4 =
    // 7.5, and 7.5 - 2.5 * 2.5 = 1.25.
    const Case cases[] = {
        {"four values", {1, 2, 3, 4}, 1, 4, 2.5, std::sqrt(1.25)},
        {"unordered", {4, 1, 3, 2}, 1, 4, 2.5, std::sqrt(1.25)},
        {"one value", {3}, 3, 3, 3, 0},
        {"negative values", {-2, 2}, -2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistogramData::Statistics statistics = histogramOf(c.values).getStatistics();
        EXPECT_EQ(statistics.count, c.values.size());
        // The figures are optional, so they are checked before being dereferenced below.
        ASSERT_TRUE(statistics.minimum && statistics.maximum && statistics.mean && statistics.standardDeviation);
        EXPECT_EQ(*statistics.minimum, c.minimum);
        EXPECT_EQ(*statistics.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(*statistics.mean, c.mean);
        EXPECT_DOUBLE_EQ(*statistics.standardDeviation, c.deviation);
    }
}

// Without bins only the count has a value; the other figures stay unset instead of reading 0.
TEST(HistogramDataTest, StatisticsOfEmptyHistogramAreEmpty)
{
    const HistogramData::Statistics statistics = HistogramData().getStatistics();
    EXPECT_EQ(statistics.count, 0u);
    EXPECT_FALSE(statistics.minimum);
    EXPECT_FALSE(statistics.maximum);
    EXPECT_FALSE(statistics.mean);
    EXPECT_FALSE(statistics.standardDeviation);
}

TEST(HistogramDataTest, EqualValuesWhoseVarianceRoundsBelowZeroHaveNoDeviation)
{
    // Summed in order, three times 0.1 gives a variance of about -1.7e-18.
    const double sum = 0.1 + 0.1 + 0.1;
    // Confirms first that rounding makes the variance negative here, since the test would prove
    // nothing otherwise. The square root of it would be not a number, and 0 is expected.
    const double squares = 0.1 * 0.1 + 0.1 * 0.1 + 0.1 * 0.1;
    ASSERT_LT(squares / 3 - (sum / 3) * (sum / 3), 0.0);

    const HistogramData::Statistics statistics = histogramOf({0.1, 0.1, 0.1}).getStatistics();
    ASSERT_TRUE(statistics.standardDeviation);
    EXPECT_EQ(*statistics.standardDeviation, 0.0);
}

// Not-a-number must pass through to the deviation; the handling of negative variances may not turn
// it into 0.
TEST(HistogramDataTest, NotANumberValueGivesNoNumberDeviation)
{
    const HistogramData::Statistics statistics = histogramOf({1, std::nan(""), 3}).getStatistics();
    EXPECT_TRUE(std::isnan(*statistics.mean));
    EXPECT_TRUE(std::isnan(*statistics.standardDeviation));
}

TEST(HistogramDataTest, CopyKeepsBinsAndTextsAndHasNoAttributes)
{
    HistogramData histogram = histogramOf({1, 2});
    histogram.setXTitle("Diameter");
    histogram.setYUnit("1/mm");

    // The copy is made through the base type, after one title and one unit were changed, so it
    // must carry current texts and not those given at construction.
    const std::unique_ptr<DataObjects::Variant> variant = histogram.createCopy();
    EXPECT_EQ(variant->getTypeIdentifier(), "HistogramData");
    const auto& copy = dynamic_cast<const HistogramData&>(*variant);
    EXPECT_EQ(copy.getXTitle(), "Diameter");
    EXPECT_EQ(copy.getYTitle(), "Count");
    EXPECT_EQ(copy.getXUnit(), "m/s");
    EXPECT_EQ(copy.getYUnit(), "1/mm");
    ASSERT_EQ(copy.getIntervalCount(), 2u);
    EXPECT_EQ(copy.begin()[1].range.min, 1.0);
    EXPECT_EQ(copy.begin()[1].value, 2.0);

    const DataObjects::GlobalAndFrameAttributes attributes = histogram.getAllAttributes();
    EXPECT_TRUE(attributes.global.isEmpty());
    EXPECT_TRUE(attributes.frames.empty());
    EXPECT_TRUE(attributes.scalesX.empty());
}

TEST(HistogramDataTest, SetDataKeepsTexts)
{
    HistogramData histogram = histogramOf({1, 2, 3});
    // Replaces all three bins by one; the mean of 5 shows that the statistics follow the new bins.
    histogram.setData({Interval(0, 10, 5)});
    EXPECT_EQ(histogram.getIntervalCount(), 1u);
    EXPECT_EQ(histogram.getXTitle(), "Velocity");
    EXPECT_EQ(*histogram.getStatistics().mean, 5.0);
}

} // namespace histogram_data_test_file
