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

// Data objects read from and written to buffer files. An import reads the file with the
// reader's defaults (8-bit image frames arrive as 16-bit) and takes the pixel memory of the
// buffer read over; an export copies the object into a buffer written with zlib-packed
// planes. A path whose file name has no suffix gets ".im7"; missing folders are created.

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

} // namespace DataObjects
