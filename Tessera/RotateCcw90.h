#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// A quarter turn counterclockwise into a new frame of exchanged sides.
class RotateCcw90 : public Private::GeometricTransformer<RotateCcw90>
{
};

} // namespace DataObjects
