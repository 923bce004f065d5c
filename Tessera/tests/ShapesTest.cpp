#include "ShapeTestSupport.h"

#include "Tessera/Shapes.h"

#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace shapes_test_file {

namespace {

using namespace DataObjects;
using P = Math::Point2T<double>;

const QString key = QStringLiteral("Overlay");

// Through the interface, so that shapes of different static types compare by their kinds.
bool Same(const I_Shape& a, const I_Shape& b)
{
    return a == b;
}

Shapes ReadBack(const Storage::SettingsStringBasedDocument& written)
{
    const Storage::SettingsStringBasedDocument reread(written.GetContent());
    Shapes read;
    read.DeserializeFrom(*reread.GetNode(key));
    EXPECT_FALSE(reread.HasReports());
    return read;
}

TEST(Shapes, EveryRegisteredKindComesBackEqualAndInOrder)
{
    Shapes shapes;
    for (const auto& kind : RegisteredShapeKinds())
        shapes.Add(kind.sample);
    Storage::SettingsStringBasedDocument document;
    const auto node = document.CreateNode(key);
    EXPECT_EQ(&shapes.SerializeTo(*node), node.get());
    EXPECT_TRUE(node->IsClass(QStringLiteral("Shapes")));

    const Shapes read = ReadBack(document);
    ASSERT_EQ(read.GetSize(), shapes.GetSize());
    for (std::size_t i = 0; i < read.GetSize(); ++i) {
        SCOPED_TRACE(shapes.GetShapes()[i]->GetTypeId().toStdString());
        EXPECT_TRUE(*read.GetShapes()[i] == *shapes.GetShapes()[i]);
        EXPECT_EQ(read.GetShapes()[i]->GetName(), shapes.GetShapes()[i]->GetName());
    }
}

// A stored collection written by hand from the key tables, so that reader and writer cannot
// share a misspelt key or class unseen.
const char* const storedCollection = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <Overlay class="Shapes">
    <Shape index="0" class="Rectangle">
      <Name class="string" value="box"/>
      <IsInside class="bool" value="false"/>
      <TopLeftPoint class="point2D"><X class="double" value="5"/><Y class="double" value="1"/></TopLeftPoint>
      <BottomRightPoint class="point2D"><X class="double" value="2"/><Y class="double" value="7"/></BottomRightPoint>
    </Shape>
    <Shape index="1" class="Star">
      <Name class="string" value="unknown"/>
    </Shape>
    <Shape index="2" class="Range">
      <Name class="string" value="band"/>
      <IsInside class="bool" value="true"/>
      <FixedAspectRatio class="double" value="0"/>
      <Range class="range"><min class="double" value="5"/><max class="double" value="3"/></Range>
      <Horizontal class="bool" value="false"/>
    </Shape>
    <Shape index="3" class="Line">
      <Point1 class="Point2"><x class="double" value="1"/><y class="double" value="2"/></Point1>
      <FixedDirection class="Vector2D"><V1 class="double" value="3"/><V2 class="double" value="4"/></FixedDirection>
      <Orientation class="int32" value="2"/>
      <EndArrow class="bool" value="true"/>
    </Shape>
    <Shape index="4" class="Polygon">
      <FixedAspectRatio class="double" value="0"/>
      <Points class="list" version="1">
        <item index="0" class="point2D"><X class="double" value="1"/><Y class="double" value="2"/></item>
        <item index="1" class="point2D"><X class="double" value="3"/></item>
      </Points>
    </Shape>
    <Shape index="5" class="MarkDefinition">
      <Name class="string" value="mark"/>
      <Position1 class="point2DF" version="1"><x class="double" value="1"/><y class="double" value="2"/></Position1>
      <Position3 class="point2DF" version="1"><x class="double" value="5"/><y class="double" value="6"/></Position3>
      <IsMirrored class="bool" value="true"/>
    </Shape>
    <Shape index="6" class="Text">
      <Name class="string" value="note"/>
      <Text class="string" value="hello"/>
      <FontName class="string" value="Serif"/>
      <FontSize class="double" value="9.5"/>
      <FontStyle class="int32" value="13"/>
      <Angle class="double" value="90"/>
      <Position class="point2D"><X class="double" value="-1"/><Y class="double" value="4"/></Position>
    </Shape>
  </Overlay>
</root>
)";

