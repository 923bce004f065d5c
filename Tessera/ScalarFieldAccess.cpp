/*
 * Turns named scalar fields of images, vector fields, volumes and frames into images and image
 * volumes of their own. The usual path looks up the field by name, turns its run-time pixel type
 * into T, builds the image from pixels and mask, and then sets the intensity scale, the three axis
 * scales and the attributes. The Get functions for images, vector fields and volumes, and the Wrap
 * function, share the field's pixel memory, while the Create and Extract functions produce
 * independent pixels. Vector grids are coarser than pixels, so their axis scales are multiplied by
 * the grid on the way.
 */
#include "Tessera/ScalarFieldAccess.h"

#include "Tessera/Attributes.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/LinearScaleFromBufferScale.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImage.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

#include "Keel/Exception.h"
#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

const QString unsupportedFieldType = QStringLiteral("Unsupported scalar field type");

// Grid steps that turn the axes of a vector grid into pixel axes; 1 for images.
struct Grid
{
    unsigned int x = 1;
    unsigned int y = 1;
    unsigned int z = 1;
};

// An empty initializer keeps the defaults of 1, so the scales of an image volume pass through with
// their factors unchanged.
Grid GridOf(const ImageVolumeVariant&)
{
    return {};
}

Grid GridOf(const VectorVolume& volume)
{
    return {volume.GetGridX(), volume.GetGridY(), volume.GetGridZ()};
}

// A vector field repeats grid X for its Z axis.
Grid GridOf(const VectorField& field)
{
    return {field.GetGridX(), field.GetGridY(), field.GetGridX()};
}

// Only the factor grows; the offset stays, since index 0 lies at the same place on both axes. With
// factor 0.5 and grid 16 the new factor is 8, so vector 3 lies 24 from the offset, just like pixel
// 48 on the old scale.
Mv::LinearScale Stretched(const Mv::LinearScale& scale, unsigned int grid)
{
    Mv::LinearScale result(scale);
    result.setFactor(scale.getFactor() * double(grid));
    return result;
}

// The source's X, Y, Z scales times the grid and its attributes, as values into the target.
template <class Source, class Target>
void CopyAxesAndAttributes(const Source& source, Target& target, const Grid& grid)
{
    target.SetScaleX(Stretched(source.GetScaleX(), grid.x));
    target.SetScaleY(Stretched(source.GetScaleY(), grid.y));
    target.SetScaleZ(Stretched(source.GetScaleZ(), grid.z));
    // Skips the copy when source and target already use the same container, which would otherwise
    // be assigned to itself.
    if (&source.GetAttributes() != &target.GetAttributes())
        target.SetAttributes(source.GetAttributes());
}

// Field and mask are later read with the same pixel positions, so both sides must agree, not just
// the number of pixels.
void VerifySameSize(const ScalarFieldVariant& field, const Math::Size2T<unsigned int>& size)
{
    RTE_VERIFY(field.GetWidth() == size.width && field.GetHeight() == size.height,
               QStringLiteral("size of scalar field and image has to be identical!"));
}

// A copy of the field's values beside a copy of the mask given.
template <class T>
std::unique_ptr<Image<T>> CopiedImage(const ScalarFieldVariant& field, Mask&& mask)
{
    // T must be the pixel type of the field, as the copied data arrives here untyped; the callers
    // get T from ForFieldType, which reads it from that same field.
    std::unique_ptr<ImageDataVariant> pixels = field.GetData().CreateCopy();
    auto result = std::make_unique<Image<T>>(std::move(*pixels), std::move(mask));
    result->SetScaleI(field.GetScaleI());
    return result;
}

// A new image of the field's pixel type made by make.
template <class Make>
std::unique_ptr<ImageVariant> ForFieldType(const ScalarFieldVariant& field, Make&& make)
{
    // The fixed return type lets make return an Image<T> of a different T for each tag, all
    // converted to the common base pointer.
    return Private::DispatchPixelType(field.GetDataType(), unsupportedFieldType,
                                      [&](auto tag) -> std::unique_ptr<ImageVariant> {
                                          return make(tag);
                                      });
}

