#include "Keel/CompressionZlib.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace RTE {

namespace {

// Blocks keep to 32-bit sizes, the length type of zlib on the platforms that share these files.
constexpr std::uint64_t SizeLimit = std::uint64_t(1) << 32;

// zlib's default level; libdeflate counts its levels on the same scale.
constexpr int DefaultLevel = 6;

uLongf CapacityWithinLimit(std::size_t capacity)
{
    return static_cast<uLongf>(std::min<std::uint64_t>(capacity, SizeLimit - 1));
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// libdeflate's working memory, made once per thread: a codec object lives for one block
// only, and a compressor is several hundred kilobytes. Null when memory runs out.
libdeflate_compressor* ThreadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(DefaultLevel));
    return compressor.get();
}

libdeflate_decompressor* ThreadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

} // namespace

std::size_t C_Zlib::GetMaxCompressedSize(std::size_t n) const
{
    if (n >= SizeLimit)
        return 0;
    return static_cast<std::size_t>(compressBound(static_cast<uLong>(n)));
}

// libdeflate writes the same zlib stream (RFC 1950 around deflate data) at the same level,
// several times faster. Whatever it does not finish, zlib's one-shot function does again,
// so that every result code and every size reported is zlib's own.
int C_Zlib::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n >= SizeLimit)
        return BlockTooLarge;
    uLongf length = CapacityWithinLimit(*size);
    if (libdeflate_compressor* compressor = ThreadCompressor()) {
        if (const std::size_t packed = libdeflate_zlib_compress(compressor, src, n, dst, length)) {
            *size = packed;
            return Success;
        }
    }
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
    if (libdeflate_decompressor* decompressor = ThreadDecompressor()) {
        std::size_t produced = 0;
        if (libdeflate_zlib_decompress(decompressor, src, n, dst, length, &produced) == LIBDEFLATE_SUCCESS) {
            *size = produced;
            return Success;
        }
    }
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
