/*
 * Adds two positions to ShapeBase and carries them through comparison, cloning and storage.
 * Comparison and storage let ShapeBase handle its own part first, so a new member here must be
 * added to operator==, Clone, SerializeTo and DeserializeFrom together.
 */
#include "Tessera/AxisShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

AxisShape::AxisShape(const QPointF& position1, const QPointF& position2)
    : m_position1(position1), m_position2(position2)
{
}

QString AxisShape::GetStaticTypeId()
{
    return QStringLiteral("AxisShape");
}

std::unique_ptr<ShapeBase> AxisShape::Create()
{
    return std::make_unique<AxisShape>();
}

QString AxisShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool AxisShape::operator==(const I_Shape& other) const
{
    // The cast gives null for a shape of another type, which then counts as unequal.
    const auto* shape = dynamic_cast<const AxisShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_position1 == shape->m_position1 &&
           m_position2 == shape->m_position2;
}

std::unique_ptr<ShapeBase> AxisShape::Clone() const
{
    return std::make_unique<AxisShape>(m_position1, m_position2);
}

Storage::Settings& AxisShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    // DeserializeFrom must list the positions in this same order.
    Private::WritePositions(node, {&m_position1, &m_position2});
    return node;
}

void AxisShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    Private::ReadPositions(node, {&m_position1, &m_position2});
}

} // namespace DataObjects
