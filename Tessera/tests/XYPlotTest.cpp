/*
 * Checks the point filter, validity, uncertainties, default title, copying and equidistance test
 * of an XYPlot. The recurring rule is that a point with NaN as x or y is dropped without an error,
 * whichever constructor or setter it comes through. Coordinates() turns a plot into plain pairs,
 * so one comparison covers the number, order and values of its points.
 */
#include "Tessera/XYPlot.h"

#include "Keel/tests/QStringPrinter.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace xy_plot_test_file {

using namespace DataObjects;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Pairs compare with ==, under which NaN never equals anything, so a NaN that slipped into a plot
// would also make the comparison fail.
std::vector<std::pair<double, double>> Coordinates(const XYPlot& plot)
{
    std::vector<std::pair<double, double>> xy;
    for (const XYPlotPoint& p : plot)
        xy.emplace_back(p.x, p.y);
    return xy;
}

TEST(XYPlotPoint, DefaultsToAValidPointWithoutUncertainty)
{
    const XYPlotPoint point;
    EXPECT_TRUE(point.valid);
    EXPECT_EQ(point.uncertainty, 0.0);
}

TEST(XYPlot, PointsWithNaNNeverEnter)
{
    const std::vector<XYPlotPoint> points{{0, 1}, {nan, 2}, {3, nan}, {4, 5}};
    const std::vector<std::pair<double, double>> kept{{0, 1}, {4, 5}};
    EXPECT_EQ(Coordinates(XYPlot(QStringLiteral("a"), points, Mv::LinearScale(), Mv::LinearScale())), kept);
    // The moved vector exercises construction from an rvalue, which has to filter just like
    // construction from the const vector above.
    std::vector<XYPlotPoint> moved = points;
    XYPlot plot(QStringLiteral("a"), std::move(moved), Mv::LinearScale(), Mv::LinearScale());
    EXPECT_EQ(Coordinates(plot), kept);

    plot.addPoint({6, nan});
    // A NaN replacement is ignored as a whole: point 0 keeps both old coordinates and is not
    // removed.
    plot.setPoint(0, {nan, 9});
    EXPECT_EQ(Coordinates(plot), kept);
    // A point marked invalid is still stored; only NaN coordinates keep a point out. It lands at
    // index 2, behind the two kept points.
    plot.addPoint({6, 7, false, 0.5});
    plot.setPoint(0, {-1, 0});
    EXPECT_EQ(Coordinates(plot), (std::vector<std::pair<double, double>>{{-1, 0}, {4, 5}, {6, 7}}));
    EXPECT_FALSE(plot.isPointValid(2));
    EXPECT_FALSE(plot.areAllPointsValid());

    // Replacing the points also removes the invalid one, so all points count as valid again.
    plot.setPoints({{nan, nan}, {1, 2}, {2, nan}});
    EXPECT_EQ(Coordinates(plot), (std::vector<std::pair<double, double>>{{1, 2}}));
    EXPECT_TRUE(plot.areAllPointsValid());
}

TEST(XYPlot, UncertaintiesCountWhenNotZero)
{
    XYPlot plot(QStringLiteral("a"), Mv::LinearScale(), Mv::LinearScale());
    // A plot without points has no uncertainties, and all of its points count as valid.
    EXPECT_FALSE(plot.hasUncertainties());
    EXPECT_TRUE(plot.areAllPointsValid());
    plot.setPoints({{0, 1, true, 0.0}, {1, 1, true, 0.0}});
    EXPECT_FALSE(plot.hasUncertainties());
    // NaN differs from 0.0 and so counts as an uncertainty; a test for "greater than zero" would
    // miss it.
    for (double uncertainty : {0.1, nan}) {
        XYPlot other = plot;
        other.addPoint({2, 2, true, uncertainty});
        EXPECT_TRUE(other.hasUncertainties()) << uncertainty;
    }
}

// Until a title is set, it follows the current y scale: the description alone, or "description
// [unit]" once there is a unit. A title set explicitly takes precedence.
TEST(XYPlot, DefaultTitleComesFromTheYScale)
{
    XYPlot plot(QStringLiteral("a"), Mv::LinearScale(),
                Mv::LinearScale(1.0, 0.0, QString(), QStringLiteral("Intensity")));
    EXPECT_EQ(plot.getTitle(), QStringLiteral("Intensity"));
    plot.setScaleY(Mv::LinearScale(1.0, 0.0, QStringLiteral("mm"), QStringLiteral("Intensity")));
    EXPECT_EQ(plot.getTitle(), QStringLiteral("Intensity [mm]"));
    plot.setTitle(QStringLiteral("Mine"));
    EXPECT_EQ(plot.getTitle(), QStringLiteral("Mine"));
}

TEST(XYPlot, CopyUnderAnotherIdKeepsEverythingElse)
{
    XYPlot plot(QStringLiteral("a"), std::vector<XYPlotPoint>{{1, 2}}, Mv::LinearScale(2.0), Mv::LinearScale(3.0));
    plot.setTitle(QStringLiteral("T"));
    plot.modifyAttributes([](Attributes& a) { a.setAttributeValue("Source", 4); });
    const XYPlot copy(QStringLiteral("b"), plot);
    EXPECT_EQ(copy.getId(), QStringLiteral("b"));
    EXPECT_EQ(copy.getTitle(), QStringLiteral("T"));
    EXPECT_EQ(copy.getScaleX(), Mv::LinearScale(2.0));
    EXPECT_EQ(copy.getAttributes().attributeValue("Source").toString(), QStringLiteral("4"));
    EXPECT_EQ(Coordinates(copy), Coordinates(plot));
    // An empty std::function throws std::bad_function_call when it is called.
    EXPECT_THROW(plot.modifyAttributes(std::function<void(Attributes&)>()), std::bad_function_call);
}

TEST(XYPlot, EquidistanceOfTheXValues)
{
    struct Case
    {
        std::vector<double> x;
        bool equidistant;
    };
    // The direction does not matter, but a step of zero is refused, while no points or two
    // different ones pass. With a step of 1, a deviation of 1e-7 is tolerated and one of 3e-6 is
    // not.
    const Case cases[] = {
        {{0, 1, 2, 3}, true},   {{0, 1, 2, 3.5}, false}, {{3, 2, 1}, true}, {{5, 5, 5}, false},
        {{0, 1}, true},         {{}, true},              {{0, 1, 2 + 1e-7}, true},
        {{0, 1, 2 + 3e-6}, false},
    };
    for (const Case& c : cases) {
        XYPlot plot(QStringLiteral("a"), Mv::LinearScale(), Mv::LinearScale());
        for (double x : c.x)
            plot.addPoint({x, 1.0});
        EXPECT_EQ(isXYPlotEquidistant(plot), c.equidistant) << ::testing::PrintToString(c.x);
    }
}

} // namespace

} // namespace xy_plot_test_file
