#pragma once

#include "Tessera/FramePixels.h"

namespace DataObjects {

// One frame of 32-bit float pixels, such as a white image. Only a negative side gives
// 0 x 0 without pixels; a zero side keeps its size over an empty array.
class FloatFrame : public Private::FramePixels<float, true>
{
public:
    using FramePixels::FramePixels;
};

} // namespace DataObjects
