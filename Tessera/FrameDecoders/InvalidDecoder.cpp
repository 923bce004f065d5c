/*
 * Reports zero encoded bytes and refuses to decode.
 */
#include "Tessera/FrameDecoders/InvalidDecoder.h"

#include "Keel/Exception.h"

namespace DataObjects::FrameDecoder {

std::uint64_t InvalidDecoder::encodedSize(const std::uint64_t&) const
{
    // Zero lets the shared decode pass its source check for a frame with pixels and reach the
    // exception below.
    return 0;
}

void InvalidDecoder::decode(Mv::span<const unsigned char>, const RTE::MemoryBlock&) const
{
    RTE_THROW(RTE::LogicError, QStringLiteral("The associated device does not provide frame data"));
}

} // namespace DataObjects::FrameDecoder
