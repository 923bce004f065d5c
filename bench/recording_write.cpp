// Writes a recording of 4 camera streams, each image 4 frames of 2048 x 2048 16-bit pixels,
// uncompressed: as recorded camera frames through Store(RecordedImage), one thread per stream,
// and as image buffers of 4 frames through Store(ImageBufferVariant); each beside plain
// sequential fwrite loops of the same bytes into 4 files, flushed as often as the streams flush
// (every 10 frames, and a side file synced at the end as the recording's closing commits do); no
// mask streams. Prints the peak resident memory of the recording beside one image's size.
// Run by hand: bench_recording_write [parent folder] [images] [rounds].
#include "BenchSupport.h"
#include "RecordingSupport.h"

#include "Cohort/BufferStreamWriter.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/RecordedImage.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace bench::recording;

DataObjects::ImageBuffer<unsigned short> ImageBufferOfCameras(const std::vector<std::uint16_t>& frame)
{
    std::vector<DataObjects::Image<unsigned short>> images;
    for (int c = 0; c < Cameras; ++c) {
        DataObjects::Image<unsigned short> image(Width, Height, false);
        std::memcpy(image.GetImageData().GetRawPointer(), frame.data(), FrameBytes);
        images.push_back(std::move(image));
    }
    return DataObjects::ImageBuffer<unsigned short>(std::move(images), DataObjects::AttributesContainer());
}

template <class Input>
bool Record(const QString& folder, const Input& input, int images)
{
    try {
        SetApi::BufferStreamWriter writer(folder + QStringLiteral("/Recording"),
                                          SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
        // The pixels only, as the plain writes have them.
        writer.DisableMaskStorage();
        for (int k = 0; k < images; ++k)
            writer.Store(input);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir temporary(parent + QStringLiteral("/recording_bench-XXXXXX"));
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path() + QStringLiteral("/run");
    QDir().mkpath(folder);
    const int images = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::vector<std::uint16_t> frame = bench::CameraImage(Width, Height);
    std::printf("%d images of %d cameras x %d x %d 16-bit pixels, uncompressed\n", images, Cameras, Width, Height);

    const DataObjects::RecordedImage recorded = RecordedCameras(frame);
    const auto buffer = ImageBufferOfCameras(frame);
    const auto plain = [&] {
        if (!PlainWrites(folder, frame, images))
            std::abort();
    };
    bench::CompareRounds("Recorded camera frames", rounds, "fwrite, 4 files + sync", plain,
                         "Store(RecordedImage)", [&] { return Record(folder, recorded, images); },
                         [&] { Clean(folder); });
    bench::CompareRounds("Image buffers of 4 frames", rounds, "fwrite, 4 files + sync", plain,
                         "Store(ImageBuffer)", [&] { return Record(folder, buffer, images); },
                         [&] { Clean(folder); });

    // Memory while recording: the inputs exist already, so the peak grows only by what the writer holds.
    const double image = double(FrameBytes) * Cameras / (1024.0 * 1024.0);
    bench::ResetPeak();
    const double before = double(bench::StatusBytes("VmHWM:")) / (1024.0 * 1024.0);
    Record(folder, recorded, images);
    const double recordedPeak = double(bench::StatusBytes("VmHWM:")) / (1024.0 * 1024.0) - before;
    Clean(folder);
    bench::ResetPeak();
    const double beforeBuffer = double(bench::StatusBytes("VmHWM:")) / (1024.0 * 1024.0);
    Record(folder, buffer, images);
    const double bufferPeak = double(bench::StatusBytes("VmHWM:")) / (1024.0 * 1024.0) - beforeBuffer;
    Clean(folder);
    std::printf("Peak resident memory added while recording (one image is %.0f MiB):\n", image);
    std::printf("  Store(RecordedImage)   %8.1f MiB\n  Store(ImageBuffer)     %8.1f MiB\n", recordedPeak, bufferPeak);
    return 0;
}
