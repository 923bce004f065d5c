/*
 * Checks the box type on doubles, floats and ints: how its constructors and setters keep the
 * corners in order, what it measures, how containment works and how it is stored as settings. Most
 * constructors sort the bounds of each axis, but the one from centre and size does not, so it can
 * give an empty box. A default box is empty on each axis. The int cases pin down truncating
 * division and wrap-around at the limits.
 */
#include "GeometryTestSupport.h"

#include "Keel/BoundingBoxT.h"

#include <limits>
#include <type_traits>
#include <utility>

namespace bounding_box_t_test_file {

namespace {

using namespace GeometryTest;
using Math::BoundingBoxT;
using Math::Point3T;
using Math::Size3T;
using RTE::RangeT;

// Particle-field bounds are copied as plain bytes.
static_assert(sizeof(BoundingBoxT<float>) == 24);
// Copying as bytes needs a trivially copyable type; the 24 bytes checked above are six floats
// without padding.
static_assert(std::is_standard_layout_v<BoundingBoxT<float>> && std::is_trivially_copyable_v<BoundingBoxT<float>>);

using P = Point3T<double>;
using B = BoundingBoxT<double>;

// The two corners, for comparisons of whole boxes.
template <class T>
std::pair<Point3T<T>, Point3T<T>> corners(const BoundingBoxT<T>& box)
{
    return {box.GetMin(), box.GetMax()};
}

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

TEST(BoundingBoxT, DefaultBoxIsEmptyOnEveryAxis)
{
    const B box;
    EXPECT_TRUE(box.IsEmpty());
    // Min holds the largest finite value and Max the lowest, so the corners are inverted, and the
    // extents read 0 instead of a huge negative number.
    EXPECT_EQ(box.GetMin(), P(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308));
    EXPECT_EQ(box.GetMax(), P(-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308));
    EXPECT_EQ(box.GetWidth(), 0.0);
    EXPECT_EQ(box.GetArea(), 0.0);
    EXPECT_EQ(box.GetMaxDimension(), 0.0);
    // The range of an empty box spans all finite doubles, so emptiness cannot be read from it.
    EXPECT_EQ(box.GetRangeX(), RangeT<double>(-1.7976931348623157e308, 1.7976931348623157e308));

    const BoundingBoxT<float> floats;
    EXPECT_EQ(floats.GetMin().z, 3.4028235e38f);
    EXPECT_EQ(floats.GetMax().z, -3.4028235e38f);
    const BoundingBoxT<int> ints;
    EXPECT_EQ(ints.GetMin(), Point3T<int>(intMax, intMax, intMax));
    EXPECT_EQ(ints.GetMax(), Point3T<int>(intMin, intMin, intMin));
    // intMax + intMin is -1, and half of that truncates to 0.
    EXPECT_EQ(ints.GetCenter(), Point3T<int>(0, 0, 0));
}

TEST(BoundingBoxT, ConstructorsOrderTheBoundsButCentreAndSize)
{
    const B corners(P(1, 5, 2), P(3, 0, 2));
    EXPECT_EQ(corners.GetMin(), P(1, 0, 2));
    EXPECT_EQ(corners.GetMax(), P(3, 5, 2));
    // A box that is flat on one axis has no volume, but it is not empty.
    EXPECT_FALSE(corners.IsEmpty());
    EXPECT_EQ(corners.GetDepth(), 0.0);
    EXPECT_EQ(corners.GetArea(), 0.0);
    EXPECT_EQ(corners.GetMaxDimension(), 5.0);

    // The six numbers are pairs for x, y and z, and each pair is sorted: 4, -4 becomes -4 to 4.
    const B bounds(4, -4, 1, 2, 9, 3);
    EXPECT_EQ(bounds.GetMin(), P(-4, 1, 3));
    EXPECT_EQ(bounds.GetMax(), P(4, 2, 9));
    const B ranges(RangeT<double>(2, 1), RangeT<double>(0, 5), RangeT<double>(7, 7));
    EXPECT_EQ(ranges.GetMin(), P(1, 0, 7));
    EXPECT_EQ(ranges.GetMax(), P(2, 5, 7));

    // Half of 3 is 1 in ints, so the corners are 4 and 6 and the width is 2. With doubles the same
    // size gives 3.5 and 6.5.
    const BoundingBoxT<int> intBox(Point3T<int>(5, 5, 5), Size3T<int>(3, 3, 3));
    EXPECT_EQ(intBox.GetMin(), Point3T<int>(4, 4, 4));
    EXPECT_EQ(intBox.GetMax(), Point3T<int>(6, 6, 6));
    EXPECT_EQ(intBox.GetWidth(), 2);
    const B doubleBox(P(5, 5, 5), Size3T<double>(3, 3, 3));
    EXPECT_EQ(doubleBox.GetMin(), P(3.5, 3.5, 3.5));
    EXPECT_EQ(doubleBox.GetMax(), P(6.5, 6.5, 6.5));
    // A height of -2 gives a lower bound of 0 + 1 and an upper bound of 0 - 1. One inverted axis
    // is enough to make the box empty.
    const B negative(P(0, 0, 0), Size3T<double>(2, -2, 2));
    EXPECT_EQ(negative.GetMin().y, 1.0);
    EXPECT_EQ(negative.GetMax().y, -1.0);
    EXPECT_TRUE(negative.IsEmpty());
}

TEST(BoundingBoxT, SettersOfOneCornerMoveTheOther)
{
    const B box(P(0, 0, 0), P(5, 5, 5));
    B raised = box;
    // The new x of 10 lies beyond the old maximum of 5, which is raised to 10; the other axes stay
    // as they were.
    raised.SetMin(P(10, 0, 0));
    EXPECT_EQ(raised.GetMin(), P(10, 0, 0));
    EXPECT_EQ(raised.GetMax(), P(10, 5, 5));
    B lowered = box;
    lowered.SetMax(P(-1, 5, 5));
    EXPECT_EQ(lowered.GetMin(), P(-1, 0, 0));
    EXPECT_EQ(lowered.GetMax(), P(-1, 5, 5));

    B axes;
    // The setters for one axis sort their arguments, so 3, 1 is stored as 1 to 3.
    axes.SetBoundsX(3, 1);
    axes.SetBoundsY(-2, 2);
    axes.SetBoundsZ(0, 0);
    EXPECT_EQ(corners(axes), corners(B(1, 3, -2, 2, 0, 0)));
}

TEST(BoundingBoxT, MeasuresAndRanges)
{
    const B box(P(-1, 0, 2), P(3, 2, 8));
    EXPECT_EQ(box.GetWidth(), 4.0);
    EXPECT_EQ(box.GetHeight(), 2.0);
    EXPECT_EQ(box.GetDepth(), 6.0);
    EXPECT_EQ(box.GetSize().depth, 6.0);
    // GetArea multiplies all three extents: 4 * 2 * 6 = 48.
    EXPECT_EQ(box.GetArea(), 48.0);
    EXPECT_EQ(box.GetMaxDimension(), 6.0);
    EXPECT_EQ(box.GetCenter(), P(1, 1, 5));
    EXPECT_EQ(box.GetRangeY(), RangeT<double>(0, 2));
    EXPECT_EQ(box.GetRangeZ(), RangeT<double>(2, 8));
    // Int centres truncate toward zero: -3 / 2 gives -1, 3 / 2 gives 1 and 1 / 2 gives 0.
    EXPECT_EQ(BoundingBoxT<int>(Point3T<int>(-3, 0, 0), Point3T<int>(0, 3, 1)).GetCenter(), Point3T<int>(-1, 1, 0));
}

// Integer extents, volumes and centre-and-size corners wrap around instead of overflowing.
TEST(BoundingBoxT, IntegerArithmeticWraps)
{
    const BoundingBoxT<int> whole(Point3T<int>(intMin, 0, 0), Point3T<int>(intMax, 65536, 65536));
    // intMax - intMin is 2^32 - 1, which wraps to -1. Times 65536 * 65536 that is -2^32, which
    // wraps to 0.
    EXPECT_EQ(whole.GetWidth(), -1);
    EXPECT_EQ(whole.GetArea(), 0);
    EXPECT_EQ(whole.GetCenter(), Point3T<int>(0, 32768, 32768));
    // Half the size is 2, 2 and -2^30. intMax + 2 wraps to intMin + 1, and intMin - 2 wraps to
    // intMax - 1.
    const BoundingBoxT<int> edge(Point3T<int>(intMax, intMin, 0), Size3T<int>(4, 4, intMin));
    EXPECT_EQ(edge.GetMax(), Point3T<int>(intMin + 1, intMin + 2, -(1 << 30)));
    EXPECT_EQ(edge.GetMin(), Point3T<int>(intMax - 2, intMax - 1, 1 << 30));
}

TEST(BoundingBoxT, Containment)
{
    const B box(P(0, 0, 0), P(10, 10, 10));
    EXPECT_TRUE(box.Contains(box));
    // Shared faces count as inside, as the x range of 0 to 10 shows.
    EXPECT_TRUE(box.Contains(B(P(0, 2, 3), P(10, 10, 4))));
    EXPECT_FALSE(box.Contains(B(P(0, 2, 3), P(10, 10.5, 4))));
    EXPECT_TRUE(box.Contains(B()));
    // The constructor sorts these corners, so this is the box from 0 to 1 and not an empty one.
    EXPECT_TRUE(B(P(1, 1, 1), P(0, 0, 0)).Contains(B()));

    EXPECT_TRUE(box.PartiallyContains(B(P(5, 5, 5), P(15, 15, 15))));
    EXPECT_TRUE(box.PartiallyContains(B(P(-5, -5, -5), P(5, 5, 5))));
    // These boxes overlap, but neither the lower nor the upper corner of the second lies within
    // the first, and that is what the test goes by.
    EXPECT_FALSE(box.PartiallyContains(B(P(-5, 5, 5), P(15, 15, 15))));
    EXPECT_FALSE(box.PartiallyContains(B(P(11, 5, 5), P(15, 15, 15))));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so x fails although y and z lie inside.
    EXPECT_FALSE(box.PartiallyContains(B(nan, nan, 1, 2, 1, 2)));
}

TEST(BoundingBoxT, SettingsForm)
{
    const BoundingBoxT<float> box(Point3T<float>(0.5f, -1, 2), Point3T<float>(1, 2, 3));
    EXPECT_EQ(corners(roundTrip(box)), corners(box));
    EXPECT_EQ(corners(roundTrip(BoundingBoxT<int>(-5, 5, intMin, intMax, 0, 0))),
              corners(BoundingBoxT<int>(-5, 5, intMin, intMax, 0, 0)));
    EXPECT_EQ(written(BoundingBoxT<int>(1, 2, 3, 4, 5, 6)),
              q("<V class=\"BoundingBox\">\n <Min class=\"point3D\">\n  <X class=\"int32\" value=\"1\" />\n"
                "  <Y class=\"int32\" value=\"3\" />\n  <Z class=\"int32\" value=\"5\" />\n </Min>\n"
                " <Max class=\"point3D\">\n  <X class=\"int32\" value=\"2\" />\n  <Y class=\"int32\" value=\"4\" />\n"
                "  <Z class=\"int32\" value=\"6\" />\n </Max>\n</V>"));

    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("Box"), B(P(0, 0, 0), P(1, 1, 1)));
    // Setting the same name again replaces the stored box; neither the node nor its corners are
    // added twice.
    doc.Set(q("Box"), B(P(2, 2, 2), P(3, 3, 3)));
    EXPECT_EQ(doc.Count(q("Box")), 1u);
    EXPECT_EQ(doc.GetNode(q("Box"))->Count(q("Min")), 1u);
    EXPECT_EQ(doc.GetNode(q("Box"))->Count(q("Max")), 1u);
    EXPECT_EQ(corners(doc.Get(q("Box"), B())), corners(B(P(2, 2, 2), P(3, 3, 3))));

    // A node of class Box instead of BoundingBox reads as a box of zeros, not as the values passed
    // along.
    EXPECT_EQ(corners(readNode(R"(<root><V class="Box"/></root>)", box)), corners(BoundingBoxT<float>(0, 0, 0, 0, 0, 0)));
    // The missing Max reads as zeros and the corners are then sorted, so the stored Min of 1 ends
    // up as the maximum.
    const B onlyMin = readNode(R"(<root><V class="BoundingBox"><Min class="point3D"><X class="double" value="1"/>)"
                               R"(<Y class="double" value="1"/><Z class="double" value="1"/></Min></V></root>)",
                               B());
    EXPECT_EQ(onlyMin.GetMin(), P(0, 0, 0));
    EXPECT_EQ(onlyMin.GetMax(), P(1, 1, 1));
}

} // namespace

} // namespace bounding_box_t_test_file
