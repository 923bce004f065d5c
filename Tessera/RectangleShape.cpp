/*
 * Stores a rectangle as two corner points and carries them through comparison, cloning and
 * settings together with the base part. Only the constructor sorts the coordinates; SetPoints and
 * DeserializeFrom keep what they are given, so the corners must already be ordered there if
 * GetSize is to be positive.
 */
#include "Tessera/RectangleShape.h"

#include <algorithm>

namespace DataObjects {

namespace {
const QString topLeftKey = QStringLiteral("TopLeftPoint");
const QString bottomRightKey = QStringLiteral("BottomRightPoint");
} // namespace

// Each axis is sorted by itself, so either diagonal works: (8, 2) and (3, 6) become top-left (3,
// 2) and bottom-right (8, 6).
RectangleShape::RectangleShape(const Math::Point2T<double>& a, const Math::Point2T<double>& b, bool inside,
                               double fixedAspectRatio)
    : AreaShapeBase(inside, fixedAspectRatio),
      m_topLeft(std::min(a.x, b.x), std::min(a.y, b.y)),
      m_bottomRight(std::max(a.x, b.x), std::max(a.y, b.y))
{
}

QString RectangleShape::GetStaticTypeId()
{
    return QStringLiteral("Rectangle");
}

std::unique_ptr<ShapeBase> RectangleShape::Create()
{
    return std::make_unique<RectangleShape>();
}

QString RectangleShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool RectangleShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const RectangleShape*>(&other);
    return shape != nullptr && AreaShapeBase::operator==(other) && m_topLeft == shape->m_topLeft &&
           m_bottomRight == shape->m_bottomRight;
}

std::unique_ptr<ShapeBase> RectangleShape::Clone() const
{
    return std::make_unique<RectangleShape>(m_topLeft, m_bottomRight, IsInside(), GetFixedAspectRatio());
}

void RectangleShape::SetPoints(const Math::Point2T<double>& topLeft, const Math::Point2T<double>& bottomRight)
{
    m_topLeft = topLeft;
    m_bottomRight = bottomRight;
}

Math::Size2T<double> RectangleShape::GetSize() const
{
    // The added 1 makes the far edge count too: x from 3 to 8 is 6 wide, and equal corners give 1
    // by 1.
    return {m_bottomRight.x - m_topLeft.x + 1, m_bottomRight.y - m_topLeft.y + 1};
}

Storage::Settings& RectangleShape::SerializeTo(Storage::Settings& node) const
{
    AreaShapeBase::SerializeTo(node);
    node.Set(topLeftKey, m_topLeft);
    node.Set(bottomRightKey, m_bottomRight);
    return node;
}

void RectangleShape::DeserializeFrom(const Storage::Settings& node)
{
    AreaShapeBase::DeserializeFrom(node);
    m_topLeft = node.Get(topLeftKey, Math::Point2T<double>());
    m_bottomRight = node.Get(bottomRightKey, Math::Point2T<double>());
}

} // namespace DataObjects
