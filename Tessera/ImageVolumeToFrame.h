#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_FrameImage;
} // namespace BufferApi

namespace DataObjects {

class ImageVolumeVariant;

// An image volume as one image frame: z-plane z becomes plane z of "PIXEL", its mask
// plane z of "MASK" and its scalar fields plane z of the typed scalars; the volume's
// scales and attributes become the frame's. Volumes of any of the six pixel types; any
// other raises RTE::Exception "Unsupported image type".

// Into an existing frame of the volume's element type and size. The frame's attributes
// become exactly the volume's; its "MASK" (only if it has one) receives the masks.
// Everything is checked before anything is written: a refused copy leaves the frame as it was.
void CopyImageVolumeToFrame(const ImageVolumeVariant& volume, BufferApi::I_FrameImage& frame);
// A new frame of copies; "MASK" only with withMask. The caller owns the frame.
BufferApi::I_FrameImage* CreateFrameFromImageVolume(const ImageVolumeVariant& volume, bool withMask);
// A new frame that adopts the pixel arrays when every z-plane owns its own, and likewise
// the masks and each scalar field's blocks; whatever is not owned throughout is copied.
// The volume is fit only for destruction afterwards.
BufferApi::I_FrameImage* CreateFrameFromImageVolume(ImageVolumeVariant&& volume, bool withMask);
// A new buffer holding that one frame.
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageVolume(const ImageVolumeVariant& volume, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageVolume(ImageVolumeVariant&& volume, bool withMask);

} // namespace DataObjects
