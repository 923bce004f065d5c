// Writes IMS streams from 4 threads, each 200 frames of 2048 x 2048 16-bit pixels, uncompressed
// and with LZ4, beside 4 threads of plain write loops of the same bytes; then reads the frames of
// one stream back with LoadFrame beside pread of the same bytes into the same memory. The files
// go to a folder of the run's own inside the given parent folder. Run by hand:
// bench_ims_write [parent folder] [frames] [rounds].
#include "BenchSupport.h"

#include "Cohort/ReaderWriter/ImageWriter.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Keel/UnmanagedMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Width = 2048;
constexpr int Height = 2048;
constexpr int Threads = 4;
// The cast to std::size_t comes first, so the whole product is computed in that type: 2048 x 2048
// x 2 = 8,388,608 bytes a frame. At the default 200 frames, each of the 4 threads writes
// 1,677,721,600 bytes per pass.
constexpr std::size_t FrameBytes = std::size_t(Width) * Height * 2;

// Runs the work once per thread index 0 to 3 and returns only after all of them have ended, so
// callers may capture their own locals by reference. An exception must not leave the work, since
// one escaping a thread ends the program through std::terminate.
void InThreads(const std::function<void(int)>& work)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(work, t);
    // Every thread has to be joined before the vector goes, because destroying a std::thread that
    // is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
}

// Each thread index gets a file of its own, plain0 to plain3, so the threads share only the
// read-only frame. One write call carries one whole frame; a short write counts as failure and
// ends the loop.
bool PlainWrites(const QString& folder, const std::vector<std::uint16_t>& frame, int frames, int t)
{
    const std::string path = (folder + QStringLiteral("/plain%1").arg(t)).toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (int k = 0; k < frames && ok; ++k)
        ok = ::write(fd, frame.data(), FrameBytes) == ssize_t(FrameBytes);
    ::close(fd);
    return ok;
}

// The frame comes in by value, so each call has its own modifiable copy of the pixels for the
// memory block to be built on. That copy is made inside the work being compared, once per stream
// and not once per frame.
bool StreamWrites(const QString& folder, const QString& codec, std::vector<std::uint16_t> frame, int frames, int t)
{
    SetApi::ImageWriter writer(Width, Height, 1, SetApi::ImageWriter::BPP_WORD, codec);
    // Stream names count from 1, so thread 0 writes Camera1, the name the read-back part of main
    // opens.
    writer.Open(folder + QStringLiteral("/Camera%1").arg(t + 1));
    const RTE::UnmanagedMemory block(frame.data(), FrameBytes);
    for (int k = 0; k < frames; ++k)
        writer.AppendFrame(block);
    writer.Close();
    return true;
}

// Removes the files directly in the folder and leaves the folder itself, so the next round can
// write there again. The name list is complete before the first removal.
void Clean(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
}

} // namespace

int main(int argc, char** argv)
{
    // An empty first argument counts as none and selects the temporary folder, so frames and
    // rounds can be given without choosing a folder.
    const QString parent = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir temporary(parent + QStringLiteral("/ims_bench-XXXXXX"));
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path();
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::vector<std::uint16_t> frame = bench::CameraImage(Width, Height);
    std::printf("%d threads x %d frames of %d x %d 16-bit pixels\n", Threads, frames, Width, Height);

    for (const QString& codec : {QString(), QStringLiteral("LZ4")}) {
        const std::string label = codec.isEmpty() ? "IMS streams, uncompressed" : "IMS streams, LZ4";
        bench::CompareRounds(
            label.c_str(), rounds, "plain write loops",
            [&] {
                bool ok = true;
                InThreads([&](int t) { ok = PlainWrites(folder, frame, frames, t) && ok; });
                if (!ok)
                    std::abort();
            },
            "ImageWriter",
            [&] {
                bool ok = true;
                InThreads([&](int t) {
                    try {
                        StreamWrites(folder, codec, frame, frames, t);
                    } catch (...) {
                        ok = false;
                    }
                });
                return ok;
            },
            [&] { Clean(folder); });
    }

    // Reading back: one stream, every frame into the same memory.
    StreamWrites(folder, QString(), frame, frames, 0);
    SetApi::ImsFrameReader reader;
    // The reader is opened once, outside the measured work, while the pread side opens and closes
    // its file within each measurement.
    reader.Open(folder + QStringLiteral("/Camera1"));
    // Both sides fill this one buffer, so neither has memory of its own to touch for the first
    // time in each round.
    std::vector<std::uint16_t> target(std::size_t(Width) * Height);
    const std::string data = (folder + QStringLiteral("/Camera1-1.ims")).toStdString();
    bench::Times pread, load;
    bench::Alternate(
        rounds,
        [&] {
            bench::Measure(pread, [&] {
                const int fd = ::open(data.c_str(), O_RDONLY);
                // Relies on the uncompressed frames lying back to back from the start of the data
                // file: frame 3 is read at 3 x 8,388,608 = 25,165,824. A short read, as from a
                // file with too few frames, aborts the run.
                for (int k = 0; k < frames; ++k)
                    if (::pread(fd, target.data(), FrameBytes, off_t(k) * off_t(FrameBytes)) != ssize_t(FrameBytes))
                        std::abort();
                ::close(fd);
            });
        },
        [&] {
            bench::Measure(load, [&] {
                for (int k = 0; k < frames; ++k)
                    reader.LoadFrame(unsigned(k), 0, target.data());
            });
        });
    bench::PrintBeside("Reading one stream's frames", rounds, "pread", pread, "LoadFrame", load);
    Clean(folder);
    return 0;
}
