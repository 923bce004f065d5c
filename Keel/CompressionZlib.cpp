#include "Keel/CompressionZlib.h"

#include "Keel/WorkerPool.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <vector>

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

// Blocks of more than one slice are packed slice by slice, each slice a deflate stream of its
// own, so that the slices can be packed on several threads. Every slice but the last is then
// made non-final and ended on a byte boundary, as zlib's full flush ends a stretch of its
// stream, and the slices joined behind one zlib header make one stream of the whole block,
// closed by its Adler-32 checksum. Slices of 512 KiB cost about 0.05 % in size on camera
// images, against one stream of the block.
constexpr std::size_t SliceBytes = C_Zlib::SliceBytes;

// How many slices a block of `total` bytes has, and how long slice i of it is.
std::size_t SliceCount(std::size_t total)
{
    return (total + SliceBytes - 1) / SliceBytes;
}

std::size_t SliceLength(std::size_t total, std::size_t i)
{
    return std::min(SliceBytes, total - i * SliceBytes);
}

// Threads when the caller leaves the choice to the codec.
constexpr unsigned int MostThreads = 8;

// Deflate with a 32 KiB window at the default level, as zlib and libdeflate write it.
constexpr std::uint8_t StreamHeader[2] = {0x78, 0x9C};

// Room for what unpacking a slice gives, used over and over: only the stream's structure counts.
constexpr std::size_t UnpackRoom = std::size_t(64) << 10;

// Bytes that ending a slice on a byte boundary may add: up to three bits, which may begin a
// new byte, and a stored block's length and its complement.
constexpr std::size_t EndingRoom = 5;

// A packed slice, in memory of its own or already in its place in the stream.
struct Slice
{
    std::unique_ptr<std::uint8_t[]> own;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint32_t adler = 0;
    bool packed = false;
    bool done = false;
};

// Unpacks a packed slice with zlib, block by block, to find where its last block starts and
// where its data end (deflate packs bits from the lowest one up). The last block's final flag
// is cleared and an empty stored block (three header bits, the rest of the byte, a length of 0
// and its complement) follows. False when the slice does not unpack to `plainBytes` bytes.
bool EndSliceOnByteBoundary(Slice& slice, std::size_t plainBytes)
{
    // The stream and its room are made once per thread and reset for every slice.
    struct Inflater
    {
        z_stream stream{};
        bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        std::unique_ptr<std::uint8_t[]> room{new std::uint8_t[UnpackRoom]};
        ~Inflater()
        {
            if (ready)
                inflateEnd(&stream);
        }
    };
    thread_local Inflater inflater;
    if (!inflater.ready || inflateReset(&inflater.stream) != Z_OK)
        return false;
    std::uint8_t* packed = slice.bytes;
    std::uint8_t* room = inflater.room.get();
    z_stream& stream = inflater.stream;
    stream.next_in = packed;
    stream.avail_in = static_cast<uInt>(slice.size);
    stream.avail_out = 0;
    std::uint64_t lastBlock = 0;
    std::uint64_t end = 0;
    bool found = false;
    for (;;) {
        if (stream.avail_out == 0) {
            stream.next_out = room;
            stream.avail_out = static_cast<uInt>(UnpackRoom);
        }
        const int result = inflate(&stream, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // At a block's end data_type holds 128, 64 when that block was the last one, and the
        // bits of the last byte read that belong to what follows.
        if (stream.data_type & 128) {
            const unsigned int unused = stream.data_type & 63;
            if (unused > 7)
                break;
            const std::uint64_t at = 8 * std::uint64_t(stream.total_in) - unused;
            if (stream.data_type & 64) {
                end = at;
                found = true;
                break;
            }
            lastBlock = at;
        } else if (result == Z_STREAM_END) {
            break;
        }
    }
    found = found && stream.total_out == plainBytes && (end + 7) / 8 == slice.size;
    if (!found)
        return false;
    packed[lastBlock / 8] &= static_cast<std::uint8_t>(~(1u << (lastBlock % 8)));
    if (end % 8)
        packed[end / 8] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1);
    const std::size_t aligned = (end + 3 + 7) / 8;
    std::fill(packed + slice.size, packed + aligned, std::uint8_t(0));
    const std::uint8_t emptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(packed + aligned, emptyStored, sizeof emptyStored);
    slice.size = aligned + sizeof emptyStored;
    return true;
}

