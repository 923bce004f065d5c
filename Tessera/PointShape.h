/*
 * Declares a shape made of one position, which can be replaced, compared, cloned and written to
 * settings through the ShapeBase interface.
 */
#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Point2T.h"

namespace DataObjects {

// A single marked position ("Point").
class PointShape : public ShapeBase
{
public:
    PointShape() = default;
    explicit PointShape(const Math::Point2T<double>& point);

    // Gives the type name without an object; GetTypeId returns the same name through a base
    // pointer.
    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetPoint(const Math::Point2T<double>& point);

    Math::Point2T<double> GetPoint() const { return m_point; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    Math::Point2T<double> m_point;
};

} // namespace DataObjects
