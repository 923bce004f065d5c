/*
 * Implements a shape made of two points on top of ShapeBase. Comparison and settings storage let
 * the base do its part first and then handle the two positions.
 */
#include "Tessera/TwoPointShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

TwoPointShape::TwoPointShape(const QPointF& position1, const QPointF& position2)
    : m_position1(position1), m_position2(position2)
{
}

QString TwoPointShape::GetStaticTypeId()
{
    return QStringLiteral("TwoPointShape");
}

std::unique_ptr<ShapeBase> TwoPointShape::Create()
{
    return std::make_unique<TwoPointShape>();
}

QString TwoPointShape::GetTypeId() const
{
    return GetStaticTypeId();
}

// The cast gives null for a shape of another class, and the short-circuit keeps the positions from
// being read then.
bool TwoPointShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const TwoPointShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_position1 == shape->m_position1 &&
           m_position2 == shape->m_position2;
}

std::unique_ptr<ShapeBase> TwoPointShape::Clone() const
{
    return std::make_unique<TwoPointShape>(m_position1, m_position2);
}

// The positions go out as first, then second; DeserializeFrom has to list them in the same order.
Storage::Settings& TwoPointShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    Private::WritePositions(node, {&m_position1, &m_position2});
    return node;
}

void TwoPointShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    Private::ReadPositions(node, {&m_position1, &m_position2});
}

} // namespace DataObjects
