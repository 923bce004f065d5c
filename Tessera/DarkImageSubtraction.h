#pragma once

#include "Tessera/CalibrationImageCorrection.h"
#include "Tessera/FrameData.h"

namespace DataObjects {

// A stored dark image subtracted from every frame, clamped at 0.
class DarkImageSubtraction : public Private::CalibrationImageCorrection<DarkImageSubtraction, FrameData>
{
public:
    using CalibrationImageCorrection::CalibrationImageCorrection;
};

} // namespace DataObjects
