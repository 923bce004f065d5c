#pragma once

#include "Tessera/FrameTransformer.h"

#include <memory>

namespace DataObjects {

// sCMOS intensity correction 1: a stored dark image subtracted from every frame and a
// pedestal of 300 counts added, held within 0 to 65535. The dark image, whose pixel count
// is a multiple of 4, lies in the image file "%1-scmos-1.im7"; copies and clones share it.
class ScmosDarkImageSubtraction : public FrameTransformer
{
public:
    // A 16 x 1 dark image of 0.
    ScmosDarkImageSubtraction();
    // Takes the image; an empty pointer or a pixel count that is no multiple of 4 is refused.
    explicit ScmosDarkImageSubtraction(std::shared_ptr<FrameData> darkImage);

    // In place; a frame of another pixel count is refused before a pixel changes.
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    // Never replaces an existing file.
    void store(const QString& prefix) const override;
    // Replaces the dark image only once a valid one has been read.
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;

private:
    std::shared_ptr<const FrameData> m_darkImage;
};

} // namespace DataObjects
