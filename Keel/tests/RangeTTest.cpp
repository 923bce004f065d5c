#include "Keel/RangeT.h"

#include <gtest/gtest.h>

namespace range_t_test_file {

namespace {

// Users such as the numeric parameters rely on an inverted range staying inverted.
TEST(RangeT, KeepsBoundsAsGivenAndComparesMemberwise)
{
    const RTE::RangeT<long long> inverted(10, 0);
    EXPECT_EQ(inverted.min, 10);
    EXPECT_EQ(inverted.max, 0);
    EXPECT_NE(inverted, RTE::RangeT<long long>(0, 10));
    EXPECT_EQ(inverted, RTE::RangeT<long long>(10, 0));
    EXPECT_EQ(RTE::RangeT<double>(), RTE::RangeT<double>(0.0, 0.0));
}

} // namespace

} // namespace range_t_test_file
