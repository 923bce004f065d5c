#pragma once

#include "Tessera/AreaShapeBase.h"

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"

namespace DataObjects {

// An axis-parallel rectangle between two corner points ("Rectangle").
class RectangleShape : public AreaShapeBase
{
public:
    RectangleShape() = default;
    // Any two opposite corners; they are stored as top-left and bottom-right.
    RectangleShape(const Math::Point2T<double>& a, const Math::Point2T<double>& b, bool inside,
                   double fixedAspectRatio);

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    // Built again from the corners, so they come out ordered.
    std::unique_ptr<ShapeBase> Clone() const override;

    const Math::Point2T<double>& GetTopLeftPoint() const { return m_topLeft; }
    const Math::Point2T<double>& GetBottomRightPoint() const { return m_bottomRight; }
    // The setters store the points as given, without ordering them.
    void SetTopLeftPoint(const Math::Point2T<double>& point) { m_topLeft = point; }
    void SetBottomRightPoint(const Math::Point2T<double>& point) { m_bottomRight = point; }
    void SetPoints(const Math::Point2T<double>& topLeft, const Math::Point2T<double>& bottomRight);
    // Counts both edge pixels.
    Math::Size2T<double> GetSize() const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    Math::Point2T<double> m_topLeft;
    Math::Point2T<double> m_bottomRight;
};

} // namespace DataObjects
