/*
 * Checks a value object that holds an image range, a subset range, a direction and one "full" flag
 * per range, and in one more test that a time logger prints nothing. The flags and the stored
 * ranges are separate state: setting a range clears its flag, but raising the flag again keeps the
 * numbers, and equality looks at both.
 */
#include "Keel/ProcessingRange.h"
#include "Keel/TimeLogger.h"

#include <gtest/gtest.h>

namespace processing_range_test_file {

namespace {

using Processing::ProcessingRange;
using RTE::IndexRange;

TEST(ProcessingRange, DefaultsToTheFullRanges)
{
    const ProcessingRange range;
    EXPECT_TRUE(range.IsFullImageRange());
    EXPECT_TRUE(range.IsFullSetRange());
    EXPECT_EQ(range.GetImageRange(), IndexRange(0, 0, 0));
    EXPECT_EQ(range.GetSubSetRange(), IndexRange(0, 0, 0));
    EXPECT_EQ(range.GetProcessingDirection(), Processing::Horizontal);
    EXPECT_EQ(range, ProcessingRange());

    // Three plain numbers set the image range only; the subset range stays full.
    const ProcessingRange images(2, 8, 2);
    EXPECT_FALSE(images.IsFullImageRange());
    EXPECT_TRUE(images.IsFullSetRange());
    EXPECT_EQ(images.GetImageRange(), IndexRange(2, 8, 2));

    const ProcessingRange both(IndexRange(1, 2, 1), IndexRange(3, 4, 1), Processing::Vertical);
    EXPECT_FALSE(both.IsFullImageRange());
    EXPECT_FALSE(both.IsFullSetRange());
    EXPECT_EQ(both.GetSubSetRange(), IndexRange(3, 4, 1));
}

TEST(ProcessingRange, ARangeSetTurnsItsFullRangeOffAndStaysWhenTurnedOn)
{
    ProcessingRange range;
    range.SetImageRange(IndexRange(5, 9, 1));
    EXPECT_FALSE(range.IsFullImageRange());
    // The flag hides the range without erasing it.
    range.SetFullImageRange(true);
    EXPECT_EQ(range.GetImageRange(), IndexRange(5, 9, 1));
    range.SetSubSetRange(IndexRange(1, 1, 1));
    EXPECT_FALSE(range.IsFullSetRange());
}

TEST(ProcessingRange, DiffersInAnyField)
{
    const ProcessingRange base;
    ProcessingRange direction;
    direction.SetProcessingDirection(Processing::Vertical);
    ProcessingRange flag;
    flag.SetFullSetRange(false);
    // Only the unused range differs.
    ProcessingRange images;
    // Setting the range clears the flag, so the flag must be raised afterwards. In the other order
    // two fields would differ.
    images.SetImageRange(IndexRange(0, 0, 1));
    images.SetFullImageRange(true);
    for (const ProcessingRange& other : {direction, flag, images})
        EXPECT_NE(base, other);
}

TEST(TimeLogger, WritesNothing)
{
    const QString name = "load";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The inner scope destroys the logger before the output is collected, so its destructor is
        // covered too.
        const RTE::Profiling::TimeLogger logger(name, true);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace

} // namespace processing_range_test_file
