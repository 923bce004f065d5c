// Records 4 cameras of 2048 x 2048 16-bit frames, uncompressed, through the queued recording
// writer (store, then close once the last image is queued) beside plain sequential fwrite loops
// of the same bytes into 4 files. The writer's time runs from its creation until its set is
// finished. Prints the longest store call: store only queues, it never waits for the disk.
// Run by hand: bench_stream_set_writer [parent folder] [images] [rounds].
#include "BenchSupport.h"
#include "RecordingSupport.h"

#include "Cohort/StreamSetWriter.h"

#include "Tessera/RecordedImage.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace bench::recording;

// The longest store call of the run, in seconds; false when the writer failed.
bool Record(const QString& folder, const std::shared_ptr<const DataObjects::RecordedImage>& image, int images,
            double& longestStore)
{
    try {
        SetApi::StreamSetWriter writer(folder + QStringLiteral("/Recording"), 0);
        for (int k = 0; k < images; ++k) {
            const auto start = std::chrono::steady_clock::now();
            writer.store(image);
            longestStore = std::max(longestStore,
                                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        writer.close();
        return !writer.hasError();
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir temporary(parent + QStringLiteral("/stream_set_writer_bench-XXXXXX"));
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path() + QStringLiteral("/run");
    QDir().mkpath(folder);
    const int images = argc > 2 ? std::atoi(argv[2]) : 200;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::vector<std::uint16_t> frame = bench::CameraImage(Width, Height);
    std::printf("%d images of %d cameras x %d x %d 16-bit pixels, uncompressed\n", images, Cameras, Width, Height);

    // The camera keeps handing over images of the same bytes; the writer may hold them all.
    const auto image = std::make_shared<const DataObjects::RecordedImage>(RecordedCameras(frame));
    double longestStore = 0.0;
    bench::CompareRounds(
        "Queued recording", rounds, "fwrite, 4 files + sync",
        [&] {
            if (!PlainWrites(folder, frame, images))
                std::abort();
        },
        "StreamSetWriter", [&] { return Record(folder, image, images, longestStore); }, [&] { Clean(folder); });
    std::printf("Longest store call: %.1f us\n", longestStore * 1e6);
    return 0;
}
