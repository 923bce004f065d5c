// libFuzzer target: the IMS frame reader over a table of contents and data file 1 made from the
// input (a u32 length, that many bytes of table of contents, the rest the data file). Whatever the
// bytes, Open and every load either succeed or raise RTE::Exception, and no load writes past the
// width x height values of its destination: guard bytes behind it must stay as they were.
#include "fuzz_support.h"

#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Keel/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

constexpr std::size_t Guard = 64;
// Destinations are the harness's own memory: frames beyond this many pixels are not loaded.
constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 20;

template <class T, class Load>
void LoadChecked(std::uint64_t pixels, Load load)
{
    std::vector<unsigned char> memory(pixels * sizeof(T) + Guard, 0xA5);
    Quietly([&] { load(reinterpret_cast<T*>(memory.data())); });
    Require(std::all_of(memory.end() - Guard, memory.end(), [](unsigned char c) { return c == 0xA5; }));
}

template <class T>
void LoadEvery(SetApi::ImsFrameReader& reader, std::uint64_t pixels, unsigned images, unsigned frames, unsigned planes)
{
    for (unsigned i = 0; i <= images; ++i)
        for (unsigned f = 0; f <= frames; ++f) {
            LoadChecked<T>(pixels, [&](T* destination) { reader.LoadFrame(i, f, destination); });
            for (unsigned p = 0; p <= planes; ++p)
                LoadChecked<T>(pixels, [&](T* destination) { reader.LoadPlane(i, p, f, destination); });
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    std::uint32_t tocLength = 0;
    std::memcpy(&tocLength, input.constData(), std::min<std::size_t>(size, 4));
    const QByteArray rest = input.mid(4);
    const QByteArray toc = rest.left(qsizetype(std::min<std::uint64_t>(tocLength, std::uint64_t(rest.size()))));
    const QString prefix = EmptyInputFolder(QStringLiteral("Camera1"));
    Save(prefix + QStringLiteral("-0.ims"), toc);
    Save(prefix + QStringLiteral("-1.ims"), rest.mid(toc.size()));

    SetApi::ImsFrameReader reader;
    bool opened = false;
    Quietly([&] {
        reader.Open(prefix);
        opened = true;
    });
    if (!opened)
        return 0;
    reader.IsDataConsistent();
    const std::uint64_t pixels = std::uint64_t(reader.GetFrameWidth()) * reader.GetFrameHeight();
    if (pixels > MaxPixels)
        return 0;
    // A few images, frames and planes, and one beyond each.
    const unsigned images = std::min(reader.GetImageCount(), 3u);
    const unsigned frames = std::min(reader.GetFramesPerImageCount(), 2u);
    const unsigned planes = std::min(reader.GetFrameDepth(), 3u);
    LoadEvery<unsigned short>(reader, pixels, images, frames, planes);
    LoadEvery<float>(reader, pixels, images, frames, planes);
    LoadEvery<double>(reader, pixels, images, frames, planes);
    LoadEvery<bool>(reader, pixels, images, frames, planes);
    return 0;
}
