// LoadFrame of 2048 x 2048 frames from Cine movie files (16-bit rows reversed and scaled to the
// camera's levels; packed 12-bit and 8-bit values scaled in file order) and from MRAW recordings
// (16-bit, packed 12-bit and 8-bit values as stored), each beside an fread of the same frame's
// bytes into fresh memory, the road of numpy.fromfile. 16-bit Cine frames are also set beside that
// fread followed by a plain loop that turns the rows over and scales every value, the numpy road
// to the same result. Each load fills fresh memory too. Run by hand:
// bench_camera_frames [folder] [rounds] [frames]; 4 frames a file stay in the processor's cache.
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
constexpr std::size_t Values = std::size_t(Size) * Size;

void Save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// The frame's bytes at the offset into new memory.
std::unique_ptr<std::uint8_t[]> ReadFrame(const std::string& path, long offset, std::size_t bytes)
{
    FILE* stream = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint8_t[]> stored(new std::uint8_t[bytes]);
    if (!stream || std::fseek(stream, offset, SEEK_SET) != 0 || std::fread(stored.get(), 1, bytes, stream) != bytes)
        std::abort();
    std::fclose(stream);
    return stored;
}

int frameCount = 4;

template <class Reader>
void LoadFrames(Reader& reader)
{
    for (unsigned image = 0; image < unsigned(frameCount); ++image) {
        std::unique_ptr<std::uint16_t[]> values(new std::uint16_t[Values]);
        reader.LoadFrame(image, 0, values.get());
    }
}

