#pragma once

#include "Stratum/DataType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BufferApi {

class I_Buffer;
class I_Component;
class I_Frame;

// Typed scalars are components (or global attributes) whose name is this prefix followed
// by the typed scalar's name.
extern const std::string TYPED_SCALAR_PREFIX;

// Makes sure the frame holds the typed scalar with that element type: one of the same
// type keeps its values and scale, one of another type is replaced by zeros.
void CreateTypedScalarInFrame(I_Frame* frame, const std::string& name, E_DataType type);
// Converts the typed scalar of every frame, keeping its values.
void ChangeDataTypeOfTypedScalar(I_Buffer* buffer, const std::string& name, E_DataType type);
std::vector<std::string> GetNamesOfFrameBoundTypedScalars(const I_Frame* frame);
std::uint64_t GetNumberOfFrameBoundTypedScalars(const I_Frame* frame);
// Whether frame 0 of the buffer holds the typed scalar.
bool HasTypedScalarFrameBound(const I_Buffer* buffer, const std::string& name);
bool HasTypedScalarFrameBound(const I_Frame* frame, const std::string& name);

namespace Private {

// The component of exactly that name; unlike a frame's own lookup it never falls back
// to a vector component of choice 0.
I_Component* FindComponentExactly(const I_Frame* frame, const std::string& name);
bool IsTypedScalarName(const std::string& name);
// The "PIXEL" component of an image frame, when it has sizeZ planes of sizeX x sizeY.
const I_Component* PixelsOfSize(const I_Frame* frame, unsigned sizeX, unsigned sizeY, unsigned sizeZ);

} // namespace Private

} // namespace BufferApi
