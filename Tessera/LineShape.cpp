/*
 * Implements a line shape: its geometry, direction, orientation and arrows, with comparison,
 * cloning and storage in settings. Construction and the direction setter normalise the direction,
 * while reading from settings takes it as stored. Writing and reading both let ShapeBase handle
 * its part first and then use the same keys, so the two functions have to change together.
 */
#include "Tessera/LineShape.h"

namespace DataObjects {

namespace {
// These strings are the stored format: after renaming one, settings written earlier no longer
// supply that value and the fallback in DeserializeFrom applies.
const QString point1Key = QStringLiteral("Point1");
const QString point2Key = QStringLiteral("Point2");
const QString hasFixedDirectionKey = QStringLiteral("HasFixedDirection");
const QString fixedDirectionKey = QStringLiteral("FixedDirection");
const QString orientationKey = QStringLiteral("Orientation");
const QString startArrowKey = QStringLiteral("StartArrow");
const QString endArrowKey = QStringLiteral("EndArrow");

Math::Point2T<double> toDouble(const Math::Point2T<int>& point)
{
    return {double(point.x), double(point.y)};
}
} // namespace

LineShape::LineShape(const Math::Point2T<double>& point1, const Math::Point2T<double>& point2,
                     bool hasFixedDirection, const Math::Vector2T<double>& fixedDirection, Orientation orientation,
                     bool startArrow, bool endArrow)
    : m_point1(point1),
      m_point2(point2),
      m_hasFixedDirection(hasFixedDirection),
      m_fixedDirection(fixedDirection.Normalized()),
      m_orientation(orientation),
      m_startArrow(startArrow),
      m_endArrow(endArrow)
{
}

// Delegates to the constructor for double points, so the direction is normalised in one place for
// both.
LineShape::LineShape(const Math::Point2T<int>& point1, const Math::Point2T<int>& point2, bool hasFixedDirection,
                     const Math::Vector2T<double>& fixedDirection, Orientation orientation, bool startArrow,
                     bool endArrow)
    : LineShape(toDouble(point1), toDouble(point2), hasFixedDirection, fixedDirection, orientation, startArrow,
                endArrow)
{
}

QString LineShape::GetStaticTypeId()
{
    return QStringLiteral("Line");
}

std::unique_ptr<ShapeBase> LineShape::Create()
{
    return std::make_unique<LineShape>();
}

QString LineShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool LineShape::operator==(const I_Shape& other) const
{
    // The pointer form of the cast gives null for another kind of shape, which makes the
    // comparison false instead of throwing.
    const auto* shape = dynamic_cast<const LineShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_point1 == shape->m_point1 &&
           m_point2 == shape->m_point2 && m_hasFixedDirection == shape->m_hasFixedDirection &&
           m_fixedDirection == shape->m_fixedDirection && m_orientation == shape->m_orientation &&
           m_startArrow == shape->m_startArrow && m_endArrow == shape->m_endArrow;
}

std::unique_ptr<ShapeBase> LineShape::Clone() const
{
    return std::make_unique<LineShape>(m_point1, m_point2, m_hasFixedDirection, m_fixedDirection, m_orientation,
                                       m_startArrow, m_endArrow);
}

void LineShape::SetPoint1(const Math::Point2T<double>& point)
{
    m_point1 = point;
}

void LineShape::SetPoint2(const Math::Point2T<double>& point)
{
    m_point2 = point;
}

void LineShape::SetPoints(const Math::Point2T<double>& point1, const Math::Point2T<double>& point2)
{
    m_point1 = point1;
    m_point2 = point2;
}

void LineShape::SetHasFixedDirection(bool hasFixedDirection)
{
    m_hasFixedDirection = hasFixedDirection;
}

void LineShape::SetFixedDirection(const Math::Vector2T<double>& direction)
{
    // Only the direction counts, not the length: (3, 4) is stored as (0.6, 0.8). The flag that
    // says whether the direction applies is left alone.
    m_fixedDirection = direction.Normalized();
}

Storage::Settings& LineShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    node.Set(point1Key, m_point1);
    node.Set(point2Key, m_point2);
    node.Set(hasFixedDirectionKey, m_hasFixedDirection);
    node.Set(fixedDirectionKey, m_fixedDirection);
    // Written as a plain integer, so the numbers of the enumerators are part of the stored format;
    // Vertical is stored as 2.
    node.Set(orientationKey, int(m_orientation));
    node.Set(startArrowKey, m_startArrow);
    node.Set(endArrowKey, m_endArrow);
    return node;
}

void LineShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    m_point1 = node.Get(point1Key, Math::Point2T<double>());
    m_point2 = node.Get(point2Key, Math::Point2T<double>());
    m_hasFixedDirection = node.Get(hasFixedDirectionKey, false);
    m_fixedDirection = node.Get(fixedDirectionKey, Math::Vector2T<double>());
    // A missing key gives 0, which is Free, whatever the orientation was before.
    m_orientation = static_cast<Orientation>(node.Get(orientationKey, 0));
    // The current value serves as the fallback here, unlike above: a shape with an end arrow keeps
    // it when the key is missing, while a missing fixed-direction flag becomes false.
    m_startArrow = node.Get(startArrowKey, m_startArrow);
    m_endArrow = node.Get(endArrowKey, m_endArrow);
}

} // namespace DataObjects
