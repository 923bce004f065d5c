/*
 * Copies 16-bit pixels unchanged, after the shared checks.
 */
#include "Tessera/FrameDecoders/Raw16.h"

#include "Keel/MemoryBlock.h"

#include <cstring>

namespace DataObjects::FrameDecoder {

std::uint64_t Raw16::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 1, 2);
}

void Raw16::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* pixels = requireGroups(source, 2, 1, destination);
    // The length is the source's, which requireGroups has compared with the destination; a larger
    // destination is filled only in part.
    std::memcpy(pixels, source.data, source.size);
}

} // namespace DataObjects::FrameDecoder
