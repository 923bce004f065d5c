#pragma once

#include "Tessera/VectorVolume.h"

namespace BufferApi {
class I_Buffer;
class I_FrameVector;
} // namespace BufferApi

namespace DataObjects {

// A view onto a whole vector frame: plane z of the volume views plane z of the frame
// (see GetVectorField), with the frame's grid z. A grid change stays in the volume. The
// buffer must outlive the view and every plane taken from it.
VectorVolume GetVectorVolume(BufferApi::I_Buffer& buffer, unsigned int frameIndex);
const VectorVolume GetVectorVolume(const BufferApi::I_Buffer& buffer, unsigned int frameIndex);
VectorVolume GetVectorVolume(BufferApi::I_FrameVector& frame);
const VectorVolume GetVectorVolume(const BufferApi::I_FrameVector& frame);

} // namespace DataObjects
