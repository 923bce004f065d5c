/*
 * Reads data objects from buffer files and writes them back. An import reads the whole file into a
 * buffer, then either moves the wanted part out of it or, for the vector kinds, copies a view of
 * it. The typed imports build on the untyped ones and convert only when the pixel type differs.
 * Exports pass through the Export helper, which settles the file name, creates the folder, builds
 * the buffer and writes it, in that order.
 */
#include "Tessera/DataObjectFiles.h"

#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/ImageFromBuffer.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ImageVolumeFromFrame.h"
#include "Tessera/ImageVolumeToFrame.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorFieldFromBuffer.h"
#include "Tessera/VectorFieldToBuffer.h"
#include "Tessera/VectorVolumeFromBuffer.h"
#include "Tessera/VectorVolumeToBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace DataObjects {

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

const QString unsupportedImageType = QStringLiteral("Unsupported image type");

// The caller owns the buffer. Where it is used as a temporary, it lives until the end of that full
// expression, so the object made from it must not refer to it afterwards.
BufferPtr ReadBuffer(const QString& path)
{
    return BufferPtr(BufferApi::ImportBuffer(path, {}));
}

// Only the file name counts, not dots in folder names: "v1.2/run" becomes "v1.2/run.im7". Any
// suffix at all is kept as it stands, so "run.12" gets nothing appended.
QString ExportFileName(const QString& path, const QString& extension)
{
    return QFileInfo(path).completeSuffix().isEmpty() ? path + extension : path;
}

// An existing folder counts as success, so calling this twice for one path does no harm.
void CreateFolderOf(const QString& path)
{
    RTE_VERIFY(QDir().mkpath(QFileInfo(path).absolutePath()), QStringLiteral("Failed to create directory for export!"));
}

// Writes the buffer that make builds, once the folder exists.
template <class Make>
void Export(const QString& path, const QString& extension, Make make)
{
    // The extension changes only the file name, so the folder can be made from the original path.
    // Creating it before make runs means that a folder failure costs no conversion.
    const QString fileName = ExportFileName(path, extension);
    CreateFolderOf(path);
    const BufferPtr buffer = make();
    BufferApi::ExportBuffer(buffer.get(), fileName, {{"PackType", 2}, {"PlaneTable", false}});
}

// What was read as an object of T, moved, or converted from its own pixel type.
template <template <class> class Kind, class T, class Read>
Kind<T> Typed(std::unique_ptr<Read> read)
{
    // When the pixel type already matches, the object is moved out and no conversion runs.
    if (auto* same = dynamic_cast<Kind<T>*>(read.get()))
        return Kind<T>(std::move(*same));
    // Finds the stored type S at run time and converts from it. For T = float and a file of
    // unsigned short, the cast above gives null, S becomes unsigned short, and Kind<float> is
    // built from Kind<unsigned short>.
    return Private::DispatchPixelType(read->GetDataType(), unsupportedImageType, [&](auto type) {
        using S = typename decltype(type)::type;
        return Kind<T>(dynamic_cast<const Kind<S>&>(*read));
    });
}

} // namespace

std::unique_ptr<ImageVariant> ImportImage(const QString& path, unsigned int frameIndex, unsigned int z)
{
    return GetImage(std::move(*ReadBuffer(path)), frameIndex, z, false);
}

std::unique_ptr<ImageDataVariant> ImportImageData(const QString& path, unsigned int frameIndex, unsigned int z)
{
    return GetImageData(std::move(*ReadBuffer(path)), frameIndex, z);
}

std::unique_ptr<ImageVolumeVariant> ImportImageVolume(const QString& path, unsigned int frameIndex)
{
    return GetImageVolume(std::move(*ReadBuffer(path)), frameIndex, false);
}

std::unique_ptr<ImageBufferVariant> ImportImageBuffer(const QString& path)
{
    return GetImageBuffer(std::move(*ReadBuffer(path)), false);
}

