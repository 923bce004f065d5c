/*
 * Pins down the arithmetic, text and settings forms of the size and rectangle templates in two to
 * four dimensions. The rectangle tests build on one idea: an empty rectangle has its minimum above
 * its maximum, so unions need no special case. Two-dimensional rectangles report an extent of 0 on
 * such an inverted axis, while three-dimensional ones return the plain difference. Settings tests
 * write a value to XML, compare the exact text, and read it back, also from incomplete nodes.
 */
#include "GeometryTestSupport.h"

#include "Keel/Rectangle2T.h"
#include "Keel/Rectangle3T.h"
#include "Keel/Rectangle4T.h"
#include "Keel/Size4T.h"

#include <limits>

namespace sizes_and_rectangles_test_file {

namespace {

using namespace GeometryTest;
using Math::Point2T;
using Math::Point3T;
using Math::Point4T;
using Math::Rectangle2T;
using Math::Rectangle3T;
using Math::Rectangle4T;
using Math::Size2T;
using Math::Size3T;
using Math::Size4T;

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();
// Every ordered comparison with NaN is false and NaN is unequal to itself, which the ordering and
// equality checks rely on.
constexpr float floatNan = std::numeric_limits<float>::quiet_NaN();

// The decltype parameters take no part in deduction, so S comes from the size alone and the
// expected values convert to its member types.
template <class S>
void expectSize2(const S& size, decltype(size.width) width, decltype(size.height) height)
{
    EXPECT_EQ(size.width, width);
    EXPECT_EQ(size.height, height);
}

void expectSize3(const Size3T<int>& size, int width, int height, int depth)
{
    EXPECT_EQ(size.width, width);
    EXPECT_EQ(size.height, height);
    EXPECT_EQ(size.depth, depth);
}

TEST(Sizes, TextForms)
{
    EXPECT_EQ(text(Size2T<unsigned int>(640, 480)), "640 x 480");
    EXPECT_EQ(text(Size3T<double>(1.5, 2, 3)), "1.5 x 2 x 3");
    EXPECT_EQ(text(Size4T<int>(1, 2, 3, 4)), "(width: 1 height: 2 depth: 3 time: 4)");
}

TEST(Sizes, SetCompareAndDropTime)
{
    Size2T<float> image;
    image.Set(2.5f, -1);
    expectSize2(image, 2.5f, -1.0f);
    Size3T<int> volume;
    volume.Set(-1, 2, 3);
    expectSize3(volume, -1, 2, 3);

    const Size4T<int> series(1, 2, 3, 4);
    EXPECT_EQ(series, Size4T<int>(1, 2, 3, 4));
    EXPECT_NE(series, Size4T<int>(1, 2, 3, 5));
    expectSize3(series.ToSize3(), 1, 2, 3);
    // The other three components are equal, so the NaN in time alone must make the comparison
    // fail.
    const Size4T<double> withNan(0, 0, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(withNan == withNan);
}

TEST(Sizes, SettingsForms)
{
    // The height is the largest 64-bit unsigned value; a detour through a signed integer or a
    // double would change it.
    EXPECT_EQ(written(Size2T<unsigned long long>(1, 18446744073709551615ull)),
              q("<V>\n <Width class=\"uint64\" value=\"1\" />\n"
                " <Height class=\"uint64\" value=\"18446744073709551615\" />\n</V>"));
    EXPECT_EQ(written(Size4T<unsigned int>(1, 2, 3, 4)),
              q("<V>\n <Width class=\"uint32_t\" value=\"1\" />\n <Height class=\"uint32_t\" value=\"2\" />\n"
                " <Depth class=\"uint32_t\" value=\"3\" />\n <Time class=\"uint32_t\" value=\"4\" />\n</V>"));

    const Size2T<unsigned long long> big = roundTrip(Size2T<unsigned long long>(1, 18446744073709551615ull));
    expectSize2(big, 1ull, 18446744073709551615ull);
    expectSize3(roundTrip(Size3T<int>(-1, 0, intMax)), -1, 0, intMax);
    EXPECT_EQ(roundTrip(Size4T<float>(0.5f, 1, 2, 3)), Size4T<float>(0.5f, 1, 2, 3));

    // No class is looked at and a missing key reads as 0, without a report.
    bool reported = true;
    // The node exists but is empty, so the result is 0 on each axis and not the fallback of 5. The
    // flag starts as true so that a false must have been written by readNode.
    expectSize3(readNode("<root><V/></root>", Size3T<int>(5, 5, 5), &reported), 0, 0, 0);
    EXPECT_FALSE(reported);
    // The class "any" does not stop the read, and the missing Width becomes 0 rather than the
    // fallback 7.
    expectSize2(readNode(R"(<root><V class="any"><Height class="double" value="2.5"/></V></root>)",
                         Size2T<double>(7, 7)),
                0.0, 2.5);
}

TEST(Rectangle2T, DefaultIsTheEmptyRectangle)
{
    Rectangle2T<int> rectangle;
    EXPECT_EQ(rectangle.GetMin(), Point2T<int>(intMax, intMax));
    EXPECT_EQ(rectangle.GetMax(), Point2T<int>(intMin, intMin));
    EXPECT_FALSE(rectangle.IsValid());
    // A plain intMin - intMax would wrap to 1; an inverted axis counts as 0 instead. The center
    // then falls on the minimum corner.
    expectSize2(rectangle.GetSize(), 0, 0);
    EXPECT_EQ(rectangle.GetArea(), 0);
    EXPECT_EQ(rectangle.GetCenter(), Point2T<double>(intMax, intMax));

    // The minimum becomes min(intMax, 3) = 3 and the maximum max(intMin, 3) = 3, so the first
    // point sets both corners. The result is valid although its size is 0, since both bounds are
    // inclusive.
    rectangle |= Point2T<int>(3, 4);
    EXPECT_TRUE(rectangle.IsValid());
    EXPECT_EQ(rectangle, Rectangle2T<int>(3, 4, 3, 4));
    expectSize2(rectangle.GetSize(), 0, 0);
    EXPECT_TRUE(rectangle.Contains(Point2T<int>(3, 4)));

    rectangle |= Point2T<int>(-1, 10);
    EXPECT_EQ(rectangle, Rectangle2T<int>(-1, 4, 3, 10));
    // Adding an empty rectangle changes nothing: its minimum is never smaller and its maximum
    // never larger than the existing corners.
    rectangle |= Rectangle2T<int>();
    EXPECT_EQ(rectangle, Rectangle2T<int>(-1, 4, 3, 10));

    const Rectangle2T<unsigned int> unsignedEmpty;
    EXPECT_EQ(unsignedEmpty.GetMin(), Point2T<unsigned int>(4294967295u, 4294967295u));
    EXPECT_EQ(unsignedEmpty.GetMax(), Point2T<unsigned int>(0, 0));
    // The maximum starts at the lowest double, not at numeric_limits::min, which is the smallest
    // positive normal value.
    const Rectangle2T<double> doubleEmpty;
    EXPECT_EQ(doubleEmpty.GetMin().x, 1.7976931348623157e308);
    EXPECT_EQ(doubleEmpty.GetMax().y, -1.7976931348623157e308);
}

TEST(Rectangle2T, CornersAreOrderedSizesAreNot)
{
    const Rectangle2T<int> fromCoordinates(5, 7, 1, 2);
    EXPECT_EQ(fromCoordinates.GetMin(), Point2T<int>(1, 2));
    EXPECT_EQ(fromCoordinates.GetMax(), Point2T<int>(5, 7));
    EXPECT_TRUE(fromCoordinates.Contains(Point2T<int>(5, 7)));
    EXPECT_TRUE(fromCoordinates.Contains(Point2T<int>(1, 2)));
    EXPECT_FALSE(fromCoordinates.Contains(Point2T<int>(6, 7)));
    // Extents are the plain difference, 5 - 1 and 7 - 2, without adding one for the inclusive
    // border.
    expectSize2(fromCoordinates.GetSize(), 4, 5);
    EXPECT_EQ(fromCoordinates.GetArea(), 20);
    EXPECT_EQ(fromCoordinates.GetMaxDimension(), 5);
    EXPECT_EQ(fromCoordinates.GetCenter(), Point2T<double>(3, 4.5));

    // A point with a size is not reordered: the maximum is 0 + -2 = -2 on x, below the minimum.
    // Only that axis is reported as 0; the height stays 3.
    const Rectangle2T<double> inverted(Point2T<double>(0, 0), Size2T<double>(-2, 3));
    EXPECT_EQ(inverted.GetMax(), Point2T<double>(-2, 3));
    EXPECT_FALSE(inverted.IsValid());
    expectSize2(inverted.GetSize(), 0.0, 3.0);

    // Ordering compares as unsigned, so 4294967295 ends up as the maximum and is not taken for -1.
    const Rectangle2T<unsigned int> unsignedCorners(Point2T<unsigned int>(4294967295u, 0), Point2T<unsigned int>(0, 0));
    EXPECT_EQ(unsignedCorners.GetMin(), Point2T<unsigned int>(0, 0));
    EXPECT_EQ(unsignedCorners.GetMax(), Point2T<unsigned int>(4294967295u, 0));

    Rectangle2T<float> set;
    // Each axis is ordered by itself. On x, 2 and 1 swap; on y the comparison with NaN is false,
    // so the pair stays as given, with NaN as minimum and 0 as maximum.
    set.Set(Point2T<float>(2, floatNan), Point2T<float>(1, 0));
    EXPECT_EQ(set.GetMin().x, 1.0f);
    EXPECT_TRUE(std::isnan(set.GetMin().y));
    EXPECT_EQ(set.GetMax().y, 0.0f);
    EXPECT_FALSE(set.Contains(Point2T<float>(1.5f, floatNan)));
    EXPECT_FALSE(set == set);
}

TEST(Rectangle2T, IntersectionAndUnion)
{
    Rectangle2T<int> overlap(0, 0, 4, 4);
    // The larger minimum and the smaller maximum win on each axis: max(0, 2) = 2 and max(0, -1) =
    // 0, then min(4, 6) = 4 and min(4, 3) = 3.
    overlap &= Rectangle2T<int>(2, -1, 6, 3);
    EXPECT_EQ(overlap, Rectangle2T<int>(2, 0, 4, 3));

    Rectangle2T<int> disjoint(0, 0, 2, 2);
    // Without overlap the corners stay crossed, with minimum 5 and maximum 2. They are not reset
    // to the default empty rectangle, so test emptiness with IsValid and not by comparing with a
    // default one.
    disjoint &= Rectangle2T<int>(5, 5, 6, 6);
    EXPECT_EQ(disjoint.GetMin(), Point2T<int>(5, 5));
    EXPECT_EQ(disjoint.GetMax(), Point2T<int>(2, 2));
    EXPECT_FALSE(disjoint.IsValid());
    expectSize2(disjoint.GetSize(), 0, 0);
    EXPECT_EQ(disjoint.GetCenter(), Point2T<double>(5, 5));

    Rectangle2T<double> united(0, 0, 1, 1);
    united |= Rectangle2T<double>(-1, 0.5, 0.5, 3);
    EXPECT_EQ(united, Rectangle2T<double>(-1, 0, 1, 3));
    EXPECT_TRUE(united.Contains(Rectangle2T<double>(0, 0, 1, 1)));
    EXPECT_FALSE(Rectangle2T<double>(0, 0, 1, 1).Contains(united));
}

// Extents beyond the number type wrap around instead of overflowing.
TEST(Rectangle2T, ExtentsBeyondTheNumberTypeWrap)
{
    // The width is 4294967295, which wraps to -1, and the height 2147483649, which wraps to
    // -2147483647. The corners are in order, so these negative results are not turned into 0.
    const Rectangle2T<int> whole(intMin, intMin, intMax, 1);
    expectSize2(whole.GetSize(), -1, -2147483647);
    // 65536 * 65536 is 2^32, which leaves 0 in 32 bits; the unsigned case below has 65536 more and
    // keeps just that.
    EXPECT_EQ(Rectangle2T<int>(0, 0, 65536, 65536).GetArea(), 0);
    EXPECT_EQ(Rectangle2T<int>(Point2T<int>(intMax, 0), Size2T<int>(1, 0)).GetMax(), Point2T<int>(intMin, 0));
    EXPECT_EQ(Rectangle2T<unsigned int>(0, 0, 65536, 65537).GetArea(), 65536u);
}

TEST(Rectangle2T, SettingsFormAndText)
{
    const Rectangle2T<int> rectangle(1, 2, 3, 4);
    EXPECT_EQ(text(rectangle), "(1,2); (3,4)");
    EXPECT_EQ(written(rectangle),
              q("<V class=\"Rectangle\">\n <Min class=\"point2D\">\n  <X class=\"int32\" value=\"1\" />\n"
                "  <Y class=\"int32\" value=\"2\" />\n </Min>\n <Max class=\"point2D\">\n"
                "  <X class=\"int32\" value=\"3\" />\n  <Y class=\"int32\" value=\"4\" />\n </Max>\n</V>"));
    EXPECT_EQ(roundTrip(rectangle), rectangle);
    EXPECT_EQ(roundTrip(Rectangle2T<float>(0.5f, -1, 2, 3)), Rectangle2T<float>(0.5f, -1, 2, 3));
    // Reading orders the corners, so the empty rectangle comes back as the whole range.
    EXPECT_EQ(roundTrip(Rectangle2T<unsigned int>()), Rectangle2T<unsigned int>(0, 0, 4294967295u, 4294967295u));

    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("R"), Rectangle2T<int>(1, 1, 2, 2));
    doc.Set(q("R"), rectangle);
    // The second Set under the same key replaces the node's content; appending would leave two Min
    // entries.
    EXPECT_EQ(doc.GetNode(q("R"))->Count(q("Min")), 1u);
    EXPECT_EQ(doc.Get(q("R"), Rectangle2T<int>()), rectangle);

    // A node of another class without corners gives zeros, not the fallback passed in.
    EXPECT_EQ(readNode(R"(<root><V class="Rect"/></root>)", rectangle), Rectangle2T<int>(0, 0, 0, 0));
    // The minimum reads as (5,0) and the absent maximum as (0,0); ordering them afterwards moves
    // the 5 to the maximum.
    EXPECT_EQ(readNode(R"(<root><V class="Rectangle"><Min class="point2D"><X class="int32" value="5"/></Min></V></root>)",
                       rectangle),
              Rectangle2T<int>(0, 0, 5, 0));
}

TEST(Rectangle3T, SizesAreNotClamped)
{
    // The negative width survives because the size is maximum minus minimum, -1 - 0, with no
    // clamping.
    const Rectangle3T<int> box(Point3T<int>(0, 0, 0), Size3T<int>(-1, 2, 3));
    expectSize3(box.GetSize(), -1, 2, 3);
    EXPECT_EQ(box.GetMax(), Point3T<int>(-1, 2, 3));

    Rectangle3T<int> grown(Point3T<int>(4, 5, 6), Point3T<int>(1, 2, 3));
    EXPECT_EQ(grown.GetMin(), Point3T<int>(1, 2, 3));
    // SetSize keeps the minimum corner and moves the maximum: (1,2,3) plus 1 on each axis is
    // (2,3,4).
    grown.SetSize(Size3T<int>(1, 1, 1));
    EXPECT_EQ(grown.GetMax(), Point3T<int>(2, 3, 4));

    EXPECT_EQ(Rectangle3T<unsigned int>().GetSize().width, 1u); // 0 - 4294967295 wraps

    // The default int box reaches over the whole range: its extents wrap to -1.
    expectSize3(Rectangle3T<int>().GetSize(), 1, 1, 1);
    // Here intMax - intMin is 4294967295, which wraps to -1. The default box above subtracts the
    // other way round, and intMin - intMax wraps to 1.
    expectSize3(Rectangle3T<int>(Point3T<int>(intMin, 0, 0), Point3T<int>(intMax, 0, 0)).GetSize(), -1, 0, 0);
}

TEST(Rectangle3T, UnionContainmentConversionAndText)
{
    Rectangle3T<double> box;
    // The default box is empty, so this point becomes both corners before the next union widens it
    // to the origin.
    box |= Point3T<double>(1, 2, 3);
    box |= Rectangle3T<double>(Point3T<double>(0, 0, 0), Point3T<double>(1, 1, 1));
    EXPECT_EQ(box, Rectangle3T<double>(Point3T<double>(0, 0, 0), Point3T<double>(1, 2, 3)));
    EXPECT_TRUE(box.Contains(Point3T<double>(1, 2, 3)));
    EXPECT_FALSE(box.Contains(Point3T<double>(1, 2, 3.5)));
    EXPECT_TRUE(box.Contains(Rectangle3T<double>(Point3T<double>(0, 1, 1), Point3T<double>(1, 1, 2))));
    EXPECT_EQ(box.ToRectangle2(), Rectangle2T<double>(0, 0, 1, 2));

    // The corners are mixed on purpose: x and time arrive in descending order, y and z ascending,
    // and each axis is sorted by itself.
    const Rectangle4T<int> series(Point4T<int>(1, 2, 3, 4), Point4T<int>(0, 5, 6, 0));
    EXPECT_EQ(series.GetMin(), Point4T<int>(0, 2, 3, 0));
    EXPECT_EQ(series.GetMax(), Point4T<int>(1, 5, 6, 4));
    EXPECT_EQ(series.GetSize(), Size4T<int>(1, 3, 3, 4));
    EXPECT_EQ(series.ToRectangle3(), Rectangle3T<int>(Point3T<int>(0, 2, 3), Point3T<int>(1, 5, 6)));
    EXPECT_TRUE(series.Contains(Point4T<int>(1, 5, 6, 4)));
    // Only time lies outside, 5 against a maximum of 4, so containment covers the fourth axis too.
    EXPECT_FALSE(series.Contains(Point4T<int>(1, 5, 6, 5)));

    EXPECT_EQ(text(Rectangle3T<int>(Point3T<int>(1, 2, 3), Point3T<int>(4, 5, 6))), "(p1: (1,2,3) p2: (4,5,6))");
    EXPECT_EQ(text(series), "(p1: (0,2,3,0) p2: (1,5,6,4))");
}

TEST(Rectangle3T, SettingsForms)
{
    const Rectangle3T<unsigned int> box(Point3T<unsigned int>(1, 2, 3), Point3T<unsigned int>(4, 5, 6));
    // Unlike the two-dimensional form, the node itself carries no class, and the corners are
    // stored as TopLeft and BottomRight.
    EXPECT_EQ(written(box),
              q("<V>\n <TopLeft class=\"point3D\">\n  <X class=\"uint32_t\" value=\"1\" />\n"
                "  <Y class=\"uint32_t\" value=\"2\" />\n  <Z class=\"uint32_t\" value=\"3\" />\n </TopLeft>\n"
                " <BottomRight class=\"point3D\">\n  <X class=\"uint32_t\" value=\"4\" />\n"
                "  <Y class=\"uint32_t\" value=\"5\" />\n  <Z class=\"uint32_t\" value=\"6\" />\n </BottomRight>\n</V>"));
    EXPECT_EQ(roundTrip(box), box);
    const Rectangle4T<float> series(Point4T<float>(0.5f, 1, 2, 3), Point4T<float>(1, 2, 3, 4));
    EXPECT_EQ(roundTrip(series), series);

    // A missing corner is reported and keeps its value; the corners are ordered afterwards.
    bool reported = false;
    // TopLeft is absent, so (1,1,1) from the fallback stays and meets the stored (-5,9,9).
    // Ordering then swaps x alone, which gives (-5,1,1) and (1,9,9).
    const Rectangle3T<int> read = readNode(
        R"(<root><V><BottomRight class="point3D"><X class="int32" value="-5"/><Y class="int32" value="9"/>)"
        R"(<Z class="int32" value="9"/></BottomRight></V></root>)",
        Rectangle3T<int>(Point3T<int>(1, 1, 1), Point3T<int>(2, 2, 2)), &reported);
    EXPECT_TRUE(reported);
    EXPECT_EQ(read.GetMin(), Point3T<int>(-5, 1, 1));
    EXPECT_EQ(read.GetMax(), Point3T<int>(1, 9, 9));

    bool complete = true;
    // Both corner nodes are present, though empty, and that is enough for no report to be made.
    readNode("<root><V><TopLeft/><BottomRight/></V></root>", Rectangle4T<int>(), &complete);
    EXPECT_FALSE(complete);
}

} // namespace

} // namespace sizes_and_rectangles_test_file
