/*
 * Keeps one position in double precision on top of the state of ShapeBase, and compares, copies
 * and stores it. Storing and reading both run the base part first, then the position under its own
 * key.
 */
#include "Tessera/PointShape.h"

namespace DataObjects {

namespace {
const QString pointKey = QStringLiteral("Point");
}

PointShape::PointShape(const Math::Point2T<double>& point) : m_point(point) {}

QString PointShape::GetStaticTypeId()
{
    return QStringLiteral("Point");
}

std::unique_ptr<ShapeBase> PointShape::Create()
{
    return std::make_unique<PointShape>();
}

QString PointShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool PointShape::operator==(const I_Shape& other) const
{
    // The pointer form of the cast gives null for another kind of shape, so a mixed comparison is
    // false instead of throwing.
    const auto* shape = dynamic_cast<const PointShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_point == shape->m_point;
}

std::unique_ptr<ShapeBase> PointShape::Clone() const
{
    return std::make_unique<PointShape>(m_point);
}

void PointShape::SetPoint(const Math::Point2T<double>& point)
{
    m_point = point;
}

Storage::Settings& PointShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    node.Set(pointKey, m_point);
    return node;
}

void PointShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    // A default point is handed over as the fallback, not the present position.
    m_point = node.Get(pointKey, Math::Point2T<double>());
}

} // namespace DataObjects
