// Each frame decoder on a 2048 x 2048 frame beside a memcpy of the decoded bytes (8 MiB) in
// the same run, both into memory already in place. Raw 16 bit is a copy and should stay
// within 1.2 times the memcpy, the packed mono decoders within 3 times, RGB 24 (which reads 12 MiB
// and weighs three channels) within 3.5 times; no decoder allocates.

#include "BenchSupport.h"
#include "CountingAllocations.h"

#include "Tessera/FrameData.h"
#include "Tessera/FrameDecoders/Mono10p.h"
#include "Tessera/FrameDecoders/Mono10pmsb.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Mono12packed.h"
#include "Tessera/FrameDecoders/Mono12pmsb.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Tessera/FrameDecoders/Rgb24.h"

#include "Keel/UnmanagedMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int side = 2048;
constexpr int repeats = 20;

} // namespace

int main()
{
    using namespace DataObjects::FrameDecoder;
    const std::unique_ptr<I_FrameDecoder> decoders[] = {
        std::make_unique<Mono10p>(),      std::make_unique<Mono10pmsb>(), std::make_unique<Mono12p>(),
        std::make_unique<Mono12packed>(), std::make_unique<Mono12pmsb>(), std::make_unique<Raw16>(),
        std::make_unique<Raw8>(),         std::make_unique<Rgb24>()};

    DataObjects::FrameData frame(QSize(side, side));
    const RTE::UnmanagedMemory destination(frame.data(), frame.dataSize());
    std::memset(frame.data(), 0, frame.dataSize());

    // The peer: the decoded bytes copied from memory of their own.
    const std::vector<std::uint16_t> image = bench::CameraImage(side, side);
    const auto copySeconds = [&] {
        return bench::ThreadSeconds([&] { std::memcpy(frame.data(), image.data(), frame.dataSize()); }, repeats);
    };
    const double copy = copySeconds();

    std::printf("decoders on a %dx%d frame (%.0f MiB decoded), best of %d\n", side, side,
                double(frame.dataSize()) / 1048576.0, repeats);
    std::printf("memcpy of the decoded bytes  %8.3f ms\n", copy * 1e3);
    std::mt19937 random(2048);
    for (const auto& decoder : decoders) {
        std::vector<unsigned char> encoded(decoder->encodedSize(QSize(side, side)));
        for (auto& byte : encoded)
            byte = static_cast<unsigned char>(random());
        const Mv::span<const unsigned char> source{encoded.data(), encoded.size()};
        // The peer measured again beside each decoder, so that a moment of a slower or faster machine
        // moves both.
        const double peer = std::min(copy, copySeconds());
        const double seconds = bench::ThreadSeconds([&] { decoder->decode(source, destination); }, repeats);
        const std::size_t before = bench::allocations;
        decoder->decode(source, destination);
        const std::size_t allocated = bench::allocations - before;
        std::printf("%-14s %6.2f MiB in  %8.3f ms  %5.2f x memcpy  %zu allocations\n",
                    decoder->id().toUtf8().constData(), double(encoded.size()) / 1048576.0, seconds * 1e3,
                    seconds / peer, allocated);
    }
    return 0;
}
