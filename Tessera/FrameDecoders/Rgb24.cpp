#include "Tessera/FrameDecoders/Rgb24.h"

#include "Tessera/FrameDecoders/WideDecoding.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Rgb24::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 1, 3);
}

void Rgb24::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    // A last group of 1 or 2 bytes is ignored.
    const std::size_t pixelCount = source.size / 3;
    std::uint16_t* __restrict pixels = requireDestination(destination, pixelCount * 2);
    const std::size_t taken = Private::greyFromRgbWide(source.data, pixelCount * 3, pixels);
    const unsigned char* __restrict bytes = source.data + taken;
    for (std::size_t i = taken / 3; i < pixelCount; ++i, bytes += 3) {
        // Single precision in this order, truncated: the middle byte weighs least.
        const float weighted = (float(bytes[1]) * 11.4f + float(bytes[0]) * 29.89f) + float(bytes[2]) * 58.7f;
        pixels[i] = static_cast<std::uint16_t>(weighted);
    }
}

} // namespace DataObjects::FrameDecoder
