// The in-place frame corrections (sCMOS correction 1, offset, dark image, white image) on a
// 2048 x 2048 frame, each beside a memcpy of the frame (8 MiB) in the same run. Each should
// stay within 3 times the memcpy and allocate nothing; a quarter turn allocates its one new
// frame and nothing else.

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

    const RotateCw90 turn;
    const double turning = best([&] { frame = turn.transformed(std::move(frame)); });
    refill();
    const std::size_t before = bench::allocations;
    frame = turn.transformed(std::move(frame));
    std::printf("%-20s        %8.3f ms  %5.2f x memcpy  %zu allocations\n", "quarter turn", turning * 1e3,
                turning / copy, bench::allocations - before);
    return 0;
}
