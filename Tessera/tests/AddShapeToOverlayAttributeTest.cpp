/*
 * Checks the text records that drawing functions append to the "Overlay" attribute. A record is a
 * run of key=value lines that starts with "Type=" and ends with an empty line. The first group
 * calls the add functions directly and compares the complete text; the second passes shape objects
 * to AddShapeToOverlayAttribute, which must yield records of the same form. The last test makes
 * sure that a refused shape leaves the existing text as it was.
 */
#include "Tessera/AddShapeToOverlayAttribute.h"
#include "Tessera/ArrowedRangeShape.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/EllipseShape.h"
#include "Tessera/PolygonShape.h"
#include "Tessera/RangeShape.h"
#include "Tessera/RectangleShape.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace add_shape_to_overlay_attribute_test_file {

namespace {

using namespace DataObjects;
using P = Math::Point2T<double>;

// Goes through toString, so it also works when the attribute holds something other than text.
QString overlay(const Attributes& attributes)
{
    return attributes.attributeValue("Overlay").toString();
}

// One call that adds a record, with the complete text it must leave in an empty attribute set.
struct RecordCase
{
    const char* label;
    std::function<void(Attributes&)> add;
    const char* expected;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.label;
}

class OverlayRecord : public ::testing::TestWithParam<RecordCase>
{
};

// Starts from a set without "Overlay", so the functions must also cope with a missing attribute.
TEST_P(OverlayRecord, IsWrittenLineByLine)
{
    AttributesContainer attributes;
    GetParam().add(attributes);
    EXPECT_EQ(overlay(attributes), QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(attributes.attributeValue("Overlay").GetType(), AttributeValue::String);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OverlayRecord,
    ::testing::Values(
        RecordCase{"line", [](Attributes& a) { addLine(a, QPointF(0, 0), QPointF(10, 5.5), 255, 2, 2, QString()); },
                   "Type=Line\nName=Line 0/0 10/5.5\nPenColor=255\nFillColor=-1\nLineWidth=2\nPoint=0 0\n"
                   "Point=10 5.5\nSArrow=0\nEArrow=1\n\n"},
        RecordCase{"line with both arrows and other bits",
                   [](Attributes& a) { addLine(a, QPointF(1234567, 0.1), QPointF(-2, 1e-7), -5, 1, 7, "l"); },
                   "Type=Line\nName=l\nPenColor=-5\nFillColor=-1\nLineWidth=1\nPoint=1.23457e+06 0.1\n"
                   "Point=-2 1e-07\nSArrow=1\nEArrow=1\n\n"},
        RecordCase{"ellipse",
                   [](Attributes& a) { addEllipse(a, QPointF(1.5, 2), 3.25f, 0.1f, 45, 1, 2, 3, QString()); },
                   "Type=Ellipse\nName=Ellipse 1.5/2 rx=3.25 ry=0.1\nPenColor=1\nFillColor=3\nLineWidth=2\n"
                   "Center=1.5 2\nXRadius=3.25\nYRadius=0.1\nRotAngle=45\n\n"},
        RecordCase{"filled rectangle",
                   [](Attributes& a) { addFilledRect(a, QRectF(1, 2, 10, 20.5), 7, 8, 9, QString()); },
                   "Type=Rect\nName=Rect 1/2 11/22.5\nPenColor=7\nFillColor=8\nLineWidth=9\nPoint=1 2\n"
                   "Point=11 22.5\n\n"},
        RecordCase{"rectangle", [](Attributes& a) { addRect(a, QRectF(0, 0, 1, 1), 7, 3, "r"); },
                   "Type=Rect\nName=r\nPenColor=7\nFillColor=-1\nLineWidth=3\nPoint=0 0\nPoint=1 1\n\n"},
        RecordCase{"polygon", [](Attributes& a) { addPolygon(a, {{0, 0}, {1.5, 2}}, 1, 2, 3, QString()); },
                   "Type=Polygon\nName=Polygon 2 points\nPenColor=1\nFillColor=3\nLineWidth=2\n"
                   "Points= 0 0 1.5 2\n\n"},
        RecordCase{"empty polygon", [](Attributes& a) { addPolygon(a, {}, 1, 2, -1, QString()); },
                   "Type=Polygon\nName=Polygon 0 points\nPenColor=1\nFillColor=-1\nLineWidth=2\nPoints=\n\n"},
        RecordCase{"text", [](Attributes& a) { addText(a, QPointF(1.5, 2), "a\nb", 12, 4, QString()); },
                   "Type=Text\nName=Text_1.52\nPenColor=4\nFillColor=-1\nFont=T\nStyle=N\nSize=12\n"
                   "Point=1.5 2\nText=a b\nFixedSize=0\n\n"},
        // A line feed in a name would start a key or a record of its own.
        RecordCase{"name with line feeds",
                   [](Attributes& a) { addRect(a, QRectF(0, 0, 1, 1), 1, 1, "x\nType=Text\n\nType=Line"); },
                   "Type=Rect\nName=x Type=Text  Type=Line\nPenColor=1\nFillColor=-1\nLineWidth=1\nPoint=0 0\n"
                   "Point=1 1\n\n"}));

TEST(Overlay, RecordsAppendToTheTextFormOfTheOldValue)
{
    AttributesContainer attributes;
    // An integer is already stored. Its text "7" is kept and the first record follows without a
    // separator, after which the attribute is a string.
    attributes.setAttributeValue("Overlay", 7);
    addRect(attributes, QRectF(0, 0, 1, 1), 1, 1, "a");
    // The empty line that ends the first record is what parts it from the second.
    addRect(attributes, QRectF(0, 0, 1, 1), 1, 1, "b");
    EXPECT_EQ(overlay(attributes), "7Type=Rect\nName=a\nPenColor=1\nFillColor=-1\nLineWidth=1\nPoint=0 0\n"
                                   "Point=1 1\n\nType=Rect\nName=b\nPenColor=1\nFillColor=-1\nLineWidth=1\n"
                                   "Point=0 0\nPoint=1 1\n\n");
    EXPECT_EQ(attributes.attributeValue("Overlay").GetType(), AttributeValue::String);
}

TEST(Overlay, ShapesBecomeRecords)
{
    struct Case
    {
        const char* label;
        std::function<void(Attributes&)> add;
        const char* expected;
    };
    // The triangle's three points become four because the first is repeated at the end, while a
    // single point is not doubled. The rectangle is given by the corners (5, 1) and (2, 7), and
    // the record holds the smallest and largest coordinates instead, 2/1 and 5/7.
    const Case cases[] = {
        {"triangle closed by its first point",
         [](Attributes& a) {
             AddShapeToOverlayAttribute(a, PolygonShape(std::vector<P>{{0, 0}, {4, 0}, {2, 3}}, true, 0), 5, 1, 6);
         },
         "Type=Polygon\nName=Polygon 4 points\nPenColor=5\nFillColor=6\nLineWidth=1\nPoints= 0 0 4 0 2 3 0 0\n\n"},
        {"one-point polygon",
         [](Attributes& a) { AddShapeToOverlayAttribute(a, PolygonShape({{1, 2}}, true, 0), 5, 1, 6); },
         "Type=Polygon\nName=Polygon 1 points\nPenColor=5\nFillColor=6\nLineWidth=1\nPoints= 1 2\n\n"},
        {"ellipse with the largest pen colour",
         [](Attributes& a) {
             // The unsigned pen colour is written as a signed number, so UINT_MAX appears as -1.
             AddShapeToOverlayAttribute(a, EllipseShape(P(1, 2), 3, 4, 30, true, 0), UINT_MAX, 2, -1);
         },
         "Type=Ellipse\nName=Ellipse 1/2 rx=3 ry=4\nPenColor=-1\nFillColor=-1\nLineWidth=2\nCenter=1 2\n"
         "XRadius=3\nYRadius=4\nRotAngle=30\n\n"},
        {"rectangle",
         [](Attributes& a) { AddShapeToOverlayAttribute(a, RectangleShape(P(5, 1), P(2, 7), true, 0), 1, 2, 3); },
         "Type=Rect\nName=Rect 2/1 5/7\nPenColor=1\nFillColor=3\nLineWidth=2\nPoint=2 1\nPoint=5 7\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh set for each case, since records append and would otherwise pile up.
        AttributesContainer attributes;
        c.add(attributes);
        EXPECT_EQ(overlay(attributes), QString::fromUtf8(c.expected));
    }
}

// Claims the polygon's identifier without being one.
class FakePolygon : public RangeShape
{
public:
    // The identifier leads to the polygon branch although the object is a plain RangeShape, so the
    // check of the actual type there has to catch it.
    QString GetTypeId() const override { return PolygonShape::GetStaticTypeId(); }
};

TEST(Overlay, RefusedShapesLeaveTheOverlayUnchanged)
{
    AttributesContainer attributes;
    // An existing record makes a partial write or a cleared attribute visible in the final
    // comparison.
    addRect(attributes, QRectF(0, 0, 1, 1), 1, 1, "kept");
    const QString before = overlay(attributes);

    // The base shape and the arrowed one have no record form and are refused by their identifier.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { AddShapeToOverlayAttribute(attributes, RangeShape(), 1, 1, 1); }),
              QStringLiteral("Shape type not supported"));
    EXPECT_EQ(thrownMessage<RTE::Exception>(
                  [&] { AddShapeToOverlayAttribute(attributes, ArrowedRangeShape(), 1, 1, 1); }),
              QStringLiteral("Shape type not supported"));
    // A wrong object behind a known identifier is reported differently from an unknown one: by
    // VerificationFailed with its own message.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { AddShapeToOverlayAttribute(attributes, FakePolygon(), 1, 1, 1); }),
              QStringLiteral("Type Id does not match to polygon type."));
    // Checked after three failed calls: the exception has to come before anything is appended.
    EXPECT_EQ(overlay(attributes), before);
}

} // namespace

} // namespace add_shape_to_overlay_attribute_test_file
