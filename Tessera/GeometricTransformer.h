#pragma once

#include "Tessera/FrameTransformer.h"

namespace DataObjects::Private {

// The mirrors and quarter turns of a frame: one family that differs only in its constants,
// which the family's unit keeps as one table by Kind. Holds no data; store and load touch
// no file.
template <class Kind>
class GeometricTransformer : public FrameTransformer
{
public:
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    // Records the rotation code, the geometric bit of "FrameProcessing", the swapped
    // "RealFrameSize" of a quarter turn and the mapped "RGBFrame", in this order.
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    void store(const QString& prefix) const override;
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;
};

} // namespace DataObjects::Private
