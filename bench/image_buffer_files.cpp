// Imports a 20-frame 2048 x 2048 16-bit IM7 file as an image buffer beside a plain buffer
// import of it, and exports the image buffer beside a plain export of the same buffer; the
// data-object forms add no copy of the pixels. Run by hand.
#include "BenchSupport.h"

#include "Tessera/DataObjectFiles.h"
#include "Tessera/ImageBuffer.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;
constexpr unsigned Frames = 20;

// Builds the source buffer with the same camera image in each of its 20 frames. One image is 2048
// * 2048 * 2 bytes = 8 MiB, so the buffer holds 160 MiB of pixels. Each plane is filled by a
// single memcpy, which relies on its rows lying back to back without padding.
std::unique_ptr<BufferApi::I_Buffer> CameraBuffer()
{
    const std::vector<std::uint16_t> image = bench::CameraImage(Width, Height);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned i = 0; i < Frames; ++i) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(Width, Height, 1, BufferApi::DT_WORD);
        std::memcpy(frame->GetImagePlaneData(0), image.data(), image.size() * sizeof(std::uint16_t));
    }
    return buffer;
}

} // namespace

int main()
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("frames.im7"));
    // These parameters serve both the source file and the plain export. ExportImageBuffer is given
    // none, so the export ratio shows the cost of the data-object form only while its own settings
    // match these.
    const BufferApi::FileParameters packed{{"PackType", 2}, {"PlaneTable", false}};
    {
        // The scope frees the source buffer before timing starts, leaving the file as the only
        // source of the imports.
        const std::unique_ptr<BufferApi::I_Buffer> buffer = CameraBuffer();
        BufferApi::ExportBuffer(buffer.get(), path, packed);
    }

    // ImportBuffer hands over a raw pointer, and the temporary unique_ptr deletes the buffer at
    // once. Each run therefore includes the freeing and does not pile up memory; the image buffer
    // below is dropped in the same way.
    const double plainImport = bench::Seconds(
        [&] { std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(path, {})); }, 5);
    const double objectImport = bench::Seconds([&] { DataObjects::ImportImageBuffer(path); }, 5);
    std::printf("import  ImportBuffer %8.1f ms   ImportImageBuffer %8.1f ms   ratio %.2f\n", plainImport * 1e3,
                objectImport * 1e3, objectImport / plainImport);

    // Both objects are loaded from the same file outside the timed part, so the export times
    // contain no import and both exports start from the same pixels.
    std::unique_ptr<BufferApi::I_Buffer> plain(BufferApi::ImportBuffer(path, {}));
    const std::unique_ptr<DataObjects::ImageBufferVariant> object = DataObjects::ImportImageBuffer(path);
    const QString plainOut = scratch.filePath(QStringLiteral("plain.im7"));
    const QString objectOut = scratch.filePath(QStringLiteral("object.im7"));
    // Repeated runs export to the same path, so from the second run on the file already exists,
    // for both forms alike.
    const double plainExport = bench::Seconds([&] { BufferApi::ExportBuffer(plain.get(), plainOut, packed); }, 5);
    const double objectExport = bench::Seconds([&] { DataObjects::ExportImageBuffer(*object, objectOut); }, 5);
    std::printf("export  ExportBuffer %8.1f ms   ExportImageBuffer %8.1f ms   ratio %.2f\n", plainExport * 1e3,
                objectExport * 1e3, objectExport / plainExport);
    return 0;
}
