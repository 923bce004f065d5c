#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Point2T.h"

#include <vector>

namespace DataObjects {

// The points of a measured angle ("AngleMeasurementShape"). Not created by the factory: its
// stored form carries neither name nor class.
class AngleMeasurementShape : public ShapeBase
{
public:
    AngleMeasurementShape() = default;
    explicit AngleMeasurementShape(const std::vector<Math::Point2T<double>>& points);
    AngleMeasurementShape(const AngleMeasurementShape&) = default;
    AngleMeasurementShape& operator=(const AngleMeasurementShape&) = default;
    // Moves the points, leaving the source without points; the name is copied.
    AngleMeasurementShape(AngleMeasurementShape&& other) noexcept;
    AngleMeasurementShape& operator=(AngleMeasurementShape&& other) noexcept;

    static QString GetStaticTypeId();

    QString GetTypeId() const override;
    // Points only; names are not compared.
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;

    const std::vector<Math::Point2T<double>>& getPoints() const { return m_points; }
    unsigned long long getPointCount() const { return m_points.size(); }
    void addPoint(const Math::Point2T<double>& point) { m_points.push_back(point); }
    void setPoints(const std::vector<Math::Point2T<double>>& points) { m_points = points; }
    // Each replaces its point when it exists and appends otherwise.
    void setPoint1(double x, double y);
    void setPoint2(double x, double y);
    void setPoint3(double x, double y);
    void translate(double dx, double dy);
    // "Point1: (x, y), Point2: (x, y), ..."
    QString pointsToString() const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    void setPoint(std::size_t index, double x, double y);

    std::vector<Math::Point2T<double>> m_points;
};

} // namespace DataObjects
