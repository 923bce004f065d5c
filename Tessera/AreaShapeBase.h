#pragma once

#include "Tessera/ShapeBase.h"

namespace DataObjects {

// A shape with a closed outline: whether its inside or its outside is meant, and an optional
// fixed aspect ratio (0 for none).
class AreaShapeBase : public ShapeBase
{
public:
    AreaShapeBase() = default;
    AreaShapeBase(bool inside, double fixedAspectRatio);
    AreaShapeBase(const AreaShapeBase&) = default;
    AreaShapeBase& operator=(const AreaShapeBase&) = default;

    bool IsInside() const { return m_inside; }
    void SetInside(bool inside) { m_inside = inside; }
    void SetOutside(bool outside) { m_inside = !outside; }

    // A NaN ratio counts as fixed.
    bool HasFixedAspect() const { return !(m_fixedAspectRatio == 0); }
    double GetFixedAspectRatio() const { return m_fixedAspectRatio; }
    void SetFixedAspectRatio(const double& ratio) { m_fixedAspectRatio = ratio; }

    // Names, inside flags and ratios within 1e-5 of each other.
    bool operator==(const I_Shape& other) const override;

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // A missing "FixedAspectRatio" reads as 1.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    bool m_inside = true;
    double m_fixedAspectRatio = 0;
};

} // namespace DataObjects
