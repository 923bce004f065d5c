/*
 * Describes a range by its two ends, the place across it and an orientation, on top of the inside
 * flag of AreaShapeBase. Comparing, writing and reading each let the base do its part and then
 * handle the four fields kept here, so a new field has to be added to all three and to Clone.
 */
#include "Tessera/ArrowedRangeShape.h"

namespace DataObjects {

namespace {
const QString position1Key = QStringLiteral("Position1");
const QString position2Key = QStringLiteral("Position2");
const QString orientationKey = QStringLiteral("Orientation");
const QString positionKey = QStringLiteral("Position");
} // namespace

ArrowedRangeShape::ArrowedRangeShape(double position1, double position2, double position,
                                     RangeOrientation orientation, bool inside)
    : AreaShapeBase(inside, 0),
      m_position1(position1),
      m_position2(position2),
      m_orientation(orientation),
      m_position(position)
{
}

QString ArrowedRangeShape::GetStaticTypeId()
{
    return QStringLiteral("ArrowedRange");
}

std::unique_ptr<ShapeBase> ArrowedRangeShape::Create()
{
    return std::make_unique<ArrowedRangeShape>();
}

QString ArrowedRangeShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool ArrowedRangeShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const ArrowedRangeShape*>(&other);
    // Positions must match exactly, unlike the base's aspect ratio with its tolerance, so a value
    // changed by rounding makes the shapes differ.
    return shape != nullptr && AreaShapeBase::operator==(other) && m_position1 == shape->m_position1 &&
           m_position2 == shape->m_position2 && m_position == shape->m_position &&
           m_orientation == shape->m_orientation;
}

std::unique_ptr<ShapeBase> ArrowedRangeShape::Clone() const
{
    // The three positions are all double, so the compiler would not notice a swap: both ends come
    // first, then the place across.
    return std::make_unique<ArrowedRangeShape>(m_position1, m_position2, m_position, m_orientation, IsInside());
}

void ArrowedRangeShape::SetOrientation(RangeOrientation orientation)
{
    m_orientation = orientation;
}

void ArrowedRangeShape::SetPositions(double position1, double position2)
{
    // The ends are kept as passed and not sorted; position1 may be the larger.
    m_position1 = position1;
    m_position2 = position2;
}

Storage::Settings& ArrowedRangeShape::SerializeTo(Storage::Settings& node) const
{
    AreaShapeBase::SerializeTo(node);
    node.Set(position1Key, m_position1);
    node.Set(position2Key, m_position2);
    node.Set(orientationKey, int(m_orientation));
    node.Set(positionKey, m_position);
    return node;
}

void ArrowedRangeShape::DeserializeFrom(const Storage::Settings& node)
{
    AreaShapeBase::DeserializeFrom(node);
    m_position1 = node.Get(position1Key, 0.0);
    m_position2 = node.Get(position2Key, 0.0);
    // The fallback 1 is Horizontal, the same as in a new shape.
    m_orientation = static_cast<RangeOrientation>(node.Get(orientationKey, 1));
    m_position = node.Get(positionKey, 0.0);
}

} // namespace DataObjects
