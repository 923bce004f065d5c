/*
 * Adds two independent points to the shape base, together with comparison, cloning and settings
 * storage for them.
 */
#pragma once

#include "Tessera/ShapeBase.h"

#include <QPointF>

namespace DataObjects {

// A figure defined by two positions ("TwoPointShape").
class TwoPointShape : public ShapeBase
{
public:
    // Both positions start at (0, 0), the QPointF default.
    TwoPointShape() = default;
    TwoPointShape(const QPointF& position1, const QPointF& position2);

    static QString GetStaticTypeId();
    // Makes a default shape typed as its base, whose positions can then be filled by
    // DeserializeFrom or the setters.
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    // Positions compare fuzzily, as QPointF does.
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;

    QPointF GetPosition1() const { return m_position1; }
    QPointF GetPosition2() const { return m_position2; }
    // Sets one point without ordering or checking it against the other.
    void SetPosition1(const QPointF& position) { m_position1 = position; }
    void SetPosition2(const QPointF& position) { m_position2 = position; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    QPointF m_position1;
    QPointF m_position2;
};

} // namespace DataObjects
