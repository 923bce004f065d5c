/*
 * Implements an ellipse given by center, two radii and an angle in degrees, on top of an area base
 * that holds the inside flag and the fixed aspect ratio. Comparing, cloning and storing each
 * handle the base part as well as the own fields, so a new field has to be added to all of them.
 */
#include "Tessera/EllipseShape.h"

#include <cmath>

namespace DataObjects {

namespace {
const QString centerKey = QStringLiteral("CenterPoint");
const QString xRadiusKey = QStringLiteral("RadiusX");
const QString yRadiusKey = QStringLiteral("RadiusY");
const QString angleKey = QStringLiteral("Angle");

// Absolute tolerance: 1.0 and 1.000001 are equal, 1.0 and 1.0001 are not.
bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) < 1e-5;
}
} // namespace

EllipseShape::EllipseShape(const Math::Point2T<double>& center, double xRadius, double yRadius,
                           double angleInDegree, bool inside, double fixedAspectRatio)
    : AreaShapeBase(inside, fixedAspectRatio),
      m_center(center),
      m_xRadius(xRadius),
      m_yRadius(yRadius),
      m_angleInDegree(angleInDegree)
{
}

QString EllipseShape::GetStaticTypeId()
{
    return QStringLiteral("Ellipse");
}

std::unique_ptr<ShapeBase> EllipseShape::Create()
{
    return std::make_unique<EllipseShape>();
}

QString EllipseShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool EllipseShape::operator==(const I_Shape& other) const
{
    // Another kind of shape gives null and compares unequal. Angles are compared as numbers, so 0
    // and 360 differ.
    const auto* shape = dynamic_cast<const EllipseShape*>(&other);
    return shape != nullptr && AreaShapeBase::operator==(other) && m_center == shape->m_center &&
           nearlyEqual(m_xRadius, shape->m_xRadius) && nearlyEqual(m_yRadius, shape->m_yRadius) &&
           nearlyEqual(m_angleInDegree, shape->m_angleInDegree);
}

std::unique_ptr<ShapeBase> EllipseShape::Clone() const
{
    return std::make_unique<EllipseShape>(m_center, m_xRadius, m_yRadius, m_angleInDegree, IsInside(),
                                          GetFixedAspectRatio());
}

Storage::Settings& EllipseShape::SerializeTo(Storage::Settings& node) const
{
    AreaShapeBase::SerializeTo(node);
    // The keys must match those in DeserializeFrom, or stored shapes lose the value.
    node.Set(centerKey, m_center);
    node.Set(xRadiusKey, m_xRadius);
    node.Set(yRadiusKey, m_yRadius);
    node.Set(angleKey, m_angleInDegree);
    return node;
}

void EllipseShape::DeserializeFrom(const Storage::Settings& node)
{
    AreaShapeBase::DeserializeFrom(node);
    // Replaces all four own fields; a missing key resets its field to zero instead of keeping the
    // old value.
    m_center = node.Get(centerKey, Math::Point2T<double>());
    m_xRadius = node.Get(xRadiusKey, 0.0);
    m_yRadius = node.Get(yRadiusKey, 0.0);
    m_angleInDegree = node.Get(angleKey, 0.0);
}

} // namespace DataObjects
