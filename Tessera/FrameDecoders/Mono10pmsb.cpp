/*
 * Unpacks 4 pixels of 10 bits from each 5 bytes, most significant bit first.
 */
#include "Tessera/FrameDecoders/Mono10pmsb.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono10pmsb::encodedSize(const std::uint64_t& pixelCount) const
{
    // Only the pixel count is known here: it stands as the width of one row.
    return encodedGroups(pixelCount, 4, 5, 4, "Mono10pmsb: Invalid frame dimensions (%1x1)");
}

void Mono10pmsb::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    std::uint16_t* pixels = requireGroups(source, 5, 4, destination);
    // The whole destination counts, not just the part the source fills: 24 bytes are 12 pixels and
    // are refused, even if the source holds exactly 3 groups.
    requirePixelMultiple(destination.size() / 2, 8);
    Private::unpackAllGroups<5, 4, Private::BitOrder::MostSignificantFirst>(
        Private::mono10pmsbWide, source.data, source.size / 5, pixels, [](std::uint64_t bits, std::uint16_t* p) {
            // The first pixel has the top 10 of the 40 bits: the bytes 00 40 00 00 00 give p[0] =
            // 1.
            p[0] = (bits >> 30) & 0x3FF;
            p[1] = (bits >> 20) & 0x3FF;
            p[2] = (bits >> 10) & 0x3FF;
            p[3] = bits & 0x3FF;
        });
}

} // namespace DataObjects::FrameDecoder