// Packs straight into the room at `into` when it has room for the packed slice at worst, else
// into memory of the slice's own. Leaves the slice unpacked when memory runs out or its
// stream cannot be ended.
void PackSlice(const std::uint8_t* src, std::size_t length, bool last, std::uint8_t* into, std::size_t room,
               Slice& slice) noexcept
{
    try {
        libdeflate_compressor* compressor = ThreadCompressor();
        if (!compressor)
            return;
        const std::size_t most = libdeflate_deflate_compress_bound(compressor, length) + EndingRoom;
        if (!into || room < most) {
            slice.own.reset(new std::uint8_t[most]);
            into = slice.own.get();
            room = most;
        }
        slice.bytes = into;
        slice.size = libdeflate_deflate_compress(compressor, src, length, into, room - EndingRoom);
        if (slice.size == 0)
            return;
        slice.adler = libdeflate_adler32(1, src, length);
        slice.packed = last || EndSliceOnByteBoundary(slice, length);
    } catch (const std::bad_alloc&) {
        slice.packed = false;
    }
}

// Packs the slices on up to `threads` threads and joins them in `dst` in order, as they come:
// whichever thread finishes the next slice of the stream appends it and every one packed
// ahead of it, so that only those wait in memory. A slice whose place is known when it
// begins (the first, and every one on a single thread) is packed straight into it. False
// when a slice could not be packed or the stream does not fit in `capacity` (the block is
// then packed whole).
bool PackInSlices(const void* src, std::size_t n, void* dst, uLongf capacity, unsigned int threads,
                  std::size_t* size)
{
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    const std::size_t count = SliceCount(n);
    auto length = [&](std::size_t i) { return SliceLength(n, i); };
    if (capacity < sizeof StreamHeader + 4)
        return false;
    std::memcpy(out, StreamHeader, sizeof StreamHeader);
    std::size_t written = sizeof StreamHeader;
    uLong adler = 1;
    // Appends slice i to the stream; false when it failed or does not fit.
    auto place = [&](std::size_t i, Slice& slice) {
        if (!slice.packed || capacity - 4 - written < slice.size)
            return false;
        if (slice.bytes != out + written)
            std::memcpy(out + written, slice.bytes, slice.size);
        written += slice.size;
        adler = adler32_combine(adler, slice.adler, static_cast<z_off_t>(length(i)));
        slice.own.reset();
        return true;
    };
    std::vector<Slice> slices;
    try {
        slices.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::mutex mutex;
    std::size_t placed = 0;
    bool complete = true;
    std::atomic<bool> failed{false};
    auto pack = [&](std::size_t i) {
        // Slices not yet begun are dropped once one has failed.
        if (failed.load(std::memory_order_relaxed))
            return;
        std::uint8_t* into = nullptr;
        std::size_t room = 0;
        {
            const std::lock_guard lock(mutex);
            if (placed == i) {
                into = out + written;
                room = capacity - 4 - written;
            }
        }
        Slice slice;
        PackSlice(in + i * SliceBytes, length(i), i + 1 == count, into, room, slice);
        const std::lock_guard lock(mutex);
        slices[i] = std::move(slice);
        slices[i].done = true;
        for (; placed < count && slices[placed].done && complete; ++placed)
            complete = place(placed, slices[placed]);
        if (!complete)
            failed = true;
    };
    const unsigned int workers = static_cast<unsigned int>(std::min<std::size_t>(threads, count));
    WorkerPool::Instance().Run(count, workers > 0 ? workers - 1 : 0, pack);
    if (!complete || placed != count)
        return false;
    for (int shift = 24; shift >= 0; shift -= 8)
        out[written++] = static_cast<std::uint8_t>(adler >> shift);
    *size = written;
    return true;
}

// The empty stored block that ends every slice but the last: the next slice begins behind it.
constexpr std::uint8_t SliceEnd[4] = {0x00, 0x00, 0xFF, 0xFF};

#if defined(__x86_64__)
// The wide part of FindSliceEnds: 32 places at a time, each compared with all four bytes.
// Leaves `at` where the rest begins; false when there are more than `most` places.
__attribute__((target("avx2"))) bool FindSliceEndsWide(const std::uint8_t* data, std::size_t length,
                                                       std::size_t most, std::size_t& at,
                                                       std::vector<std::size_t>& found)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(static_cast<char>(0xFF));
    for (; at + 32 + sizeof SliceEnd <= length; at += 32) {
        const auto* block = reinterpret_cast<const __m256i*>(data + at);
        const __m256i first = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(block), zero),
                                               _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 1)), zero));
        const __m256i second = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 2)), ones),
                                                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 3)), ones));
        for (auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first, second))); bits != 0;
             bits &= bits - 1) {
            if (found.size() == most)
                return false;
            found.push_back(at + static_cast<std::size_t>(__builtin_ctz(bits)));
        }
    }
    return true;
}
#endif

// A final empty stored block, which closes a slice that is unpacked on its own.
constexpr std::uint8_t FinalEmptyBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// Appends to `found` every place in data where the bytes of SliceEnd begin, in order; false
// as soon as there are more than `most`.
bool FindSliceEnds(const std::uint8_t* data, std::size_t length, std::size_t most, std::vector<std::size_t>& found)
{
    std::size_t at = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && !FindSliceEndsWide(data, length, most, at, found))
        return false;