std::vector<std::unique_ptr<ImageVariant>> ImportImages(const QString& path)
{
    // Declared outside the try block so that the images read before a failure survive it: if frame
    // 3 of 5 fails, the list holds frames 0 to 2.
    std::vector<std::unique_ptr<ImageVariant>> images;
    try {
        // One buffer serves the whole loop. It is passed as an rvalue for each frame, so each call
        // must leave the later frames and the frame count intact.
        const BufferPtr buffer = ReadBuffer(path);
        for (unsigned int i = 0; i < buffer->GetNumberOfFrames(); ++i)
            images.push_back(GetImage(std::move(*buffer), i, 0, false));
    } catch (const std::exception&) {
        // A failure ends the reading; what was read stays.
    }
    return images;
}

VectorBuffer ImportVectorBuffer(const QString& path)
{
    // Every view is a local made after the buffer, so it goes first, and the result is
    // an owning copy of it (a prvalue would be the view itself).
    const BufferPtr buffer = ReadBuffer(path);
    // The name matters: a const local can only be copied into the result, not moved, which forces
    // the copy that outlives the buffer.
    const VectorBuffer view = GetVectorBufferFromBuffer(*buffer);
    return VectorBuffer(view);
}

VectorField ImportVectorField(const QString& path, unsigned int frameIndex, unsigned int z)
{
    const BufferPtr buffer = ReadBuffer(path);
    // The same order as in ImportVectorBuffer: the result is built first, then the view goes, then
    // the buffer.
    const VectorField view = GetVectorField(*buffer, frameIndex, z, false);
    return VectorField(view);
}

std::vector<std::unique_ptr<VectorField>> ImportVectorFields(const QString& path)
{
    std::vector<std::unique_ptr<VectorField>> fields;
    try {
        const BufferPtr buffer = ReadBuffer(path);
        for (unsigned int i = 0; i < buffer->GetNumberOfFrames(); ++i) {
            const VectorField view = GetVectorField(*buffer, i, 0, false);
            // The buffer ends with the try block while the list lives on, so each view is copied
            // before it goes out of scope.
            fields.push_back(std::make_unique<VectorField>(view));
        }
    } catch (const std::exception&) {
        // A failure ends the reading; what was read stays.
    }
    return fields;
}

VectorVolume ImportVectorVolume(const QString& path, unsigned int frameIndex)
{
    const BufferPtr buffer = ReadBuffer(path);
    const VectorVolume view = GetVectorVolume(*buffer, frameIndex);
    return VectorVolume(view);
}

template <class T>
Image<T> ImportImageT(const QString& path, unsigned int frameIndex, unsigned int z)
{
    // Follows the same steps as Typed, but not through it, because the converting constructor of
    // Image used here takes two further arguments.
    std::unique_ptr<ImageVariant> read = ImportImage(path, frameIndex, z);
    if (auto* same = dynamic_cast<Image<T>*>(read.get()))
        return Image<T>(std::move(*same));
    return Private::DispatchPixelType(read->GetDataType(), unsupportedImageType, [&](auto type) {
        using S = typename decltype(type)::type;
        return Image<T>(dynamic_cast<const Image<S>&>(*read), true, true);
    });
}

template <class T>
ImageData<T> ImportImageDataT(const QString& path, unsigned int frameIndex, unsigned int z)
{
    std::unique_ptr<ImageDataVariant> read = ImportImageData(path, frameIndex, z);
    if (auto* same = dynamic_cast<ImageData<T>*>(read.get()))
        return ImageData<T>(std::move(*same));
    // ImageData converts straight from the variant, so no dispatch on the stored pixel type is
    // needed here.
    return ImageData<T>(*read, true);
}

template <class T>
ImageVolume<T> ImportImageVolumeT(const QString& path, unsigned int frameIndex)
{
    // The class template cannot be deduced from the argument and is named explicitly; the variant
    // type is deduced.
    return Typed<ImageVolume, T>(ImportImageVolume(path, frameIndex));
}

template <class T>
ImageBuffer<T> ImportImageBufferT(const QString& path)
{
    return Typed<ImageBuffer, T>(ImportImageBuffer(path));
}

