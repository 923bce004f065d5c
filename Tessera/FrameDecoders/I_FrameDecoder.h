#pragma once

#include "Trellis/Span.h"

#include <QSize>
#include <QString>
#include <QVersionNumber>

#include <cstdint>
#include <memory>

namespace RTE {
class MemoryBlock;
}

namespace DataObjects {

class FrameData;

namespace FrameDecoder {

// Unpacks the encoded bytes of one camera frame into 16-bit pixels, row-major. Decoders are
// stateless: their operations may run on several threads at once.
class I_FrameDecoder
{
public:
    virtual ~I_FrameDecoder() = default;

    // Bytes of encoded data for a frame of this size.
    virtual std::uint64_t encodedSize(const QSize& size) const = 0;
    // Writes the pixels through the block, from its start; throws before writing anything
    // when the source or the block does not fit.
    virtual void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const = 0;
    virtual FrameData decode(Mv::span<const unsigned char> source, const QSize& size) const = 0;
    // The registry key, for example "mono-12p".
    virtual QString id() const = 0;
    virtual QString label() const = 0;
    // The oldest host version that knows this decoder.
    virtual QVersionNumber minimalNoRixVersion() const = 0;
    virtual std::unique_ptr<I_FrameDecoder> clone() const = 0;
    // Bytes of encoded data for that many pixels.
    virtual std::uint64_t encodedSize(const std::uint64_t& pixelCount) const = 0;
};

} // namespace FrameDecoder

} // namespace DataObjects
