#include "Tessera/FrameDecoders/Raw16.h"

#include "Keel/MemoryBlock.h"

#include <cstring>

namespace DataObjects::FrameDecoder {

std::uint64_t Raw16::encodedSize(const std::uint64_t& pixelCount) const
{
    if (pixelCount == 0)
        refuseFrameSize();
    return pixelCount * 2;
}

void Raw16::decode(Mv::span<const unsigned char> source, const RTE::MemoryBlock& destination) const
{
    requireSource(source);
    requireWholeGroups(source.size, 2);
    std::uint16_t* pixels = requireDestination(destination, source.size);
    std::memcpy(pixels, source.data, source.size);
}

} // namespace DataObjects::FrameDecoder
