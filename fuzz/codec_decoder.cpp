// libFuzzer target: every input is a packed block for one of the six block codecs, behind the
// eight bytes of settings described in codec_settings.h. The output lies in an allocation of
// exactly its capacity, so the sanitizer sees any write past it. What decodes is packed again,
// into the room the codec asks for, and decoded again: the two decodings must agree. Decoding
// fixed bits gives the field itself, so the field is packed again from bit 0.
#include "codec_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Decodes into an allocation of exactly the capacity; the decoded bytes, or null on a refusal.
std::unique_ptr<std::uint8_t[]> Decode(RTE::I_Compression& codec, const std::uint8_t* packed, std::size_t n,
                                       std::size_t capacity, std::size_t& size)
{
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[capacity ? capacity : 1]);
    size = capacity;
    if (codec.Decompress(packed, n, out.get(), &size) != 0)
        return nullptr;
    if (size > capacity)
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < codecSettingsSize)
        return 0;
    const std::unique_ptr<RTE::I_Compression> codec = MakeCodec(data);
    // The block in an allocation of its own size, so that reads past it are seen too.
    const std::size_t n = size - codecSettingsSize;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[n ? n : 1]);
    std::memcpy(block.get(), data + codecSettingsSize, n);

    std::size_t decoded = 0;
    const std::unique_ptr<std::uint8_t[]> first = Decode(*codec, block.get(), n, CodecCapacity(data), decoded);
    if (!first)
        return 0;
    // Nothing to pack again, or a size the codec cannot pack in one block. Fixed bits without
    // columns take the row from the block's size, which holds a padding byte after an odd
    // number of 8-bit values: that block does not come back to the same size.
    const std::size_t most = codec->GetMaxCompressedSize(decoded);
    if (decoded == 0 || most == 0 || (IsFixedBitsCodec(data) && CodecColumns(data) <= 0))
        return 0;
    std::uint8_t fieldSettings[codecSettingsSize];
    std::memcpy(fieldSettings, data, sizeof fieldSettings);
    fieldSettings[1] &= std::uint8_t(~(15 << 2));
    const std::unique_ptr<RTE::I_Compression> again = MakeCodec(fieldSettings);
    std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[most]);
    std::size_t packedSize = most;
    if (again->Compress(first.get(), decoded, packed.get(), &packedSize) != 0 || packedSize > most)
        std::abort();
    std::size_t redecoded = 0;
    const std::unique_ptr<std::uint8_t[]> second = Decode(*again, packed.get(), packedSize, decoded, redecoded);
    if (!second || redecoded != decoded || std::memcmp(first.get(), second.get(), decoded) != 0)
        std::abort();
    return 0;
}
