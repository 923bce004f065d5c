#pragma once

#include "Tessera/FrameTransformer.h"

#include <memory>
#include <vector>

namespace DataObjects {

class BlinkerCollection;

// sCMOS intensity correction 2: every listed blinker pixel becomes the rounded mean of its
// usable direct neighbours. The neighbours are worked out once, when the correction is
// built for a frame size, and kept as a list of groups of pixel offsets: the blinker's,
// its neighbours', then -1. The list is what the file "%1-scmos-2.dat" holds; copies and
// clones share it.
class ScmosBlinkerCorrection : public FrameTransformer
{
public:
    using CorrectionOffsets = std::vector<int>;

    // No groups: changes no frame.
    ScmosBlinkerCorrection();
    // Takes the list; an empty pointer is refused.
    explicit ScmosBlinkerCorrection(std::shared_ptr<CorrectionOffsets> offsets);
    // The groups for frames of the size. A blinker outside the frame, or with fewer than
    // two usable neighbours, gets none; neighbours that are blinkers themselves are not used.
    ScmosBlinkerCorrection(const BlinkerCollection& blinkers, const QSize& frameSize);

    // In place, group after group; a list with an entry outside the frame is refused before
    // a pixel changes.
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    // Never replaces an existing file; a failed write leaves no file.
    void store(const QString& prefix) const override;
    // Replaces the list only with one read whole; FileReadError for a damaged file.
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;

private:
    std::shared_ptr<const CorrectionOffsets> m_offsets;
};

} // namespace DataObjects