// The mask of a volume's plane for the image volume of its field.
std::shared_ptr<Mask> PlaneMask(const ImageVariant& plane)
{
    // A new Mask object is made, so the resulting plane does not hold the mask object of its
    // source, although it shares the pixels.
    return std::make_shared<Mask>(plane.GetMask());
}

std::shared_ptr<Mask> PlaneMask(const VectorField& plane)
{
    return std::make_shared<Mask>(CreateMaskForScalarField(plane));
}

// The mask element of a plane at (x, y) as a slice takes it: the byte of an image's mask
// unchanged, valid-and-enabled of a vector field.
unsigned char SliceMask(const ImageVariant& plane, unsigned int x, unsigned int y)
{
    const Mask& mask = plane.GetMask();
    // Reads the raw bytes, so values other than 0 and 1 survive. The offset is computed in 64
    // bits: with width 10, column 3 of row 2 is element 23.
    return reinterpret_cast<const unsigned char*>(mask.GetRawPointer())[std::uint64_t(y) * mask.GetWidth() + x];
}

unsigned char SliceMask(const VectorField& plane, unsigned int x, unsigned int y)
{
    return plane.IsMaskValidAndEnabled(x, y) ? 1 : 0;
}

// Builds a volume whose planes refer to the pixel memory of the source, so writing to the result
// changes the source field. Each plane must have a field called name with pixel type T. Only the
// masks are made anew.
template <class T, class Volume>
ImageVolume<T> FieldVolume(const Volume& volume, const QString& name)
{
    Mv::LinearScale intensity(1.0, 0.0);
    typename ImageVolume<T>::Planes planes;
    planes.reserve(volume.GetDepth());
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        const auto& plane = volume.getPlane(z);
        const auto field = plane.GetScalarFields().template Get<T>(name);
        // Each pass overwrites the scale, so the volume ends up with the intensity scale of the
        // last plane.
        intensity = field->GetScaleI();
        // The planes' scales stay preset until the volume holds them all.
        planes.push_back(
            std::make_shared<Image<T>>(std::const_pointer_cast<ImageDataVariant>(field->ShareData()), PlaneMask(plane)));
    }
    ImageVolume<T> result(planes);
    // Chooses the overload by the type of the source volume, which decides whether the axes are
    // stretched by a grid.
    CopyScalesAndAttributes(volume, result);
    result.SetScaleI(intensity);
    return result;
}

template <class Volume>
std::unique_ptr<ImageVolumeVariant> CopiedFieldVolume(const Volume& volume, const QString& name)
{
    // Plane 0 decides the pixel type for the whole volume, so there must be at least one plane,
    // and the other planes must hold the field in the same type.
    const auto first = volume.getPlane(0).GetScalarFields().Get(name);
    return Private::DispatchPixelType(first->GetDataType(), QStringLiteral("Scalar field type is not supported."),
                                      [&](auto tag) -> std::unique_ptr<ImageVolumeVariant> {
                                          using T = typename decltype(tag)::type;
                                          const ImageVolume<T> view = GetScalarFieldAsImageVolumeT<T>(volume, name);
                                          // The view is const, so the new volume is made by the
                                          // copy constructor and not by moving the planes that
                                          // still share the source's pixels.
                                          return std::make_unique<ImageVolume<T>>(view);
                                      });
}

// Which axis a slice keeps beside z: along a row (x-z) or along a column (y-z).
enum class SliceAxis
{
    AlongRow,
    AlongColumn
};