TEST(Shapes, ReadsTheStoredFormAndSkipsUnknownKinds)
{
    const Storage::SettingsStringBasedDocument document(QString::fromUtf8(storedCollection));
    Shapes shapes;
    shapes.DeserializeFrom(*document.GetNode(key));
    EXPECT_TRUE(document.HasReports());
    ASSERT_EQ(shapes.GetSize(), 6u);
    const auto& read = shapes.GetShapes();

    // Stored corners are kept unordered; a missing ratio reads as 1.
    RectangleShape rectangle;
    rectangle.SetName(QStringLiteral("box"));
    rectangle.SetPoints(P(5, 1), P(2, 7));
    rectangle.SetInside(false);
    rectangle.SetFixedAspectRatio(1);
    EXPECT_TRUE(Same(*read[0], rectangle));
    EXPECT_TRUE(dynamic_cast<const RectangleShape&>(*read[0]).HasFixedAspect());

    RangeShape range({3, 3}, false, true);
    range.SetName(QStringLiteral("band"));
    EXPECT_TRUE(Same(*read[1], range));

    // A direction is kept as stored; missing keys give their defaults, unnamed shapes no name.
    const auto& line = dynamic_cast<const LineShape&>(*read[2]);
    EXPECT_EQ(line.GetPoint1(), P(1, 2));
    EXPECT_EQ(line.GetPoint2(), P(0, 0));
    EXPECT_EQ(line.GetFixedDirection(), Math::Vector2T<double>(3, 4));
    EXPECT_FALSE(line.HasFixedDirection());
    EXPECT_EQ(line.GetOrientation(), LineShape::Vertical);
    EXPECT_FALSE(line.HasStartArrow());
    EXPECT_TRUE(line.HasEndArrow());
    EXPECT_EQ(line.GetName(), QString());

    const auto& polygon = dynamic_cast<const PolygonShape&>(*read[3]);
    EXPECT_EQ(polygon.GetPoints(), (std::vector<P>{{1, 2}, {3, 0}}));
    EXPECT_FALSE(polygon.HasFixedAspect());
    EXPECT_TRUE(polygon.IsInside());

    MarkDefinitionShape mark(QPointF(1, 2), QPointF(), QPointF(5, 6), true);
    mark.SetName(QStringLiteral("mark"));
    EXPECT_TRUE(Same(*read[4], mark));

    // The stored style is not masked.
    const auto& text = dynamic_cast<const TextShape&>(*read[5]);
    EXPECT_EQ(text.FontStyle(), 13);
    TextShape expected(QStringLiteral("hello"), QStringLiteral("Serif"), 9.5, 90, P(-1, 4));
    expected.SetName(QStringLiteral("note"));
    EXPECT_FALSE(text == expected);
    expected.SetFontStyle(5);
    EXPECT_EQ(expected.FontStyle(), 5);
    auto restyled = text;
    restyled.SetFontStyle(text.FontStyle());
    EXPECT_TRUE(restyled == expected);
}

TEST(Shapes, ReadingAppendsOrEmptiesOnAnotherClass)
{
    Storage::SettingsStringBasedDocument document;
    Shapes stored;
    stored.Add(std::make_shared<PointShape>(P(1, 1)));
    stored.SerializeTo(*document.CreateNode(key));

    Shapes shapes;
    shapes.Add(std::make_shared<PointShape>(P(9, 9)));
    shapes.DeserializeFrom(*document.GetNode(key));
    ASSERT_EQ(shapes.GetSize(), 2u);
    EXPECT_TRUE(Same(*shapes.GetShapes()[1], PointShape(P(1, 1))));

    const auto other = document.CreateNode(QStringLiteral("Other"));
    other->SetClass(QStringLiteral("Shape"));
    shapes.DeserializeFrom(*other);
    EXPECT_TRUE(shapes.IsEmpty());
}

TEST(Shapes, APlainShapeChildIsReplacedByTheCollection)
{
    Storage::SettingsStringBasedDocument document;
    const auto node = document.CreateNode(key);
    node->Set(QStringLiteral("Shape"), 5);

    Shapes shapes;
    shapes.Add(std::make_shared<PointShape>(P(1, 2)));
    shapes.Add(std::make_shared<EllipseShape>(P(3, 4), 1, 2, 0, true, 0));
    shapes.SerializeTo(*node);

    const Shapes read = ReadBack(document);
    ASSERT_EQ(read.GetSize(), 2u);
    EXPECT_TRUE(*read.GetShapes()[0] == *shapes.GetShapes()[0]);
    EXPECT_TRUE(*read.GetShapes()[1] == *shapes.GetShapes()[1]);

    const auto emptied = document.CreateNode(QStringLiteral("Emptied"));
    emptied->Set(QStringLiteral("Shape"), 5);
    Shapes().SerializeTo(*emptied);
    EXPECT_FALSE(emptied->Contains(QStringLiteral("Shape")));
}

TEST(Shapes, CopiesShareTheShapes)
{
    Shapes shapes;
    shapes.Add(std::make_shared<PointShape>());
    const Shapes copy = shapes;
    shapes.GetShapes()[0]->SetName(QStringLiteral("renamed"));
    EXPECT_EQ(copy.GetShapes()[0]->GetName(), QStringLiteral("renamed"));
}

} // namespace

} // namespace shapes_test_file
