/*
 * Declares a value made of three points and a mirror flag that can be compared, cloned and
 * exchanged with a settings node through the ShapeBase interface.
 */
#pragma once

#include "Tessera/ShapeBase.h"

#include <QPointF>

namespace DataObjects {

// Three positions that define a calibration mark, possibly mirrored ("MarkDefinition").
class MarkDefinitionShape : public ShapeBase
{
public:
    // Leaves all three points at (0, 0) and the mark not mirrored.
    MarkDefinitionShape() = default;
    MarkDefinitionShape(const QPointF& position1, const QPointF& position2, const QPointF& position3,
                        bool mirrored);

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    // Positions compare fuzzily, as QPointF does.
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;

    QPointF GetPosition1() const { return m_position1; }
    QPointF GetPosition2() const { return m_position2; }
    QPointF GetPosition3() const { return m_position3; }
    // The setters store the point as given and compare it with nothing, so two or all three
    // positions may coincide.
    void SetPosition1(const QPointF& position) { m_position1 = position; }
    void SetPosition2(const QPointF& position) { m_position2 = position; }
    void SetPosition3(const QPointF& position) { m_position3 = position; }
    bool IsMirrored() const { return m_mirrored; }
    void SetMirrored(bool mirrored) { m_mirrored = mirrored; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // Changes this object in place, so a shape must exist before a node can be read into it.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    QPointF m_position1;
    QPointF m_position2;
    QPointF m_position3;
    // Needs its initialiser, since a plain bool has no default value, while QPointF starts at (0,
    // 0) by itself.
    bool m_mirrored = false;
};

} // namespace DataObjects
