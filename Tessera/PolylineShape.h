#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Point2T.h"

#include <vector>

namespace DataObjects {

// An open line through a list of points, with arrow heads ("Polyline"). Not created by the
// factory: its stored form carries neither name nor class.
class PolylineShape : public ShapeBase
{
public:
    PolylineShape() = default;
    PolylineShape(const std::vector<Math::Point2T<double>>& points, bool startArrow, bool endArrow);
    PolylineShape(std::vector<Math::Point2T<double>>&& points, bool startArrow, bool endArrow);
    PolylineShape(const PolylineShape&) = default;
    PolylineShape& operator=(const PolylineShape&) = default;
    // Moves the points, leaving the source without points; the rest is copied.
    PolylineShape(PolylineShape&& other) noexcept;
    PolylineShape& operator=(PolylineShape&& other) noexcept;

    static QString GetStaticTypeId();

    QString GetTypeId() const override;
    // Points and arrows; names are not compared.
    bool operator==(const I_Shape& other) const override;
    // The same points, both arrows off.
    std::unique_ptr<ShapeBase> Clone() const override;

    const std::vector<Math::Point2T<double>>& getPoints() const { return m_points; }
    unsigned long long getPointCount() const { return m_points.size(); }
    void addPoint(const Math::Point2T<double>& point) { m_points.push_back(point); }
    void setPoints(const std::vector<Math::Point2T<double>>& points) { m_points = points; }
    bool hasStartArrow() const { return m_startArrow; }
    bool hasEndArrow() const { return m_endArrow; }
    void enableStartArrow(bool enable) { m_startArrow = enable; }
    void enableEndArrow(bool enable) { m_endArrow = enable; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    std::vector<Math::Point2T<double>> m_points;
    bool m_startArrow = false;
    bool m_endArrow = false;
};

} // namespace DataObjects
