/*
 * Keeps an ellipse's geometry as plain values and makes it cloneable, comparable and storable
 * through the shape base class. A default-constructed shape has zero radii and no rotation until
 * the setters or DeserializeFrom fill it.
 */
#pragma once

#include "Tessera/AreaShapeBase.h"

#include "Keel/Point2T.h"

namespace DataObjects {

// An ellipse by centre, two radii and a rotation in degrees ("Ellipse").
class EllipseShape : public AreaShapeBase
{
public:
    EllipseShape() = default;
    EllipseShape(const Math::Point2T<double>& center, double xRadius, double yRadius, double angleInDegree,
                 bool inside, double fixedAspectRatio);

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    // Radii and angles within 1e-5 of each other count as equal.
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;

    Math::Point2T<double> GetCenterPoint() const { return m_center; }
    void SetCenterPoint(const Math::Point2T<double>& center) { m_center = center; }
    double GetXRadius() const { return m_xRadius; }
    double GetYRadius() const { return m_yRadius; }
    double GetAngleInDegree() const { return m_angleInDegree; }
    // Stores the radius as given and leaves the other one alone, so a caller that wants to keep an
    // aspect ratio sets both.
    void SetXRadius(double radius) { m_xRadius = radius; }
    void SetYRadius(double radius) { m_yRadius = radius; }
    // Not wrapped into one turn: 370 stays 370.
    void SetAngleInDegree(double angle) { m_angleInDegree = angle; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    Math::Point2T<double> m_center;
    double m_xRadius = 0;
    double m_yRadius = 0;
    double m_angleInDegree = 0;
};

} // namespace DataObjects
