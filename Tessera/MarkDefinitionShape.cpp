/*
 * Implements a shape made of three positions and a mirrored flag, with comparison, cloning and
 * storage. The base class reads and writes its own part first; the positions then go through
 * shared helpers and the flag under a key of its own.
 */
#include "Tessera/MarkDefinitionShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

namespace {
const QString mirroredKey = QStringLiteral("IsMirrored");
}

MarkDefinitionShape::MarkDefinitionShape(const QPointF& position1, const QPointF& position2,
                                         const QPointF& position3, bool mirrored)
    : m_position1(position1), m_position2(position2), m_position3(position3), m_mirrored(mirrored)
{
}

QString MarkDefinitionShape::GetStaticTypeId()
{
    return QStringLiteral("MarkDefinition");
}

std::unique_ptr<ShapeBase> MarkDefinitionShape::Create()
{
    return std::make_unique<MarkDefinitionShape>();
}

QString MarkDefinitionShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool MarkDefinitionShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const MarkDefinitionShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_position1 == shape->m_position1 &&
           m_position2 == shape->m_position2 && m_position3 == shape->m_position3 &&
           m_mirrored == shape->m_mirrored;
}

std::unique_ptr<ShapeBase> MarkDefinitionShape::Clone() const
{
    return std::make_unique<MarkDefinitionShape>(m_position1, m_position2, m_position3, m_mirrored);
}

Storage::Settings& MarkDefinitionShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    // The helpers get the positions as a list, so its order decides which one is which. It has to
    // match the list in DeserializeFrom, or positions would come back swapped.
    Private::WritePositions(node, {&m_position1, &m_position2, &m_position3});
    node.Set(mirroredKey, m_mirrored);
    return node;
}

void MarkDefinitionShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    Private::ReadPositions(node, {&m_position1, &m_position2, &m_position3});
    // Without the key the shape becomes unmirrored, even if it was mirrored before the read.
    m_mirrored = node.Get(mirroredKey, false);
}

} // namespace DataObjects
