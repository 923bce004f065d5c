#pragma once

namespace Interpolation {

// Interpolates inside one grid cell at the fractions fx, fy (expected in [0, 1]) from the
// corner values c00 (origin), c10 (one step in x), c01 (one step in y) and c11, using only
// the corners whose flag is set. result is always written; the return value says whether
// it may be used. The value of an invalid corner enters the result only when no corner is
// valid (then result is the plain bilinear value and the answer false). Never throws.
bool BilinearInterpolationGetMaskedValue(double fx, double fy, double c00, double c10, double c01, double c11,
                                         bool ok00, bool ok10, bool ok01, bool ok11, double& result);

} // namespace Interpolation
