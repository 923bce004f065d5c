// LoadFrame of 2048 x 2048 16-bit frames from a Cine movie file (rows reversed and scaled to the
// camera's levels) and from an MRAW recording (values as stored), each beside an fread of the
// same frame's bytes into fresh memory, the road of numpy.fromfile. Cine frames are also set
// beside that fread followed by a plain loop that turns the rows over and scales every value, the
// numpy road to the same result. Each load fills fresh memory too. Run by hand:
// bench_camera_frames [folder] [rounds].
#include "BenchSupport.h"
#include "CameraFileFixtures.h"

#include "Cohort/Cine/cinereader.h"
#include "Cohort/MRaw/MRawReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace CameraFixtures;

constexpr int Size = 2048;
constexpr int Frames = 4;
constexpr std::size_t FrameBytes = std::size_t(Size) * Size * 2;

void Save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// The frame's bytes at the offset into new memory.
std::unique_ptr<std::uint16_t[]> ReadFrame(const std::string& path, long offset)
{
    FILE* stream = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint16_t[]> stored(new std::uint16_t[std::size_t(Size) * Size]);
    if (!stream || std::fseek(stream, offset, SEEK_SET) != 0 || std::fread(stored.get(), 1, FrameBytes, stream) != FrameBytes)
        std::abort();
    std::fclose(stream);
    return stored;
}

template <class Reader>
void LoadFrames(Reader& reader)
{
    for (unsigned image = 0; image < Frames; ++image) {
        std::unique_ptr<std::uint16_t[]> values(new std::uint16_t[std::size_t(Size) * Size]);
        reader.LoadFrame(image, 0, values.get());
    }
}

// The frame's bytes read as by ReadFrame, then rows turned over and values scaled into new memory
// as the Cine reader does: y = v x scale + offset, clamped to 0 and the maximum, truncated.
void ReadAndScaleFrame(const std::string& path, long offset, const SetApi::Cine::Normalization& scale)
{
    const std::unique_ptr<std::uint16_t[]> stored = ReadFrame(path, offset);
    std::unique_ptr<std::uint16_t[]> values(new std::uint16_t[std::size_t(Size) * Size]);
    for (int row = 0; row < Size; ++row) {
        const std::uint16_t* from = stored.get() + std::size_t(Size - 1 - row) * Size;
        std::uint16_t* to = values.get() + std::size_t(row) * Size;
        for (int x = 0; x < Size; ++x)
            to[x] = std::uint16_t(scale(from[x]));
    }
    // The values count as used, so that the loop is not dropped.
    asm volatile("" : : "r"(values.get()) : "memory");
}

double Best(const std::function<void()>& run, double best)
{
    return std::min(best, bench::ThreadSeconds(run, 1));
}

void Compare(const char* form, const std::string& path, long firstOffset, long stride,
             const std::function<void()>& load, const SetApi::Cine::Normalization* scale, int rounds)
{
    double plain = 1e30, loaded = 1e30, scaled = 1e30;
    const auto readFrames = [&] {
        for (int f = 0; f < Frames; ++f)
            ReadFrame(path, firstOffset + f * stride);
    };
    const auto scaleFrames = [&] {
        for (int f = 0; f < Frames; ++f)
            ReadAndScaleFrame(path, firstOffset + f * stride, *scale);
    };
    bench::Alternate(
        rounds, [&] { plain = Best(readFrames, plain); },
        [&] {
            loaded = Best(load, loaded);
            if (scale)
                scaled = Best(scaleFrames, scaled);
        });
    std::printf("%-6s %10.2f %10.2f %7.2f", form, plain * 1e3 / Frames, loaded * 1e3 / Frames, loaded / plain);
    if (scale)
        std::printf(" %12.2f %7.2f", scaled * 1e3 / Frames, loaded / scaled);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    QTemporaryDir folder(parent + "/bench_camera_frames-XXXXXX");
    if (!folder.isValid())
        return 1;
    const std::vector<std::uint16_t> image = bench::CameraImage(Size, Size);
    const QByteArray frame(reinterpret_cast<const char*>(image.data()), qsizetype(FrameBytes));

    CineShape cine;
    cine.width = Size;
    cine.height = Size;
    cine.realBitsPerPixel = 12;
    cine.blackLevel = 64;
    cine.whiteLevel = 4064;
    for (int f = 0; f < Frames; ++f)
        cine.images.push_back(frame);
    const QString cinePath = folder.path() + "/cam1";
    Save(cinePath + ".cine", CineFile(cine));
    Save(cinePath + ".xml", SideStreamFixtures::TextElementsFile(
                                "CineMetaData", {{"FrameCount", "1"}, {"ImageIndexList", "0;1;2;3;"}}));
    SetApi::Cine::StreamReader cineReader;
    cineReader.Open(cinePath);

    MRawShape mraw;
    mraw.width = Size;
    mraw.height = Size;
    mraw.imageCount = Frames;
    const QString mrawPath = folder.path() + "/cam2";
    QByteArray raw;
    for (int f = 0; f < Frames; ++f)
        raw += frame;
    Save(mrawPath + ".mraw", raw);
    Save(mrawPath + ".xml", MRawSideFile(mraw));
    SetApi::MRAW::StreamReader mrawReader;
    mrawReader.Open(mrawPath);

    // Cine images lie behind the headers, the setup, the offsets table and their own 8 bytes.
    const long cineFirst = long(QFile(cinePath + ".cine").size()) - long(Frames) * long(FrameBytes + 8) + 8;
    std::printf("%d frames of %dx%d 16-bit values, best of %d rounds, processor time of the thread\n", Frames, Size,
                Size, rounds);
    std::printf("%-6s %10s %10s %7s %12s %7s\n", "file", "fread ms", "load ms", "ratio", "fread+loop", "ratio");
    const SetApi::Cine::Loader movie(cinePath + ".cine");
    const SetApi::Cine::Normalization scale = SetApi::Cine::Normalization::forFile(movie.bitmapHeader(), movie.setup());
    Compare("Cine", (cinePath + ".cine").toStdString(), cineFirst, long(FrameBytes + 8), [&] { LoadFrames(cineReader); },
            &scale, rounds);
    Compare("MRAW", (mrawPath + ".mraw").toStdString(), 0, long(FrameBytes), [&] { LoadFrames(mrawReader); }, nullptr,
            rounds);
    return 0;
}
