#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// A quarter turn clockwise, then the rows in reverse order, into a new frame.
class RotateCw90VMirror : public Private::GeometricTransformer<RotateCw90VMirror>
{
};

} // namespace DataObjects
