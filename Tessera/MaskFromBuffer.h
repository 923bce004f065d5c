#pragma once

#include "Tessera/Mask.h"

namespace BufferApi {
class I_Frame;
class I_PlaneBase;
} // namespace BufferApi

namespace DataObjects {

// A mask viewing the plane's bytes (unsigned char planes only); writes reach the plane.
Mask GetMask(BufferApi::I_PlaneBase& plane);
// A mask owning the plane's bytes, which the plane hands over and no longer holds.
Mask GetMask(BufferApi::I_PlaneBase&& plane);
// A mask viewing plane z of the frame's "MASK" component.
Mask GetMask(const BufferApi::I_Frame& frame, unsigned int z);

namespace Private {

// A view onto the frame's mask plane z; a frame without mask gives a new all-valid mask
// of its size (z unchecked), or fails when a mask is required.
Mask GetOrCreateMask(const BufferApi::I_Frame& frame, unsigned int z, bool requireMask);
// The same, but the mask plane z hands its bytes over to the mask.
Mask MoveOrCreateMask(BufferApi::I_Frame&& frame, unsigned int z, bool requireMask);

} // namespace Private

} // namespace DataObjects
