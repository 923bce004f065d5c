/*
 * Keeps the points of a measured angle as a plain list that callers fill, shift, print and store.
 * The numbered setters all go through setPoint, which either overwrites or appends, so the list
 * grows in call order. Comparison and storage deal with this list alone and leave the base's part
 * out.
 */
#include "Tessera/AngleMeasurementShape.h"

#include "Tessera/ShapeSettingsForms.h"

#include <QStringList>

namespace DataObjects {

namespace {
const QString pointsKey = QStringLiteral("Points");
}

AngleMeasurementShape::AngleMeasurementShape(const std::vector<Math::Point2T<double>>& points) : m_points(points)
{
}

AngleMeasurementShape::AngleMeasurementShape(AngleMeasurementShape&& other) noexcept : ShapeBase(other)
{
    // other is an lvalue inside the constructor, so the base part was copied; the swap now trades
    // the points for the empty list of the new object.
    m_points.swap(other.m_points);
}

AngleMeasurementShape& AngleMeasurementShape::operator=(AngleMeasurementShape&& other) noexcept
{
    // Without this test a self-assignment would reach clear() and lose its own points.
    if (this != &other) {
        ShapeBase::operator=(other);
        m_points = std::move(other.m_points);
        // A moved-from vector has no specified content, so it is emptied explicitly.
        other.m_points.clear();
    }
    return *this;
}

QString AngleMeasurementShape::GetStaticTypeId()
{
    return QStringLiteral("AngleMeasurementShape");
}

QString AngleMeasurementShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool AngleMeasurementShape::operator==(const I_Shape& other) const
{
    const auto* shape = dynamic_cast<const AngleMeasurementShape*>(&other);
    return shape != nullptr && m_points == shape->m_points;
}

std::unique_ptr<ShapeBase> AngleMeasurementShape::Clone() const
{
    return std::make_unique<AngleMeasurementShape>(m_points);
}

void AngleMeasurementShape::setPoint(std::size_t index, double x, double y)
{
    // A missing index does not leave a gap: setPoint3 on an empty shape stores its point as the
    // first one.
    if (index < m_points.size())
        m_points[index] = Math::Point2T<double>(x, y);
    else
        m_points.emplace_back(x, y);
}

void AngleMeasurementShape::setPoint1(double x, double y)
{
    setPoint(0, x, y);
}

void AngleMeasurementShape::setPoint2(double x, double y)
{
    setPoint(1, x, y);
}

void AngleMeasurementShape::setPoint3(double x, double y)
{
    setPoint(2, x, y);
}

void AngleMeasurementShape::translate(double dx, double dy)
{
    for (auto& point : m_points) {
        point.x += dx;
        point.y += dy;
    }
}

QString AngleMeasurementShape::pointsToString() const
{
    QStringList entries;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        entries << QStringLiteral("Point%1: (%2, %3)")
                       .arg(i + 1)
                       .arg(QString::number(m_points[i].x, 'g', 6), QString::number(m_points[i].y, 'g', 6));
    return entries.join(QStringLiteral(", "));
}

Storage::Settings& AngleMeasurementShape::SerializeTo(Storage::Settings& node) const
{
    node.Set(pointsKey, Private::PointListForm{m_points});
    return node;
}

void AngleMeasurementShape::DeserializeFrom(const Storage::Settings& node)
{
    m_points = node.Get(pointsKey, Private::PointListForm()).points;
}

} // namespace DataObjects