// The field's values at the fixed index of every z-plane; the slice's second axis is z and
// its Z scale tells where the slice lies.
template <class Volume>
std::unique_ptr<ImageVariant> Slice(const Volume& volume, unsigned int index, SliceAxis axis, const QString& name,
                                    bool scaleAoi)
{
    // Plane 0 supplies the pixel type here and the intensity scale at the end; the values
    // themselves are fetched from each plane in turn.
    const auto first = volume.getPlane(0).GetScalarFields().Get(name);
    return ForFieldType(*first, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        const bool alongRow = axis == SliceAxis::AlongRow;
        // The limit belongs to the axis held fixed. In a volume 64 wide, 48 high and 10 deep, a
        // row slice accepts y up to 47 and is 64 x 10; a column slice accepts x up to 63 and is 48
        // x 10.
        if (index >= (alongRow ? volume.GetHeight() : volume.GetWidth()))
            RTE_THROW(RTE::OutOfRangeError, alongRow ? QStringLiteral("y plane index") : QStringLiteral("x plane index"));
        const unsigned int width = alongRow ? volume.GetWidth() : volume.GetHeight();
        const unsigned int depth = volume.GetDepth();
        auto result = std::make_unique<Image<T>>(width, depth, true);
        auto* mask = reinterpret_cast<unsigned char*>(result->GetMask().GetRawPointer());
        for (unsigned int z = 0; z < depth; ++z) {
            const auto& plane = volume.getPlane(z);
            const auto field = plane.GetScalarFields().template Get<T>(name);
            for (unsigned int i = 0; i < width; ++i) {
                // Maps the running index back to the plane. For a column slice at index 5, i = 2
                // reads the plane at (5, 2) and writes the slice at (2, z).
                const unsigned int x = alongRow ? i : index;
                const unsigned int y = alongRow ? index : i;
                // The row length of the slice is its own width, not the width of the volume, which
                // differs for column slices.
                mask[std::uint64_t(z) * width + i] = SliceMask(plane, x, y);
                result->SetPixel(i, z, field->GetPixel(x, y));
            }
        }

        const Grid grid = GridOf(volume);
        // The attributes must be in place before the AOI is scaled, because the scaling works on
        // those of the result; setting them afterwards would discard it.
        result->SetAttributes(volume.GetAttributes());
        if (scaleAoi)
            ScaleAOIusedByFactor(result->GetAttributes(), double(grid.x), double(grid.y));
        // The scale along the slice becomes its X scale, the volume's Z scale becomes its Y scale,
        // and the scale across it is left for the position.
        const Mv::LinearScale& along = alongRow ? volume.GetScaleX() : volume.GetScaleY();
        const Mv::LinearScale& across = alongRow ? volume.GetScaleY() : volume.GetScaleX();
        const unsigned int alongGrid = alongRow ? grid.x : grid.y;
        const unsigned int acrossGrid = alongRow ? grid.y : grid.x;
        result->SetScaleX(Stretched(along, alongGrid));
        result->SetScaleY(Stretched(volume.GetScaleZ(), grid.z));
        // The offset is the position of the slice in the volume. The across scale is still
        // unstretched, so the index is first turned into pixels: with factor 0.5, offset 10 and
        // grid 16, index 3 is pixel 48 and gives offset 34, while the factor becomes 8.
        result->SetScaleZ(Mv::LinearScale(across.getFactor() * double(acrossGrid),
                                          across.getScaled(double(index * acrossGrid)), across.getUnit(),
                                          across.getDescription()));
        result->SetScaleI(first->GetScaleI());
        return result;
    });
}

} // namespace

template <class T>
Image<T> GetScalarFieldAsImage(const ImageVariant& image, const QString& name)
{
    // The callback is empty, so this only checks the type of the image itself, which may differ
    // from the type T of the field.
    Private::DispatchPixelType(image.GetDataType(), QStringLiteral("Unsupported image type"), [](auto) {});
    const auto field = image.GetScalarFields().Get<T>(name);
    // Constness is cast away because the image is built from non-const pointers. Pixels and mask
    // remain those of the source, so a write through the result reaches the source image as well.
    Image<T> result(std::const_pointer_cast<ImageDataVariant>(field->ShareData()),
                    std::const_pointer_cast<Mask>(image.GetMaskSPtr()));
    result.SetScaleI(field->GetScaleI());
    CopyAxesAndAttributes(image, result, Grid{});
    return result;
}

