#pragma once

#include "Tessera/ArrowedRangeShape.h"
#include "Tessera/AxisShape.h"
#include "Tessera/EllipseShape.h"
#include "Tessera/LineShape.h"
#include "Tessera/MarkDefinitionShape.h"
#include "Tessera/PointShape.h"
#include "Tessera/PolygonShape.h"
#include "Tessera/RangeShape.h"
#include "Tessera/RectangleShape.h"
#include "Tessera/ShapeFactory.h"
#include "Tessera/TextShape.h"
#include "Tessera/TwoPointShape.h"

#include <memory>
#include <vector>

// Every kind the factory knows after load, in the order of registration, each with a sample
// whose fields all differ from the defaults.
struct RegisteredShapeKind
{
    QString typeId;
    DataObjects::ShapeFactory::Creator create;
    std::shared_ptr<DataObjects::ShapeBase> sample;
};

template <class Shape>
std::shared_ptr<DataObjects::ShapeBase> Named(Shape shape, const char* name)
{
    shape.SetName(QString::fromUtf8(name));
    return std::make_shared<Shape>(std::move(shape));
}

inline std::vector<RegisteredShapeKind> RegisteredShapeKinds()
{
    using namespace DataObjects;
    using P = Math::Point2T<double>;
    auto text = TextShape(QStringLiteral("Label\nsecond"), QStringLiteral("Sans"), 12.5, 30, P(4, 5));
    text.SetFontStyle(6);
    auto ellipse = EllipseShape(P(1.5, -2), 3, 4.25, 45, false, 1.5);
    return {
        {QStringLiteral("ArrowedRange"), &ArrowedRangeShape::Create,
         Named(ArrowedRangeShape(1.5, 9, 4, RangeOrientation::Vertical, false), "arrowed")},
        {QStringLiteral("AxisShape"), &AxisShape::Create,
         Named(AxisShape(QPointF(1, 2), QPointF(-3, 0.25)), "axis")},
        {QStringLiteral("Ellipse"), &EllipseShape::Create, Named(ellipse, "ellipse")},
        {QStringLiteral("Line"), &LineShape::Create,
         Named(LineShape(P(1, 2), P(3, 4), true, {0, 2}, LineShape::Vertical, true, true), "line")},
        {QStringLiteral("MarkDefinition"), &MarkDefinitionShape::Create,
         Named(MarkDefinitionShape(QPointF(1, 1), QPointF(2, 3), QPointF(-4, 5), true), "mark")},
        {QStringLiteral("Point"), &PointShape::Create, Named(PointShape(P(7.5, -1e-7)), "point")},
        {QStringLiteral("Polygon"), &PolygonShape::Create,
         Named(PolygonShape(std::vector<P>{{0, 0}, {4, 0}, {2, 3.5}}, false, 2), "polygon")},
        {QStringLiteral("Range"), &RangeShape::Create, Named(RangeShape({-1, 6.5}, false, false), "range")},
        {QStringLiteral("Rectangle"), &RectangleShape::Create,
         Named(RectangleShape(P(5, 1), P(2, 7), false, 0.5), "rectangle")},
        {QStringLiteral("Text"), &TextShape::Create, Named(text, "text")},
        {QStringLiteral("TwoPointShape"), &TwoPointShape::Create,
         Named(TwoPointShape(QPointF(0, 9), QPointF(8, 1e300)), "two points")},
    };
}
