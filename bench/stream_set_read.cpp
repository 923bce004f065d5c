// Loads the images of a 4-camera stream set of 2048 x 2048 16-bit frames as buffers through the
// stream-set reader, beside the four frame-reader loads of the same frames in the same run: into
// four blocks that live together as a buffer's frames do, and into one block at a time, which
// the allocator hands out again already touched. Run by hand: bench_stream_set_read [folder] [rounds].
#include "BenchSupport.h"
#include "ImsStreamFixtures.h"

#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/StreamSetIndex.h"
#include "Cohort/StreamSetReader.h"

#include "Stratum/I_Buffer.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Writes a small set to a temporary folder, then times two ways of getting the same frames back:
// LoadBuffer on the set reader and LoadFrame on one ImsFrameReader per camera. main opens all the
// readers before timing starts, so only the loads are measured. Both ways add to one check sum
// that is printed at the end, which keeps the loaded data in use. The best round of each variant
// is kept, and the frame loads that hold their blocks together are the base of the ratios.
constexpr unsigned Cameras = 4;
constexpr unsigned Images = 3;
constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;

// Camera index 0 becomes Camera1. WriteSet puts the same numbering into the index as a bare name
// without the folder, so the two spellings have to change together.
QString Prefix(const QString& folder, unsigned camera)
{
    return folder + QStringLiteral("/Camera%1").arg(camera + 1);
}

void WriteSet(const QString& folder)
{
    // The image has spare rows because the frames are cut from it at shifted starts. Image i of a
    // camera begins at row camera + i, at most 3 + 2 = 5, so a cut of Height rows still ends
    // within Height + 8.
    const std::vector<std::uint16_t> image = bench::CameraImage(int(Width), int(Height) + 8);
    SetApi::StreamSetIndex index;
    for (unsigned camera = 0; camera < Cameras; ++camera) {
        std::vector<QByteArray> frames;
        for (unsigned i = 0; i < Images; ++i)
            frames.emplace_back(reinterpret_cast<const char*>(image.data() + std::size_t(camera + i) * Width),
                                qsizetype(std::size_t(Width) * Height * 2));
        ImsFixtures::WriteStream(Prefix(folder, camera), ImsFixtures::WordHeader(Width, Height), frames);
        index.append(SetApi::ReaderInfo(QStringLiteral("Images_16bit_8Bit"), QStringLiteral("Cohort.Recording.FrameReader"),
                                        QStringLiteral("Camera%1").arg(camera + 1), QStringLiteral("bench"),
                                        SetApi::createFrameLink(camera)));
    }
    index.save(folder + QStringLiteral("/ReaderConfiguration.xml"));
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    // Declared before the readers and so destroyed after them: the folder is removed only once
    // they are gone, on the early returns too.
    QTemporaryDir folder(parent + QStringLiteral("/bench_stream_set_read-XXXXXX"));
    if (!folder.isValid())
        return 1;
    WriteSet(folder.path());

    const SetApi::Private::StreamSetReader set(folder.path() + QStringLiteral("/ReaderConfiguration.xml"));
    // The load loops run over Images without asking the reader again, so the count has to match
    // first.
    if (set.GetImageCount() != Images)
        return 1;
    std::vector<std::unique_ptr<SetApi::ImsFrameReader>> cameras;
    for (unsigned camera = 0; camera < Cameras; ++camera) {
        cameras.push_back(std::make_unique<SetApi::ImsFrameReader>());
        cameras.back()->Open(Prefix(folder.path(), camera));
    }
    std::uint64_t check = 0;
    const auto loadBuffers = [&] {
        for (unsigned i = 0; i < Images; ++i) {
            // The buffer dies at the end of each pass, so one image's memory is released before
            // the next image is loaded.
            const std::unique_ptr<BufferApi::I_Buffer> buffer = set.LoadBuffer(i);
            check += buffer->GetNumberOfFrames();
        }
    };
    const auto loadFrames = [&](bool together) {
        for (unsigned i = 0; i < Images; ++i) {
            std::vector<std::unique_ptr<std::uint16_t[]>> image;
            for (const auto& camera : cameras) {
                // new without an initializer leaves the pixels untouched, so the first write to
                // fresh pages happens inside LoadFrame and is part of its time.
                image.emplace_back(new std::uint16_t[std::size_t(Width) * Height]);
                camera->LoadFrame(i, 0, image.back().get());
                check += image.back()[7];
                // Freeing the block here lets the next new receive the same memory. Without it the
                // four blocks live until the image is done.
                if (!together)
                    image.clear();
            }
        }
    };
    double buffers = 1e30, together = 1e30, reused = 1e30;
    bench::Alternate(
        rounds, [&] { buffers = std::min(buffers, bench::ThreadSeconds(loadBuffers, 1)); },
        [&] {
            together = std::min(together, bench::ThreadSeconds([&] { loadFrames(true); }, 1));
            reused = std::min(reused, bench::ThreadSeconds([&] { loadFrames(false); }, 1));
        });
    std::printf("%u images of %u cameras, %u x %u 16-bit, best of %d rounds, processor time of the thread\n", Images,
                Cameras, Width, Height, rounds);
    std::printf("%-38s %9s %7s\n", "load", "ms/image", "ratio");
    std::printf("%-38s %9.2f %7.2f\n", "four LoadFrame calls, frames together", together * 1e3 / Images, 1.0);
    std::printf("%-38s %9.2f %7.2f\n", "four LoadFrame calls, one at a time", reused * 1e3 / Images, reused / together);
    std::printf("%-38s %9.2f %7.2f   (check %llu)\n", "LoadBuffer", buffers * 1e3 / Images, buffers / together,
                static_cast<unsigned long long>(check));
    return 0;
}
