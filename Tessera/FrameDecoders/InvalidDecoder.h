#pragma once

#include "Tessera/FrameDecoders/FrameDecoderCommon.h"

namespace DataObjects::FrameDecoder {

// Stands for a device that delivers no frame data: nothing is encoded, and decoding
// throws. Never registered.
class InvalidDecoder : public FrameDecoderCommon
{
public:
    using FrameDecoderCommon::decode;
    using FrameDecoderCommon::encodedSize;

    std::uint64_t encodedSize(const std::uint64_t& pixelCount) const override;
    void decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const override;
    QString id() const override { return QString(); }
    QString label() const override { return QStringLiteral("INVALID"); }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 2, 0); }
    std::unique_ptr<I_FrameDecoder> clone() const override { return std::make_unique<InvalidDecoder>(); }
};

} // namespace DataObjects::FrameDecoder
