// Statistics of a 2048 x 2048 16-bit plane (100 percent: range only; 99 percent: range and
// histogram cut) beside std::minmax_element over the same block, with the time ratios.
// Run by hand.
#include "Stratum/C_PlaneMinMaxHistogram.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;

double Seconds(const std::function<void()>& run, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, Width, Height, 1));
    auto* pixels = static_cast<unsigned short*>(frame->GetImagePlaneData(0));
    // A smooth gradient with a bright blob and sensor noise, as a camera gives it.
    std::mt19937 random(2026);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (unsigned y = 0; y < Height; ++y)
        for (unsigned x = 0; x < Width; ++x) {
            const double dx = x - Width * 0.6, dy = y - Height * 0.4;
            const double value =
                400.0 + 0.8 * x + 0.5 * y + 2500.0 * std::exp(-(dx * dx + dy * dy) / 90000.0) + noise(random);
            pixels[std::size_t(y) * Width + x] = static_cast<unsigned short>(std::clamp(value, 0.0, 4095.0));
        }

    volatile unsigned sink = 0;
    const double peer = Seconds(
        [&] {
            const auto [low, high] = std::minmax_element(pixels, pixels + std::size_t(Width) * Height);
            sink = sink + *low + *high;
        },
        31);
    std::printf("%-22s %10s %8s\n", "", "ms", "ratio");
    std::printf("%-22s %10.3f %8.2f\n", "std::minmax_element", peer * 1e3, 1.0);
    for (double percent : {100.0, 99.0}) {
        const double own = Seconds(
            [&] {
                BufferApi::C_PlaneMinMaxHistogram statistics(percent);
                statistics.Process(frame.get(), 0u);
                statistics.Finish(BufferApi::C_PlaneMinMaxHistogram::CMMode_MinMax);
                sink = sink + unsigned(statistics.GetMax());
            },
            31);
        std::printf("statistics at %5.1f %% %10.3f %8.2f\n", percent, own * 1e3, own / peer);
    }
    return 0;
}
