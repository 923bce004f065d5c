#pragma once

#include "Tessera/ImageVolume.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_FrameImage;
} // namespace BufferApi

namespace DataObjects {

// An image frame as an image volume: plane z of the frame becomes z-plane z, made as
// GetImageT makes it, and every z-plane shares plane 0's attributes and scales.
// By non-const reference a view (the buffer must outlive the volume; requireMask refuses
// a frame without "MASK" before any plane is read), by rvalue reference a move (every
// plane of the frame is checked before the first one gives its memory up; a mask is
// never required), by const reference a view that requires no mask.
// T is one of unsigned char, unsigned short, int, unsigned int, float and double.
template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_Buffer&& buffer, unsigned int frameIndex, bool requireMask);
template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_FrameImage&& frame, bool requireMask);
template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_Buffer& buffer, unsigned int frameIndex, bool requireMask);
template <class T>
ImageVolume<T> GetImageVolumeT(BufferApi::I_FrameImage& frame, bool requireMask);
template <class T>
ImageVolume<T> GetImageVolumeT(const BufferApi::I_Buffer& buffer, unsigned int frameIndex);
template <class T>
ImageVolume<T> GetImageVolumeT(const BufferApi::I_FrameImage& frame);

// The same as a volume of the frame's pixel type.
std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_Buffer&& buffer, unsigned int frameIndex,
                                                   bool requireMask);
std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_FrameImage&& frame, bool requireMask);
std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_Buffer& buffer, unsigned int frameIndex,
                                                   bool requireMask);
std::unique_ptr<ImageVolumeVariant> GetImageVolume(BufferApi::I_FrameImage& frame, bool requireMask);
std::unique_ptr<const ImageVolumeVariant> GetImageVolume(const BufferApi::I_Buffer& buffer, unsigned int frameIndex);
std::unique_ptr<const ImageVolumeVariant> GetImageVolume(const BufferApi::I_FrameImage& frame);

namespace Private {

// Every check of the move of the whole frame as a volume of T, without taking anything:
// callers that move several frames check them all first.
template <class T>
void VerifyImageFrameMovable(const BufferApi::I_FrameImage& frame);

} // namespace Private

} // namespace DataObjects
