#include "Tessera/FrameDecoders/Mono12p.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"
#include "Tessera/FrameDecoders/WideDecoding.h"

#include "Keel/Exception.h"
#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono12p::encodedSize(const std::uint64_t& pixelCount) const
{
    if (pixelCount == 0)
        refuseFrameSize();
    if (pixelCount % 2 != 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Mono12p: Invalid frame dimensions (%1)").arg(pixelCount));
    return pixelCount / 2 * 3;
}

void Mono12p::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    requireWholeGroups(source.size, 3);
    std::uint16_t* pixels = requireDestination(destination, source.size * 8 / 12 * 2);
    const std::size_t taken = Private::unpackTwelveBitWide(Private::TwelveBitLayout::Mono12p, source.data, source.size, pixels);
    Private::unpackGroups<3, 2, Private::BitOrder::LeastSignificantFirst>(
        source.data + taken, (source.size - taken) / 3, pixels + taken / 3 * 2, [](std::uint64_t bits, std::uint16_t* p) {
            p[0] = bits & 0xFFF;
            p[1] = bits >> 12;
        });
}

} // namespace DataObjects::FrameDecoder
