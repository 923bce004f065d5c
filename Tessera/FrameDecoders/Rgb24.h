/*
 * Declares the decoder that turns 3-byte colour pixels into 16-bit grey ones; it adds no fields to
 * its base.
 */
#pragma once

#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

namespace DataObjects::FrameDecoder {

// One colour pixel of 3 bytes to one grey pixel of weighted channels.
class Rgb24 : public FrameDecoderCommon
{
public:
    using FrameDecoderCommon::decode;
    using FrameDecoderCommon::encodedSize;

    std::uint64_t encodedSize(const std::uint64_t& pixelCount) const override;
    // The weights add up to 99.99, so three bytes of 255 give 25497 and no result overflows 16
    // bits.
    void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const override;
    QString id() const override { return QStringLiteral("rgb-24"); }
    QString label() const override { return QStringLiteral("RGB 24"); }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 2, 1); }
    std::unique_ptr<I_FrameDecoder> clone() const override { return std::make_unique<Rgb24>(); }
};

} // namespace DataObjects::FrameDecoder