#endif
    for (; at + sizeof SliceEnd <= length; ++at)
        if (std::memcmp(data + at, SliceEnd, sizeof SliceEnd) == 0) {
            if (found.size() == most)
                return false;
            found.push_back(at);
        }
    return true;
}

// Unpacks slice `data` into exactly `plainBytes` bytes at `out`; a slice but the last gets a
// final empty block behind a copy of it. Any reference to bytes before the slice fails.
bool UnpackSlice(const std::uint8_t* data, std::size_t length, bool last, std::uint8_t* out,
                 std::size_t plainBytes) noexcept
{
    try {
        libdeflate_decompressor* decompressor = ThreadDecompressor();
        if (!decompressor)
            return false;
        std::size_t size = length;
        if (!last) {
            // The copy goes into memory that the thread keeps for the next slice.
            thread_local std::vector<std::uint8_t> closed;
            if (closed.size() < length + sizeof FinalEmptyBlock)
                closed.resize(length + sizeof FinalEmptyBlock);
            std::memcpy(closed.data(), data, length);
            std::memcpy(closed.data() + length, FinalEmptyBlock, sizeof FinalEmptyBlock);
            data = closed.data();
            size += sizeof FinalEmptyBlock;
        }
        std::size_t read = 0;
        std::size_t produced = 0;
        return libdeflate_deflate_decompress_ex(decompressor, data, size, out, plainBytes, &read, &produced)
                   == LIBDEFLATE_SUCCESS
               && read == size && produced == plainBytes;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A stream packed here in slices unpacks slice by slice on `threads` threads. The slices are
// found by the empty stored blocks that end them; the stream must have exactly one slice per
// SliceBytes of the destination, every slice must unpack on its own to exactly its bytes, and
// the checksum of the whole must hold. False otherwise (the stream is then unpacked whole,
// which also gives the result code of a damaged one).
bool UnpackInSlices(const void* src, std::size_t n, void* dst, std::size_t plain, unsigned int threads)
{
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    const std::size_t count = SliceCount(plain);
    if (threads <= 1 || count <= 1 || n < sizeof StreamHeader + 4 || in[0] != StreamHeader[0]
        || (in[0] * 256u + in[1]) % 31 != 0 || (in[1] & 0x20) != 0)
        return false;
    // Where each slice begins; the last one ends before the checksum.
    const std::uint8_t* end = in + n - 4;
    std::vector<std::size_t> ends;
    if (!FindSliceEnds(in + sizeof StreamHeader, n - 4 - sizeof StreamHeader, count - 1, ends)
        || ends.size() != count - 1)
        return false;
    std::vector<std::size_t> starts{sizeof StreamHeader};
    for (const std::size_t at : ends)
        starts.push_back(sizeof StreamHeader + at + sizeof SliceEnd);
    starts.push_back(n - 4);
    std::vector<std::uint32_t> adlers(count, 0);
    std::vector<char> unpacked(count, 0);
    auto unpack = [&](std::size_t i) {
        const std::size_t bytes = SliceLength(plain, i);
        std::uint8_t* slice = out + i * SliceBytes;
        if (UnpackSlice(in + starts[i], starts[i + 1] - starts[i], i + 1 == count, slice, bytes)) {
            adlers[i] = libdeflate_adler32(1, slice, bytes);
            unpacked[i] = 1;
        }
    };
    WorkerPool::Instance().Run(count, static_cast<unsigned int>(std::min<std::size_t>(threads, count)) - 1, unpack);
    uLong adler = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (!unpacked[i])
            return false;
        adler = adler32_combine(adler, adlers[i], static_cast<z_off_t>(SliceLength(plain, i)));
    }
    const std::uint32_t stored = std::uint32_t(end[0]) << 24 | std::uint32_t(end[1]) << 16
                                 | std::uint32_t(end[2]) << 8 | std::uint32_t(end[3]);
    return adler == stored;
}

unsigned int ThreadsFor(unsigned int requested)
{
    if (requested > 0)
        return requested;
    // The processors the process may run on, which a container or taskset may make fewer than
    // the machine's.
    cpu_set_t allowed;
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    return std::clamp(unsigned(processors), 1u, MostThreads);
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
// so that every result code and every size reported is zlib's own. Large blocks are packed
// in slices first; a block whose slices do not fit is packed whole as before. Unpacking
// takes the slices of such a stream apart on several threads, and any other stream whole.
int C_Zlib::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (n >= SizeLimit)
        return BlockTooLarge;
    uLongf length = CapacityWithinLimit(*size);
    if (n > SliceBytes && PackInSlices(src, n, dst, length, ThreadsFor(m_threadCount), size))
        return Success;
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
    if (length > SliceBytes && UnpackInSlices(src, n, dst, length, ThreadsFor(m_threadCount))) {
        *size = length;
        return Success;
    }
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
