#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// A quarter turn counterclockwise, then the rows in reverse order, into a new frame.
class RotateCcw90VMirror : public Private::GeometricTransformer<RotateCcw90VMirror>
{
};

} // namespace DataObjects
