#include "Tessera/FrameDecoders/Mono12pmsb.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"
#include "Tessera/FrameDecoders/WideDecoding.h"

#include "Keel/Exception.h"
#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono12pmsb::encodedSize(const std::uint64_t& pixelCount) const
{
    if (pixelCount == 0)
        refuseFrameSize();
    if (pixelCount % 2 != 0)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Mono12pmsb: Invalid frame dimensions (%1)").arg(pixelCount));
    return pixelCount / 2 * 3;
}

void Mono12pmsb::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    requireWholeGroups(source.size, 3);
    std::uint16_t* pixels = requireDestination(destination, source.size * 8 / 12 * 2);
    requirePixelMultiple(destination.size() / 2, 2);
    const std::size_t taken = Private::unpackTwelveBitWide(Private::TwelveBitLayout::Mono12pmsb, source.data, source.size, pixels);
    Private::unpackGroups<3, 2, Private::BitOrder::MostSignificantFirst>(
        source.data + taken, (source.size - taken) / 3, pixels + taken / 3 * 2, [](std::uint64_t bits, std::uint16_t* p) {
            p[0] = bits >> 12;
            p[1] = bits & 0xFFF;
        });
}

} // namespace DataObjects::FrameDecoder
