/*
 * Copies flat cuts out of a voxel volume and reads single rows of image data as doubles. The
 * public functions resolve the pixel type at run time and pass the typed object to a generic
 * lambda. An XY cut copies a stored plane whole, while the three cuts across the planes share one
 * loop that gathers voxels one by one, steered by a Cut value.
 */
#include "Tessera/ImageExtraction.h"

#include "Tessera/Image.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/PixelTypeDispatch.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <type_traits>

namespace DataObjects {

namespace {

const QString unsupportedImage = QStringLiteral("Unsupported image type");

// The first letter is the volume axis that runs along the image's X, the second the one along its
// Y. XY has no entry because it does not use the gathering loop.
enum class Cut
{
    XZ,
    YZ,
    ZY
};

// The cut axis's scale with its value at the index as offset.
Mv::LinearScale ScaleAtIndex(const Mv::LinearScale& axis, unsigned int index)
{
    // The factor stays, only the offset moves: with factor 0.5 and offset 10, index 4 gives offset
    // 12, so index 0 of the flat image lies at the cut.
    return Mv::LinearScale(axis.getFactor(), axis.getScaled(index), axis.getUnit(), axis.getDescription());
}

template <class Work>
std::unique_ptr<ImageVariant> DispatchVolume(const ImageVolumeVariant& volume, Work&& work)
{
    return Private::DispatchPixelType(volume.GetDataType(), unsupportedImage, [&](auto type) {
        using T = typename decltype(type)::type;
        // Casting to a reference throws std::bad_cast if the reported data type and the real class
        // disagree.
        return work(dynamic_cast<const ImageVolume<T>&>(volume));
    });
}

template <class T>
std::unique_ptr<ImageVariant> ExtractXY(const ImageVolume<T>& volume, unsigned int z)
{
    if (z >= volume.GetDepth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("z plane index"));
    // The Z scale is set on the copy, so the volume's own plane keeps its scale.
    std::unique_ptr<ImageVariant> cut = volume.getPlane(z).CreateCopy();
    cut->SetScaleZ(ScaleAtIndex(volume.GetScaleZ(), z));
    return cut;
}

template <class T>
std::unique_ptr<ImageVariant> ExtractAcrossPlanes(const ImageVolume<T>& volume, Cut cut, unsigned int index)
{
    const unsigned int width = volume.GetWidth();
    const unsigned int height = volume.GetHeight();
    const unsigned int depth = volume.GetDepth();
    // XZ holds y fixed, so its index is limited by the height; the other two hold x fixed and are
    // limited by the width.
    if (cut == Cut::XZ && index >= height)
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("y plane index"));
    if (cut != Cut::XZ && index >= width)
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("x plane index"));

    // The in-plane axis walked by the inner loop: x for XZ, y for the other two. A volume of 4 x 3
    // x 2 gives images of 4 x 2 for XZ, 3 x 2 for YZ and 2 x 3 for ZY.
    const unsigned int along = cut == Cut::XZ ? width : height;
    auto image = cut == Cut::ZY ? std::make_unique<Image<T>>(depth, height, false)
                                : std::make_unique<Image<T>>(along, depth, false);
    image->SetScaleI(volume.GetScaleI());
    switch (cut) {
    case Cut::XZ:
        image->SetScaleX(volume.GetScaleX());
        image->SetScaleY(volume.GetScaleZ());
        image->SetScaleZ(ScaleAtIndex(volume.GetScaleY(), index));
        break;
    case Cut::YZ:
        image->SetScaleX(volume.GetScaleY());
        image->SetScaleY(volume.GetScaleZ());
        image->SetScaleZ(ScaleAtIndex(volume.GetScaleX(), index));
        break;
    case Cut::ZY:
        image->SetScaleX(volume.GetScaleZ());
        image->SetScaleY(volume.GetScaleY());
        image->SetScaleZ(ScaleAtIndex(volume.GetScaleX(), index));
        break;
    }
    image->SetAttributes(volume.GetAttributes());

    // With the planes in the outer loop, each is fetched once. For index 2, z = 1 and a = 0, voxel
    // (2, 0, 1) goes to pixel (0, 1) in a YZ cut and to pixel (1, 0) in a ZY cut.
    for (unsigned int z = 0; z < depth; ++z) {
        const Image<T>& plane = volume.getPlane(z);
        for (unsigned int a = 0; a < along; ++a) {
            const unsigned int x = cut == Cut::XZ ? a : index;
            const unsigned int y = cut == Cut::XZ ? index : a;
            const unsigned int i = cut == Cut::ZY ? z : a;
            const unsigned int j = cut == Cut::ZY ? a : z;
            image->SetPixel(i, j, plane.GetPixel(x, y));
            image->SetMaskValid(i, j, plane.IsMaskValid(x, y));
        }
    }
    return image;
}

} // namespace

std::unique_ptr<ImageVariant> ExtractXYImage(const ImageVolumeVariant& volume, unsigned int z)
{
    return DispatchVolume(volume, [z](const auto& typed) { return ExtractXY(typed, z); });
}

std::unique_ptr<ImageVariant> ExtractXZImage(const ImageVolumeVariant& volume, unsigned int y)
{
    return DispatchVolume(volume, [y](const auto& typed) { return ExtractAcrossPlanes(typed, Cut::XZ, y); });
}

std::unique_ptr<ImageVariant> ExtractYZImage(const ImageVolumeVariant& volume, unsigned int x)
{
    return DispatchVolume(volume, [x](const auto& typed) { return ExtractAcrossPlanes(typed, Cut::YZ, x); });
}

std::unique_ptr<ImageVariant> ExtractZYImage(const ImageVolumeVariant& volume, unsigned int x)
{
    return DispatchVolume(volume, [x](const auto& typed) { return ExtractAcrossPlanes(typed, Cut::ZY, x); });
}

std::vector<double> getImageDataLine(const ImageDataVariant& data, unsigned int y)
{
    // Converting to double inside the lambda gives one return type for all pixel types.
    return Private::DispatchPixelType(
        data.GetDataType(), QStringLiteral("Unsupported image data type"), [&](auto type) {
            using T = typename decltype(type)::type;
            const auto& typed = ImageDataCast<T>(data);
            std::vector<double> line;
            // Unlike the cuts above, a row past the end is no error here.
            if (y >= typed.GetHeight())
                return line;
            line.reserve(typed.GetWidth());
            for (unsigned int x = 0; x < typed.GetWidth(); ++x)
                line.push_back(static_cast<double>(typed.GetPixel(x, y)));
            return line;
        });
}

} // namespace DataObjects
