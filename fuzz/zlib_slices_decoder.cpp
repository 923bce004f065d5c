// libFuzzer target: every input is a zlib block of up to 4 MiB unpacked, behind the three bytes
// of zlib_slices_settings.h. The Zlib codec unpacks it on the given number of threads, which
// takes the slices of a block packed here apart; zlib's own one-shot function unpacks it too,
// into the same room. Both must agree on the result code, the size and every byte.
#include "zlib_slices_settings.h"

#include "Keel/CompressionZlib.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < zlibSlicesSettingsSize)
        return 0;
    const std::size_t capacity = ZlibSlicesCapacity(data);
    const std::size_t n = size - zlibSlicesSettingsSize;
    // The block and the output in allocations of their own sizes, so that the sanitizer sees
    // any access past them.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[n ? n : 1]);
    std::memcpy(block.get(), data + zlibSlicesSettingsSize, n);
    std::unique_ptr<std::uint8_t[]> ours(new std::uint8_t[capacity]);
    std::unique_ptr<std::uint8_t[]> theirs(new std::uint8_t[capacity]);

    RTE::C_Zlib codec;
    codec.SetThreadCount(ZlibSlicesThreads(data));
    std::size_t ourSize = capacity;
    const int ourCode = codec.Decompress(block.get(), n, ours.get(), &ourSize);
    uLongf theirSize = capacity;
    const int theirCode = uncompress(theirs.get(), &theirSize, block.get(), uLong(n));
    if (ourCode != (theirCode < 0 ? theirCode : 0) || ourSize != theirSize)
        std::abort();
    if (ourCode == 0 && std::memcmp(ours.get(), theirs.get(), ourSize) != 0)
        std::abort();
    return 0;
}
