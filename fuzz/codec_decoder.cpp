// libFuzzer target: every input is a packed block for one of the six block codecs. The first
// byte picks the codec, the next seven its settings and the output's capacity:
//   byte 0  codec (Uncompressed, Zlib, LZ4, DEZ, 12bit, FixedBitsOfWord)
//   byte 1  bit 0: 12 (else 8) fixed bits, bit 1: wrapping, bits 2-5: fixed start, bit 6: 16 bits
//   2-3     columns, 4-5 rows (signed 16-bit, little-endian), 6-7 capacity in bytes
// The output lies in an allocation of exactly its capacity, so the sanitizer sees any write past
// it. What decodes is packed again, into the room the codec asks for, and decoded again: the
// two decodings must agree. Decoding fixed bits gives the field itself, so the field is packed
// again from bit 0.
#include "Keel/Compression12bit.h"
#include "Keel/CompressionDEZ.h"
#include "Keel/CompressionFixedBitsOfWord.h"
#include "Keel/CompressionLZ4.h"
#include "Keel/CompressionUncompressed.h"
#include "Keel/CompressionZlib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<RTE::I_Compression> MakeCodec(const std::uint8_t* settings)
{
    const int columns = std::int16_t(settings[2] | settings[3] << 8);
    const int rows = std::int16_t(settings[4] | settings[5] << 8);
    switch (settings[0] % 6) {
    case 0:
        return std::make_unique<RTE::C_Uncompressed>();
    case 1:
        return std::make_unique<RTE::C_Zlib>();
    case 2:
        return std::make_unique<RTE::C_LZ4>();
    case 3: {
        auto codec = std::make_unique<RTE::C_DEZ>();
        codec->SetParameters({{"Columns", columns}, {"Rows", rows}});
        return codec;
    }
    case 4:
        return std::make_unique<RTE::C_12bit>();
    default: {
        auto codec = std::make_unique<RTE::C_FixedBitsOfWord>();
        const int bits = settings[1] & 64 ? 16 : settings[1] & 1 ? 12 : 8;
        codec->SetParameters({{"FixedBits", bits},
                              {"FixedWrapping", bool(settings[1] & 2)},
                              {"FixedStart", (settings[1] >> 2) & 15},
                              {"Columns", columns},
                              {"Rows", rows}});
        return codec;
    }
    }
}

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
    if (size < 8)
        return 0;
    const std::unique_ptr<RTE::I_Compression> codec = MakeCodec(data);
    const std::size_t capacity = std::size_t(data[6] | data[7] << 8);
    // The block in an allocation of its own size, so that reads past it are seen too.
    const std::size_t n = size - 8;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[n ? n : 1]);
    std::memcpy(block.get(), data + 8, n);

    std::size_t decoded = 0;
    const std::unique_ptr<std::uint8_t[]> first = Decode(*codec, block.get(), n, capacity, decoded);
    if (!first)
        return 0;
    // Nothing to pack again, or a size the codec cannot pack in one block. Fixed bits without
    // columns take the row from the block's size, which holds a padding byte after an odd
    // number of 8-bit values: that block does not come back to the same size.
    const std::size_t most = codec->GetMaxCompressedSize(decoded);
    const bool fixedBitsWithoutColumns = data[0] % 6 == 5 && std::int16_t(data[2] | data[3] << 8) <= 0;
    if (decoded == 0 || most == 0 || fixedBitsWithoutColumns)
        return 0;
    std::uint8_t fieldSettings[8];
    std::memcpy(fieldSettings, data, sizeof fieldSettings);
    fieldSettings[1] &= std::uint8_t(~(15 << 2));
    const std::unique_ptr<RTE::I_Compression> again = MakeCodec(fieldSettings);
    std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[most ? most : 1]);
    std::size_t packedSize = most;
    if (again->Compress(first.get(), decoded, packed.get(), &packedSize) != 0 || packedSize > most)
        std::abort();
    std::size_t redecoded = 0;
    const std::unique_ptr<std::uint8_t[]> second = Decode(*again, packed.get(), packedSize, decoded, redecoded);
    if (!second || redecoded != decoded || (decoded && std::memcmp(first.get(), second.get(), decoded) != 0))
        std::abort();
    return 0;
}
