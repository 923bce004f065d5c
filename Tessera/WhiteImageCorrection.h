#pragma once

#include "Tessera/CalibrationImageCorrection.h"
#include "Tessera/FloatFrame.h"

namespace DataObjects {

// Every frame divided by a stored white image, held at 65535.
class WhiteImageCorrection : public Private::CalibrationImageCorrection<WhiteImageCorrection, FloatFrame>
{
public:
    using CalibrationImageCorrection::CalibrationImageCorrection;
};

} // namespace DataObjects
