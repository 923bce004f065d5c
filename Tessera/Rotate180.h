#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// All pixels in reverse order, in place.
class Rotate180 : public Private::GeometricTransformer<Rotate180>
{
};

} // namespace DataObjects
