#include "Tessera/FrameDecoders/WideDecoding.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace DataObjects::FrameDecoder::Private {

#if defined(__x86_64__)
namespace {

bool hasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// Byte i of a shuffle mask takes source byte mask[i] into a 16-bit lane, low byte first.
struct PairShuffle
{
    std::int8_t bytes[16];
};

__attribute__((target("avx2"))) __m256i loadShuffle(const PairShuffle& shuffle)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle.bytes)));
}

// Two 16-byte halves, from at and from at + step: each 128-bit lane shuffles its own.
__attribute__((target("avx2"))) __m256i loadHalves(const unsigned char* at, std::size_t step)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + step));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

__attribute__((target("avx2"))) __m256i alternating(short even, short odd)
{
    return _mm256_setr_epi16(even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd);
}

__attribute__((target("avx2"))) __m256i everyFourth(const short (&values)[4])
{
    const short a = values[0], b = values[1], c = values[2], d = values[3];
    return _mm256_setr_epi16(a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d);
}

// The masks of the twelve-bit pixels, for even and odd pixels.
struct TwelveBitMasks
{
    short highEven;
    short highOdd;
    short lowEven;
    short lowOdd;
};

// Every 16-bit lane holds the two bytes around one pixel; shifted left by 6, 4, 2 or 0 (a
// multiplication) its 10 bits stand at the top, and a shift right by 6 brings them down.
__attribute__((target("avx2"))) std::size_t unpackTenBit32(const PairShuffle& shuffle, const short (&shifts)[4],
                                                            const unsigned char* source, std::size_t bytes,
                                                            std::uint16_t* pixels)
{
    const __m256i pairs = loadShuffle(shuffle);
    const __m256i factors = everyFourth(shifts);
    std::size_t at = 0;
    // Each lane uses 10 of the 16 bytes it loads: the last load must stay inside the source.
    for (; at + 10 + 16 <= bytes; at += 20, pixels += 16) {
        const __m256i lanes = _mm256_shuffle_epi8(loadHalves(source + at, 10), pairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_srli_epi16(_mm256_mullo_epi16(lanes, factors), 6));
    }
    return at;
}

// Every 16-bit lane holds the two bytes around one pixel; its pixel is
// (lane >> 4 and high) or (lane and low), the masks alternating between even and odd pixels.
__attribute__((target("avx2"))) std::size_t unpackTwelveBit32(const PairShuffle& shuffle, const TwelveBitMasks& masks,
                                                               const unsigned char* source, std::size_t bytes,
                                                               std::uint16_t* pixels)
{
    const __m256i pairs = loadShuffle(shuffle);
    const __m256i high = alternating(masks.highEven, masks.highOdd);
    const __m256i low = alternating(masks.lowEven, masks.lowOdd);
    std::size_t at = 0;
    // Each lane uses 12 of the 16 bytes it loads: the last load must stay inside the source.
    for (; at + 12 + 16 <= bytes; at += 24, pixels += 16) {
        const __m256i lanes = _mm256_shuffle_epi8(loadHalves(source + at, 12), pairs);
        const __m256i pixel = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(lanes, 4), high),
                                              _mm256_and_si256(lanes, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), pixel);
    }
    return at;
}

__attribute__((target("avx2"))) std::size_t widenBytes32(const unsigned char* source, std::size_t bytes,
                                                          std::uint16_t* pixels)
{
    std::size_t at = 0;
    for (; at + 16 <= bytes; at += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + at),
                            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at))));
    return at;
}

// Four pixels a lane: channel c of pixel k from byte 3k + c into a 32-bit lane.
__attribute__((target("avx2"))) __m256i channel(int c)
{
    const auto b = [c](int k) { return char(3 * k + c); };
    return _mm256_setr_epi8(b(0), -1, -1, -1, b(1), -1, -1, -1, b(2), -1, -1, -1, b(3), -1, -1, -1, b(0), -1, -1, -1,
                            b(1), -1, -1, -1, b(2), -1, -1, -1, b(3), -1, -1, -1);
}

