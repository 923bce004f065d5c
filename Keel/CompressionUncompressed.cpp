/*
 * Copies a block byte for byte in either direction; Compress and Decompress both end in Copy,
 * which takes the capacity from *size and replaces it with the block's length on success.
 */
#include "Keel/CompressionUncompressed.h"

#include <cstring>

namespace RTE {

namespace {

int Copy(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return C_Uncompressed::NoDestination;
    if (*size < n)
        return C_Uncompressed::DestinationTooSmall;
    // An empty block may come with a null src, which memcpy must not be given even for 0 bytes.
    if (n > 0)
        std::memcpy(dst, src, n);
    *size = n;
    return C_Uncompressed::Success;
}

} // namespace

int C_Uncompressed::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    return Copy(src, n, dst, size);
}

int C_Uncompressed::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    return Copy(src, n, dst, size);
}

std::string C_Uncompressed::GetErrorText(int code) const
{
    switch (code)
    {
    case NoDestination:
        return "No destination memory defined.";
    case DestinationTooSmall:
        return "Destination memory too small.";
    default:
        return "No error";
    }
}

} // namespace RTE
