#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// The rows in reverse order, in place.
class VerticalMirror : public Private::GeometricTransformer<VerticalMirror>
{
};

} // namespace DataObjects
