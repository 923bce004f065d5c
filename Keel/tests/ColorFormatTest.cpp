/*
 * Checks which numbers toColorFormat turns into a color format, through both its signed and its
 * unsigned form. Accepted numbers must come back unchanged, and the others must throw with one
 * common text.
 */
#include "Keel/ColorFormat.h"
#include "Keel/Exception.h"

#include "ExceptionTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <climits>

namespace color_format_test_file {

namespace {

TEST(ColorFormat, AcceptsExactlyTheEightValues)
{
    for (unsigned int value : {0u, 1u, 2u, 256u, 257u, 512u, 513u, 769u}) {
        EXPECT_EQ(static_cast<unsigned int>(RTE::toColorFormat(value)), value);
        EXPECT_EQ(static_cast<int>(RTE::toColorFormat(static_cast<int>(value))), static_cast<int>(value));
    }
}

TEST(ColorFormat, RefusesEveryOtherNumber)
{
    // Mostly neighbours of accepted values; 0x10001 would pass as 1 if the number were cut to 16
    // bits.
    for (unsigned int value : {3u, 255u, 258u, 768u, 770u, 0x10001u, UINT_MAX})
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { RTE::toColorFormat(value); }),
                  "Invalid color format")
            << value;
    for (int value : {-1, INT_MIN, 768})
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { RTE::toColorFormat(value); }),
                  "Invalid color format")
            << value;
}

} // namespace

} // namespace color_format_test_file
