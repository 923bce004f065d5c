/*
 * Tests the shape classes one kind at a time: what their constructors and setters do to the values
 * given, and how shapes compare, clone, move and pass through a settings node. The kinds differ on
 * purpose in these tests, for example in the tolerance of their equality, in whether a name counts
 * or is stored, and in what a clone leaves out. Sweeps over the registered kinds check shared
 * behaviour, while tables of labelled cases hold the exceptions.
 */
#include "ShapeTestSupport.h"

#include "Tessera/AngleMeasurementShape.h"
#include "Tessera/PolylineShape.h"

#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace shape_kinds_test_file {

namespace {

using namespace DataObjects;
using P = Math::Point2T<double>;
using V = Math::Vector2T<double>;

// A fresh node of an in-memory document.
struct Node
{
    // Must stay declared before node: members are initialised in the order of declaration, and
    // node is created from this document.
    Storage::SettingsStringBasedDocument document;
    std::shared_ptr<Storage::Settings> node = document.CreateNode(QStringLiteral("Shape"));
};

TEST(ShapeKinds, RectangleOrdersCornersOnlyWhenBuilt)
{
    // The constructor sorts each coordinate on its own: x gives 2 and 5, y gives 1 and 7, so
    // neither given point is a corner of the result.
    RectangleShape rectangle(P(5, 1), P(2, 7), true, 0);
    EXPECT_EQ(rectangle.GetTopLeftPoint(), P(2, 1));
    EXPECT_EQ(rectangle.GetBottomRightPoint(), P(5, 7));
    // The size counts both edges: 5 - 2 + 1 = 4 and 7 - 1 + 1 = 7.
    EXPECT_EQ(rectangle.GetSize(), Math::Size2T<double>(4, 7));

    // SetPoints keeps the points as given, so the width can turn negative: 2 - 5 + 1 = -2.
    rectangle.SetPoints(P(5, 1), P(2, 7));
    EXPECT_EQ(rectangle.GetTopLeftPoint(), P(5, 1));
    EXPECT_EQ(rectangle.GetSize(), Math::Size2T<double>(-2, 7));

    const auto clone = rectangle.Clone();
    // The clone has its corners in order again, so it need not match a shape whose points were set
    // in another order.
    EXPECT_EQ(dynamic_cast<const RectangleShape&>(*clone).GetTopLeftPoint(), P(2, 1));
}

TEST(ShapeKinds, LineDirectionIsNormalisedWhenSetButNotWhenRead)
{
    EXPECT_EQ(LineShape().GetFixedDirection(), V(1, 0));
    // The vector (3, 4) has length 5 and is kept as (0.6, 0.8).
    LineShape line(P(0, 0), P(1, 1), true, V(3, 4), LineShape::Free, false, false);
    EXPECT_EQ(line.GetFixedDirection(), V(0.6, 0.8));
    line.SetFixedDirection(V(0, -2));
    EXPECT_EQ(line.GetFixedDirection(), V(0, -1));
    // A zero vector has no direction and is stored as it is, without a division by its length.
    line.SetFixedDirection(V(0, 0));
    EXPECT_EQ(line.GetFixedDirection(), V(0, 0));
    const LineShape fromInts(Math::Point2T<int>(1, 2), Math::Point2T<int>(3, 4), false, V(2, 0), LineShape::Free,
                             true, false);
    EXPECT_EQ(fromInts.GetPoint2(), P(3, 4));
    EXPECT_EQ(fromInts.GetFixedDirection(), V(1, 0));

    Node stored;
    // Written straight into the node, past the setter, so that the reader meets a direction that
    // isn't of length 1.
    stored.node->Set(QStringLiteral("FixedDirection"), V(3, 4));
    LineShape read(P(0, 0), P(0, 0), false, V(1, 0), LineShape::Horizontal, true, false);
    read.DeserializeFrom(*stored.node);
    EXPECT_EQ(read.GetFixedDirection(), V(3, 4));
    // The node has no orientation, and reading resets it to Free instead of keeping Horizontal.
    EXPECT_EQ(read.GetOrientation(), LineShape::Free);
    EXPECT_TRUE(read.HasStartArrow());
    // Cloning does normalise, so the clone of a shape read this way holds another direction than
    // the shape itself.
    EXPECT_EQ(dynamic_cast<const LineShape&>(*read.Clone()).GetFixedDirection(), V(0.6, 0.8));
}

TEST(ShapeKinds, StoredRangesKeepTheMinimumBelowTheMaximum)
{
    struct Case
    {
        const char* label;
        bool hasRange;
        const char* rangeClass;
        std::vector<std::pair<const char*, double>> values;
        RTE::RangeT<double> expected;
    };
    // A missing bound counts as 0, and a minimum above the maximum is lowered to it: 5 and 3 give
    // {3, 3}, and 5 alone gives {0, 0}. A node of another class is treated as if there were no
    // range.
    const Case cases[] = {
        {"ordered", true, "range", {{"min", -1}, {"max", 2}}, {-1, 2}},
        {"reversed", true, "range", {{"min", 5}, {"max", 3}}, {3, 3}},
        {"minimum alone", true, "range", {{"min", 5}}, {0, 0}},
        {"maximum alone", true, "range", {{"max", 4}}, {0, 4}},
        {"other class", true, "interval", {{"min", 1}, {"max", 2}}, {0, 0}},
        {"no range", false, "", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node stored;
        if (c.hasRange) {
            const auto range = stored.node->CreateNode(QStringLiteral("Range"));
            range->SetClass(QString::fromUtf8(c.rangeClass));
            for (const auto& [name, value] : c.values)
                range->Set(QString::fromUtf8(name), value);
        }
        // Starts from a range that no case expects, so a reader that left the old range in place
        // would fail, even where nothing is stored.
        RangeShape shape({7, 8}, false, true);
        shape.DeserializeFrom(*stored.node);
        EXPECT_EQ(shape.GetRange(), c.expected);
        EXPECT_TRUE(shape.IsHorizontal());
    }
}

TEST(ShapeKinds, FontStyleKeepsItalicUnderlineAndBold)
{
    TextShape text;
    // Only the three lowest bits are kept: 13 is 8 + 4 + 1, which leaves 5. In the same way -1,
    // with all its bits set, leaves 7.
    text.SetFontStyle(13);
    EXPECT_EQ(text.FontStyle(), 5);
    EXPECT_TRUE(text.IsItalic());
    EXPECT_FALSE(text.IsUnderline());
    EXPECT_TRUE(text.IsBold());
    text.SetFontStyle(-1);
    EXPECT_EQ(text.FontStyle(), 7);
}

TEST(ShapeKinds, EqualityToleranceByKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* label;
        std::shared_ptr<ShapeBase> a;
        std::shared_ptr<ShapeBase> b;
        bool equal;
    };
    // Each of these helpers varies a single value, so a case turns on that value alone.
    auto ellipse = [](double xRadius) { return std::make_shared<EllipseShape>(P(0, 0), xRadius, 2, 0, true, 0); };
    auto rectangle = [](double ratio) { return std::make_shared<RectangleShape>(P(0, 0), P(1, 1), true, ratio); };
    auto polyline = [](const char* name) {
        auto shape = std::make_shared<PolylineShape>(std::vector<P>{{1, 2}, {3, 4}}, true, false);
        shape->SetName(QString::fromUtf8(name));
        return shape;
    };
    // Pairs of cases bracket each tolerance: ellipse radii between 1e-6 and 1e-4, ratios between
    // 5e-6 and 2e-5, axis positions between 1e-13 and 1e-9. Points compare exactly, so even 1e-13
    // separates them, and a NaN coordinate makes a point unequal to its like. Names count for
    // points but not for polylines.
    const Case cases[] = {
        {"ellipse radii 1e-6 apart", ellipse(1), ellipse(1.000001), true},
        {"ellipse radii 1e-4 apart", ellipse(1), ellipse(1.0001), false},
        {"ratios 5e-6 apart", rectangle(1), rectangle(1.000005), true},
        {"ratios 2e-5 apart", rectangle(1), rectangle(1.00002), false},
        {"axis positions 1e-13 apart", std::make_shared<AxisShape>(QPointF(1, 0), QPointF(2, 2)),
         std::make_shared<AxisShape>(QPointF(1 + 1e-13, 0), QPointF(2, 2)), true},
        {"axis positions 1e-9 apart", std::make_shared<AxisShape>(QPointF(1, 0), QPointF(2, 2)),
         std::make_shared<AxisShape>(QPointF(1 + 1e-9, 0), QPointF(2, 2)), false},
        {"point positions 1e-13 apart", std::make_shared<PointShape>(P(1, 0)),
         std::make_shared<PointShape>(P(1 + 1e-13, 0)), false},
        {"NaN point", std::make_shared<PointShape>(P(nan, 0)), std::make_shared<PointShape>(P(nan, 0)), false},
        {"polylines named apart", polyline("a"), polyline("b"), true},
        {"points named apart", std::make_shared<PointShape>(P(1, 1)),
         [] {
             // Built in a lambda that is called on the spot, since the name can be set just by a
             // statement after construction.
             auto shape = std::make_shared<PointShape>(P(1, 1));
             shape->SetName(QStringLiteral("b"));
             return shape;
         }(),
         false},
        {"axis and two-point", std::make_shared<AxisShape>(), std::make_shared<TwoPointShape>(), false},
        {"range and arrowed range", std::make_shared<RangeShape>(), std::make_shared<ArrowedRangeShape>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both operators and both operand orders are checked, so that equality stays symmetric,
        // also between shapes of two kinds.
        EXPECT_EQ(*c.a == *c.b, c.equal);
        EXPECT_EQ(*c.a != *c.b, !c.equal);
        EXPECT_EQ(*c.b == *c.a, c.equal);
    }
    // Shapes of two kinds compare as they are, without a view through the base.
    EXPECT_FALSE(AxisShape() == TwoPointShape());
    EXPECT_TRUE(TwoPointShape() != AxisShape());
}

TEST(ShapeKinds, ClonesHaveNoNameAndKeepTheirKind)
{
    for (const auto& kind : RegisteredShapeKinds()) {
        SCOPED_TRACE(kind.typeId.toStdString());
        const auto clone = kind.sample->Clone();
        EXPECT_EQ(clone->GetTypeId(), kind.typeId);
        EXPECT_EQ(clone->GetName(), QString());
        // The clone comes without a name, and for some kinds the name is part of equality, so it
        // is given back before the comparison.
        clone->SetName(kind.sample->GetName());
        EXPECT_TRUE(*clone == *kind.sample);
    }
    RangeShape range({1, 2}, true, false);
    // A clone of a range doesn't take over the fixed ratio: 2 is set here and 0 is found in the
    // clone.
    range.SetFixedAspectRatio(2);
    const auto clone = range.Clone();
    EXPECT_EQ(dynamic_cast<const RangeShape&>(*clone).GetFixedAspectRatio(), 0);
    EXPECT_FALSE(dynamic_cast<const RangeShape&>(*clone).IsInside());

    PolylineShape polyline({{1, 2}}, true, true);
    // The owning pointer needs a name of its own, because the reference below is valid just as
    // long as it lives.
    const auto polylineCopy = polyline.Clone();
    const auto& polylineClone = dynamic_cast<const PolylineShape&>(*polylineCopy);
    EXPECT_EQ(polylineClone.getPoints(), polyline.getPoints());
    // The clone takes the points but neither arrow, although both are set on the original.
    EXPECT_FALSE(polylineClone.hasStartArrow() || polylineClone.hasEndArrow());
}

TEST(ShapeKinds, MovingPointListsLeavesTheSourceEmpty)
{
    const std::vector<P> points{{1, 2}, {3, 4}};
    PolygonShape polygon(points, false, 2);
    polygon.SetName(QStringLiteral("p"));
    const PolygonShape moved(std::move(polygon));
    EXPECT_EQ(moved.GetPoints(), points);
    // Just the point list leaves the source. Its name and its outside setting are still there
    // afterwards.
    EXPECT_EQ(polygon.GetPointCount(), 0u);
    EXPECT_EQ(polygon.GetName(), QStringLiteral("p"));
    EXPECT_FALSE(polygon.IsInside());

    PolylineShape polyline(points, true, false);
    PolylineShape target;
    // Assignment replaces the arrows as well as the points: target began as a default polyline and
    // now has the start arrow.
    target = std::move(polyline);
    EXPECT_EQ(target.getPoints(), points);
    EXPECT_TRUE(target.hasStartArrow());
    EXPECT_EQ(polyline.getPointCount(), 0u);

    AngleMeasurementShape angle(points);
    const AngleMeasurementShape movedAngle(std::move(angle));
    EXPECT_EQ(movedAngle.getPoints(), points);
    EXPECT_EQ(angle.getPointCount(), 0u);

    // Other kinds copy when moved.
    TextShape text(QStringLiteral("kept"), QStringLiteral("Sans"), 1, 0, P());
    const TextShape movedText(std::move(text));
    EXPECT_EQ(text.GetText(), QStringLiteral("kept"));
}

TEST(ShapeKinds, AngleMeasurementPointsAppendOrReplace)
{
    AngleMeasurementShape angle;
    // The list is empty, so the second point is appended and lands at index 0.
    angle.setPoint2(1, 2);
    EXPECT_EQ(angle.getPoints(), (std::vector<P>{{1, 2}}));
    // Index 0 is taken by now, so this replaces (1, 2) instead of moving it up.
    angle.setPoint1(3, 4);
    EXPECT_EQ(angle.getPoints(), (std::vector<P>{{3, 4}}));
    // With one entry present, the third point is appended as the second. The next call finds two
    // entries and appends (7, 8) as the third.
    angle.setPoint3(5, 6);
    angle.setPoint3(7, 8);
    EXPECT_EQ(angle.getPoints(), (std::vector<P>{{3, 4}, {5, 6}, {7, 8}}));
    angle.setPoint2(0, 0);
    angle.translate(1, -1);
    // Point 2 was replaced by (0, 0) before the shift by (1, -1), so (3, 4), (0, 0), (7, 8) become
    // (4, 3), (1, -1), (8, 7).
    EXPECT_EQ(angle.getPoints(), (std::vector<P>{{4, 3}, {1, -1}, {8, 7}}));

    EXPECT_EQ(AngleMeasurementShape().pointsToString(), QString());
    // Numbers are written in their short form, 0.5 without trailing zeros, and 1e-7 with an
    // exponent of two digits.
    EXPECT_EQ(AngleMeasurementShape({{1, 2}, {0.5, 1e-7}}).pointsToString(),
              QStringLiteral("Point1: (1, 2), Point2: (0.5, 1e-07)"));
}

TEST(ShapeKinds, PolylineAndAngleStoreNeitherNameNorClass)
{
    PolylineShape polyline({{1, 2}, {3, 4}}, true, false);
    polyline.SetName(QStringLiteral("route"));
    Node stored;
    polyline.SerializeTo(*stored.node);
    EXPECT_EQ(stored.node->GetChildrenNames(),
              (QStringList{QStringLiteral("Points"), QStringLiteral("StartArrow"), QStringLiteral("EndArrow")}));
    EXPECT_EQ(stored.node->GetClass(), QString());

    PolylineShape read;
    read.SetName(QStringLiteral("kept"));
    // Set against the stored value on purpose: the node holds false for the end arrow, and reading
    // has to overwrite the true given here.
    read.enableEndArrow(true);
    read.DeserializeFrom(*stored.node);
    EXPECT_TRUE(read == polyline);
    // No name is stored for polylines, so reading leaves the current one alone. The equality above
    // holds although the names are "kept" and "route".
    EXPECT_EQ(read.GetName(), QStringLiteral("kept"));

    AngleMeasurementShape angle({{1, 2}});
    Node angleNode;
    angle.SerializeTo(*angleNode.node);
    EXPECT_EQ(angleNode.node->GetChildrenNames(), QStringList{QStringLiteral("Points")});
    AngleMeasurementShape angleRead;
    angleRead.DeserializeFrom(*angleNode.node);
    EXPECT_TRUE(angleRead == angle);
}

TEST(ShapeKinds, ShapeOfAnotherClassLosesItsNameButReadsItsKeys)
{
    Node stored;
    PointShape(P(3, 4)).SerializeTo(*stored.node);
    stored.node->Set(QStringLiteral("Name"), QStringLiteral("stored"));
    // Set after serialising, so that the node holds a point's keys under the class of another
    // shape.
    stored.node->SetClass(QStringLiteral("Ellipse"));
    PointShape read;
    read.SetName(QStringLiteral("old"));
    read.DeserializeFrom(*stored.node);
    // The name is cleared: neither the stored one nor the old one remains. The coordinates are
    // read regardless of the class.
    EXPECT_EQ(read.GetName(), QString());
    EXPECT_EQ(read.GetPoint(), P(3, 4));
}

TEST(ShapeKinds, AreaDefaultsAndFixedAspect)
{
    const EllipseShape ellipse;
    EXPECT_TRUE(ellipse.IsInside());
    EXPECT_EQ(ellipse.GetFixedAspectRatio(), 0);
    EXPECT_FALSE(ellipse.HasFixedAspect());

    EllipseShape changed;
    changed.SetOutside(true);
    EXPECT_FALSE(changed.IsInside());
    changed.SetFixedAspectRatio(std::numeric_limits<double>::quiet_NaN());
    // A ratio of 0 stands for no fixed aspect. NaN is unequal to 0 and so counts as a fixed one.
    EXPECT_TRUE(changed.HasFixedAspect());

    const ArrowedRangeShape arrowed;
    EXPECT_EQ(arrowed.GetOrientation(), RangeOrientation::Horizontal);
}

} // namespace

} // namespace shape_kinds_test_file
