/*
 * Unpacks 2 pixels of 12 bits from each 3 bytes, most significant bit first, after the shared
 * checks.
 */
#include "Tessera/FrameDecoders/Mono12pmsb.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono12pmsb::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 2, 3, 2, "Mono12pmsb: Invalid frame dimensions (%1)");
}

void Mono12pmsb::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* pixels = requireGroups(source, 3, 2, destination);
    // Applies to the whole destination: room for 3 pixels is refused even when the source fills
    // only 2.
    requirePixelMultiple(destination.size() / 2, 2);
    Private::unpackAllGroups<3, 2, Private::BitOrder::MostSignificantFirst>(
        Private::mono12pmsbWide, source.data, source.size / 3, pixels, [](std::uint64_t bits, std::uint16_t* p) {
            // The bytes 12 34 56 form 0x123456, so p[0] = 0x123 and p[1] = 0x456.
            p[0] = bits >> 12;
            p[1] = bits & 0xFFF;
        });
}

} // namespace DataObjects::FrameDecoder
