/*
 * Declares an area shape defined by an ordered point list that can be set whole or extended point
 * by point.
 */
#pragma once

#include "Tessera/AreaShapeBase.h"

#include "Keel/Point2T.h"

#include <vector>

namespace DataObjects {

// A closed outline through a list of points ("Polygon").
class PolygonShape : public AreaShapeBase
{
public:
    PolygonShape() = default;
    PolygonShape(const std::vector<Math::Point2T<double>>& points, bool inside, double fixedAspectRatio);
    PolygonShape(std::vector<Math::Point2T<double>>&& points, bool inside, double fixedAspectRatio);
    // Declaring the move operations would otherwise delete the implicit copies, so both copy
    // operations are asked for by name.
    PolygonShape(const PolygonShape&) = default;
    PolygonShape& operator=(const PolygonShape&) = default;
    // Moves the points, leaving the source without points; the rest is copied.
    PolygonShape(PolygonShape&& other) noexcept;
    PolygonShape& operator=(PolygonShape&& other) noexcept;

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetPoints(const std::vector<Math::Point2T<double>>& points);

    // Refers to the member itself: it shows later changes and must not be used after the shape is
    // gone.
    const std::vector<Math::Point2T<double>>& GetPoints() const { return m_points; }
    unsigned long long GetPointCount() const { return m_points.size(); }
    // Not virtual and not routed through SetPoints, so an override of SetPoints does not see
    // points added here.
    void AddPoint(const Math::Point2T<double>& point) { m_points.push_back(point); }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    // Kept in the order given; no closing point is added to the list.
    std::vector<Math::Point2T<double>> m_points;
};

} // namespace DataObjects
