/*
 * Passes blocks to the LZ4 library and turns its int results into the codec's codes. Sizes are
 * checked before they are narrowed to int, and *size, which brings in the destination's capacity,
 * receives the bytes written on success only.
 */
#include "Keel/CompressionLZ4.h"

#include <lz4.h>

#include <algorithm>
#include <climits>

namespace RTE {

namespace {

// LZ4 takes sizes as int: a larger capacity only means more room than LZ4 can use.
int CapacityAsInt(std::size_t capacity)
{
    return static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
}

} // namespace

std::size_t C_LZ4::GetMaxCompressedSize(std::size_t n) const
{
    // A result of 0 tells the caller that no such block can be packed; Compress refuses the same
    // sizes.
    if (n > LZ4_MAX_INPUT_SIZE)
        return 0;
    return static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(n)));
}

int C_LZ4::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n > LZ4_MAX_INPUT_SIZE)
        return BlockTooLarge;
    const int written = LZ4_compress_default(static_cast<const char*>(src), static_cast<char*>(dst),
                                             static_cast<int>(n), CapacityAsInt(*size));
    // LZ4 returns 0 when the packed block does not fit the capacity.
    if (written <= 0)
        return DestinationTooSmall;
    *size = static_cast<std::size_t>(written);
    return Success;
}

int C_LZ4::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n > INT_MAX)
        return BlockTooLarge;
    const int written = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst),
                                            static_cast<int>(n), CapacityAsInt(*size));
    // 0 is a valid result, an empty block; negative results go on to the caller and GetErrorText
    // unchanged.
    if (written < 0)
        return written;
    *size = static_cast<std::size_t>(written);
    return Success;
}

std::string C_LZ4::GetErrorText(int code) const
{
    switch (code)
    {
    case Success:
        return "No error";
    case NoDestination:
        return "No destination memory defined.";
    case DestinationTooSmall:
        return "Destination memory too small.";
    case BlockTooLarge:
        return "Block too large for LZ4.";
    case EmptyBuffer:
        return "Empty input or output buffer.";
    default:
        // Widened before the sign is turned, as -INT_MIN does not fit an int.
        return "LZ4 decompression failed after reading " + std::to_string(-static_cast<long long>(code)) +
               " bytes.";
    }
}

} // namespace RTE
