/*
 * Unpacks 4 pixels of 10 bits from each 5 bytes, least significant bit first. The shared checks
 * run first, then the vector loop, and the lambda handles the groups that the loop leaves.
 */
#include "Tessera/FrameDecoders/Mono10p.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono10p::encodedSize(const std::uint64_t& pixelCount) const
{
    // Only the pixel count is known here: it stands as the width of one row.
    return encodedGroups(pixelCount, 4, 5, 4, "Mono10p: Invalid frame dimensions (%1x1)");
}

void Mono10p::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* pixels = requireGroups(source, 5, 4, destination);
    Private::unpackAllGroups<5, 4, Private::BitOrder::LeastSignificantFirst>(
        Private::mono10pWide, source.data, source.size / 5, pixels, [](std::uint64_t bits, std::uint16_t* p) {
            // The bytes 01 04 00 00 00 form the number 0x401, which gives p[0] = 1 and p[1] = 1.
            p[0] = bits & 0x3FF;
            p[1] = (bits >> 10) & 0x3FF;
            p[2] = (bits >> 20) & 0x3FF;
            p[3] = (bits >> 30) & 0x3FF;
        });
}

} // namespace DataObjects::FrameDecoder
