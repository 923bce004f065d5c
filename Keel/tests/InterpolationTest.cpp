#include "Keel/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace interpolation_test_file {

namespace {

using Interpolation::BilinearInterpolationGetMaskedValue;

struct Case
{
    double fx, fy;
    double c00, c10, c01, c11;
    bool ok00, ok10, ok01, ok11;
    double value;
    bool valid;
};

// Position and valid corners (00, 10, 01, 11) in the test names.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << "at " << c.fx << "," << c.fy << " valid " << c.ok00 << c.ok10 << c.ok01 << c.ok11;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class MaskedBilinear : public testing::TestWithParam<Case>
{
};

TEST_P(MaskedBilinear, GivesValueAndValidity)
{
    const Case& c = GetParam();
    double result = -12345.0;
    const bool valid = BilinearInterpolationGetMaskedValue(c.fx, c.fy, c.c00, c.c10, c.c01, c.c11, c.ok00, c.ok10,
                                                           c.ok01, c.ok11, result);
    EXPECT_NEAR(result, c.value, 1e-12);
    EXPECT_EQ(valid, c.valid);
}

// Invalid corners hold NaN wherever the rule says their value must not enter the result.
INSTANTIATE_TEST_SUITE_P(
    Cells, MaskedBilinear,
    testing::Values(
        // all valid: plain bilinear, valid everywhere
        Case{0.25, 0.75, 0, 10, 20, 30, true, true, true, true, 17.5, true},
        Case{0.0, 0.0, 1, 2, 3, 4, true, true, true, true, 1, true},
        // none valid: the same plain value, not valid
        Case{0.25, 0.75, 0, 10, 20, 30, false, false, false, false, 17.5, false},
        // one corner: its value over the whole cell, valid in its quadrant only;
        // 0.5 belongs to the right and to the upper half
        Case{0.49, 0.2, 7, nan, nan, nan, true, false, false, false, 7, true},
        Case{0.5, 0.2, 7, nan, nan, nan, true, false, false, false, 7, false},
        Case{0.2, 0.5, 7, nan, nan, nan, true, false, false, false, 7, false},
        Case{0.9, 0.1, nan, 8, nan, nan, false, true, false, false, 8, true},
        Case{0.1, 0.9, nan, nan, 9, nan, false, false, true, false, 9, true},
        Case{0.5, 0.5, nan, nan, nan, 6, false, false, false, true, 6, true},
        Case{0.4, 0.5, nan, nan, nan, 6, false, false, false, true, 6, false},
        // one edge: linear along it, valid in the half beside it
        Case{0.3, 0.2, 1, 2, nan, nan, true, true, false, false, 1.3, true},
        Case{0.3, 0.8, 1, 2, nan, nan, true, true, false, false, 1.3, false},
        Case{0.3, 0.4, 1, nan, 3, nan, true, false, true, false, 1.8, true},
        Case{0.6, 0.4, 1, nan, 3, nan, true, false, true, false, 1.8, false},
        Case{0.6, 0.25, nan, 2, nan, 4, false, true, false, true, 2.5, true},
        Case{0.4, 0.25, nan, 2, nan, 4, false, true, false, true, 2.5, false},
        Case{0.25, 0.5, nan, nan, 3, 5, false, false, true, true, 3.5, true},
        Case{0.25, 0.4, nan, nan, 3, 5, false, false, true, true, 3.5, false},
        // three corners: the missing corner and the centre take the mean 3
        Case{0.75, 0.75, nan, 2, 3, 4, false, true, true, true, 3.375, true},
        Case{0.25, 0.25, nan, 2, 3, 4, false, true, true, true, 2.75, false},
        Case{0.5, 0.5, nan, 2, 3, 4, false, true, true, true, 3, true},
        // a valid corner is reproduced at the corner itself
        Case{0.0, 1.0 - 1e-15, nan, 2, 3, 4, false, true, true, true, 3, true},
        // a diagonal pair: centre 25, edge midpoints from the one valid end
        Case{0.25, 0.25, nan, 20, 30, nan, false, true, true, false, 25, false},
        Case{0.75, 0.25, nan, 20, 30, nan, false, true, true, false, 21.25, true},
        Case{0.75, 0.75, 10, nan, nan, 40, true, false, false, true, 36.25, true},
        Case{0.75, 0.25, 10, nan, nan, 40, true, false, false, true, 25, false}));

} // namespace

} // namespace interpolation_test_file
