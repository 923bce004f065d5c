#pragma once

#include "Keel/CompressionZlib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// zlib's own stream of plain at its default level, flushed with `flush` (Z_NO_FLUSH,
// Z_SYNC_FLUSH, Z_FULL_FLUSH) wherever a slice of the Zlib codec ends; empty when zlib fails.
inline std::vector<std::uint8_t> ZlibFlushedEverySlice(const std::vector<std::uint8_t>& plain, int flush)
{
    constexpr std::size_t slice = RTE::C_Zlib::SliceBytes;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    // A flush adds a few bytes at most.
    std::vector<std::uint8_t> packed(compressBound(plain.size()) + 64 * (plain.size() / slice + 1));
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    bool done = true;
    for (std::size_t at = 0; at < plain.size() && done; at += slice) {
        const std::size_t length = std::min(slice, plain.size() - at);
        stream.next_in = const_cast<Bytef*>(plain.data() + at);
        stream.avail_in = static_cast<uInt>(length);
        const bool last = at + length == plain.size();
        done = deflate(&stream, last ? Z_FINISH : flush) == (last ? Z_STREAM_END : Z_OK);
    }
    packed.resize(done ? stream.total_out : 0);
    deflateEnd(&stream);
    return packed;
}
