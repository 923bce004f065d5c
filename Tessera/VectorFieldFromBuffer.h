#pragma once

#include "Tessera/VectorField.h"

namespace BufferApi {
class I_Buffer;
class I_FrameVector;
} // namespace BufferApi

namespace DataObjects {

// A view onto plane z of a vector frame: vectors, enabled flags, active-choice codes,
// mask (when the frame has one), scales, attributes and typed scalars are read and
// written in the frame at once; only the grid stays in the view. Without a mask
// component the view's mask is a separate all-valid one, or, with requireMask, refused.
// The frame must outlive the view and every part taken from it.
VectorField GetVectorField(BufferApi::I_FrameVector& frame, unsigned int z, bool requireMask);
VectorField GetVectorField(BufferApi::I_FrameVector* frame, unsigned int z, bool requireMask);
VectorField GetVectorField(BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z, bool requireMask);
VectorField GetVectorField(BufferApi::I_Buffer* buffer, unsigned int frameIndex, unsigned int z, bool requireMask);
const VectorField GetVectorField(const BufferApi::I_FrameVector& frame, unsigned int z);
const VectorField GetVectorField(const BufferApi::I_Buffer& buffer, unsigned int frameIndex, unsigned int z);

} // namespace DataObjects
