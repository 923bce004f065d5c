// LoadFrame of 2048 x 2048 16-bit frames from a Cine movie file (rows reversed and scaled to the
// camera's levels) and from an MRAW recording (values as stored), each beside an fread of the
// same frame's bytes into fresh memory, the road of numpy.fromfile. Each load fills fresh
// memory too. Run by hand: bench_camera_frames [folder] [rounds].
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
void ReadFrame(const std::string& path, long offset)
{
    FILE* stream = std::fopen(path.c_str(), "rb");
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[FrameBytes]);
    if (!stream || std::fseek(stream, offset, SEEK_SET) != 0 || std::fread(bytes.get(), 1, FrameBytes, stream) != FrameBytes)
        std::abort();
    std::fclose(stream);
}

template <class Reader>
void LoadFrames(Reader& reader)
{
    for (unsigned image = 0; image < Frames; ++image) {
        std::unique_ptr<std::uint16_t[]> values(new std::uint16_t[std::size_t(Size) * Size]);
        reader.LoadFrame(image, 0, values.get());
    }
}

void Compare(const char* form, const std::string& path, long firstOffset, long stride,
             const std::function<void()>& load, int rounds)
{
    double plain = 1e30, loaded = 1e30;
    bench::Alternate(
        rounds,
        [&] {
            plain = std::min(plain, bench::ThreadSeconds(
                                        [&] {
                                            for (int f = 0; f < Frames; ++f)
                                                ReadFrame(path, firstOffset + f * stride);
                                        },
                                        1));
        },
        [&] { loaded = std::min(loaded, bench::ThreadSeconds(load, 1)); });
    std::printf("%-6s %10.2f %10.2f %7.2f\n", form, plain * 1e3 / Frames, loaded * 1e3 / Frames, loaded / plain);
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

    CineSpec cine;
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

    MRawSpec mraw;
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
    std::printf("%-6s %10s %10s %7s\n", "file", "fread ms", "load ms", "ratio");
    Compare("Cine", (cinePath + ".cine").toStdString(), cineFirst, long(FrameBytes + 8), [&] { LoadFrames(cineReader); },
            rounds);
    Compare("MRAW", (mrawPath + ".mraw").toStdString(), 0, long(FrameBytes), [&] { LoadFrames(mrawReader); }, rounds);
    return 0;
}
