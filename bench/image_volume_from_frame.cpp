// Image volumes taken out of a buffer of 20 frames of 2048 x 2048 16-bit pixels, by
// rvalue (the planes hand their memory over) and as views, beside a memcpy of the same
// pixels. Both must cost a small part of the copy, and the move must not raise the
// process's peak memory above the pixels themselves.

#include "BenchSupport.h"

#include "Tessera/ImageVolumeFromFrame.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned width = 2048;
constexpr unsigned height = 2048;
constexpr unsigned frames = 20;
constexpr std::size_t frameBytes = std::size_t(width) * height * sizeof(unsigned short);

// Resident or peak resident memory of the process in bytes, from the kernel's status.
std::size_t StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// Starts a new peak at the present resident memory.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::unique_ptr<BufferApi::I_Buffer> Buffer(const std::vector<std::uint16_t>& image)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned i = 0; i < frames; ++i) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(width, height, 1, BufferApi::DT_WORD);
        std::memcpy(frame->GetImagePlaneData(0), image.data(), frameBytes);
    }
    return buffer;
}

} // namespace

int main()
{
    const std::vector<std::uint16_t> image = bench::CameraImage(width, height);
    const double pixels = double(frameBytes) * frames;

    // Views: nothing is copied or taken.
    auto viewed = Buffer(image);
    const double view = bench::Seconds(
        [&] {
            std::vector<DataObjects::ImageVolume<unsigned short>> volumes;
            for (unsigned i = 0; i < frames; ++i)
                volumes.push_back(DataObjects::GetImageVolumeT<unsigned short>(*viewed, i, false));
        },
        5);

    // The peer: one copy of every pixel into memory already in place.
    double copy = 0;
    {
        std::vector<std::vector<std::uint16_t>> targets(frames, std::vector<std::uint16_t>(image.size(), 1));
        copy = bench::Seconds(
            [&] {
                for (unsigned i = 0; i < frames; ++i)
                    std::memcpy(targets[i].data(), viewed->GetFrame(i)->GetPlane(0, 0)->GetData(), frameBytes);
            },
            5);
    }
    viewed.reset();

    // Moves: each run consumes a fresh buffer; the first one also measures the peak.
    double move = 1e30;
    double peakRatio = 0;
    for (int run = 0; run < 3; ++run) {
        const std::size_t before = StatusBytes("VmRSS:");
        auto buffer = Buffer(image);
        ResetPeak();
        std::vector<DataObjects::ImageVolume<unsigned short>> volumes;
        volumes.reserve(frames);
        move = std::min(move, bench::Seconds(
                                  [&] {
                                      for (unsigned i = 0; i < frames; ++i)
                                          volumes.push_back(
                                              DataObjects::GetImageVolumeT<unsigned short>(std::move(*buffer), i, false));
                                  },
                                  1));
        if (run == 0)
            peakRatio = double(StatusBytes("VmHWM:") - before) / pixels;
    }

    std::printf("%u frames of %ux%u 16-bit (%.0f MiB)\n", frames, width, height, pixels / 1048576.0);
    std::printf("memcpy of the pixels      %9.3f ms\n", copy * 1e3);
    std::printf("volumes by rvalue (move)  %9.3f ms  %6.2f %% of the copy\n", move * 1e3, 100.0 * move / copy);
    std::printf("volumes as views          %9.3f ms  %6.2f %% of the copy\n", view * 1e3, 100.0 * view / copy);
    std::printf("peak memory of the move   %9.3f x the pixels\n", peakRatio);
    return 0;
}
