#include "Tessera/PixelCorrections.h"

#include <algorithm>

// The sums and differences are written with min and max of unsigned 16-bit values, single
// vector instructions, so that they never leave 16 bits. Each loop is built once per kind of
// processor and picked at load, inside this unit: clang 14 builds no clones of a function
// declared elsewhere, and gives callers in other units no way to reach them.

[[gnu::target_clones("avx2", "default")]] static void offsetLoop(unsigned short* pixels, std::size_t count, int offset)
{
    if (offset >= 0) {
        // p + o held at 65535 is min(p, 65535 - o) + o.
        const unsigned short add = static_cast<unsigned short>(std::min(offset, 65535));
        const unsigned short below = static_cast<unsigned short>(65535 - add);
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<unsigned short>(std::min(pixels[i], below) + add);
    } else {
        // p - o held at 0 is max(p, o) - o.
        const unsigned short take = static_cast<unsigned short>(std::min(-static_cast<long long>(offset), 65535LL));
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<unsigned short>(std::max(pixels[i], take) - take);
    }
}

[[gnu::target_clones("avx2", "default")]] static void subtractImageLoop(unsigned short* pixels, const unsigned short* image, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<unsigned short>(std::max(pixels[i], image[i]) - image[i]);
}

[[gnu::target_clones("avx2", "default")]] static void subtractDarkLoop(unsigned short* pixels, const unsigned short* dark,
                                                                   std::size_t count, unsigned short pedestal)
{
    const unsigned short below = static_cast<unsigned short>(65535 - pedestal);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned short p = pixels[i];
        const unsigned short d = dark[i];
        // Above the dark level the pedestal is added to the rest, below it the shortfall is
        // taken from the pedestal; one of the two differences is 0.
        const unsigned short above = static_cast<unsigned short>(std::max(p, d) - d);
        const unsigned short lacking = static_cast<unsigned short>(std::max(p, d) - p);
        const unsigned short raised = static_cast<unsigned short>(std::min(above, below) + pedestal);
        pixels[i] = static_cast<unsigned short>(std::max(raised, lacking) - lacking);
    }
}

// The division is the bottleneck here, and 64-byte vectors halve its count. Clang 14 knows no
// "arch=x86-64-v4" clone, so it gets the AVX-512 base set instead.
#if defined(__clang__)
#define WIDE_VECTORS "avx512f"
#else
#define WIDE_VECTORS "arch=x86-64-v4"
#endif
[[gnu::target_clones(WIDE_VECTORS, "avx2", "default")]] static void divideByWhiteLoop(unsigned short* pixels, const float* white, std::size_t count)
{
    // Every step a select: a white value that is not a number gives 65535.
    for (std::size_t i = 0; i < count; ++i) {
        const float c = white[i];
        float q = float(pixels[i]) / c;
        q = q <= 65535.0f ? q : 65535.0f;
        q = q >= 0.0f ? q : 0.0f;
        pixels[i] = c <= 0.0f ? pixels[i] : static_cast<unsigned short>(static_cast<int>(q));
    }
}

void DataObjects::Private::addOffset(unsigned short* pixels, std::size_t count, int offset)
{
    offsetLoop(pixels, count, offset);
}

void DataObjects::Private::subtractImage(unsigned short* pixels, const unsigned short* image, std::size_t count)
{
    subtractImageLoop(pixels, image, count);
}

void DataObjects::Private::subtractDarkWithPedestal(unsigned short* pixels, const unsigned short* dark,
                                                    std::size_t count, unsigned short pedestal)
{
    subtractDarkLoop(pixels, dark, count, pedestal);
}

void DataObjects::Private::divideByWhite(unsigned short* pixels, const float* white, std::size_t count)
{
    divideByWhiteLoop(pixels, white, count);
}