// The frame's 16-bit values read as by ReadFrame, then rows turned over and values scaled into new
// memory as the Cine reader does: y = v x scale + offset, clamped to 0 and the maximum, truncated.
void ReadAndScaleFrame(const std::string& path, long offset, const SetApi::Cine::Normalization& scale)
{
    const std::unique_ptr<std::uint8_t[]> bytes = ReadFrame(path, offset, Values * 2);
    const auto* const stored = reinterpret_cast<const std::uint16_t*>(bytes.get());
    std::unique_ptr<std::uint16_t[]> values(new std::uint16_t[Values]);
    for (int row = 0; row < Size; ++row) {
        const std::uint16_t* from = stored + std::size_t(Size - 1 - row) * Size;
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

// Where the frames of a file lie: the first one's bytes, and the distance from one to the next.
struct FrameBytes
{
    std::string path;
    long first;
    long stride;
    std::size_t bytes;
};

void Compare(const char* form, const FrameBytes& frames, const std::function<void()>& load,
             const SetApi::Cine::Normalization* scale, int rounds)
{
    double plain = 1e30, loaded = 1e30, scaled = 1e30;
    const auto readFrames = [&] {
        for (int f = 0; f < frameCount; ++f)
            ReadFrame(frames.path, frames.first + f * frames.stride, frames.bytes);
    };
    const auto scaleFrames = [&] {
        for (int f = 0; f < frameCount; ++f)
            ReadAndScaleFrame(frames.path, frames.first + f * frames.stride, *scale);
    };
    bench::Alternate(
        rounds, [&] { plain = Best(readFrames, plain); },
        [&] {
            loaded = Best(load, loaded);
            if (scale)
                scaled = Best(scaleFrames, scaled);
        });
    std::printf("%-8s %10.2f %10.2f %7.2f", form, plain * 1e3 / frameCount, loaded * 1e3 / frameCount, loaded / plain);
    if (scale)
        std::printf(" %12.2f %7.2f", scaled * 1e3 / frameCount, loaded / scaled);
    std::printf("\n");
}

// A Cine recording "name" in the folder of frameCount images of the pixel bytes, and where they lie.
FrameBytes SaveCine(const QString& folder, const char* name, CineShape shape, const QByteArray& pixels)
{
    for (int f = 0; f < frameCount; ++f)
        shape.images.push_back(pixels);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    Save(path + ".cine", CineFile(shape));
    QByteArray images;
    for (int f = 0; f < frameCount; ++f)
        images += QByteArray::number(f) + ';';
    Save(path + ".xml",
         SideStreamFixtures::TextElementsFile("CineMetaData", {{"FrameCount", "1"}, {"ImageIndexList", images}}));
    // Images lie behind the headers, the setup, the offsets table and their own 8 bytes.
    const long stride = long(pixels.size()) + 8;
    return {(path + ".cine").toStdString(), long(QFile(path + ".cine").size()) - frameCount * stride + 8, stride,
            std::size_t(pixels.size())};
}

// An MRAW recording "name" in the folder of frameCount frames of the pixel bytes, and where they lie.
FrameBytes SaveMRaw(const QString& folder, const char* name, std::uint32_t bits, const QByteArray& pixels)
{
    MRawShape shape;
    shape.bitsPerPixel = bits;
    shape.width = Size;
    shape.height = Size;
    shape.imageCount = std::uint32_t(frameCount);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QByteArray raw;
    for (int f = 0; f < frameCount; ++f)
        raw += pixels;
    Save(path + ".mraw", raw);
    Save(path + ".xml", MRawSideFile(shape));
    return {(path + ".mraw").toStdString(), 0, long(pixels.size()), std::size_t(pixels.size())};
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    frameCount = argc > 3 ? std::atoi(argv[3]) : 4;
    QTemporaryDir folder(parent + "/bench_camera_frames-XXXXXX");
    if (!folder.isValid())
        return 1;
    // 12-bit values; the 8-bit forms keep their high 8 bits.
    const std::vector<std::uint16_t> image = bench::CameraImage(Size, Size);
    std::vector<std::uint16_t> high(image.size());
    std::transform(image.begin(), image.end(), high.begin(), [](std::uint16_t v) { return std::uint16_t(v >> 4); });
    const QByteArray words = Words(image), packed = Packed12(image), octets = Octets(high);

    CineShape cine;
    cine.width = Size;
    cine.height = Size;
    cine.realBitsPerPixel = 12;
    cine.blackLevel = 64;
    cine.whiteLevel = 4064;
    const FrameBytes cine16 = SaveCine(folder.path(), "cine16", cine, words);
    CineShape cine12 = cine;
    cine12.compression = SetApi::Cine::Packed12Bit;
    cine12.bitmapImageSize = std::uint32_t(packed.size());
    const FrameBytes cine12Bytes = SaveCine(folder.path(), "cine12", cine12, packed);
    CineShape cine8 = cine;
    cine8.bitCount = 8;
    cine8.realBitsPerPixel = 8;
    cine8.blackLevel = 0;
    cine8.whiteLevel = 255;
    const FrameBytes cine8Bytes = SaveCine(folder.path(), "cine8", cine8, octets);
    SetApi::Cine::StreamReader cine16Reader, cine12Reader, cine8Reader;
    cine16Reader.Open(folder.path() + "/cine16");
    cine12Reader.Open(folder.path() + "/cine12");
    cine8Reader.Open(folder.path() + "/cine8");

    const FrameBytes mraw16 = SaveMRaw(folder.path(), "mraw16", 16, words);
    const FrameBytes mraw12 = SaveMRaw(folder.path(), "mraw12", 12, packed);
    const FrameBytes mraw8 = SaveMRaw(folder.path(), "mraw8", 8, octets);
    SetApi::MRAW::StreamReader mraw16Reader, mraw12Reader, mraw8Reader;
    mraw16Reader.Open(folder.path() + "/mraw16");
    mraw12Reader.Open(folder.path() + "/mraw12");
    mraw8Reader.Open(folder.path() + "/mraw8");

    std::printf("%d frames of %dx%d values, best of %d rounds, processor time of the thread\n", frameCount, Size, Size,
                rounds);
    std::printf("%-8s %10s %10s %7s %12s %7s\n", "file", "fread ms", "load ms", "ratio", "fread+loop", "ratio");
    const SetApi::Cine::Loader movie(QString::fromStdString(cine16.path));
    const SetApi::Cine::Normalization scale = SetApi::Cine::Normalization::forFile(movie.bitmapHeader(), movie.setup());
    Compare("Cine 16", cine16, [&] { LoadFrames(cine16Reader); }, &scale, rounds);
    Compare("Cine 12", cine12Bytes, [&] { LoadFrames(cine12Reader); }, nullptr, rounds);
    Compare("Cine 8", cine8Bytes, [&] { LoadFrames(cine8Reader); }, nullptr, rounds);
    Compare("MRAW 16", mraw16, [&] { LoadFrames(mraw16Reader); }, nullptr, rounds);
    Compare("MRAW 12", mraw12, [&] { LoadFrames(mraw12Reader); }, nullptr, rounds);
    Compare("MRAW 8", mraw8, [&] { LoadFrames(mraw8Reader); }, nullptr, rounds);
    return 0;
}
