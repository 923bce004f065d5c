/*
 * Declares a frame decoder for one-byte pixels, used through the I_FrameDecoder interface. It adds
 * no fields to its base.
 */
#pragma once

#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

namespace DataObjects::FrameDecoder {

// One byte a pixel, its value kept.
class Raw8 : public FrameDecoderCommon
{
public:
    using FrameDecoderCommon::decode;
    using FrameDecoderCommon::encodedSize;

    // The two overrides would hide any other base overloads of these names without the using
    // declarations above.
    std::uint64_t encodedSize(const std::uint64_t& pixelCount) const override;
    void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const override;
    QString id() const override { return QStringLiteral("raw-8-bit"); }
    QString label() const override { return QStringLiteral("8 to 16 bit"); }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 2, 0); }
    // A default-built object serves as the copy.
    std::unique_ptr<I_FrameDecoder> clone() const override { return std::make_unique<Raw8>(); }
};

} // namespace DataObjects::FrameDecoder
