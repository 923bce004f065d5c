/*
 * Keeps a value range and an axis flag on top of the area base class and carries them through
 * comparison, cloning and settings, so a new field has to be added to each of these by hand.
 */
#include "Tessera/RangeShape.h"

#include "Tessera/ShapeSettingsForms.h"

namespace DataObjects {

namespace {
// Writing and reading share these keys; renaming one makes the values in settings stored earlier
// unreachable.
const QString rangeKey = QStringLiteral("Range");
const QString horizontalKey = QStringLiteral("Horizontal");
} // namespace

RangeShape::RangeShape(const RTE::RangeT<double>& range, bool horizontal, bool inside)
    : AreaShapeBase(inside, 0), m_range(range), m_horizontal(horizontal)
{
}

QString RangeShape::GetStaticTypeId()
{
    return QStringLiteral("Range");
}

std::unique_ptr<ShapeBase> RangeShape::Create()
{
    return std::make_unique<RangeShape>();
}

QString RangeShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool RangeShape::operator==(const I_Shape& other) const
{
    // A shape of another type gives null here, which ends the comparison before its members are
    // touched.
    const auto* shape = dynamic_cast<const RangeShape*>(&other);
    return shape != nullptr && AreaShapeBase::operator==(other) && m_range == shape->m_range &&
           m_horizontal == shape->m_horizontal;
}

std::unique_ptr<ShapeBase> RangeShape::Clone() const
{
    return std::make_unique<RangeShape>(m_range, m_horizontal, IsInside());
}

void RangeShape::SetRange(const RTE::RangeT<double>& range)
{
    m_range = range;
}

void RangeShape::SetHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
}

Storage::Settings& RangeShape::SerializeTo(Storage::Settings& node) const
{
    AreaShapeBase::SerializeTo(node);
    node.Set(rangeKey, Private::RangeForm{m_range});
    node.Set(horizontalKey, m_horizontal);
    return node;
}

void RangeShape::DeserializeFrom(const Storage::Settings& node)
{
    AreaShapeBase::DeserializeFrom(node);
    m_range = node.Get(rangeKey, Private::RangeForm()).range;
    // The fallback matches the member's initial value, so a node without the key yields a
    // horizontal band.
    m_horizontal = node.Get(horizontalKey, true);
}

} // namespace DataObjects
