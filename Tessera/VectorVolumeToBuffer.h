#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_FrameVector;
} // namespace BufferApi

namespace DataObjects {

class VectorVolume;

// The volume into a vector frame of its width, height, depth, choice count and Vz
// presence: the frame takes the volume's grids, vectors, flags, codes, scales,
// attributes, scalar fields and, when it has a mask component, masks. Every check comes
// before the first write.
void CopyVectorVolumeToFrame(const VectorVolume& volume, BufferApi::I_FrameVector& frame);
// A new frame holding the volume; the caller owns it.
BufferApi::I_FrameVector* CreateFrameFromVectorVolume(const VectorVolume& volume, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromVectorVolume(const VectorVolume& volume, bool withMask);

} // namespace DataObjects
