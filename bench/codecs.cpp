// Packs and unpacks a camera-like 16-bit image with every block codec and with the zlib, libdeflate
// and LZ4 libraries called directly, so that the cost of the codec wrappers shows. Run by hand.
#include "BenchSupport.h"
#include "Keel/CompressionZlib.h"
#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"

#include <libdeflate.h>
#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one synthetic 16-bit image in memory and times packing and unpacking it by wall clock,
// keeping the best of repeated runs. Direct library calls come first, sharing one packed and one
// unpacked buffer, so each unpack must run before the next library packs. The codecs are then
// created by name through the plugin factory and measured into their own buffers; a missing or
// failing one ends the program with 1. Last, three codecs are timed against direct calls in
// alternation, which relies on the earlier pass having found them and on the libdeflate objects
// still being alive.
constexpr int Width = 2048;
constexpr int Height = 2048;
// 2048 x 2048 x 2 = 8,388,608 bytes, which also fits the int sizes that the LZ4 calls take.
constexpr std::size_t ImageBytes = std::size_t(Width) * Height * 2;

using Bytes = std::vector<std::uint8_t>;

// The camera image as little-endian bytes.
Bytes CameraImage()
{
    Bytes image;
    image.reserve(ImageBytes);
    for (const std::uint16_t word : bench::CameraImage(Width, Height))
    {
        // Low byte first whatever the host's byte order: 0x0ABC is stored as BC, 0A.
        image.push_back(static_cast<std::uint8_t>(word));
        image.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return image;
}

// Best time of repeated runs, in seconds.
double BestTime(const std::function<void()>& work)
{
    double best = 1e30;
    double total = 0;
    // At least 3 runs, then more until they add up to a second or reach 50. Work of 8 ms stops at
    // 50 runs after 0.4 s, work of 400 ms after 3 runs.
    for (int run = 0; run < 3 || (total < 1.0 && run < 50); ++run)
    {
        // Elapsed time rather than processor time, so a codec that spreads its work over threads
        // gets credit for it.
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        total += seconds;
    }
    return best;
}

// Counts the unpacked 8.39 million bytes for both directions, so rates compare across codecs
// whatever their ratio: 0.01 s gives about 839 MB/s.
double MBps(double seconds)
{
    return double(ImageBytes) / 1e6 / seconds;
}

// Best times in seconds and the packed length in bytes; Row turns them into rates and a ratio.
struct Measured
{
    double pack = 0;
    double unpack = 0;
    std::size_t packedSize = 0;
};

// Returns null if the plugin pointer is empty or the object is not a compression codec; Measure
// reports that case. The caller owns the result.
std::unique_ptr<RTE::I_Compression> Codec(const std::string& name, const RTE::PluginParameters& parameters)
{
    auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(RTE::I_Compression::Category, name);
    auto* codec = dynamic_cast<RTE::I_Compression*>(plugin.get());
    if (!codec)
        return {};
    // Both pointers name the same object, so the plugin pointer gives it up before the returned
    // one takes over; otherwise it would be deleted twice.
    plugin.release();
    codec->SetParameters(parameters);
    return std::unique_ptr<RTE::I_Compression>(codec);
}

// Packs first, because the unpack runs read the block and the length that the last pack run left
// behind. The codec is only borrowed, so it may live in a smart pointer or on the stack.
bool Measure(const std::string& name, RTE::I_Compression* codec, const Bytes& image, Measured& result)
{
    if (!codec)
    {
        std::printf("missing codec %s\n", name.c_str());
        return false;
    }
    // Sized by the codec's own upper bound and allocated outside the timed work.
    Bytes packed(codec->GetMaxCompressedSize(image.size()));
    Bytes unpacked(image.size());
    int code = 0;
    result.pack = BestTime([&] {
        // The size goes in as the room available and comes back as the packed length, so it is set
        // anew for each run; otherwise the second run would have only the first one's packed
        // length as room.
        std::size_t size = packed.size();
        // Codes are ORed together, so a failure in one run is not hidden by a later run that
        // returns 0.
        code |= codec->Compress(image.data(), image.size(), packed.data(), &size);
        result.packedSize = size;
    });
    result.unpack = BestTime([&] {
        std::size_t size = unpacked.size();
        code |= codec->Decompress(packed.data(), result.packedSize, unpacked.data(), &size);
    });
    if (code != 0)
    {
        std::printf("%s failed: %s\n", name.c_str(), codec->GetErrorText(code).c_str());
        return false;
    }
    return true;
}

void Row(const char* label, const Measured& m)
{
    std::printf("%-28s %10.1f %10.1f %8.3f\n", label, MBps(m.pack), MBps(m.unpack),
                double(m.packedSize) / double(ImageBytes));
}

// Times the codec and the direct library call on the same buffers, alternating, best of each.
void Overhead(const char* label, RTE::I_Compression& codec, const Bytes& image,
              const std::function<std::size_t(const Bytes&, Bytes&)>& directPack,
              const std::function<void(const Bytes&, std::size_t, Bytes&)>& directUnpack)
{
    Bytes packed(std::max<std::size_t>(codec.GetMaxCompressedSize(image.size()), compressBound(image.size())));
    Bytes scratch(packed.size());
    Bytes unpacked(image.size());
    double wrappedPack = 1e30, directPackTime = 1e30, wrappedUnpack = 1e30, directUnpackTime = 1e30;
    std::size_t packedSize = 0;
    // Each round takes a fresh BestTime of all four, so a busy spell on the machine does not fall
    // on one side alone.
    for (int round = 0; round < 7; ++round)
    {
        wrappedPack = std::min(wrappedPack, BestTime([&] {
                                   std::size_t size = packed.size();
                                   codec.Compress(image.data(), image.size(), packed.data(), &size);
                                   // Both unpack timings need this length, so the wrapped pack has
                                   // to come first in the round.
                                   packedSize = size;
                               }));
        // Into its own buffer: both unpack timings read the codec's block.
        directPackTime = std::min(directPackTime, BestTime([&] { directPack(image, scratch); }));
        wrappedUnpack = std::min(wrappedUnpack, BestTime([&] {
                                     std::size_t size = unpacked.size();
                                     codec.Decompress(packed.data(), packedSize, unpacked.data(), &size);
                                 }));
        // The library reads the block the codec wrote, so this pairing works only where the
        // codec's output is the library's own format.
        directUnpackTime = std::min(directUnpackTime, BestTime([&] { directUnpack(packed, packedSize, unpacked); }));
    }
    // A wrapped time of 10.5 ms against 10.0 ms direct prints +5.0 %.
    std::printf("%-28s pack %+6.1f %%   unpack %+6.1f %%\n", label, 100.0 * (wrappedPack / directPackTime - 1.0),
                100.0 * (wrappedUnpack / directUnpackTime - 1.0));
}

} // namespace

