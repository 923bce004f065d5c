/*
 * Implements a line shape with a point list and a flag for an arrow at either end. Moving takes
 * the points but copies the base part and the flags. Comparing, storing and reading deal with
 * these three members alone and do not call ShapeBase.
 */
#include "Tessera/PolylineShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

namespace {
const QString pointsKey = QStringLiteral("Points");
const QString startArrowKey = QStringLiteral("StartArrow");
const QString endArrowKey = QStringLiteral("EndArrow");
} // namespace

PolylineShape::PolylineShape(const std::vector<Math::Point2T<double>>& points, bool startArrow, bool endArrow)
    : m_points(points), m_startArrow(startArrow), m_endArrow(endArrow)
{
}

PolylineShape::PolylineShape(std::vector<Math::Point2T<double>>&& points, bool startArrow, bool endArrow)
    : m_points(std::move(points)), m_startArrow(startArrow), m_endArrow(endArrow)
{
}

PolylineShape::PolylineShape(PolylineShape&& other) noexcept
    : ShapeBase(other), m_startArrow(other.m_startArrow), m_endArrow(other.m_endArrow)
{
    // The list of the new shape is empty until this swap, which is what leaves the source without
    // points.
    m_points.swap(other.m_points);
}

PolylineShape& PolylineShape::operator=(PolylineShape&& other) noexcept
{
    // Without this test, assigning a shape to itself would reach the clear below and lose its
    // points.
    if (this != &other) {
        ShapeBase::operator=(other);
        m_points = std::move(other.m_points);
        other.m_points.clear();
        m_startArrow = other.m_startArrow;
        m_endArrow = other.m_endArrow;
    }
    return *this;
}

QString PolylineShape::GetStaticTypeId()
{
    return QStringLiteral("Polyline");
}

QString PolylineShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool PolylineShape::operator==(const I_Shape& other) const
{
    // Null for any other kind of shape, which makes the result false before a member is read.
    const auto* shape = dynamic_cast<const PolylineShape*>(&other);
    return shape != nullptr && m_points == shape->m_points && m_startArrow == shape->m_startArrow &&
           m_endArrow == shape->m_endArrow;
}

std::unique_ptr<ShapeBase> PolylineShape::Clone() const
{
    return std::make_unique<PolylineShape>(m_points, false, false);
}

Storage::Settings& PolylineShape::SerializeTo(Storage::Settings& node) const
{
    // The settings keep the points as a PointListForm, so DeserializeFrom has to read the same
    // form back.
    node.Set(pointsKey, Private::PointListForm{m_points});
    node.Set(startArrowKey, m_startArrow);
    node.Set(endArrowKey, m_endArrow);
    return node;
}

void PolylineShape::DeserializeFrom(const Storage::Settings& node)
{
    m_points = node.Get(pointsKey, Private::PointListForm()).points;
    // The present flags are handed over as fallbacks, whereas the points above fall back to an
    // empty list.
    m_startArrow = node.Get(startArrowKey, m_startArrow);
    m_endArrow = node.Get(endArrowKey, m_endArrow);
}

} // namespace DataObjects
