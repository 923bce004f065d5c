/*
 * Declares the decoder for pixels that need no unpacking; the base class builds the size-based
 * calls on the two overrides.
 */
#pragma once

#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

namespace DataObjects::FrameDecoder {

// 16-bit pixels, low byte first: the bytes as they are.
class Raw16 : public FrameDecoderCommon
{
public:
    using FrameDecoderCommon::decode;
    using FrameDecoderCommon::encodedSize;

    // Two bytes for each pixel, with zero pixels refused.
    std::uint64_t encodedSize(const std::uint64_t& pixelCount) const override;
    void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const override;
    // A DecoderConfiguration made from this decoder stores this text, so a changed id would no
    // longer match saved configurations.
    QString id() const override { return QStringLiteral("raw-16-bit"); }
    QString label() const override { return QStringLiteral("Raw 16 bit"); }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 0, 3); }
    std::unique_ptr<I_FrameDecoder> clone() const override { return std::make_unique<Raw16>(); }
};

} // namespace DataObjects::FrameDecoder
