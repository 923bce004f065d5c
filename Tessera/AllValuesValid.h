#pragma once

namespace DataObjects {

class ImageBufferVariant;
class ImageVariant;
class ImageVolumeVariant;
class Mask;
class RGBImage;
class RGBImageBuffer;
class VectorBuffer;
class VectorField;
class VectorVolume;

// True when no mask the object holds has an invalid element; objects without elements are
// all valid. The walk stops at the first invalid element and copies no mask. An image
// whose mask was never made gets it made here.
bool AllValuesValid(const Mask& mask);
bool AllValuesValid(const ImageVariant& image);
bool AllValuesValid(const ImageVolumeVariant& volume);
bool AllValuesValid(const ImageBufferVariant& buffer);
bool AllValuesValid(const RGBImage& image);
bool AllValuesValid(const VectorField& field);
bool AllValuesValid(const VectorVolume& volume);
bool AllValuesValid(const VectorBuffer& buffer);
bool AllValuesValid(const RGBImageBuffer& buffer);

} // namespace DataObjects
