#include "Tessera/FrameDecoders/Mono10p.h"

#include "Tessera/FrameDecoders/GroupUnpacking.h"
#include "Tessera/FrameDecoders/WideDecoding.h"

#include "Keel/Exception.h"
#include "Keel/MemoryBlock.h"

namespace DataObjects::FrameDecoder {

std::uint64_t Mono10p::encodedSize(const std::uint64_t& pixelCount) const
{
    if (pixelCount == 0)
        refuseFrameSize();
    // Only the pixel count is known here: it stands as the width of one row.
    if (pixelCount % 4 != 0)
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Mono10p: Invalid frame dimensions (%1x%2)").arg(pixelCount).arg(1));
    return pixelCount / 4 * 5;
}

void Mono10p::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    requireWholeGroups(source.size, 5);
    std::uint16_t* pixels = requireDestination(destination, source.size * 8 / 10 * 2);
    const std::size_t taken = Private::unpackTenBitWide(Private::TenBitLayout::Mono10p, source.data, source.size, pixels);
    Private::unpackGroups<5, 4, Private::BitOrder::LeastSignificantFirst>(
        source.data + taken, (source.size - taken) / 5, pixels + taken / 5 * 4, [](std::uint64_t bits, std::uint16_t* p) {
            p[0] = bits & 0x3FF;
            p[1] = (bits >> 10) & 0x3FF;
            p[2] = (bits >> 20) & 0x3FF;
            p[3] = (bits >> 30) & 0x3FF;
        });
}

} // namespace DataObjects::FrameDecoder
