#pragma once

#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

namespace DataObjects {

// Plane cuts through a vector volume, each a new owning field with the volume's attributes
// and no scalar fields; scale Z of the result holds the position of the cut. An index
// outside the volume raises RTE::OutOfRangeError naming the index.

// A copy of plane z.
VectorField ExtractXYPlane(const VectorVolume& volume, unsigned int z);
// Width x depth positions; result position (x, z) is volume position (x, y, z).
VectorField ExtractXZPlane(const VectorVolume& volume, unsigned int y);
// Height x depth positions; result position (y, z) is volume position (x, y, z).
VectorField ExtractYZPlane(const VectorVolume& volume, unsigned int x);

} // namespace DataObjects
