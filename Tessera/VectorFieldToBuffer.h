#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
class I_FrameVector;
} // namespace BufferApi

namespace DataObjects {

class VectorField;

// The field into plane z of a vector frame of its size, choice count and Vz presence; the
// frame takes the field's grid (grid z = grid x), its scales, attributes (only the field's
// remain) and scalar fields, and its mask when the frame has a mask component. A field
// viewing that very plane leaves the frame as it is.
void CopyVectorFieldToFrame(const VectorField& field, BufferApi::I_FrameVector& frame, unsigned int z);
void CopyVectorFieldToFrame(const VectorField& field, BufferApi::I_FrameVector* frame, unsigned int z);
// A new one-plane frame of a field of 1 or 4 choices; the caller owns it.
BufferApi::I_FrameVector* CreateFrameFromVectorField(const VectorField& field, bool withMask);
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromVectorField(const VectorField& field, bool withMask);

} // namespace DataObjects
