#pragma once

#include "Tessera/FrameTransformer.h"

#include "Keel/Constrained.h"

namespace DataObjects {

// Sums blocks of x by y neighbouring pixels into one, each sum held at 65535, and shrinks
// the frame accordingly. The factors of a recording lie in the settings file
// "%1-binning.xml" beside its stream.
class Binner : public FrameTransformer
{
public:
    using Factor = Mv::Constrained<int, Mv::PositivePredicate<int>>;

    Binner();
    Binner(Factor x, Factor y);

    bool isActive() const;

    // A new frame of max(W / x, 1) x max(H / y, 1); the bins that do not fill whole at the
    // right and bottom ends are dropped. Sums are formed in 64 bits, so any factor works.
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    // Divides "RealFrameSize" and multiplies the extent of "AOIused" by the factors.
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    // Never replaces an existing file; FileWriteError when the file cannot be written.
    void store(const QString& prefix) const override;
    // Changes the factors only when both were read and found valid.
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;

private:
    void patchRealFrameSize(Attributes& attributes) const;
    void patchAoiUsed(Attributes& attributes) const;

    Factor m_x;
    Factor m_y;
};

} // namespace DataObjects
