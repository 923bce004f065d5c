#pragma once

#include "Tessera/Image.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace BufferApi {
class I_Frame;
}

namespace DataObjects {

class ImageVariant;
class ImageVolumeVariant;
class RGBImage;
class ScalarFieldVariant;
class VectorField;
class VectorVolume;

// One named scalar field shown as an image, completed with the mask, axis scales and
// attributes of the object that carries it. Every template is instantiated for unsigned
// char, unsigned short, int, unsigned int, float and double; no value is ever converted
// between pixel types: a field of another type than asked is refused.
//
// Views share the field's pixel block, so that writing a pixel of the result changes the
// field; the scales and attributes of every result are copies of their own.

// The image's field of the name, sharing its pixels and the image's own mask object; the
// image's X, Y, Z scales and attributes, the field's intensity scale.
template <class T>
Image<T> GetScalarFieldAsImage(const ImageVariant& image, const QString& name);

// Plane planeIndex of the frame's typed scalar of the name, viewed in place: the frame
// must outlive the result and keep the plane. The mask is all valid, the attributes are
// empty, X, Y, Z are copies of the frame's (times the grid on a vector frame) and the
// intensity scale writes every change back into the typed scalar.
template <class T>
Image<T> GetScalarFieldAsImageT(BufferApi::I_Frame& frame, const std::string& name, unsigned int planeIndex);
Image<float> GetScalarFieldFloatAsImage(BufferApi::I_Frame& frame, const std::string& name,
                                        unsigned int planeIndex);

// The vector field's field of the name, sharing its pixels; the mask of valid and enabled
// positions, the vector field's scales in pixel units and its attributes.
template <class T>
Image<T> GetScalarFieldAsImageT(const VectorField& field, const QString& name);

// A new image of the field's pixel type holding a copy of its values beside the source's
// mask, scales and attributes; the field must have the source's size.
std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const ImageVariant& image);
// Z scale 1, 0 without unit or description.
std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const RGBImage& image);
std::unique_ptr<ImageVariant> CreateImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                const VectorField& vectorField);
// A new image of the field's pixel type that shares the field's pixels and the image's own
// mask object; the field must have the image's size.
std::unique_ptr<const ImageVariant> WrapImageVariantFromScalarField(const ScalarFieldVariant& field,
                                                                    const ImageVariant& image);

// The mask that belongs to the scalar fields of an image: a copy of its mask.
Mask CreateMaskForScalarField(const ImageVariant& image);
// Valid where the vector field's mask is valid and the position is enabled.
Mask CreateMaskForScalarField(const VectorField& field);

// Memory of the field's values in bytes.
template <class T>
std::uint64_t GetSizeOfScalarFieldT(const ScalarField<T>& field);
std::uint64_t GetSizeOfScalarField(const ScalarFieldVariant& field);

// The field of the name taken from every z-plane of a volume and shown as an image volume:
// the volume's X, Y, Z scales (in pixel units for a vector volume) and attributes, the
// intensity scale of the last plane's field. Each plane shares its field's pixels and
// has a mask of its own.
template <class T>
ImageVolume<T> GetScalarFieldAsImageVolumeT(const ImageVolumeVariant& volume, const QString& name);
template <class T>
ImageVolume<T> GetScalarFieldAsImageVolumeT(const VectorVolume& volume, const QString& name);

// The same as an independent copy, of the pixel type of plane 0's field.
std::unique_ptr<ImageVolumeVariant> CreateImageVolumeFromScalarField(const ImageVolumeVariant& volume,
                                                                     const QString& name);
std::unique_ptr<ImageVolumeVariant> CreateImageVolumeFromScalarField(const VectorVolume& volume,
                                                                     const QString& name);

// The source's X, Y, Z scales (in pixel units for a vector volume) and attributes onto
// the target; its intensity scale stays.
void CopyScalesAndAttributes(const ImageVolumeVariant& source, ImageVolumeVariant& target);
void CopyScalesAndAttributes(const VectorVolume& source, ImageVolumeVariant& target);

// Copies of the field in z-plane z (RTE::OutOfRangeError "z plane index").
std::unique_ptr<ImageVariant> ExtractScalarFieldXY(const ImageVolumeVariant& volume, unsigned int z,
                                                   const QString& name);
std::unique_ptr<ImageVariant> ExtractScalarFieldXY(const VectorVolume& volume, unsigned int z, const QString& name);
// The field's values along row y of every z-plane: pixel (x, z) is plane z's value at
// (x, y); the slice's Z scale tells where the row lies (RTE::OutOfRangeError "y plane index").
std::unique_ptr<ImageVariant> ExtractScalarFieldXZ(const ImageVolumeVariant& volume, unsigned int y,
                                                   const QString& name);
std::unique_ptr<ImageVariant> ExtractScalarFieldXZ(const VectorVolume& volume, unsigned int y, const QString& name);
// Along column x: pixel (y, z) is plane z's value at (x, y) (RTE::OutOfRangeError "x plane index").
std::unique_ptr<ImageVariant> ExtractScalarFieldYZ(const ImageVolumeVariant& volume, unsigned int x,
                                                   const QString& name);
std::unique_ptr<ImageVariant> ExtractScalarFieldYZ(const VectorVolume& volume, unsigned int x, const QString& name);

} // namespace DataObjects
