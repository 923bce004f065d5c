/*
 * Tests a set of points in several dimensions, where each dimension has a scale and may have a
 * title. They show how points, scales and titles given in differing numbers are fitted together,
 * with the points deciding the number of scales. They also cover the projection onto two
 * dimensions, the search for a dimension by its title, and what clearing and copying keep.
 */
#include "Tessera/ScatterPlot.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace scatter_plot_test_file {

using DataObjects::ScatterPlot;
using DataObjects::ScatterPlotPoint;
using DataObjects::ScatterPlotValue;
using Mv::LinearScale;

namespace {

ScatterPlotPoint pointOf(std::vector<ScatterPlotValue> values)
{
    return ScatterPlotPoint(values);
}

// The values count up from start and are all marked valid: validPoint(3, 4) is (4, 5, 6).
ScatterPlotPoint validPoint(unsigned int dimension, double start = 0.0)
{
    std::vector<ScatterPlotValue> values;
    for (unsigned int d = 0; d < dimension; ++d)
        values.push_back({start + d, true});
    return ScatterPlotPoint(values);
}

// Just the description varies, so two such scales are equal exactly when their descriptions are.
LinearScale described(const QString& description)
{
    return LinearScale(2.0, 1.0, "m", description);
}

} // namespace

TEST(ScatterPlotTest, ScalesGiveTheirDescriptionsAsTitles)
{
    const ScatterPlot plot(std::vector<LinearScale>{described("Velocity"), described("Pressure")});
    EXPECT_EQ(plot.GetTitles(), (std::vector<QString>{"Velocity", "Pressure"}));
    EXPECT_EQ(plot.GetPointCount(), 0u);
    // The dimension is counted from the points, so it is 0 here although there are two scales.
    EXPECT_EQ(plot.GetDimensionOfPoints(), 0u);
}

TEST(ScatterPlotTest, FirstPointFixesDimensionAndScales)
{
    ScatterPlot plot;
    // The first point sets the dimension to 3 and brings three default scales, but no titles.
    plot.AddPoint(validPoint(3));
    ASSERT_EQ(plot.GetScales().size(), 3u);
    EXPECT_EQ(plot.GetScale(2), LinearScale());
    EXPECT_TRUE(plot.GetTitles().empty());

    // Points with 2 or 4 values are dropped without an exception, so callers notice it just by the
    // count, which stays at 1.
    plot.AddPoint(validPoint(2));
    plot.AddPoint(validPoint(4));
    EXPECT_EQ(plot.GetPointCount(), 1u);
    plot.AddPoint(validPoint(3, 10));
    EXPECT_EQ(plot.GetPointCount(), 2u);
    EXPECT_EQ(plot.GetPoint(1).values[0].value, 10);
}

TEST(ScatterPlotTest, PointsCutOrExtendTheScales)
{
    const std::vector<LinearScale> five(5, described("s"));
    // Five scales meet points of two values, so the last three scales are cut off.
    const ScatterPlot cut({validPoint(2)}, five);
    ASSERT_EQ(cut.GetScales().size(), 2u);
    EXPECT_EQ(cut.GetScale(1), described("s"));

    // One scale meets points of three values, so two default scales are appended. The title list
    // isn't extended and keeps its single entry.
    const ScatterPlot extended({validPoint(3)}, {described("a")}, {"A"});
    ASSERT_EQ(extended.GetScales().size(), 3u);
    EXPECT_EQ(extended.GetScale(0), described("a"));
    EXPECT_EQ(extended.GetScale(2), LinearScale());
    EXPECT_EQ(extended.GetTitles().size(), 1u);

    // With no points there is no dimension to fit to, so all five scales stay.
    const ScatterPlot withoutPoints(std::vector<ScatterPlotPoint>{}, five);
    EXPECT_EQ(withoutPoints.GetScales().size(), 5u);
}

TEST(ScatterPlotTest, TitleFallsBackToScaleDescription)
{
    const ScatterPlot plot({described("x"), described("y"), described("z")}, {"A", "B"});
    EXPECT_EQ(plot.GetTitle(1), "B");
    // Only two titles are given, so dimension 2 takes the description of its scale. Dimension 3
    // has neither and yields an empty string.
    EXPECT_EQ(plot.GetTitle(2), "z");
    EXPECT_EQ(plot.GetTitle(3), "");
}