template <class T>
Image<T> GetScalarFieldAsImageT(BufferApi::I_Frame& frame, const std::string& name, unsigned int planeIndex)
{
    BufferApi::C_TypedScalarFrame typedScalar(&frame, name);
    RTE_VERIFY(typedScalar.IsExisting(),
               QStringLiteral("No typed scalar of name '") + QString::fromLatin1(name) + QStringLiteral("' found"));
    // Only the first component is used; planeIndex selects a plane within it.
    BufferApi::I_Component* component = typedScalar.GetComponent(0);
    BufferApi::I_PlaneBase* plane = component->GetPlane(planeIndex);
    RTE_VERIFY(plane, QStringLiteral("Invalid plane index ") + QString::number(planeIndex));
    // This check must stay ahead of the static_cast of the data pointer below, which would accept
    // a plane of another type without notice.
    RTE_VERIFY(BufferApi::IsOfType<T>(*plane), QStringLiteral("Invalid plane data type"));

    const Math::Size2T<unsigned int> size(plane->GetWidth(), plane->GetHeight());
    Grid grid;
    // The pointer form of dynamic_cast gives null for a frame without vectors, and the grid then
    // stays 1 on all axes.
    if (const auto* vectorFrame = dynamic_cast<const BufferApi::I_FrameVector*>(&frame))
        grid = {vectorFrame->GetGridX(), vectorFrame->GetGridY(), vectorFrame->GetGridZ()};
    // The axis scales come from the frame and the intensity scale from the component. The
    // attributes and the list of scalar fields start out as new objects, so nothing of the frame's
    // own attributes is carried over.
    return Image<T>(static_cast<T*>(plane->GetData()), size, std::make_shared<Mask>(size, true),
                    std::make_shared<Mv::LinearScale>(Stretched(frame.GetScaleX(), grid.x)),
                    std::make_shared<Mv::LinearScale>(Stretched(frame.GetScaleY(), grid.y)),
                    std::make_shared<Mv::LinearScale>(Stretched(frame.GetScaleZ(), grid.z)),
                    std::shared_ptr<Mv::LinearScale>(Private::GetScaleOnComponent(component)),
                    std::make_shared<AttributesContainer>(), std::make_shared<ScalarFields>(size));
}

Image<float> GetScalarFieldFloatAsImage(BufferApi::I_Frame& frame, const std::string& name, unsigned int planeIndex)
{
    return GetScalarFieldAsImageT<float>(frame, name, planeIndex);
}

template <class T>
Image<T> GetScalarFieldAsImageT(const VectorField& field, const QString& name)
{
    const auto scalarField = field.GetScalarFields().Get<T>(name);
    // The pixels are shared with the vector field, but the mask is computed for this call, so
    // later changes to the field's valid or enabled flags do not show in the image.
    Image<T> result(std::const_pointer_cast<ImageDataVariant>(scalarField->ShareData()),
                    std::make_shared<Mask>(CreateMaskForScalarField(field)));
    result.SetScaleI(scalarField->GetScaleI());
    CopyAxesAndAttributes(field, result, GridOf(field));
    return result;
}

std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const ImageVariant& image)
{
    // The result takes its pixel type from the field and not from the image: a float field beside
    // an unsigned short image gives a float image.
    return ForFieldType(field, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        VerifySameSize(field, image.GetSize());
        auto result = CopiedImage<T>(field, Mask(image.GetMask()));
        CopyAxesAndAttributes(image, *result, Grid{});
        return result;
    });
}

std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const RGBImage& image)
{
    return ForFieldType(field, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        VerifySameSize(field, image.GetSize());
        auto result = CopiedImage<T>(field, Mask(image.GetMask()));
        // The axes are set one by one here, without a grid, and Z gets the neutral scale of factor
        // 1 and offset 0 instead of a value from the colour image.
        result->SetScaleX(image.GetScaleX());
        result->SetScaleY(image.GetScaleY());
        result->SetScaleZ(Mv::LinearScale(1.0, 0.0));
        result->SetAttributes(image.GetAttributes());
        return result;
    });
}

