// The prefixes of the streams of a stream set, in the order a recording asks for them.
#include "Cohort/WriterNameBuilder.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace writer_name_builder_test_file {

namespace {

using SetApi::WriterNameBuilder;

// The number is the base, 1 at first, plus the names already handed out for that kind, so the
// second frame reader gets 1 + 1 = 2 while the other kinds still begin at 1.
TEST(WriterNameBuilderTest, NewBuilderNamesEachKindFromOne)
{
    WriterNameBuilder names;
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("Camera1"));
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("Camera2"));
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.ScaleReader")), QStringLiteral("CameraScale1"));
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.AttributeReader")), QStringLiteral("MetaData1"));
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.TraceReader")), QStringLiteral("ADC1"));
    EXPECT_EQ(names.nextTransformerName(), QStringLiteral("Transformer1"));
    // Reader types without a word of their own share "Writer" and its count, so the second unknown
    // type gets 2 and not 1.
    EXPECT_EQ(names.nextName(QStringLiteral("Some.Reader")), QStringLiteral("Writer1"));
    EXPECT_EQ(names.nextName(QStringLiteral("Other.Reader")), QStringLiteral("Writer2"));
}

// Changing the prefix or the base does not reset the counts. One frame name is already out, so the
// next is 0 + 1, "Frame1", while the scales have none yet and start at 0. Set both before the
// first name if numbering should start at the new base.
TEST(WriterNameBuilderTest, FrameContextChangesWordsAndBase)
{
    WriterNameBuilder names;
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("Camera1"));
    names.setFrameFilePrefix(QStringLiteral("Frame"));
    names.setIndexBase(0);
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("Frame1"));
    EXPECT_EQ(names.nextName(QStringLiteral("Cohort.Recording.ScaleReader")), QStringLiteral("FrameScales0"));

    WriterNameBuilder fresh;
    fresh.setFrameFilePrefix(QStringLiteral("Frame"));
    fresh.setIndexBase(0);
    EXPECT_EQ(fresh.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("Frame0"));
}

// Reader types that share a word take the next free number instead of a prefix already in the set.
TEST(WriterNameBuilderTest, NoPrefixIsHandedOutTwice)
{
    // Both mask types use the word "Mask". Numbering each type separately would give "Mask1"
    // twice, and two streams would write to the same files.
    WriterNameBuilder masks;
    EXPECT_EQ(masks.nextName(QStringLiteral("Cohort.Recording.MaskFrameReader")), QStringLiteral("Mask1"));
    EXPECT_EQ(masks.nextName(QStringLiteral("Cohort.Recording.MaskReader")), QStringLiteral("Mask2"));
    EXPECT_EQ(masks.nextName(QStringLiteral("Cohort.Recording.MaskFrameReader")), QStringLiteral("Mask3"));

    // Here the clash comes from the chosen prefix, which equals the word of another reader type.
    // The second frame name would be 0 + 1, but "ScalarField1" is taken, so it moves on to 2.
    WriterNameBuilder fields;
    fields.setFrameFilePrefix(QStringLiteral("ScalarField"));
    fields.setIndexBase(0);
    EXPECT_EQ(fields.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("ScalarField0"));
    EXPECT_EQ(fields.nextName(QStringLiteral("Cohort.Recording.ScalarFieldFrameReader")), QStringLiteral("ScalarField1"));
    EXPECT_EQ(fields.nextName(QStringLiteral("Cohort.Recording.FrameReader")), QStringLiteral("ScalarField2"));

    // The copy takes over the names used so far and then counts by itself. Both builders therefore
    // hand out 3, so names are unique within one builder but not between copies.
    WriterNameBuilder copy = fields;
    EXPECT_EQ(copy.nextName(QStringLiteral("Cohort.Recording.ScalarFieldFrameReader")), QStringLiteral("ScalarField3"));
    EXPECT_EQ(fields.nextName(QStringLiteral("Cohort.Recording.ScalarFieldFrameReader")), QStringLiteral("ScalarField3"));
}

} // namespace

} // namespace writer_name_builder_test_file
