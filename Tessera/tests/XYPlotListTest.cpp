/*
 * Checks how an XYPlotList is built, searched, extended, copied and cleared, and which calls it
 * refuses. Plot() makes one-point plots whose x value can tell plots with equal identifiers apart,
 * and Ids() reduces a list to its identifiers so that order and content compare in one step.
 * Refusals are expected as RTE::InvalidArgumentError, and some tests look at the data again
 * afterwards to see that a refused call changed nothing.
 */
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/XYPlotList.h"

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace xy_plot_list_test_file {

using namespace DataObjects;

namespace {

XYPlot Plot(const char* id, double x = 0.0)
{
    return XYPlot(QString::fromUtf8(id), std::vector<XYPlotPoint>{{x, 1.0}}, Mv::LinearScale(), Mv::LinearScale());
}

QStringList Ids(const XYPlotList& list)
{
    QStringList ids;
    for (const XYPlot& plot : list)
        ids << plot.getId();
    return ids;
}

TEST(XYPlotList, MadeFromACountOrIdentifiers)
{
    EXPECT_EQ(Ids(XYPlotList(3u)), (QStringList{"AUTO_ID_0", "AUTO_ID_1", "AUTO_ID_2"}));
    EXPECT_TRUE(XYPlotList(0u).isEmpty());
    // Identifiers given as texts may repeat, unlike those of finished plots in the next test; each
    // one yields a plot without points and with default scales.
    const XYPlotList list{QStringLiteral("A"), QStringLiteral("A")};
    EXPECT_EQ(Ids(list), (QStringList{"A", "A"}));
    EXPECT_EQ(list[1u].getSize(), 0u);
    EXPECT_EQ(list[1u].getScaleX(), Mv::LinearScale());
}

TEST(XYPlotList, RepeatedIdentifiersAreRefusedCaseSensitively)
{
    EXPECT_THROW(XYPlotList(std::vector<XYPlot>{Plot("A"), Plot("B"), Plot("A")}), RTE::InvalidArgumentError);
    // "A" and "a" count as two identifiers, so this list is accepted where the one above is
    // refused.
    EXPECT_EQ(Ids(XYPlotList(std::vector<XYPlot>{Plot("A"), Plot("B"), Plot("a")})), (QStringList{"A", "B", "a"}));
    EXPECT_TRUE(XYPlotList(std::vector<XYPlot>{}).isEmpty());

    // A refusal leaves the caller's plots where they were.
    std::vector<XYPlot> plots{Plot("A", 1.0), Plot("A", 2.0)};
    EXPECT_THROW(XYPlotList(std::move(plots), {QStringLiteral("t")}), RTE::InvalidArgumentError);
    // std::move is only a cast, so this holds as long as the constructor looks for duplicates
    // before it takes the vector's contents.
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[1].getId(), QStringLiteral("A"));
    EXPECT_EQ(plots[1].getPoint(0).x, 2.0);
}

// With fewer titles than plots the remaining plots keep their own title, and surplus titles are
// ignored: "u3" finds no fourth plot.
TEST(XYPlotList, TitlesGoToThePlotsTheyReach)
{
    std::vector<XYPlot> plots{Plot("A"), Plot("B"), Plot("C")};
    plots[2].setTitle(QStringLiteral("own"));
    const XYPlotList two(plots, {QStringLiteral("t0"), QStringLiteral("t1")});
    EXPECT_EQ(two[0u].getTitle(), QStringLiteral("t0"));
    EXPECT_EQ(two[1u].getTitle(), QStringLiteral("t1"));
    EXPECT_EQ(two[2u].getTitle(), QStringLiteral("own"));
    const XYPlotList four(std::move(plots), {"u0", "u1", "u2", "u3"});
    EXPECT_EQ(four.getSize(), 3u);
    EXPECT_EQ(four[2u].getTitle(), QStringLiteral("u2"));
}

TEST(XYPlotList, LookupsAndAddingRefuseWithoutMessage)
{
    XYPlotList list(std::vector<XYPlot>{Plot("A"), Plot("B", 5.0), Plot("C")});
    EXPECT_EQ(list[QStringLiteral("B")].getPoint(0).x, 5.0);
    EXPECT_TRUE(list.hasPlotId(QStringLiteral("C")));
    EXPECT_FALSE(list.hasPlotId(QStringLiteral("c")));

    const XYPlotList& constant = list;
    // Index 3 is the first one past the end of three plots. Each lookup runs on the list and on
    // its const view, because the two may be separate overloads.
    const std::function<void()> refusals[] = {
        [&] { list[3u]; },
        [&] { constant[3u]; },
        [&] { list[QStringLiteral("D")]; },
        [&] { constant[QStringLiteral("D")]; },
        [&] { list.addXYPlot(Plot("B")); },
        [&] { list.addXYPlot(Plot("A"), QStringLiteral("t")); },
    };
    for (const auto& refused : refusals) {
        // EXPECT_THROW would not give access to the message. A call that returns normally reaches
        // ADD_FAILURE, and an exception of another type leaves the loop and fails the test.
        try {
            refused();
            ADD_FAILURE() << "no refusal";
        } catch (const RTE::InvalidArgumentError& e) {
            EXPECT_TRUE(e.message().isEmpty());
        }
    }
    EXPECT_EQ(list.getSize(), 3u);
    // "B" is already taken in the list, which is what makes this plot unacceptable.
    EXPECT_FALSE(list.isPlotValid(Plot("B")));

    list.addXYPlot(Plot("D"), QStringLiteral("Dee"));
    EXPECT_EQ(list[3u].getTitle(), QStringLiteral("Dee"));
}

TEST(XYPlotList, AttributesOfListAndPlots)
{
    XYPlotList list(std::vector<XYPlot>{Plot("A"), Plot("B")});
    // Only the second plot gets an attribute, so the empty frames[0] below shows that frames
    // follow the order of the plots.
    list.getPlot(1).modifyAttributes([](Attributes& a) { a.setAttributeValue("Camera", 2); });
    list.modifyGlobalAttributes([](Attributes& a) { a.setAttributeValue("Source", QStringLiteral("rig")); });
    const GlobalAndFrameAttributes all = list.getAllAttributes();
    ASSERT_EQ(all.frames.size(), 2u);
    EXPECT_TRUE(all.frames[0].isEmpty());
    EXPECT_EQ(all.frames[1].attributeValue("Camera").toString(), QStringLiteral("2"));
    EXPECT_EQ(all.global.attributeValue("Source").toString(), QStringLiteral("rig"));

    const std::unique_ptr<Variant> copy = list.createCopy();
    EXPECT_EQ(copy->getTypeIdentifier(), QStringLiteral("XYPlotList"));
    // The copy was made before this call and must still hold its two plots; the global attributes
    // survive the clearing.
    list.clearPlots();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.getGlobalAttributes().attributeValue("Source").toString(), QStringLiteral("rig"));
    EXPECT_EQ(dynamic_cast<const XYPlotList&>(*copy).getSize(), 2u);
    EXPECT_THROW(list.modifyGlobalAttributes(std::function<void(Attributes&)>()), std::bad_function_call);
}

} // namespace

} // namespace xy_plot_list_test_file