std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const VectorField& vectorField)
{
    return ForFieldType(field, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        VerifySameSize(field, vectorField.GetSize());
        // The mask combines the valid and enabled flags, so a disabled vector is masked out in the
        // image as well.
        auto result = CopiedImage<T>(field, CreateMaskForScalarField(vectorField));
        CopyAxesAndAttributes(vectorField, *result, GridOf(vectorField));
        return result;
    });
}

// The counterpart of CreateImageVariantFromScalarField without copies: the result refers to the
// field's pixels and the image's mask. It is returned as const because that memory still belongs
// to the sources too.
std::unique_ptr<const ImageVariant> WrapImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                    const ImageVariant& image)
{
    return ForFieldType(field, [&](auto tag) -> std::unique_ptr<ImageVariant> {
        using T = typename decltype(tag)::type;
        VerifySameSize(field, image.GetSize());
        auto result = std::make_unique<Image<T>>(std::const_pointer_cast<ImageDataVariant>(field.ShareData()),
                                                 std::const_pointer_cast<Mask>(image.GetMaskSPtr()));
        result->SetScaleI(field.GetScaleI());
        CopyAxesAndAttributes(image, *result, Grid{});
        return result;
    });
}

Mask CreateMaskForScalarField(const ImageVariant& image)
{
    return image.GetMask();
}

// A vector counts only when it is both valid and enabled: flags 1 and 0 give 0, flags 1 and 1 give
// 1. Any nonzero flag is reduced to 1, whereas the overload for images hands the mask on
// unchanged.
Mask CreateMaskForScalarField(const VectorField& field)
{
    Mask result(field.GetSize());
    const auto* valid = reinterpret_cast<const unsigned char*>(field.GetMask().GetRawPointer());
    const auto* enabled = reinterpret_cast<const unsigned char*>(field.GetEnabledRawPointer());
    auto* target = reinterpret_cast<unsigned char*>(result.GetRawPointer());
    for (std::uint64_t i = 0; i < field.GetRawSize(); ++i)
        target[i] = valid[i] != 0 && enabled[i] != 0 ? 1 : 0;
    return result;
}

template <class T>
std::uint64_t GetSizeOfScalarFieldT(const ScalarField<T>& field)
{
    // The first factor is widened so that the whole product is computed in 64 bits: 50000 x 50000
    // doubles take 20000000000 bytes, too many for 32 bits. Only the pixels count, not the scale.
    return std::uint64_t(field.GetHeight()) * field.GetWidth() * sizeof(T);
}

std::uint64_t GetSizeOfScalarField(const ScalarFieldVariant& field)
{
    // Same product as in GetSizeOfScalarFieldT, with the element size found from the run-time
    // type: 100 x 50 floats give 20000 bytes.
    return Private::DispatchPixelType(field.GetDataType(), unsupportedFieldType, [&](auto tag) -> std::uint64_t {
        using T = typename decltype(tag)::type;
        return std::uint64_t(field.GetHeight()) * field.GetWidth() * sizeof(T);
    });
}

template <class T>
ImageVolume<T> GetScalarFieldAsImageVolumeT(const ImageVolumeVariant& volume, const QString& name)
{
    return FieldVolume<T>(volume, name);
}

template <class T>
ImageVolume<T> GetScalarFieldAsImageVolumeT(const VectorVolume& volume, const QString& name)
{
    return FieldVolume<T>(volume, name);
}

std::unique_ptr<ImageVolumeVariant> CreateImageVolumeFromScalarField(const ImageVolumeVariant& volume,
                                                                     const QString& name)
{
    return CopiedFieldVolume(volume, name);
}

std::unique_ptr<ImageVolumeVariant> CreateImageVolumeFromScalarField(const VectorVolume& volume,
                                                                     const QString& name)
{
    return CopiedFieldVolume(volume, name);
}

void CopyScalesAndAttributes(const ImageVolumeVariant& source, ImageVolumeVariant& target)
{
    CopyAxesAndAttributes(source, target, Grid{});
}

// Here the grid of the volume enters, including its own Z grid, so the target's axes count vectors
// and still give the same positions.
void CopyScalesAndAttributes(const VectorVolume& source, ImageVolumeVariant& target)
{
    CopyAxesAndAttributes(source, target, GridOf(source));
}

