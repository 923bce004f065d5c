#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/FrameTransformerChain.h"

#include <QMetaType>
#include <QSize>

#include <memory>
#include <vector>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class ImageBufferVariant;
class ImageBufferWriter;
class ImageVariant;
class RecordedFrame;
class RecordedFrameWriter;

// What one camera trigger produced: one recorded frame per camera or sensor, still encoded,
// with global attributes; or an image buffer that is decoded already. Moved, never copied.
class RecordedImage
{
public:
    using SPtr = std::shared_ptr<RecordedImage>;

    // No frames.
    RecordedImage();
    // Takes the frames over; a null entry is refused as append refuses it.
    explicit RecordedImage(std::vector<std::unique_ptr<RecordedFrame>> frames);
    // Wraps a copy of the buffer; an empty pointer is refused.
    explicit RecordedImage(std::shared_ptr<const ImageBufferVariant> buffer);
    // Wraps the buffer; an empty pointer gives no frames.
    explicit RecordedImage(std::unique_ptr<ImageBufferVariant> buffer);
    RecordedImage(RecordedImage&& other) noexcept;
    RecordedImage& operator=(RecordedImage&& other) noexcept;
    RecordedImage(const RecordedImage&) = delete;
    RecordedImage& operator=(const RecordedImage&) = delete;
    ~RecordedImage();

    // Refused when a buffer is wrapped or the frame is empty; the frame is destroyed then.
    void append(std::unique_ptr<RecordedFrame> frame);
    unsigned int frameCount() const;
    bool wrapsImageBuffer() const;
    // The wrapped buffer's global attributes, or the own ones.
    Attributes& globalAttributes();
    const Attributes& globalAttributes() const;

    // Frame i: an index not below frameCount() throws OutOfRangeError "Invalid frame index";
    // the operations that need a recorded frame throw LogicError for a wrapped buffer.
    QSize frameSize(unsigned int i) const;
    QSize untransformedSize(unsigned int i) const;
    FrameTransformerChain chainFor(unsigned int i) const;
    FrameDecoder::DecoderConfiguration frameDecoderConfiguration(unsigned int i) const;
    Attributes& frameAttributes(unsigned int i);
    const Attributes& frameAttributes(unsigned int i) const;
    Mv::LinearScale xScaleForFrame(unsigned int i) const;
    Mv::LinearScale yScaleForFrame(unsigned int i) const;
    Mv::LinearScale iScaleForFrame(unsigned int i) const;
    void setXScaleForFrame(unsigned int i, const Mv::LinearScale& scale);
    void setYScaleForFrame(unsigned int i, const Mv::LinearScale& scale);
    void setIScaleForFrame(unsigned int i, const Mv::LinearScale& scale);
    std::unique_ptr<ImageVariant> getFrame(unsigned int i) const;
    void writeFrame(RecordedFrameWriter& writer, unsigned int i) const;

    // Every frame decoded and corrected, one frame each, with the global attributes; a copy
    // of a wrapped buffer.
    std::unique_ptr<ImageBufferVariant> get() const;
    // Hands the wrapped buffer to the writer; refused for recorded frames.
    void write(ImageBufferWriter& writer) const;
    // Lets every frame's chain record its effect in the frame's attributes, once.
    void finalize();

private:
    RecordedFrame& recordedFrame(unsigned int i) const;
    void checkIndex(unsigned int i) const;

    std::unique_ptr<ImageBufferVariant> m_buffer;
    std::vector<std::unique_ptr<RecordedFrame>> m_frames;
    AttributesContainer m_globalAttributes;
};

} // namespace DataObjects

Q_DECLARE_METATYPE(DataObjects::RecordedImage::SPtr)
