// Writes zlib blocks of several slices as seed files of the zlib slices target, with its three
// bytes of settings in front: blocks packed here (slices that unpack on their own), zlib's
// streams flushed where the slices end, and a damaged block: zlib_slices_seeds <folder>.
#include "zlib_slices_settings.h"
#include "ZlibFlushedStream.h"

#include "Keel/CompressionZlib.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block that packs small: runs and slopes.
Bytes Plain(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t((i / 4096) % 3 == 0 ? 7 : (i / 64 + i / 1000) & 0xFF);
    return bytes;
}

Bytes PackHere(const Bytes& plain)
{
    RTE::C_Zlib codec;
    Bytes packed(codec.GetMaxCompressedSize(plain.size()));
    std::size_t size = packed.size();
    if (codec.Compress(plain.data(), plain.size(), packed.data(), &size) != 0)
        return {};
    packed.resize(size);
    return packed;
}

bool Write(const std::string& path, std::uint8_t threads, std::size_t plainSize, const Bytes& packed)
{
    // The capacity that the settings give is the plain size.
    const std::size_t units = (plainSize + 0xFFFF) >> 16;
    const std::uint8_t settings[zlibSlicesSettingsSize] = {std::uint8_t(threads - 1), std::uint8_t(units - 1),
                                                           std::uint8_t((units << 16) - plainSize)};
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(settings), sizeof settings);
    file.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    return bool(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zlib_slices_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t slice = RTE::C_Zlib::SliceBytes;
    const Bytes two = Plain(2 * slice);
    const Bytes three = Plain(3 * slice - 100);
    Bytes damaged = PackHere(three);
    damaged[damaged.size() / 2] ^= 0x04;
    const bool written = Write(folder + "/sliced-2", 4, two.size(), PackHere(two))
                         && Write(folder + "/sliced-3-short", 8, three.size(), PackHere(three))
                         && Write(folder + "/sync-flushed", 3, two.size(), ZlibFlushedEverySlice(two, Z_SYNC_FLUSH))
                         && Write(folder + "/full-flushed", 2, three.size(), ZlibFlushedEverySlice(three, Z_FULL_FLUSH))
                         && Write(folder + "/one-stream", 8, two.size(), ZlibFlushedEverySlice(two, Z_NO_FLUSH))
                         && Write(folder + "/damaged", 8, three.size(), damaged);
    return written ? 0 : 1;
}