std::unique_ptr<ImageVariant> ExtractScalarFieldXY(const ImageVolumeVariant& volume, unsigned int z,
                                                   const QString& name)
{
    // The index is tested before the plane is fetched, so a bad z ends in this error and not in an
    // access outside the volume.
    if (z >= volume.GetDepth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("z plane index"));
    const ImageVariant& plane = volume.getPlane(z);
    return CreateImageVariantFromScalarField(*plane.GetScalarFields().Get(name), plane);
}

std::unique_ptr<ImageVariant> ExtractScalarFieldXY(const VectorVolume& volume, unsigned int z, const QString& name)
{
    if (z >= volume.GetDepth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("z plane index"));
    const VectorField& plane = volume.getPlane(z);
    auto result = CreateImageVariantFromScalarField(*plane.GetScalarFields().Get(name), plane);
    // Replaces the Z offset taken from the plane by the position of the plane in the volume. With
    // z = 2, grid 4, factor 0.5 and offset 1, pixel 8 gives offset 5. The factor stays as derived
    // from the plane, for which GridOf uses grid X.
    result->GetScaleZ().setOffset(volume.GetScaleZ().getScaled(double(z * volume.GetGridZ())));
    return result;
}

std::unique_ptr<ImageVariant> ExtractScalarFieldXZ(const ImageVolumeVariant& volume, unsigned int y,
                                                   const QString& name)
{
    // An image volume has grid 1, so its AOI needs no scaling and the flag is off.
    return Slice(volume, y, SliceAxis::AlongRow, name, false);
}

std::unique_ptr<ImageVariant> ExtractScalarFieldXZ(const VectorVolume& volume, unsigned int y, const QString& name)
{
    // The flag makes Slice scale the AOI in the result's attributes by the X and Y grid of the
    // volume.
    return Slice(volume, y, SliceAxis::AlongRow, name, true);
}

std::unique_ptr<ImageVariant> ExtractScalarFieldYZ(const ImageVolumeVariant& volume, unsigned int x,
                                                   const QString& name)
{
    return Slice(volume, x, SliceAxis::AlongColumn, name, false);
}

std::unique_ptr<ImageVariant> ExtractScalarFieldYZ(const VectorVolume& volume, unsigned int x, const QString& name)
{
    // Grid X and Y are passed for the AOI in column slices too, although the slice itself runs
    // along y and z.
    return Slice(volume, x, SliceAxis::AlongColumn, name, true);
}

// These templates are defined in this source file, so callers elsewhere can link only with the
// pixel types listed below. A new template function that is called from outside needs its own line
// in the macro.
#define BRINDLE_SCALAR_FIELD_ACCESS(T)                                                                              \
    template Image<T> GetScalarFieldAsImage<T>(const ImageVariant&, const QString&);                                \
    template Image<T> GetScalarFieldAsImageT<T>(BufferApi::I_Frame&, const std::string&, unsigned int);             \
    template Image<T> GetScalarFieldAsImageT<T>(const VectorField&, const QString&);                                \
    template std::uint64_t GetSizeOfScalarFieldT<T>(const ScalarField<T>&);                                         \
    template ImageVolume<T> GetScalarFieldAsImageVolumeT<T>(const ImageVolumeVariant&, const QString&);             \
    template ImageVolume<T> GetScalarFieldAsImageVolumeT<T>(const VectorVolume&, const QString&);

BRINDLE_SCALAR_FIELD_ACCESS(unsigned char)
BRINDLE_SCALAR_FIELD_ACCESS(unsigned short)
BRINDLE_SCALAR_FIELD_ACCESS(int)
BRINDLE_SCALAR_FIELD_ACCESS(unsigned int)
BRINDLE_SCALAR_FIELD_ACCESS(float)
BRINDLE_SCALAR_FIELD_ACCESS(double)

#undef BRINDLE_SCALAR_FIELD_ACCESS

} // namespace DataObjects
