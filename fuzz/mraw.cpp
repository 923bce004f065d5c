// libFuzzer target: an MRAW recording made from the input: seven u32 fields (frames per image,
// bits per pixel, width, height, image count, start image, and the recording's start image,
// whose 0 puts the raw file beside the side file), then the raw file. Whatever the bytes, every
// load succeeds or raises RTE::Exception and writes nothing past one frame of the destination.
#include "fuzz_support.h"

#include "Cohort/MRaw/MRawReader.h"
#include "Cohort/ReaderWriter/MRawReaderMetaData.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

constexpr std::size_t Fields = 7;
constexpr std::size_t Guard = 64;
// Destinations are the harness's own memory: frames beyond this many pixels are not loaded.
constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t field[Fields] = {};
    std::memcpy(field, data, std::min(size, sizeof field));
    const QByteArray raw = size > sizeof field
                               ? QByteArray(reinterpret_cast<const char*>(data + sizeof field), qsizetype(size - sizeof field))
                               : QByteArray();
    const QString path = EmptyInputFolder(QStringLiteral("cam"));
    SetApi::MRawReaderMetaData side;
    side.framesPerImage = field[0];
    side.bitsPerPixel = field[1];
    side.imageWidth = field[2];
    side.imageHeight = field[3];
    side.imageCount = field[4];
    side.startImage = field[5];
    if (field[6] != 0) {
        side.rawDataPath = QStringLiteral("raw");
        const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/raw");
        QDir().mkpath(folder);
        SetApi::MRawReaderMetaData recording = side;
        recording.rawDataPath = QStringLiteral(".");
        recording.startImage = field[6];
        recording.store(folder + QStringLiteral("/cam.xml"));
        Save(folder + QStringLiteral("/cam.mraw"), raw);
    } else {
        Save(path + QStringLiteral(".mraw"), raw);
    }
    side.store(path + QStringLiteral(".xml"));

    SetApi::MRAW::StreamReader reader;
    bool opened = false;
    Quietly([&] {
        reader.Open(path);
        opened = true;
    });
    const std::uint64_t pixels = std::uint64_t(field[2]) * field[3];
    if (!opened || pixels > MaxPixels)
        return 0;
    SetApi::MRAW::Loader loader;
    Quietly([&] { loader.load(path, QString()); });
    const unsigned images = std::min(reader.GetImageCount(), 3u);
    const unsigned frames = std::min(reader.GetFramesPerImageCount(), 2u);
    for (unsigned image = 0; image <= images; ++image)
        for (unsigned frame = 0; frame <= frames; ++frame) {
            // Room for the 24-bit form's three bytes per pixel when the loader is asked.
            std::vector<std::uint16_t> memory(pixels * 2 + Guard, 0xA5A5);
            Quietly([&] { reader.LoadFrame(image, frame, memory.data()); });
            Require(std::all_of(memory.begin() + std::ptrdiff_t(pixels), memory.end(),
                                [](std::uint16_t v) { return v == 0xA5A5; }));
            Quietly([&] { loader.loadFrame(image, frame, memory.data()); });
            Require(std::all_of(memory.end() - Guard, memory.end(), [](std::uint16_t v) { return v == 0xA5A5; }));
        }
    return 0;
}
