#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace DataObjects {

template <class T>
class Image;
template <class T>
class ImageBuffer;
template <class T>
class ImageData;
template <class T>
class ImageVolume;
template <class T>
class ScalarField;
class ImageBufferVariant;
class ImageDataVariant;
class ImageVariant;
class ImageVolumeVariant;
class Mask;
class ScalarFieldVariant;
class VectorBuffer;
class VectorField;
class VectorVolume;

// Data objects read from and written to buffer files. An import reads the file with the
// reader's defaults (8-bit image frames arrive as 16-bit) and takes the pixel memory of the
// buffer read over (the vector kinds are owning copies of what they read); an export copies
// the object into a buffer written with zlib-packed planes. A path whose file name has no
// suffix gets ".im7" (".vc7" for the vector kinds); missing folders are created.

std::unique_ptr<ImageVariant> ImportImage(const QString& path, unsigned int frameIndex, unsigned int z);
std::unique_ptr<ImageDataVariant> ImportImageData(const QString& path, unsigned int frameIndex, unsigned int z);
std::unique_ptr<ImageVolumeVariant> ImportImageVolume(const QString& path, unsigned int frameIndex);
std::unique_ptr<ImageBufferVariant> ImportImageBuffer(const QString& path);
// Plane 0 of every frame up to the first that cannot be read as an image; never throws, so
// a file that cannot be read gives an empty list.
std::vector<std::unique_ptr<ImageVariant>> ImportImages(const QString& path);
// The typed forms convert what was read into T. Instantiated for unsigned char, unsigned
// short, int, unsigned int, float and double.
template <class T>
Image<T> ImportImageT(const QString& path, unsigned int frameIndex, unsigned int z);
template <class T>
ImageData<T> ImportImageDataT(const QString& path, unsigned int frameIndex, unsigned int z);
template <class T>
ImageVolume<T> ImportImageVolumeT(const QString& path, unsigned int frameIndex);
template <class T>
ImageBuffer<T> ImportImageBufferT(const QString& path);
// Every frame of the file, each a vector frame.
VectorBuffer ImportVectorBuffer(const QString& path);
VectorField ImportVectorField(const QString& path, unsigned int frameIndex, unsigned int z);
// Plane 0 of every frame up to the first that cannot be read as a vector field; never
// throws, so a file that cannot be read gives an empty list.
std::vector<std::unique_ptr<VectorField>> ImportVectorFields(const QString& path);
VectorVolume ImportVectorVolume(const QString& path, unsigned int frameIndex);

void ExportImage(const ImageVariant& image, const QString& path);
void ExportImageData(const ImageDataVariant& data, const QString& path);
void ExportImageVolume(const ImageVolumeVariant& volume, const QString& path);
void ExportImageBuffer(const ImageBufferVariant& buffer, const QString& path);
// One unsigned char frame: 255 valid, 0 invalid.
void ExportMask(const Mask& mask, const QString& path);
// An image of the field's values, all valid, with the field's value scale.
void ExportScalarField(const ScalarFieldVariant& field, const QString& path);
template <class T>
void ExportScalarFieldT(const ScalarField<T>& field, const QString& path);
// With masks.
void ExportVectorBuffer(const VectorBuffer& buffer, const QString& path);
void ExportVectorField(const VectorField& field, const QString& path);
void ExportVectorVolume(const VectorVolume& volume, const QString& path);

} // namespace DataObjects
