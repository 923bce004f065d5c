#pragma once

#include "Tessera/CalibrationImageCorrection.h"
#include "Tessera/FrameData.h"

namespace DataObjects {

// A stored background image subtracted from every frame, clamped at 0.
class BackgroundSubtraction : public Private::CalibrationImageCorrection<BackgroundSubtraction, FrameData>
{
public:
    using CalibrationImageCorrection::CalibrationImageCorrection;
};

} // namespace DataObjects
