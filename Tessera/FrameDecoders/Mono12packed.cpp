/*
 * Unpacks pairs of 12-bit pixels whose upper 8 bits fill the first and third byte, while the
 * middle byte holds both lower 4-bit parts. The destination sets how many pixels are decoded, and
 * the count may be odd.
 */
#include "Tessera/FrameDecoders/Mono12packed.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"

#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

namespace {

// The bytes 12 34 56 arrive as 0x563412 and give p[0] = 0x124 and p[1] = 0x563.
void unpackMono12packed(std::uint64_t bits, std::uint16_t* p)
{
    p[0] = ((bits & 0xFF) << 4) | ((bits >> 8) & 0xF);
    p[1] = ((bits >> 16) << 4) | ((bits >> 12) & 0xF);
}

} // namespace

std::uint64_t Mono12packed::encodedSize(const std::uint64_t& pixelCount) const
{
    return encodedGroups(pixelCount, 2, 3);
}

void Mono12packed::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    requireWholeGroups(source.size, 3);
    // The destination sets the pixel count; the source must hold it, further bytes are ignored.
    const std::uint64_t pixelCount = destination.size() / 2;
    // A destination without room for a pixel is refused here too, since encodedSize throws for
    // zero pixels.
    requireSourceFor(pixelCount, encodedSize(pixelCount), source.size);
    std::uint16_t* pixels = requireDestination(destination, pixelCount * 2);
    const std::size_t wholeGroups = pixelCount / 2;
    Private::unpackAllGroups<3, 2, Private::BitOrder::LeastSignificantFirst>(Private::mono12packedWide, source.data,
                                                                             wholeGroups, pixels, unpackMono12packed);
    // The last group goes through a local pair so that its second pixel is not written past the
    // destination. Its 3 bytes are there because encodedSize rounds up: 5 pixels need 9 bytes.
    if (pixelCount % 2 != 0) {
        std::uint16_t last[2];
        unpackMono12packed(Private::groupBits<3, Private::BitOrder::LeastSignificantFirst>(source.data + 3 * wholeGroups),
                           last);
        pixels[pixelCount - 1] = last[0];
    }
}

} // namespace DataObjects::FrameDecoder
