#include "Keel/CompressionZlib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace RTE {

namespace {

// Blocks keep to 32-bit sizes, the length type of zlib on the platforms that share these files.
constexpr std::uint64_t SizeLimit = std::uint64_t(1) << 32;

uLongf CapacityWithinLimit(std::size_t capacity)
{
    return static_cast<uLongf>(std::min<std::uint64_t>(capacity, SizeLimit - 1));
}

} // namespace

std::size_t C_Zlib::GetMaxCompressedSize(std::size_t n) const
{
    if (n >= SizeLimit)
        return 0;
    return static_cast<std::size_t>(compressBound(static_cast<uLong>(n)));
}

int C_Zlib::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n >= SizeLimit)
        return BlockTooLarge;
    uLongf length = CapacityWithinLimit(*size);
    const int result = compress(static_cast<Bytef*>(dst), &length, static_cast<const Bytef*>(src),
                                static_cast<uLong>(n));
    *size = length;
    return result < 0 ? result : Success;
}

int C_Zlib::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n >= SizeLimit)
        return BlockTooLarge;
    uLongf length = CapacityWithinLimit(*size);
    const int result = uncompress(static_cast<Bytef*>(dst), &length, static_cast<const Bytef*>(src),
                                  static_cast<uLong>(n));
    *size = length;
    return result < 0 ? result : Success;
}

std::string C_Zlib::GetErrorText(int code) const
{
    switch (code)
    {
    case NoDestination:
        return "No destination memory defined.";
    case BlockTooLarge:
        return "Zlib: blocks of 4 GiB or more are not supported.";
    case Z_ERRNO:
        return "Zlib: Z_ERRNO";
    case Z_STREAM_ERROR:
        return "Zlib: Z_STREAM_ERROR";
    case Z_DATA_ERROR:
        return "Zlib: Z_DATA_ERROR";
    case Z_MEM_ERROR:
        return "Zlib: Z_MEM_ERROR";
    case Z_BUF_ERROR:
        return "Zlib: Z_BUF_ERROR";
    case Z_VERSION_ERROR:
        return "Zlib: Z_VERSION_ERROR";
    default:
        return "No error";
    }
}

} // namespace RTE
