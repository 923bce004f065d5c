#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// A quarter turn clockwise into a new frame of exchanged sides.
class RotateCw90 : public Private::GeometricTransformer<RotateCw90>
{
};

} // namespace DataObjects
