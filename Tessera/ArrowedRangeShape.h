#pragma once

#include "Tessera/AreaShapeBase.h"

namespace DataObjects {

// Orientation of an arrowed range, stored as its integer.
enum class RangeOrientation : int { Vertical = 0, Horizontal = 1 };

// A range between two positions, drawn with arrows at a third position across it ("ArrowedRange").
class ArrowedRangeShape : public AreaShapeBase
{
public:
    ArrowedRangeShape() = default;
    // No fixed aspect ratio.
    ArrowedRangeShape(double position1, double position2, double position, RangeOrientation orientation,
                      bool inside);

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    // Without the fixed aspect ratio.
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetOrientation(RangeOrientation orientation);

    double GetPosition1() const { return m_position1; }
    double GetPosition2() const { return m_position2; }
    double GetPosition() const { return m_position; }
    void SetPositions(double position1, double position2);
    void SetPosition(double position) { m_position = position; }
    RangeOrientation GetOrientation() const { return m_orientation; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    double m_position1 = 0;
    double m_position2 = 0;
    RangeOrientation m_orientation = RangeOrientation::Horizontal;
    double m_position = 0;
};

} // namespace DataObjects
