// libFuzzer target: the input is a Cine movie file. Whatever the bytes, the loader opens it or
// raises RTE::Exception, every image read either succeeds or raises one, and the frame reader of
// a recording over the file never writes past the width x height values of its destination.
#include "fuzz_support.h"

#include "Cohort/Cine/cinereader.h"
#include "Cohort/ReaderWriter/CineMetaData.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

constexpr std::size_t Guard = 64;
// Destinations are the harness's own memory: frames beyond this many values are not loaded.
constexpr std::uint64_t MaxValues = std::uint64_t(1) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = EmptyInputFolder(QStringLiteral("cam1"));
    Save(path + QStringLiteral(".cine"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    std::int64_t first = 0;
    std::uint32_t images = 0;
    bool opened = false;
    Quietly([&] {
        SetApi::Cine::Loader loader(path + QStringLiteral(".cine"));
        opened = true;
        first = loader.fileHeader().firstImageNumber;
        images = loader.size();
        // A few images and one on either side.
        for (std::int64_t n = first - 1; n <= first + std::min<std::int64_t>(images, 3); ++n)
            Quietly([&] {
                const SetApi::Cine::Image image = loader(n);
                const std::uint64_t got = image.values8.size() + image.values16.size();
                Require(got == 0 || got == loader.valueCount());
            });
    });
    if (!opened)
        return 0;

    SetApi::CineMetaData side;
    side.frameCount = 2;
    side.imageIndexList = {std::int32_t(first), std::int32_t(first + 1), std::int32_t(first + 3)};
    side.store(path + QStringLiteral(".xml"));
    SetApi::Cine::StreamReader reader;
    Quietly([&] { reader.Open(path); });
    if (!reader.IsDataConsistent())
        return 0;
    const std::uint64_t values = std::uint64_t(reader.GetFrameWidth()) * reader.GetFrameHeight();
    if (values > MaxValues)
        return 0;
    for (unsigned image = 0; image <= 3; ++image)
        for (unsigned frame = 0; frame <= 2; ++frame) {
            std::vector<std::uint16_t> memory(values + Guard, 0xA5A5);
            Quietly([&] { reader.LoadFrame(image, frame, memory.data()); });
            Require(std::all_of(memory.end() - Guard, memory.end(), [](std::uint16_t v) { return v == 0xA5A5; }));
        }
    return 0;
}
