// Statistics of a 2048 x 2048 16-bit plane (100 percent: range only; 99 percent: range and
// histogram cut) beside std::minmax_element over the same block, with the ratios of the best
// processor times of the thread, which a busy machine does not stretch as it does wall-clock
// times. Run by hand.
#include "BenchSupport.h"
#include "Stratum/C_PlaneMinMaxHistogram.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Width = 2048;
constexpr int Height = 2048;

} // namespace

int main()
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, Width, Height, 1));
    auto* pixels = static_cast<unsigned short*>(frame->GetImagePlaneData(0));
    const std::vector<std::uint16_t> image = bench::CameraImage(Width, Height);
    std::copy(image.begin(), image.end(), pixels);

    volatile unsigned sink = 0;
    const double peer = bench::ThreadSeconds(
        [&] {
            const auto [low, high] = std::minmax_element(pixels, pixels + std::size_t(Width) * Height);
            sink = sink + *low + *high;
        },
        31);
    std::printf("%-22s %10s %8s\n", "", "ms", "ratio");
    std::printf("%-22s %10.3f %8.2f\n", "std::minmax_element", peer * 1e3, 1.0);
    for (double percent : {100.0, 99.0}) {
        const double own = bench::ThreadSeconds(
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