int main()
{
    const Bytes image = CameraImage();
    Bytes packed(std::max<std::size_t>(compressBound(ImageBytes), std::size_t(LZ4_compressBound(int(ImageBytes)))));
    Bytes unpacked(ImageBytes);

    std::printf("%zu x %zu 16-bit image, %.1f MB; MB/s of unpacked data, best of repeated runs\n\n",
                std::size_t(Width), std::size_t(Height), double(ImageBytes) / 1e6);
    std::printf("%-28s %10s %10s %8s\n", "", "pack", "unpack", "ratio");

    // A plain copy is the yardstick for the rows below: one time serves both directions, and the
    // ratio is 1.000.
    Measured copy;
    copy.pack = copy.unpack = BestTime([&] { std::memcpy(unpacked.data(), image.data(), ImageBytes); });
    copy.packedSize = ImageBytes;
    Row("memcpy", copy);

    Measured zlibDirect;
    zlibDirect.pack = BestTime([&] {
        uLongf length = packed.size();
        compress(packed.data(), &length, image.data(), ImageBytes);
        zlibDirect.packedSize = length;
    });
    // Must run before the libdeflate pack below overwrites the shared packed buffer.
    zlibDirect.unpack = BestTime([&] {
        uLongf length = unpacked.size();
        uncompress(unpacked.data(), &length, packed.data(), zlibDirect.packedSize);
    });
    Row("zlib library", zlibDirect);

    // Level 6 is what zlib's compress uses by default, so the two compare at the same nominal
    // level. Both objects are allocated outside the timings and reused by the overhead runs at the
    // end.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Measured deflateDirect;
    deflateDirect.pack = BestTime([&] {
        deflateDirect.packedSize =
            libdeflate_zlib_compress(compressor, image.data(), ImageBytes, packed.data(), packed.size());
    });
    deflateDirect.unpack = BestTime([&] {
        // With no pointer for the actual length, libdeflate accepts only output that fills the
        // given size exactly, which the unpacked buffer does.
        libdeflate_zlib_decompress(decompressor, packed.data(), deflateDirect.packedSize, unpacked.data(),
                                   unpacked.size(), nullptr);
    });
    Row("libdeflate library", deflateDirect);
    // The speeds are zlib's time over libdeflate's: 200 ms against 50 ms prints 4.00x.
    std::printf("%-28s pack %.2fx, unpack %.2fx as fast, %.4f of the size\n", "libdeflate against zlib",
                zlibDirect.pack / deflateDirect.pack, zlibDirect.unpack / deflateDirect.unpack,
                double(deflateDirect.packedSize) / double(zlibDirect.packedSize));

    Measured lz4Direct;
    lz4Direct.pack = BestTime([&] {
        lz4Direct.packedSize = std::size_t(LZ4_compress_default(reinterpret_cast<const char*>(image.data()),
                                                                reinterpret_cast<char*>(packed.data()),
                                                                int(ImageBytes), int(packed.size())));
    });
    lz4Direct.unpack = BestTime([&] {
        LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(unpacked.data()),
                            int(lz4Direct.packedSize), int(unpacked.size()));
    });
    Row("LZ4 library", lz4Direct);
    std::printf("\n");

    const RTE::PluginParameters geometry = {{"Columns", Width}, {"Rows", Height}};
    // Each variant is a copy of the map, so its extra settings do not reach the others.
    RTE::PluginParameters rowwise = geometry;
    rowwise["Parallel"] = true;
    RTE::PluginParameters twelve = geometry;
    twelve["FixedBits"] = 12;
    RTE::PluginParameters eight = geometry;
    eight["FixedBits"] = 8;
    eight["FixedStart"] = 4;

    // The label is what gets printed and the codec is the factory's name, so one codec can appear
    // several times with different parameters.
    struct Entry
    {
        const char* label;
        const char* codec;
        RTE::PluginParameters parameters;
        Measured measured;
    };
    std::vector<Entry> entries = {{"Uncompressed", "Uncompressed", {}, {}},
                                  {"Zlib", "Zlib", {}, {}},
                                  {"LZ4", "LZ4", {}, {}},
                                  {"DEZ serial", "DEZ", geometry, {}},
                                  {"DEZ row-wise", "DEZ", rowwise, {}},
                                  {"12bit", "12bit", {}, {}},
                                  {"FixedBitsOfWord 12 bits", "FixedBitsOfWord", twelve, {}},
                                  {"FixedBitsOfWord 8 bits", "FixedBitsOfWord", eight, {}}};
    for (Entry& entry : entries)
    {
        // The temporary owner lives until the end of the whole condition, so the raw pointer stays
        // valid throughout Measure.
        if (!Measure(entry.codec, Codec(entry.codec, entry.parameters).get(), image, entry.measured))
            return 1;
        Row(entry.label, entry.measured);
    }
    // The Zlib codec packs the slices of a large block on one thread per processor; on one
    // thread it shows the cost of the slices against libdeflate's single stream.
    RTE::C_Zlib oneThread;
    oneThread.SetThreadCount(1);
    Measured zlibOneThread;
    if (!Measure("Zlib", &oneThread, image, zlibOneThread))
        return 1;
    Row("Zlib, one thread", zlibOneThread);

    std::printf("\nTime of the codec over the direct call on the same buffers (negative: faster)\n");
    // Used without a null check because the loop above has already created this codec by the same
    // name, or left main; the same holds for Zlib and LZ4 below.
    auto uncompressed = Codec("Uncompressed", {});
    Overhead(
        "Uncompressed vs memcpy", *uncompressed, image,
        [](const Bytes& in, Bytes& out) {
            std::memcpy(out.data(), in.data(), in.size());
            // Returned only to fit the signature; Overhead takes the packed length from the codec.
            return in.size();
        },
        [](const Bytes& in, std::size_t n, Bytes& out) { std::memcpy(out.data(), in.data(), n); });
    auto zlibCodec = Codec("Zlib", {});
    Overhead(
        "Zlib vs zlib library", *zlibCodec, image,
        [](const Bytes& in, Bytes& out) {
            uLongf length = out.size();
            compress(out.data(), &length, in.data(), in.size());
            return std::size_t(length);
        },
        [](const Bytes& in, std::size_t n, Bytes& out) {
            uLongf length = out.size();
            // The input buffer is larger than the block in it, so n and not its size gives the
            // packed length.
            uncompress(out.data(), &length, in.data(), n);
        });
    Overhead(
        "Zlib vs libdeflate library", *zlibCodec, image,
        [compressor](const Bytes& in, Bytes& out) {
            return libdeflate_zlib_compress(compressor, in.data(), in.size(), out.data(), out.size());
        },
        [decompressor](const Bytes& in, std::size_t n, Bytes& out) {
            libdeflate_zlib_decompress(decompressor, in.data(), n, out.data(), out.size(), nullptr);
        });
    auto lz4Codec = Codec("LZ4", {});
    Overhead(
        "LZ4 vs LZ4 library", *lz4Codec, image,
        [](const Bytes& in, Bytes& out) {
            return std::size_t(LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                                    reinterpret_cast<char*>(out.data()), int(in.size()),
                                                    int(out.size())));
        },
        [](const Bytes& in, std::size_t n, Bytes& out) {
            LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                int(n), int(out.size()));
        });
    // Freed only here, since the lambdas above hold plain copies of these pointers.
    libdeflate_free_compressor(compressor);
    libdeflate_free_decompressor(decompressor);
    return 0;
}
