/*
 * Checks a list of blinker points and the correction that replaces those pixels by the mean of
 * their neighbours. The correction runs on a flat list of pixel indices made of groups: a target,
 * the pixels it is averaged from, and a closing -1. Tests either give it points and a frame size,
 * from which it derives the groups, or hand it such a list directly to reach cases that points
 * cannot produce. Results are compared on tiny frames whose values were worked out by hand, and
 * refusals by their message text.
 */
#include "FrameTransformerTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BlinkerCollection.h"
#include "Tessera/FrameData.h"
#include "Tessera/ScmosBlinkerCorrection.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace blinker_correction_test_file {

using DataObjects::BlinkerCollection;
using DataObjects::FrameData;
using DataObjects::ScmosBlinkerCorrection;

namespace {

BlinkerCollection blinkersAt(std::initializer_list<std::pair<int, int>> points)
{
    BlinkerCollection blinkers;
    for (const auto& [x, y] : points)
        blinkers.append(x, y);
    return blinkers;
}

ScmosBlinkerCorrection fromGroups(std::vector<int> offsets)
{
    // Bypasses the building of groups from points, so a test can pass malformed or unfinished
    // lists.
    return ScmosBlinkerCorrection(std::make_shared<std::vector<int>>(std::move(offsets)));
}

std::vector<unsigned short> correctedBy(const ScmosBlinkerCorrection& correction, const QSize& size,
                                        std::vector<unsigned short> pixels)
{
    // Pixels are given row by row, so pixel (x, y) has index y * width + x.
    return framePixels(correction.transformed(framePixelsFrame(size, pixels)));
}

TEST(BlinkerCollection, AppendsInOrderAndSharesTheList)
{
    BlinkerCollection blinkers;
    EXPECT_TRUE(blinkers.empty());
    EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { blinkers.last(); }), "Blinker collection is empty");
    // Taken while the list is still empty; the appends below go through the other object and yet
    // show up here, because both hold the same list.
    const BlinkerCollection copy = blinkers;
    blinkers.append(1, 0);
    blinkers.append(2, 3);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.last(), QPoint(2, 3));
    EXPECT_EQ(std::vector<QPoint>(copy.begin(), copy.end()), (std::vector<QPoint>{{1, 0}, {2, 3}}));
    // A refused append must leave the list alone, which is why the size is still 2 afterwards.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { blinkers.append(-1, 0); }),
              "Coordinates for blinker collection must not be negative");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { blinkers.append(0, -4); }),
              "Coordinates for blinker collection must not be negative");
    EXPECT_EQ(blinkers.size(), 2u);

    auto points = std::make_shared<std::vector<QPoint>>(std::vector<QPoint>{{4, 4}});
    EXPECT_EQ(BlinkerCollection(points).last(), QPoint(4, 4));
    // The message goes on with a source line number, so just its beginning is compared.
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] {
                    BlinkerCollection(std::shared_ptr<std::vector<QPoint>>());
                }).startsWith("Pointer may not be NULL (BlinkerCollection.cpp, line "));
}

TEST(BlinkerCollection, NeighbourSearchesStopBeyondTheRow)
{
    const BlinkerCollection blinkers = blinkersAt({{1, 0}, {5, 0}, {0, 1}, {1, 1}, {1, 2}});
    // The index says where the walk starts and the point is the position looked for, not the
    // blinker whose neighbour it is. The walk to the top begins before the index: from 3 it goes
    // back to (1, 0) at index 0, while from 0 nothing is left to visit.
    EXPECT_TRUE(blinkers.findTopNeighbor(3, QPoint(1, 0)));
    EXPECT_FALSE(blinkers.findTopNeighbor(0, QPoint(1, 0)));
    EXPECT_FALSE(blinkers.findTopNeighbor(3, QPoint(3, 0)));
    // (1, 2) searches for (1, 1): (1, 1) is found before anything of row 0 is reached.
    EXPECT_TRUE(blinkers.findTopNeighbor(4, QPoint(1, 1)));
    EXPECT_TRUE(blinkers.findBottomNeighbor(0, QPoint(1, 1)));
    EXPECT_FALSE(blinkers.findBottomNeighbor(0, QPoint(5, 1)));
    // Index 4 is the last blinker, so nothing follows it. An index past the end, here 99, must
    // also give false instead of reading outside the list.
    EXPECT_FALSE(blinkers.findBottomNeighbor(4, QPoint(1, 3)));
    EXPECT_FALSE(blinkers.findBottomNeighbor(99, QPoint(1, 3)));
    EXPECT_FALSE(BlinkerCollection().findTopNeighbor(2, QPoint(0, 0)));
    // The walk gives up at the first blinker above the row searched for, even out of order.
    const BlinkerCollection unordered = blinkersAt({{2, 1}, {0, 0}, {5, 5}});
    // From index 2 the walk meets (0, 0), which lies in row 0 above the wanted row 1, and stops
    // before it gets to (2, 1) at index 0. Neighbours are therefore found reliably only in a list
    // kept in row order.
    EXPECT_FALSE(unordered.findTopNeighbor(2, QPoint(2, 1)));
}

