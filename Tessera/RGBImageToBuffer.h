#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_FrameImage;
class I_FrameRGB32;
} // namespace BufferApi

namespace DataObjects {

template <class T>
class Image;
template <class T>
class ImageBuffer;
class RGBImage;
class RGBImageBuffer;

// Colour images back into frames and buffers. Every frame gets the image's mask, scalar
// fields, scales and attributes, and "CameraMaxIntensity" (65535 for 16-bit frames, 255
// for RGB frames) unless the image carries its own. The caller owns what is returned.

// An RGB frame of the image's pixels, each channel's low byte packed.
std::unique_ptr<BufferApi::I_FrameRGB32> createRGB32FrameFromRGBImage(const RGBImage& image);
// A 16-bit Bayer-pattern frame of the layout code when the image is deeper than 8 bits or
// forceBayer is set, else the RGB frame.
std::unique_ptr<BufferApi::I_FrameImage> createFrameFromRGBImage(const RGBImage& image, int patternId,
                                                                 bool forceBayer);
std::unique_ptr<BufferApi::I_Buffer> createRGBBufferFromRGBImage(const RGBImage& image);
std::unique_ptr<BufferApi::I_Buffer> createBufferFromRGBImage(const RGBImage& image, int patternId, bool forceBayer);
// One frame per colour image, after the global attributes.
std::unique_ptr<BufferApi::I_Buffer> createRGB32BufferFromRGBImageBuffer(const RGBImageBuffer& buffer);
std::unique_ptr<BufferApi::I_Buffer> createBufferFromRGBImageBuffer(const RGBImageBuffer& buffer, int patternId,
                                                                    bool forceBayer);

// The Bayer pattern of the layout code (1, 257, 513 or 769) of a colour image.
Image<unsigned short> createBayerPatternImageFromRGBImage(const RGBImage& image, int patternId);
// Frame i holds the layout-1 pattern of colour image i, in one plane of frame 0's size;
// refused for a buffer without frames.
ImageBuffer<unsigned short> createBayerPatternBufferFromRGBImageBuffer(const RGBImageBuffer& buffer);
// The intensity of every pixel, truncated toward zero for integer types and held at 255 for
// unsigned char; the colour image's attributes and mask, preset scales, no scalar fields.
// Instantiated for unsigned char, unsigned short, int, unsigned int, float and double.
template <class T>
Image<T> createMonochromeImageFromRGBImage(const RGBImage& image);

} // namespace DataObjects