TEST(ScatterPlotTest, SetScaleFillsOnlyEmptyTitles)
{
    ScatterPlot plot(4u);
    plot.setTitle(0, "Kept");
    // Title 0 is already set and survives, while the empty title 3 takes over the new description.
    plot.SetScale(0, described("Speed"));
    plot.SetScale(3, described("Temperature"));
    EXPECT_EQ(plot.GetTitles(), (std::vector<QString>{"Kept", "", "", "Temperature"}));
    EXPECT_EQ(plot.GetScale(3), described("Temperature"));

    ScatterPlot oneTitle({described("a"), described("b"), described("c"), described("d")}, {"A"});
    // The list of one title grows to reach dimension 3. The gap is filled with empty strings and
    // not with the descriptions b and c.
    oneTitle.SetScale(3, described("D"));
    EXPECT_EQ(oneTitle.GetTitles(), (std::vector<QString>{"A", "", "", "D"}));
}

TEST(ScatterPlotTest, ProjectionTakesPointsWithBothValuesValid)
{
    ScatterPlot plot;
    plot.AddPoint(pointOf({{1, true}, {2, true}}));
    plot.AddPoint(pointOf({{3, false}, {4, true}}));
    plot.AddPoint(pointOf({{5, true}, {6, true}}));
    plot.AddPoint(pointOf({{7, true}, {8, false}}));
    // This scale must leave the projection untouched: the raw pair (1, 2) is expected, with no
    // factor of 10 or offset of 5 applied.
    plot.SetScale(0, LinearScale(10.0, 5.0));

    EXPECT_EQ(plot.getPoints(0, 1), (QList<QPointF>{{1, 2}, {5, 6}}));
    EXPECT_EQ(plot.getPoints(1, 0), (QList<QPointF>{{2, 1}, {6, 5}}));
}

TEST(ScatterPlotTest, ProjectionSkipsPointsLackingADimension)
{
    ScatterPlot plot({validPoint(3, 1), validPoint(3, 4)}, {});
    // Unlike AddPoint, SetPoint accepts a point of another length. Point 0 now has no dimension 2
    // and is skipped, while point 1, which is (4, 5, 6), gives (4, 6).
    plot.SetPoint(0, validPoint(1));
    EXPECT_EQ(plot.getPoints(0, 2), (QList<QPointF>{{4, 6}}));
}

TEST(ScatterPlotTest, DimensionOfTitle)
{
    const ScatterPlot plot(std::vector<QString>{"u", "v", "U", "v"});
    EXPECT_TRUE(plot.HasTitle("U"));
    EXPECT_FALSE(plot.HasTitle("w"));
    // "v" occurs at 1 and 3, and the first one wins. The search respects case, so "U" is found at
    // 2 and not at 0, and "V" isn't found.
    EXPECT_EQ(plot.GetDimensionOfTitle("v"), 1u);
    EXPECT_EQ(plot.GetDimensionOfTitle("U"), 2u);
    EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { plot.GetDimensionOfTitle("V"); }),
              "Dimension of title: V was not found.");
}

TEST(ScatterPlotTest, ClearPointsKeepsScalesTitlesAndAttributes)
{
    ScatterPlot plot({validPoint(2)}, {described("a"), described("b")}, {"A", "B"});
    plot.Attributes().setAttribute(DataObjects::Attribute{"Camera", DataObjects::AttributeValue(2)});
    plot.clearPoints();
    EXPECT_EQ(plot.GetPointCount(), 0u);
    EXPECT_EQ(plot.GetScales().size(), 2u);
    EXPECT_EQ(plot.GetTitles().size(), 2u);
    EXPECT_TRUE(plot.Attributes().contains("Camera"));
}

TEST(ScatterPlotTest, AttributesAndCopy)
{
    ScatterPlot plot({validPoint(2, 7)}, {described("a"), described("b")}, {"A", "B"});
    plot.Attributes().setAttribute(DataObjects::Attribute{"Camera", DataObjects::AttributeValue(2)});

    const DataObjects::GlobalAndFrameAttributes all = plot.getAllAttributes();
    EXPECT_TRUE(all.global.contains("Camera"));
    EXPECT_EQ(all.global.size(), 1u);
    EXPECT_TRUE(all.frames.empty());
    EXPECT_TRUE(all.scalesX.empty());

    const std::unique_ptr<DataObjects::Variant> variant = plot.createCopy();
    EXPECT_EQ(variant->getTypeIdentifier(), "ScatterPlot");
    // The cast to a reference throws if the copy is of another type, which fails the test.
    const auto& copy = dynamic_cast<const ScatterPlot&>(*variant);
    EXPECT_EQ(copy.getPoints(0, 1), (QList<QPointF>{{7, 8}}));
    EXPECT_EQ(copy.GetScales(), plot.GetScales());
    EXPECT_EQ(copy.GetTitles(), plot.GetTitles());
    EXPECT_TRUE(copy.Attributes().contains("Camera"));
}

} // namespace scatter_plot_test_file
