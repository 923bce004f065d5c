#pragma once

namespace DataObjects {

template <class T>
class Image;
class RGBImage;

// The Bayer pattern of the layout code (1, 257, 513 or 769) of a colour image.
Image<unsigned short> createBayerPatternImageFromRGBImage(const RGBImage& image, int patternId);
// The intensity of every pixel, truncated toward zero for integer types and held at 255 for
// unsigned char; the colour image's attributes and mask, preset scales, no scalar fields.
// Instantiated for unsigned char, unsigned short, int, unsigned int, float and double.
template <class T>
Image<T> createMonochromeImageFromRGBImage(const RGBImage& image);

} // namespace DataObjects
