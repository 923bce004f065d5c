/*
 * Checks that Math::Size3T starts at zero and stores its three components exactly as given,
 * without clamping negative values.
 */
#include "Keel/Size3T.h"

#include <gtest/gtest.h>

namespace size3_t_test_file {

namespace {

TEST(Size3T, DefaultIsZeroOnEveryAxis)
{
    const Math::Size3T<unsigned int> size;
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
    EXPECT_EQ(size.depth, 0u);
}

TEST(Size3T, KeepsComponentsUnchangedIncludingNegativeExtents)
{
    const Math::Size3T<int> size(-1, 2, 3);
    EXPECT_EQ(size.width, -1);
    EXPECT_EQ(size.height, 2);
    EXPECT_EQ(size.depth, 3);

    // All three values are exactly representable as double, so plain equality is enough here.
    const Math::Size3T<double> fractional(0.5, -2.25, 1e9);
    EXPECT_EQ(fractional.width, 0.5);
    EXPECT_EQ(fractional.height, -2.25);
    EXPECT_EQ(fractional.depth, 1e9);
}

} // namespace

} // namespace size3_t_test_file