void ExportImage(const ImageVariant& image, const QString& path)
{
    // The lambda captures by reference, which is sound because Export runs it before returning.
    // The extension applies only to a name without a suffix.
    Export(path, QStringLiteral(".im7"), [&] { return CreateBufferFromImage(image, true); });
}

void ExportImageData(const ImageDataVariant& data, const QString& path)
{
    Export(path, QStringLiteral(".im7"), [&] { return CreateBufferFromImageData(data); });
}

void ExportImageVolume(const ImageVolumeVariant& volume, const QString& path)
{
    Export(path, QStringLiteral(".im7"), [&] { return CreateBufferFromImageVolume(volume, true); });
}

void ExportImageBuffer(const ImageBufferVariant& buffer, const QString& path)
{
    Export(path, QStringLiteral(".im7"), [&] { return CreateBufferFromImageBuffer(buffer, true); });
}

void ExportMask(const Mask& mask, const QString& path)
{
    Export(path, QStringLiteral(".im7"), [&] {
        // Sized from the mask, so the transform below fills exactly one byte per mask element:
        // true, false, true becomes 255, 0, 255.
        ImageData<unsigned char> bytes(mask.GetSize());
        std::transform(mask.begin(), mask.end(), bytes.begin(),
                       [](bool valid) { return static_cast<unsigned char>(valid ? 255 : 0); });
        return CreateBufferFromImageData(std::move(bytes));
    });
}

void ExportScalarField(const ScalarFieldVariant& field, const QString& path)
{
    // Recovers the pixel type of the field at run time, then hands over to the typed form, which
    // does the writing.
    Private::DispatchPixelType(field.GetDataType(), QStringLiteral("Unsupported scalar field type"), [&](auto type) {
        using T = typename decltype(type)::type;
        ExportScalarFieldT(dynamic_cast<const ScalarField<T>&>(field), path);
    });
}

template <class T>
void ExportScalarFieldT(const ScalarField<T>& field, const QString& path)
{
    // Export creates the folder too; doing it here first lets a folder failure show before the
    // field's values are copied.
    CreateFolderOf(path);
    // A scalar field is written as an ordinary image, which needs a mask, so one with all pixels
    // valid is made up. The field itself is left unchanged.
    Image<T> image(ImageData<T>(field.GetDataT()), Mask(field.GetSize(), true));
    image.SetScaleI(field.GetScaleI());
    ExportImage(image, path);
}

void ExportVectorBuffer(const VectorBuffer& buffer, const QString& path)
{
    Export(path, QStringLiteral(".vc7"), [&] { return CreateBufferFromVectorBuffer(buffer, true); });
}

void ExportVectorField(const VectorField& field, const QString& path)
{
    Export(path, QStringLiteral(".vc7"), [&] { return CreateBufferFromVectorField(field, true); });
}

void ExportVectorVolume(const VectorVolume& volume, const QString& path)
{
    Export(path, QStringLiteral(".vc7"), [&] { return CreateBufferFromVectorVolume(volume, true); });
}

// The template bodies are visible in this source file only, so callers elsewhere can link just the
// types listed below. A further pixel type needs its own line here.
#define INSTANTIATE(T)                                                                                       \
    template Image<T> ImportImageT<T>(const QString&, unsigned int, unsigned int);                          \
    template ImageData<T> ImportImageDataT<T>(const QString&, unsigned int, unsigned int);                  \
    template ImageVolume<T> ImportImageVolumeT<T>(const QString&, unsigned int);                            \
    template ImageBuffer<T> ImportImageBufferT<T>(const QString&);                                          \
    template void ExportScalarFieldT<T>(const ScalarField<T>&, const QString&);
INSTANTIATE(unsigned char)
INSTANTIATE(unsigned short)
INSTANTIATE(int)
INSTANTIATE(unsigned int)
INSTANTIATE(float)
INSTANTIATE(double)
#undef INSTANTIATE

} // namespace DataObjects
