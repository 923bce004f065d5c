// The in-place frame corrections (sCMOS correction 1, offset, dark image, white image) on a
// 2048 x 2048 frame, each beside a memcpy of the frame (8 MiB) in the same run. Each should
// stay within 3 times the memcpy and allocate nothing; a quarter turn allocates its one new
// frame and nothing else. The white image moves twice the bytes of a memcpy (a float per pixel
// besides the pixel) and a turn reads across rows: their floors are printed too, the white
// image's loop with a multiplication for its division, and a new frame filled by memcpy, with
// a plain pixel-by-pixel turn beside it.

#include "BenchSupport.h"
#include "CountingAllocations.h"

#include "Tessera/AddOffset.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/RotateCw90.h"
#include "Tessera/ScmosDarkImageSubtraction.h"
#include "Tessera/WhiteImageCorrection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int side = 2048;
constexpr int repeats = 20;

// The floor of the white-image correction: the same bytes read and written by the same loop,
// a multiplication in place of its division, built for the same processors.
#if defined(__clang__)
#define WIDE_VECTORS "avx512f"
#else
#define WIDE_VECTORS "arch=x86-64-v4"
#endif
[[gnu::target_clones(WIDE_VECTORS, "avx2", "default")]] void multiplyByWhite(unsigned short* pixels, const float* white,
                                                                         std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float c = white[i];
        float q = float(pixels[i]) * c;
        q = q <= 65535.0f ? q : 65535.0f;
        q = q >= 0.0f ? q : 0.0f;
        pixels[i] = c <= 0.0f ? pixels[i] : static_cast<unsigned short>(static_cast<int>(q));
    }
}

// The clockwise quarter turn, pixel by pixel in output order.
DataObjects::FrameData plainTurn(const DataObjects::FrameData& frame)
{
    const std::size_t width = frame.width();
    const std::size_t height = frame.height();
    DataObjects::FrameData result(QSize{int(height), int(width)});
    for (std::size_t r = 0; r < width; ++r)
        for (std::size_t c = 0; c < height; ++c)
            result.data()[r * height + c] = frame.data()[(height - 1 - c) * width + r];
    return result;
}

} // namespace

int main()
{
    using namespace DataObjects;
    const QSize size(side, side);
    const std::vector<std::uint16_t> image = bench::CameraImage(side, side);

    auto dark = std::make_shared<FrameData>(size);
    auto white = std::make_shared<FloatFrame>(size);
    for (std::size_t i = 0; i < dark->size(); ++i) {
        dark->data()[i] = static_cast<unsigned short>(image[i] / 8);
        white->data()[i] = 0.75f + float(i % 997) / 1994.0f;
    }
    const std::pair<const char*, std::unique_ptr<FrameTransformer>> corrections[] = {
        {"sCMOS correction 1", std::make_unique<ScmosDarkImageSubtraction>(dark)},
        {"offset", std::make_unique<AddOffset>(-120)},
        {"dark image", std::make_unique<DarkImageSubtraction>(dark)},
        {"white image", std::make_unique<WhiteImageCorrection>(white)},
    };

    FrameData frame(size);
    const auto refill = [&] { std::memcpy(frame.data(), image.data(), frame.dataSize()); };
    // Best processor time of one run, each run on the camera frame as it was.
    const auto best = [&](const std::function<void()>& run) {
        double seconds = 1e30;
        for (int i = 0; i < repeats; ++i) {
            refill();
            seconds = std::min(seconds, bench::ThreadSeconds(run, 1));
        }
        return seconds;
    };
    // The peer: the frame's bytes copied from memory of their own.
    const double copy = best(refill);

    std::printf("corrections of a %dx%d frame (%.0f MiB), best of %d\n", side, side,
                double(frame.dataSize()) / 1048576.0, repeats);
    std::printf("memcpy of the frame         %8.3f ms\n", copy * 1e3);
    for (const auto& [name, step] : corrections) {
        const auto& correction = step; // clang 14 lets no lambda capture a structured binding
        const double seconds = best([&] { frame = correction->transformed(std::move(frame)); });
        refill();
        const std::size_t before = bench::allocations;
        frame = correction->transformed(std::move(frame));
        const std::size_t allocated = bench::allocations - before;
        std::printf("%-20s        %8.3f ms  %5.2f x memcpy  %zu allocations\n", name, seconds * 1e3, seconds / copy,
                    allocated);
    }

    const double whiteFloor = best([&] { multiplyByWhite(frame.data(), white->data(), frame.size()); });
    std::printf("  its floor, multiplied   %8.3f ms  %5.2f x memcpy\n", whiteFloor * 1e3, whiteFloor / copy);

    const RotateCw90 turn;
    const double turning = best([&] { frame = turn.transformed(std::move(frame)); });
    refill();
    const std::size_t before = bench::allocations;
    frame = turn.transformed(std::move(frame));
    std::printf("%-20s        %8.3f ms  %5.2f x memcpy  %zu allocations\n", "quarter turn", turning * 1e3,
                turning / copy, bench::allocations - before);
    const double fresh = best([&] {
        FrameData copied(size);
        std::memcpy(copied.data(), frame.data(), frame.dataSize());
        frame = std::move(copied);
    });
    std::printf("  its floor, a new frame  %8.3f ms  %5.2f x memcpy\n", fresh * 1e3, fresh / copy);
    const double plain = best([&] { frame = plainTurn(frame); });
    std::printf("  a plain turning loop    %8.3f ms  %5.2f x memcpy\n", plain * 1e3, plain / copy);
    return 0;
}
