// libFuzzer target: the calibration files of the frame transformers. The first byte chooses
// the transformer (calibration_files.h), the rest is written as its file and loaded. A file
// that loads must store and load again to a transformer that corrects alike, and the loaded
// transformer must correct frames of several sizes, the calibration's own among them, with
// the sanitizer watching every pixel it touches.
#include "fuzz_support.h"
#include "calibration_files.h"

#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"

#include "Keel/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using FuzzSupport::Require;

const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

// The corrected pixels, or nothing when the transformer refuses the frame.
std::optional<std::vector<unsigned short>> Corrected(const DataObjects::FrameTransformer& transformer, const QSize& size)
{
    DataObjects::FrameData frame(size);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame.data()[i] = static_cast<unsigned short>(i * 2654435761u >> 16);
    try {
        const DataObjects::FrameData result = transformer.transformed(std::move(frame));
        Require(result.frameSize() == transformer.transformed(size));
        return std::vector<unsigned short>(result.begin(), result.end());
    } catch (const RTE::Exception&) {
        return std::nullopt;
    }
}

// The size of the image a file holds, read as the kind reads it.
std::optional<QSize> ImageSize(std::size_t kind, const QString& path)
{
    try {
        if (kind == WhiteFile) {
            if (const auto image = DataObjects::FrameDataIo::loadFloat(path))
                return image->frameSize();
        } else if (const auto image = DataObjects::FrameDataIo::loadWord(path)) {
            return image->frameSize();
        }
    } catch (const RTE::Exception&) {
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t kind = data[0] % calibrationKinds;
    const QString input = Folder().filePath(QStringLiteral("input"));
    const QString again = Folder().filePath(QStringLiteral("again"));
    const QString inputPath = input + calibrationSuffix(kind);
    const QString againPath = again + calibrationSuffix(kind);
    QFile::remove(againPath);
    {
        QFile file(inputPath);
        Require(file.open(QIODevice::WriteOnly));
        Require(file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) == qint64(size - 1));
    }

    const auto loaded = calibrationTransformer(kind);
    try {
        loaded->load(input);
    } catch (const RTE::Exception&) {
        return 0;
    }
    std::vector<QSize> sizes = {QSize(1, 1), QSize(4, 4), QSize(16, 1), QSize(7, 5), QSize(64, 64)};
    if (const std::optional<QSize> imageSize = ImageSize(kind, inputPath); imageSize && !imageSize->isEmpty())
        sizes.push_back(*imageSize);

    loaded->store(again);
    const auto reloaded = calibrationTransformer(kind);
    reloaded->load(again);
    for (const QSize& frameSize : sizes)
        Require(Corrected(*loaded, frameSize) == Corrected(*reloaded, frameSize));
    return 0;
}