// Eight grey pixels as 32-bit integers: the weighted sum in the scalar order, truncated.
__attribute__((target("avx2"))) __m256i greyOfEight(const unsigned char* at, const __m256i (&channels)[3])
{
    const __m256i rgb = loadHalves(at, 12);
    const __m256 first = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(rgb, channels[0]));
    const __m256 middle = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(rgb, channels[1]));
    const __m256 last = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(rgb, channels[2]));
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(middle, _mm256_set1_ps(11.4f)), _mm256_mul_ps(first, _mm256_set1_ps(29.89f)));
    return _mm256_cvttps_epi32(_mm256_add_ps(sum, _mm256_mul_ps(last, _mm256_set1_ps(58.7f))));
}

__attribute__((target("avx2"))) std::size_t greyFromRgb32(const unsigned char* source, std::size_t bytes,
                                                           std::uint16_t* pixels)
{
    const __m256i channels[3] = {channel(0), channel(1), channel(2)};
    std::size_t at = 0;
    // Sixteen pixels from four loads of 16 bytes, of which each uses 12.
    for (; at + 36 + 16 <= bytes; at += 48, pixels += 16) {
        const __m256i packed = _mm256_packus_epi32(greyOfEight(source + at, channels), greyOfEight(source + at + 24, channels));
        // The packing interleaves the 128-bit lanes: put the four quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return at;
}

} // namespace


std::size_t mono10pWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    // Pixel k of a group: bits 2k .. 2k + 9 of the bytes k and k + 1, low byte first.
    static constexpr PairShuffle pairs{{0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9}};
    return hasWideVectors() ? unpackTenBit32(pairs, {64, 16, 4, 1}, source, bytes, pixels) : 0;
}

std::size_t mono10pmsbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    // Pixel k of a group: bits 6 - 2k .. 15 - 2k of the bytes k and k + 1, high byte first.
    static constexpr PairShuffle pairs{{1, 0, 2, 1, 3, 2, 4, 3, 6, 5, 7, 6, 8, 7, 9, 8}};
    return hasWideVectors() ? unpackTenBit32(pairs, {1, 4, 16, 64}, source, bytes, pixels) : 0;
}

std::size_t mono12pWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    // Even pixels: the low 12 bits of bytes 0 and 1; odd: the high 12 bits of bytes 1 and 2.
    static constexpr PairShuffle pairs{{0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11}};
    return hasWideVectors() ? unpackTwelveBit32(pairs, {0, 0x0FFF, 0x0FFF, 0}, source, bytes, pixels) : 0;
}

std::size_t mono12packedWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    // Even pixels: byte 0 above the low nibble of byte 1; odd: byte 2 above its high nibble.
    static constexpr PairShuffle pairs{{1, 0, 1, 2, 4, 3, 4, 5, 7, 6, 7, 8, 10, 9, 10, 11}};
    return hasWideVectors() ? unpackTwelveBit32(pairs, {0x0FF0, 0x0FFF, 0x000F, 0}, source, bytes, pixels) : 0;
}

std::size_t mono12pmsbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    // Even pixels: the high 12 bits of bytes 0 and 1 read high byte first; odd: the low 12 of bytes 1 and 2.
    static constexpr PairShuffle pairs{{1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10}};
    return hasWideVectors() ? unpackTwelveBit32(pairs, {0x0FFF, 0, 0, 0x0FFF}, source, bytes, pixels) : 0;
}

std::size_t widenBytesWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    return hasWideVectors() ? widenBytes32(source, bytes, pixels) : 0;
}

std::size_t greyFromRgbWide(const unsigned char* source, std::size_t bytes, std::uint16_t* pixels)
{
    return hasWideVectors() ? greyFromRgb32(source, bytes, pixels) : 0;
}

#else

// Without such vectors nothing is taken; the decoders unpack every group themselves.
std::size_t mono10pWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t mono10pmsbWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t mono12pWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t mono12packedWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t mono12pmsbWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t widenBytesWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }
std::size_t greyFromRgbWide(const unsigned char*, std::size_t, std::uint16_t*) { return 0; }

#endif

} // namespace DataObjects::FrameDecoder::Private
