/*
 * Implements an area shape that owns a list of points, while the inside flag and the fixed aspect
 * ratio stay with AreaShapeBase. Comparing, storing and reading each handle the base part first
 * and then the points, which pass through PointListForm on their way to and from the settings.
 */
#include "Tessera/PolygonShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

namespace {
const QString pointsKey = QStringLiteral("Points");
}

PolygonShape::PolygonShape(const std::vector<Math::Point2T<double>>& points, bool inside,
                           double fixedAspectRatio)
    : AreaShapeBase(inside, fixedAspectRatio), m_points(points)
{
}

PolygonShape::PolygonShape(std::vector<Math::Point2T<double>>&& points, bool inside, double fixedAspectRatio)
    : AreaShapeBase(inside, fixedAspectRatio), m_points(std::move(points))
{
}

// The named parameter is an lvalue, so the base is copied and its values in the source stay
// usable.
PolygonShape::PolygonShape(PolygonShape&& other) noexcept : AreaShapeBase(other)
{
    // The new list is still empty here, so the swap hands that empty list to the source.
    m_points.swap(other.m_points);
}

PolygonShape& PolygonShape::operator=(PolygonShape&& other) noexcept
{
    if (this != &other) {
        AreaShapeBase::operator=(other);
        m_points = std::move(other.m_points);
        // A vector that was moved from has no specified content; clearing it makes the source
        // surely empty.
        other.m_points.clear();
    }
    return *this;
}

QString PolygonShape::GetStaticTypeId()
{
    return QStringLiteral("Polygon");
}

std::unique_ptr<ShapeBase> PolygonShape::Create()
{
    return std::make_unique<PolygonShape>();
}

QString PolygonShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool PolygonShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const PolygonShape*>(&other);
    // Points must match in order as well as in value: the same outline started at another corner
    // compares unequal.
    return shape != nullptr && AreaShapeBase::operator==(other) && m_points == shape->m_points;
}

std::unique_ptr<ShapeBase> PolygonShape::Clone() const
{
    return std::make_unique<PolygonShape>(m_points, IsInside(), GetFixedAspectRatio());
}

void PolygonShape::SetPoints(const std::vector<Math::Point2T<double>>& points)
{
    m_points = points;
}

Storage::Settings& PolygonShape::SerializeTo(Storage::Settings& node) const
{
    AreaShapeBase::SerializeTo(node);
    node.Set(pointsKey, Private::PointListForm{m_points});
    return node;
}

void PolygonShape::DeserializeFrom(const Storage::Settings& node)
{
    AreaShapeBase::DeserializeFrom(node);
    m_points = node.Get(pointsKey, Private::PointListForm()).points;
}

} // namespace DataObjects
