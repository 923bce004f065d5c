/*
 * Unpacks 2 pixels of 12 bits from each 3 bytes, least significant bit first, after the shared
 * checks.
 */
#include "Tessera/FrameDecoders/Mono12p.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono12p::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 2, 3, 2, "Mono12p: Invalid frame dimensions (%1)");
}

void Mono12p::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* pixels = requireGroups(source, 3, 2, destination);
    Private::unpackAllGroups<3, 2, Private::BitOrder::LeastSignificantFirst>(
        Private::mono12pWide, source.data, source.size / 3, pixels, [](std::uint64_t bits, std::uint16_t* p) {
            p[0] = bits & 0xFFF;
            // Needs no mask, as a group has only 24 bits. The bytes 34 12 AB form 0xAB1234, so
            // p[0] = 0x234 and p[1] = 0xAB1.
            p[1] = bits >> 12;
        });
}

} // namespace DataObjects::FrameDecoder
