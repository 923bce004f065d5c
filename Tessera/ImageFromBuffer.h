#pragma once

#include "Tessera/Image.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_Frame;
class I_FrameImage;
} // namespace BufferApi

namespace DataObjects {

// Plane z of an image frame as an image with mask, scales X, Y, Z and I, the frame's own
// attributes and its scalar fields (its typed scalars).
//
// Passed by non-const reference or pointer, the frame is viewed: pixels, mask (when the
// frame has "MASK"), attributes, scales and scalar fields are the frame's, every change
// reaches it at once, and the buffer must outlive the image and everything shared from it.
// A frame without "MASK" gives an all-valid mask of the image's own and gains no mask,
// unless requireMask refuses it. Const forms view without requiring a mask.
//
// Passed by rvalue reference, the frame is moved: plane z of "PIXEL", of "MASK" and of
// every typed scalar hands its memory over (a plane that shares one block with others
// hands over a copy), attributes and scale values are copied, and the image does not
// depend on the buffer afterwards. Everything is checked before the first plane gives
// its memory up, so a refused move leaves the frame whole. A move never requires a mask:
// a frame without one gives an all-valid mask whatever requireMask says.
//
// T is one of unsigned char, unsigned short, int, unsigned int, float and double.
template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage&& frame, unsigned int z, bool requireMask);
template <class T>
Image<T> GetImageT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z, bool requireMask);
template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage& frame, unsigned int z, bool requireMask);
template <class T>
Image<T> GetImageT(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z, bool requireMask);
template <class T>
Image<T> GetImageT(BufferApi::I_FrameImage* frame, unsigned int z, bool requireMask);
template <class T>
const Image<T> GetImageT(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z);
template <class T>
const Image<T> GetImageT(const BufferApi::I_FrameImage& frame, unsigned int z);
template <class T>
const Image<T> GetImageT(const BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z);

// The same as an image of the frame's pixel type.
std::unique_ptr<const ImageVariant> GetImage(const BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                             unsigned int z);
std::unique_ptr<const ImageVariant> GetImage(const BufferApi::I_FrameImage& frame, unsigned int z);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, unsigned int z,
                                       bool requireMask);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage&& frame, unsigned int z, bool requireMask);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z,
                                       bool requireMask);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage& frame, unsigned int z, bool requireMask);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z,
                                       bool requireMask);
std::unique_ptr<ImageVariant> GetImage(BufferApi::I_FrameImage* frame, unsigned int z, bool requireMask);
// Gives the frame a "MASK" component when it has none (every element invalid), then
// views plane z with the mask.
std::unique_ptr<ImageVariant> AttachMaskAndGetImage(BufferApi::I_FrameImage* frame, unsigned int z);

namespace Private {

// Every check of the move of plane z as an image of T, without taking anything.
template <class T>
void VerifyImagePlaneMovable(const BufferApi::I_FrameImage& frame, unsigned int z);

} // namespace Private

} // namespace DataObjects
