#pragma once

#include "Tessera/AreaShapeBase.h"

#include "Keel/RangeT.h"

namespace DataObjects {

// A band between two values along one axis ("Range").
class RangeShape : public AreaShapeBase
{
public:
    RangeShape() = default;
    // No fixed aspect ratio.
    RangeShape(const RTE::RangeT<double>& range, bool horizontal, bool inside);

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    // Without the fixed aspect ratio.
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetRange(const RTE::RangeT<double>& range);
    virtual void SetHorizontal(bool horizontal);

    RTE::RangeT<double> GetRange() const { return m_range; }
    bool IsHorizontal() const { return m_horizontal; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    RTE::RangeT<double> m_range;
    bool m_horizontal = true;
};

} // namespace DataObjects
