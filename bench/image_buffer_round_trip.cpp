// 20 frames of 2048 x 2048 16-bit pixels taken from a buffer into an image buffer and back
// into a buffer by rvalue (the planes change hands, no pixel is copied), and the export by
// const reference (one copy), beside memcpy of the same pixels into fresh blocks allocated
// as planes allocate theirs; with the peak memory of the round trip against the pixels.
// Run by hand.
#include "BenchSupport.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/PlaneMemory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;
constexpr unsigned Frames = 20;
constexpr std::size_t PlaneElements = std::size_t(Width) * Height;

std::unique_ptr<BufferApi::I_Buffer> CameraBuffer(const std::vector<std::uint16_t>& image)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned i = 0; i < Frames; ++i) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(Width, Height, 1, BufferApi::DT_WORD);
        std::memcpy(frame->GetImagePlaneData(0), image.data(), PlaneElements * sizeof(std::uint16_t));
    }
    return buffer;
}

} // namespace

int main()
{
    const double pixelBytes = double(Frames) * PlaneElements * sizeof(std::uint16_t);
    const std::vector<std::uint16_t> image = bench::CameraImage(Width, Height);
    const double before = double(bench::StatusBytes("VmRSS:"));
    std::unique_ptr<BufferApi::I_Buffer> buffer = CameraBuffer(image);

    const double peer = bench::Seconds(
        [&] {
            std::vector<BufferApi::Private::PlaneMemory> copies;
            for (unsigned i = 0; i < Frames; ++i) {
                copies.emplace_back(BufferApi::DT_WORD, Width, Height);
                std::memcpy(copies.back().Get(), buffer->GetFrame(i)->GetPlane(0, 0)->GetData(),
                            PlaneElements * sizeof(std::uint16_t));
            }
        },
        5);

    bench::ResetPeak();
    const double moves = bench::Seconds(
        [&] {
            auto imageBuffer = DataObjects::GetImageBuffer(std::move(*buffer), false);
            buffer = DataObjects::CreateBufferFromImageBuffer(std::move(*imageBuffer), false);
        },
        5);
    const double peak = double(bench::StatusBytes("VmHWM:")) - before;

    const auto imageBuffer = DataObjects::GetImageBuffer(std::move(*buffer), false);
    const double exports = bench::Seconds(
        [&] {
            const auto copy =
                DataObjects::CreateBufferFromImageBuffer(static_cast<const DataObjects::ImageBufferVariant&>(*imageBuffer), false);
        },
        5);

    std::printf("%-34s %10s %8s\n", "", "ms", "ratio");
    std::printf("%-34s %10.3f %8.3f\n", "memcpy into fresh blocks", peer * 1e3, 1.0);
    std::printf("%-34s %10.3f %8.5f\n", "there and back by rvalue", moves * 1e3, moves / peer);
    std::printf("%-34s %10.3f %8.3f\n", "export by const reference", exports * 1e3, exports / peer);
    std::printf("peak memory of the round trip: %.3f x the pixels\n", peak / pixelBytes);
    return 0;
}
