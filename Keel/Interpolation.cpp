/*
 * Interpolates in a grid cell some of whose corners may be invalid. The set of valid corners
 * selects the method: plain bilinear, a single value, a line along one edge, or a quadrant scheme
 * with substitutes for the missing corners. The answer is true exactly when the corner whose
 * quadrant holds the position is valid.
 */
#include "Keel/Interpolation.h"

namespace Interpolation {

namespace {

// The corners run a (0,0), b (1,0), c (0,1), d (1,1), and the weights add up to 1.
double Bilinear(double s, double t, double a, double b, double c, double d)
{
    return (1.0 - s) * (1.0 - t) * a + s * (1.0 - t) * b + (1.0 - s) * t * c + s * t * d;
}

double Linear(double s, double a, double b)
{
    return (1.0 - s) * a + s * b;
}

// An edge midpoint: the mean of both ends when both are valid, else the valid end.
double Midpoint(double a, bool okA, double b, bool okB)
{
    if (okA && okB)
        return 0.5 * (a + b);
    return okA ? a : b;
}

} // namespace

bool BilinearInterpolationGetMaskedValue(double fx, double fy, double c00, double c10, double c01, double c11,
                                         bool ok00, bool ok10, bool ok01, bool ok11, double& result)
{
    // A fraction of exactly 0.5 counts as right or upper.
    const bool right = fx >= 0.5;
    const bool upper = fy >= 0.5;
    // The corner whose quadrant holds the position.
    const bool ownCornerValid = upper ? (right ? ok11 : ok01) : (right ? ok10 : ok00);

    // The flags form a mask: c00 and c10 alone give 1 + 2 = 3, the lower edge.
    switch (int(ok00) + 2 * int(ok10) + 4 * int(ok01) + 8 * int(ok11)) {
    case 0:
        result = Bilinear(fx, fy, c00, c10, c01, c11);
        return false;
    case 15:
        result = Bilinear(fx, fy, c00, c10, c01, c11);
        return true;
    case 1:
        result = c00;
        return ownCornerValid;
    case 2:
        result = c10;
        return ownCornerValid;
    case 4:
        result = c01;
        return ownCornerValid;
    case 8:
        result = c11;
        return ownCornerValid;
    case 3:
        result = Linear(fx, c00, c10);
        return !upper;
    case 5:
        result = Linear(fy, c00, c01);
        return !right;
    case 10:
        result = Linear(fy, c10, c11);
        return right;
    case 12:
        result = Linear(fx, c01, c11);
        return upper;
    default:
        break;
    }

    // Two diagonal or three valid corners: the missing corners take the mean of the valid
    // ones, and the position is interpolated within its quadrant.
    const double values[] = {c00, c10, c01, c11};
    const bool valid[] = {ok00, ok10, ok01, ok11};
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (valid[i]) {
            sum += values[i];
            ++count;
        }
    }
    // count is 2 or 3 here, never 0. With c00 = 1, c10 = 2, c01 = 3 and c11 invalid, centre is 2.
    const double centre = sum / count;
    const double p00 = ok00 ? c00 : centre;
    const double p10 = ok10 ? c10 : centre;
    const double p01 = ok01 ? c01 : centre;
    const double p11 = ok11 ? c11 : centre;
    // No edge has two invalid ends in these cases, as Midpoint requires.
    const double bottom = Midpoint(c00, ok00, c10, ok10);
    const double top = Midpoint(c01, ok01, c11, ok11);
    const double left = Midpoint(c00, ok00, c01, ok01);
    const double rightEdge = Midpoint(c10, ok10, c11, ok11);

    // Stretches the quadrant to [0, 1]. In the example, fx = fy = 0.25 gives s = t = 0.5 and the
    // mean of 1, 1.5, 2 and 2, which is 1.625.
    const double s = right ? 2.0 * (fx - 0.5) : 2.0 * fx;
    const double t = upper ? 2.0 * (fy - 0.5) : 2.0 * fy;
    if (!right && !upper)
        result = Bilinear(s, t, p00, bottom, left, centre);
    else if (right && !upper)
        result = Bilinear(s, t, bottom, p10, centre, rightEdge);
    else if (!right && upper)
        result = Bilinear(s, t, left, centre, p01, top);
    else
        result = Bilinear(s, t, centre, rightEdge, top, p11);
    return ownCornerValid;
}

} // namespace Interpolation
