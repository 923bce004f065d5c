/*
 * Widens 8-bit pixels to 16 bits without scaling them, so 255 stays 255.
 */
#include "Tessera/FrameDecoders/Raw8.h"

#include "Tessera/FrameDecoders/WideDecoding.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Raw8::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 1, 1);
}

void Raw8::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* __restrict pixels = requireGroups(source, 1, 1, destination);
    const unsigned char* __restrict bytes = source.data;
    // The vector loop returns the index where this loop takes over. Both rely on __restrict:
    // source and destination must not overlap.
    for (std::size_t i = Private::widenBytesWide(bytes, source.size, pixels); i < source.size; ++i)
        pixels[i] = bytes[i];
}

} // namespace DataObjects::FrameDecoder
