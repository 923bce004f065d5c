#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/FrameTransformerChain.h"

#include "Trellis/LinearScale.h"

#include <QSize>

#include <cstdint>
#include <memory>

class QIODevice;

namespace RTE {
class MemoryBlock;
}

namespace DataObjects {

template <class T>
class Image;
class RecordedFrameWriter;

namespace FrameDecoder {
class I_FrameDecoder;
}

// One camera frame as the camera delivered it: its encoded bytes with the decoder and the
// chain of transformers that turn them into a corrected 16-bit image when one is asked for,
// and the frame's attributes and scales. Moved, never copied.
class RecordedFrame
{
public:
    // Takes data and decoder over and copies the chain. Refuses, in this order, a size with
    // a negative side, missing data, a missing decoder and data of another size than the
    // decoder's encoded size of the frame.
    RecordedFrame(const QSize& size, std::unique_ptr<RTE::MemoryBlock> data,
                  std::unique_ptr<FrameDecoder::I_FrameDecoder> decoder, const FrameTransformerChain& chain);
    RecordedFrame(RecordedFrame&& other) noexcept;
    RecordedFrame(const RecordedFrame&) = delete;
    RecordedFrame& operator=(const RecordedFrame&) = delete;
    ~RecordedFrame();

    // The size after the chain.
    QSize size() const;
    QSize untransformedSize() const;
    AttributesContainer& attributes();

    Mv::LinearScale xScale() const;
    Mv::LinearScale yScale() const;
    Mv::LinearScale iScale() const;
    void setXScale(const Mv::LinearScale& scale);
    void setYScale(const Mv::LinearScale& scale);
    void setIScale(const Mv::LinearScale& scale);

    FrameDecoder::DecoderConfiguration decoderConfiguration() const;
    FrameTransformerChain transformerChain() const;

    // Decoded and corrected, with the frame's attributes and scales; the pixels move from
    // the decoder through the chain into the image without a copy.
    std::unique_ptr<Image<unsigned short>> get() const;
    // Replaces the encoded bytes by length bytes of the device, which must be the frame's
    // encoded size; a short read leaves them partly overwritten.
    void read(QIODevice& device, std::uint64_t length);
    void write(RecordedFrameWriter& writer) const;
    // Lets the chain record its effect in the attributes, once: only while
    // "Acq.AttributesTransformed" is 0.
    void finalize();

private:
    QSize m_size;
    AttributesContainer m_attributes;
    Mv::LinearScale m_xScale;
    Mv::LinearScale m_yScale;
    Mv::LinearScale m_iScale;
    std::unique_ptr<RTE::MemoryBlock> m_data;
    std::unique_ptr<FrameDecoder::I_FrameDecoder> m_decoder;
    FrameTransformerChain m_chain;
};

} // namespace DataObjects
