/*
 * Declares a line shape that can be created by type id, compared, cloned and stored through the
 * ShapeBase interface. Its state is a set of independent values: setting one does not adjust the
 * others, so moving a point neither turns the fixed direction nor changes the orientation.
 */
#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Point2T.h"
#include "Keel/Vector2T.h"

namespace DataObjects {

// A line between two points, optionally held to a fixed direction, with arrow heads ("Line").
class LineShape : public ShapeBase
{
public:
    // Stored as its integer.
    enum Orientation : int { Free = 0, Horizontal = 1, Vertical = 2 };

    // Gives a free line without arrows or fixed direction, using the member initialisers below;
    // Create starts from this state.
    LineShape() = default;
    // The direction is stored normalised.
    LineShape(const Math::Point2T<double>& point1, const Math::Point2T<double>& point2, bool hasFixedDirection,
              const Math::Vector2T<double>& fixedDirection, Orientation orientation, bool startArrow,
              bool endArrow);
    // The same line from integer points, which are converted to double before being stored.
    LineShape(const Math::Point2T<int>& point1, const Math::Point2T<int>& point2, bool hasFixedDirection,
              const Math::Vector2T<double>& fixedDirection, Orientation orientation, bool startArrow,
              bool endArrow);

    // Static, so the id is available without an object; GetTypeId returns the same string for an
    // instance.
    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetPoint1(const Math::Point2T<double>& point);
    virtual void SetPoint2(const Math::Point2T<double>& point);
    virtual void SetPoints(const Math::Point2T<double>& point1, const Math::Point2T<double>& point2);
    virtual void SetHasFixedDirection(bool hasFixedDirection);
    // Stores the direction normalised.
    virtual void SetFixedDirection(const Math::Vector2T<double>& direction);

    Math::Point2T<double> GetPoint1() const { return m_point1; }
    Math::Point2T<double> GetPoint2() const { return m_point2; }
    bool HasFixedDirection() const { return m_hasFixedDirection; }
    Math::Vector2T<double> GetFixedDirection() const { return m_fixedDirection; }
    Orientation GetOrientation() const { return m_orientation; }
    void SetOrientation(Orientation orientation) { m_orientation = orientation; }
    bool HasStartArrow() const { return m_startArrow; }
    bool HasEndArrow() const { return m_endArrow; }
    void EnableStartArrow(bool enable) { m_startArrow = enable; }
    void EnableEndArrow(bool enable) { m_endArrow = enable; }

    // Returns the node it was given, so that calls can be chained.
    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // The direction is kept as read; missing arrow keys keep the current arrows.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    Math::Point2T<double> m_point1;
    Math::Point2T<double> m_point2;
    // Switching this off keeps the direction, so switching it on again brings the same one back.
    bool m_hasFixedDirection = false;
    // Already of unit length, in line with the constructors and the setter.
    Math::Vector2T<double> m_fixedDirection{1, 0};
    Orientation m_orientation = Free;
    bool m_startArrow = false;
    bool m_endArrow = false;
};

} // namespace DataObjects
