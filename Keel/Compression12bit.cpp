/*
 * Packs 16-bit words into 12 bits, two words in three bytes, and unpacks them again. Both
 * directions check pointers, source size and capacity before writing; *size holds the capacity on
 * entry and the bytes written on success, and stays unchanged on failure.
 */
#include "Keel/Compression12bit.h"

#include "Keel/CompressionSupport.h"

#include <cstdint>

namespace RTE {

using Private::LoadWord;
using Private::StoreWord;

// An upper bound, not the exact size: 10 bytes give 6 + 1 + 4 = 11, while Compress needs 8.
std::size_t C_12bit::GetMaxCompressedSize(std::size_t n) const
{
    return 3 * (n / 4) + (3 * (n % 4)) / 4 + 4;
}

int C_12bit::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n % 2 != 0)
        return OddSourceSize;
    // After the even check the remainder is 0 or 2, and a lone last word takes two bytes: 6 source
    // bytes pack into 3 + 2 = 5.
    const std::size_t packed = 3 * (n / 4) + n % 4;
    if (*size < packed)
        return DestinationTooSmall;

    auto in = static_cast<const std::uint8_t*>(src);
    auto out = static_cast<std::uint8_t*>(dst);
    for (std::size_t pairs = n / 4; pairs > 0; --pairs, in += 4, out += 3)
    {
        // Words 0xABC and 0x123 become the bytes BC A2 31. The upper four bits of a word are
        // dropped, so values above 4095 do not survive.
        const unsigned w0 = LoadWord(in);
        const unsigned w1 = LoadWord(in + 2);
        out[0] = static_cast<std::uint8_t>(w0);
        out[1] = static_cast<std::uint8_t>(((w0 >> 8) & 0x0F) << 4 | ((w1 >> 4) & 0x0F));
        out[2] = static_cast<std::uint8_t>((w1 & 0x0F) << 4 | ((w1 >> 8) & 0x0F));
    }
    if (n % 4 != 0)
    {
        const unsigned w = LoadWord(in);
        out[0] = static_cast<std::uint8_t>(w);
        out[1] = static_cast<std::uint8_t>(((w >> 8) & 0x0F) << 4);
    }
    *size = packed;
    return Success;
}

int C_12bit::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    // Compress produces whole triples, or triples plus two bytes, so a remainder of 1 cannot be
    // its output.
    if (n % 3 == 1)
        return BadPackedSize;
    const std::size_t unpacked = 4 * (n / 3) + n % 3;
    if (*size < unpacked)
        return DestinationTooSmall;

    auto in = static_cast<const std::uint8_t*>(src);
    auto out = static_cast<std::uint8_t*>(dst);
    for (std::size_t triples = n / 3; triples > 0; --triples, in += 3, out += 4)
    {
        const unsigned b0 = in[0], b1 = in[1], b2 = in[2];
        // Must mirror the layout in Compress: BC A2 31 gives 0xBC + 10 * 256 = 0xABC, then 2 * 16
        // + 3 + 1 * 256 = 0x123.
        StoreWord(out, static_cast<std::uint16_t>(b0 + (b1 >> 4) * 256));
        StoreWord(out + 2, static_cast<std::uint16_t>((b1 & 15) * 16 + (b2 >> 4) + (b2 & 15) * 256));
    }
    if (n % 3 == 2)
        StoreWord(out, static_cast<std::uint16_t>(in[0] + (in[1] >> 4) * 256));
    *size = unpacked;
    return Success;
}

std::string C_12bit::GetErrorText(int code) const
{
    switch (code)
    {
    case NoDestination:
        return "No destination memory defined.";
    case OddSourceSize:
        return "Source size must be multiple of 2 (for words).";
    case DestinationTooSmall:
        return "Destination memory too small.";
    case BadPackedSize:
        return "Packed size must not leave a remainder of 1 when divided by 3.";
    // Reached by Success and by unknown codes alike.
    default:
        return "No error";
    }
}

} // namespace RTE