struct GroupCase
{
    const char* name;
    std::vector<std::pair<int, int>> blinkers;
    // A frame of 3 x 3 whose pixel i is (i + 1)^2, after the correction.
    std::vector<unsigned short> corrected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlinkerGroups : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(BlinkerGroups, ReplaceBlinkersByTheMeanOfUsableNeighbours)
{
    const GroupCase& c = GetParam();
    BlinkerCollection blinkers;
    for (const auto& [x, y] : c.blinkers)
        blinkers.append(x, y);
    const ScmosBlinkerCorrection correction(blinkers, QSize(3, 3));
    // Squares are used because evenly rising values would hide the effect: with 1 to 9 the
    // centre's neighbours 4, 6, 2 and 8 average to 5, the value already there. With squares the
    // centre goes from 25 to 30.
    EXPECT_EQ(correctedBy(correction, QSize(3, 3), {1, 4, 9, 16, 25, 36, 49, 64, 81}), c.corrected);
}

// In the column pair, (1, 1) gets (16 + 36 + 64) / 3 = 38.67, rounded to 39. For the stray point,
// (2, 2) gets (64 + 36) / 2 = 50; (7, 0) passes because the bounds refusal looks at the last
// point, and pixel 7 keeps its 64.
INSTANTIATE_TEST_SUITE_P(
    ThreeByThree, BlinkerGroups,
    ::testing::Values(
        // Group 4, 3, 5, 1, 7: (16 + 36 + 4 + 64) / 4.
        GroupCase{"centre", {{1, 1}}, {1, 4, 9, 16, 30, 36, 49, 64, 81}},
        // Group 0, 1, 3: (4 + 16) / 2.
        GroupCase{"corner", {{0, 0}}, {10, 4, 9, 16, 25, 36, 49, 64, 81}},
        // (0, 0) keeps only its bottom neighbour and stays; (1, 0): right 9 and bottom 25.
        GroupCase{"pair_in_a_row", {{0, 0}, {1, 0}}, {1, 17, 9, 16, 25, 36, 49, 64, 81}},
        // (1, 0): left and right; (1, 1): left, right and bottom, the top being a blinker.
        GroupCase{"pair_in_a_column", {{1, 0}, {1, 1}}, {1, 5, 9, 16, 39, 36, 49, 64, 81}},
        // Out of the frame and out of order: only the blinker in the frame is corrected.
        GroupCase{"stray_point", {{7, 0}, {2, 2}}, {1, 4, 9, 16, 25, 36, 49, 64, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlinkerGroups, MeansRoundHalvesUp)
{
    const ScmosBlinkerCorrection centre(blinkersAt({{1, 1}}), QSize(3, 3));
    // Neighbours left 3, right 5, top 1, bottom 7.
    EXPECT_EQ(correctedBy(centre, QSize(3, 3), {0, 10, 0, 10, 99, 11, 0, 10, 0})[4], 10);
    // The first sum is 41, and 41 / 4 = 10.25 goes down to 10. Here it is 43, and 10.75 goes up to
    // 11.
    EXPECT_EQ(correctedBy(centre, QSize(3, 3), {0, 11, 0, 10, 99, 11, 0, 11, 0})[4], 11);
    const ScmosBlinkerCorrection corner(blinkersAt({{0, 0}}), QSize(3, 3));
    // An exact half: (1 + 2) / 2 = 1.5 becomes 2, where plain integer division would give 1.
    EXPECT_EQ(correctedBy(corner, QSize(3, 3), {99, 1, 0, 2, 0, 0, 0, 0, 0})[0], 2);
}

TEST(BlinkerGroups, ListsAppliedGroupAfterGroup)
{
    // A target without neighbours becomes 0; a list without a closing -1 leaves its last target.
    EXPECT_EQ(correctedBy(fromGroups({0, -1, 1, 2}), QSize(3, 1), {5, 6, 7}), (std::vector<unsigned short>{0, 6, 7}));
    // The second group reads pixel 0 as the first group wrote it.
    EXPECT_EQ(correctedBy(fromGroups({0, 2, -1, 1, 0, -1}), QSize(3, 1), {5, 6, 8}),
              (std::vector<unsigned short>{8, 8, 8}));
    EXPECT_EQ(correctedBy(ScmosBlinkerCorrection(), QSize(2, 1), {5, 6}), (std::vector<unsigned short>{5, 6}));
}

// Every entry is checked against the frame before a pixel changes, not only the list's tail.
TEST(BlinkerGroups, EntriesOutsideTheFrameAreRefusedWhole)
{
    // The bad entry is in turn a target just past the last index 8, a source in the second of many
    // groups, a negative source other than the marker -1, a negative target, and the largest int
    // after a valid group.
    const std::vector<std::vector<int>> lists = {
        {9, 1, -1},
        {0, 1, -1, 1, 9, -1, 2, 0, -1, 3, 1, -1, 4, 3, -1, 5, 4, -1, 6, 5, -1, 7, 6, -1, 8, 7, -1, 0, 1, -1, 0, 1, -1},
        {0, -2, -1},
        {-5, 1, -1},
        {0, 1, -1, 2147483647, 0, -1},
    };
    for (const auto& list : lists) {
        FrameData frame = framePixelsFrame(QSize(3, 3), {1, 2, 3, 4, 5, 6, 7, 8, 9});
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { fromGroups(list).transformed(std::move(frame)); }),
                  "Kamvex sCMOS correction 2: Image size inconsistent: 3 x 3");
        // The frame was passed with std::move, yet it must still hold its pixels, since the
        // refusal comes before it is consumed or altered.
        EXPECT_EQ(framePixels(frame), (std::vector<unsigned short>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

TEST(BlinkerGroups, RefusedBuilds)
{
    // A width or height of 1 is refused even when there is no blinker to correct.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { ScmosBlinkerCorrection(BlinkerCollection(), QSize(1, 5)); }),
              "Kamvex sCMOS correction 2: Frame dimension too small: 1 x 5");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { ScmosBlinkerCorrection(BlinkerCollection(), QSize(4, 1)); }),
              "Kamvex sCMOS correction 2: Frame dimension too small: 4 x 1");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [] { ScmosBlinkerCorrection(blinkersAt({{1, 1}, {3, 0}}), QSize(3, 3)); }),
              "Kamvex sCMOS correction 2: Last point exceeds frameSize: (3, 0) is not in 3 x 3 frame");
    // 65536 * 32769 = 2147549184 is above 2147483647, so the pixel indices would no longer fit in
    // an int.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [] { ScmosBlinkerCorrection(BlinkerCollection(), QSize(65536, 32769)); }),
              "Kamvex sCMOS correction 2: Frame dimension too large: 65536 x 32769");
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] {
                    ScmosBlinkerCorrection(std::shared_ptr<std::vector<int>>());
                }).startsWith("Pointer may not be NULL (ScmosBlinkerCorrection.cpp, line "));
}

TEST(BlinkerGroups, ConstantsAndNoRecord)
{
    const ScmosBlinkerCorrection correction;
    EXPECT_EQ(correction.id(), QStringLiteral("image-intensity-correction-2"));
    EXPECT_EQ(correction.label(), QStringLiteral("Intensity correction 2"));
    EXPECT_EQ(correction.category(), DataObjects::FrameTransformer::Category::IntensityCorrection2);
    EXPECT_EQ(correction.minimalNoRixVersion(), QVersionNumber(10, 2, 0));
    EXPECT_EQ(correction.transformed(QSize(7, 9)), QSize(7, 9));
    DataObjects::AttributesContainer attributes;
    // The attribute is set beforehand so that an update which recorded this correction would be
    // noticed as a changed value.
    attributes.setAttributeValue("FrameProcessing", std::string("0"));
    correction.update(attributes);
    EXPECT_EQ(attributes.attributeValue("FrameProcessing").value<std::string>(), "0");
}

} // namespace

} // namespace blinker_correction_test_file
