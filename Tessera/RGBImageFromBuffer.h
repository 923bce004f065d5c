#pragma once

#include "Tessera/RGBImage.h"

namespace BufferApi {
class I_Buffer;
class I_Frame;
} // namespace BufferApi

namespace DataObjects {

class Attributes;
class ImageVariant;

// Colour data in buffers and images: RGB frames hold one packed quad per pixel; a Bayer
// pattern is an 8- or 16-bit single-channel image whose "RGBFrame" is a positive pattern code.

bool isRGBFrame(const BufferApi::I_Frame& frame);
// Whether frame 0 is an RGB frame; false without frames.
bool isRGBBuffer(const BufferApi::I_Buffer& buffer);
bool isBayerPatternImage(const Attributes& attributes);
bool isBayerPatternImage(const BufferApi::I_Frame& frame);
// False for a frame index beyond the frames.
bool isBayerPatternImage(const BufferApi::I_Buffer& buffer, unsigned int frameIndex);
// The attribute test, and the pixels are unsigned short or unsigned char.
bool isBayerPatternImage(const ImageVariant& image);
bool hasBayerPatternImage(const BufferApi::I_Buffer& buffer);

// Plane z of the frame as a colour image: the quads of an RGB frame, or the demosaiced
// Bayer pattern of an 8- or 16-bit frame, with the frame's attributes, scales and the mask
// and scalar fields of plane z. The buffer is not changed.
RGBImage createRGBImageFromBuffer(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z);
// The demosaiced image of an 8- or 16-bit Bayer-pattern image, without "RGBFrame".
RGBImage createRGBImageFromImage(const ImageVariant& image);

} // namespace DataObjects
