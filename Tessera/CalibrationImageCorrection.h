#pragma once

#include "Tessera/FrameTransformer.h"

#include <memory>

namespace DataObjects::Private {

// The background, dark and white image corrections: one family that corrects a frame pixel
// by pixel with one calibration image of the same pixel count, kept in an image file beside
// the stream. Image is the calibration's pixel type (FrameData or FloatFrame); the family's
// unit keeps the constants of each Kind as one table. Copies and clones share the image,
// which nobody changes after it is set.
template <class Kind, class Image>
class CalibrationImageCorrection : public FrameTransformer
{
public:
    // A 1 x 1 image of 0: corrects only frames of one pixel until a calibration is loaded.
    CalibrationImageCorrection();
    // Takes the image without a copy; an empty pointer is refused.
    explicit CalibrationImageCorrection(std::shared_ptr<Image> image);

    // Throws LogicError when the pixel counts differ, before a pixel changes.
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    // Sets the kind's bit of "FrameProcessing".
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    // Writes the image file; an existing one is never replaced.
    void store(const QString& prefix) const override;
    // Replaces the image only once the file has been read whole: FileReadError when there
    // is no file, "Pointer may not be NULL" when it holds no image of the pixel type.
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;

private:
    std::shared_ptr<const Image> m_image;
};

} // namespace DataObjects::Private
