#pragma once

namespace DataObjects {

class ImageVariant;
class ImageVolumeVariant;
class Mask;
class RGBImage;

// True when no mask the object holds has an invalid element; objects without elements are
// all valid. The walk stops at the first invalid element and copies no mask. An image
// whose mask was never made gets it made here.
bool AllValuesValid(const Mask& mask);
bool AllValuesValid(const ImageVariant& image);
bool AllValuesValid(const ImageVolumeVariant& volume);
bool AllValuesValid(const RGBImage& image);

} // namespace DataObjects
