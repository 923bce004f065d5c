/*
 * Holds the part of comparison and storage that closed shapes share; each function brings in its
 * ShapeBase counterpart and adds the inside flag and the aspect ratio.
 */
#include "Tessera/AreaShapeBase.h"

#include <cmath>

namespace DataObjects {

namespace {
const QString insideKey = QStringLiteral("IsInside");
const QString ratioKey = QStringLiteral("FixedAspectRatio");
} // namespace

AreaShapeBase::AreaShapeBase(bool inside, double fixedAspectRatio)
    : m_inside(inside), m_fixedAspectRatio(fixedAspectRatio)
{
}

bool AreaShapeBase::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const AreaShapeBase*>(&other);
    // Ratios 1.5 and 1.500001 count as equal. A NaN ratio equals nothing, itself included, because
    // its difference compares false.
    return shape != nullptr && ShapeBase::operator==(other) && m_inside == shape->m_inside &&
           std::abs(m_fixedAspectRatio - shape->m_fixedAspectRatio) < 1e-5;
}

Storage::Settings& AreaShapeBase::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    node.Set(insideKey, m_inside);
    node.Set(ratioKey, m_fixedAspectRatio);
    return node;
}

void AreaShapeBase::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    m_inside = node.Get(insideKey, true);
    m_fixedAspectRatio = node.Get(ratioKey, 1.0);
}

} // namespace DataObjects
