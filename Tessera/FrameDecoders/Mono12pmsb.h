/*
 * Declares a decoder that supplies the format's own arithmetic and unpacking, while the base class
 * builds the size-based calls on these overrides. The using declarations keep the base overloads
 * visible, which the overrides would otherwise hide.
 */
#pragma once

#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

namespace DataObjects::FrameDecoder {

// 2 pixels of 12 bits in 3 bytes as one stream, most significant bit first.
class Mono12pmsb : public FrameDecoderCommon
{
public:
    using FrameDecoderCommon::decode;
    using FrameDecoderCommon::encodedSize;

    // Throws for zero and for odd counts; 4 pixels need 6 bytes.
    std::uint64_t encodedSize(const std::uint64_t& pixelCount) const override;
    void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const override;
    QString id() const override { return QStringLiteral("mono-12pmsb"); }
    QString label() const override { return QStringLiteral("Mono12pmsb to 16 bit"); }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 2, 0); }
    std::unique_ptr<I_FrameDecoder> clone() const override { return std::make_unique<Mono12pmsb>(); }
};

} // namespace DataObjects::FrameDecoder
