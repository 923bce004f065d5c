#pragma once

#include "Tessera/GeometricTransformer.h"

namespace DataObjects {

// Each row reversed, in place ("horinzontal-mirror").
class HorizontalMirror : public Private::GeometricTransformer<HorizontalMirror>
{
};

} // namespace DataObjects
