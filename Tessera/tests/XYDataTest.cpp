/*
 * Checks the container for x and y values with one error per point. It covers the title made from
 * names and units, the refusal of mismatched or negative input, and access by index. The lists of
 * x, y and errors have to stay equally long, so a refused AppendPoint may not lengthen any of
 * them.
 */
#include "Tessera/XYData.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace xy_data_test_file {

using namespace DataObjects;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(XYData, TitleFromTheAxisTexts)
{
    XYData data(false, QList<double>{1, 2}, QList<double>{3, 4}, QString(), QStringLiteral("Time"),
                QStringLiteral("s"), QStringLiteral("Force"), QStringLiteral("N"));
    EXPECT_EQ(data.GetTitle(), QStringLiteral("Force [N] vs. Time [s]"));
    // Empty names and units are not left out, so the brackets and the blanks around them remain.
    EXPECT_EQ(XYData(true).GetTitle(), QStringLiteral(" [] vs.  []"));
    // A placeholder inside a text stays as it is.
    data.SetYDataName(QStringLiteral("Load %2"));
    // The title is put together anew after a name change, until SetTitle fixes it. Chained calls
    // of QString::arg would take the %2 in the name for a marker and fill it.
    EXPECT_EQ(data.GetTitle(), QStringLiteral("Load %2 [N] vs. Time [s]"));
    data.SetTitle(QStringLiteral("Mine"));
    EXPECT_EQ(data.GetTitle(), QStringLiteral("Mine"));
}

TEST(XYData, ConstructionRefusesMismatchesAndNegativeErrors)
{
    const QList<double> x{1, 2, 3};
    struct Case
    {
        QList<double> y;
        QList<double> errors;
        const char* message;
    };
    const Case cases[] = {
        {{1, 2}, {}, "Mismatching size of x and y data."},
        {{1, 2, 3}, {0.1, 0.2}, "Mismatching size of values and errors."},
        {{1, 2, 3}, {0.1, -0.5, 0.2}, "Errors must not be negative."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                      XYData(true, x, c.y, c.errors, QString(), QString(), QString(), QString(), QString());
                  }),
                  QString::fromUtf8(c.message));

    // An empty error list is no mismatch: it becomes one zero for each point.
    const XYData zeros(true, x, x, {}, QString(), QString(), QString(), QString(), QString());
    EXPECT_EQ(zeros.GetErrors(), (QList<double>{0, 0, 0}));
    // A NaN error passes the constructor but not AppendPoint.
    XYData withNaN(true, x, x, {0.5, nan, 0.0}, QString(), QString(), QString(), QString(), QString());
    EXPECT_EQ(withNaN.GetErrorAt(0), 0.5);
    // NaN compares false with everything, so a plain test for less than zero would let it through
    // here.
    for (double error : {-1.0, nan})
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { withNaN.AppendPoint(4, 4, error); }),
                  QStringLiteral("The error must not be negative."));
    EXPECT_EQ(withNaN.GetSize(), 3u);
    EXPECT_EQ(withNaN.GetYData().size(), 3);
    EXPECT_EQ(withNaN.GetErrors().size(), 3);
}

TEST(XYData, PointsAndIndexChecks)
{
    XYData data(false, std::vector<Math::Point2T<double>>{{1, 10}, {2, 20}}, QString(), QString(), QString(),
                QString(), QString());
    // The two earlier points came without errors and count as 0, so the list reads 0, 0, 0.25.
    data.AppendPoint(Math::Point2T<double>(3, 30), 0.25);
    EXPECT_EQ(data.GetXData(), (QList<double>{1, 2, 3}));
    EXPECT_EQ(data.GetErrors(), (QList<double>{0, 0, 0.25}));
    EXPECT_EQ(data.GetPointAt(2), Math::Point2T<double>(3, 30));
    EXPECT_EQ(data.GetQPointList(), (QList<QPointF>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(data.GetPointList().size(), 3);
    // Index 3 equals the size and is the first invalid one.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { data.GetPointAt(3); }), QStringLiteral("Invalid index."));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { data.GetErrorAt(3); }), QStringLiteral("Invalid index."));
    // Stays false despite the stored 0.25, so HasErrors cannot be derived from the values in the
    // list; this object was built with false as its first argument.
    EXPECT_FALSE(data.HasErrors());
}

} // namespace

} // namespace xy_data_test_file
