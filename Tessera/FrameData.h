#pragma once

#include "Tessera/FramePixels.h"

namespace DataObjects {

// One camera frame of 16-bit unsigned pixels: what a decoder produces and every
// transformer takes by move and returns. A zero or negative side gives 0 x 0 without pixels.
class FrameData : public Private::FramePixels<unsigned short, false>
{
public:
    using FramePixels::FramePixels;
};

} // namespace DataObjects
