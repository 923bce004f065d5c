/*
 * Checks that a pair of set indices survives storage in a settings document and in a Qt variant,
 * with missing keys read as zero.
 */
#include "Cohort/SetIndex.h"

#include "Keel/SettingsStringBasedDocument.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace set_index_test_file {

namespace {

using SetApi::SetIndex;

SetIndex Read(const QString& document)
{
    const Storage::SettingsStringBasedDocument settings(document);
    // Starts from 7 so that a missing key has to be overwritten with zero and can't pass by being
    // left alone.
    SetIndex index(7, 7);
    index.DeserializeFrom(settings);
    return index;
}

TEST(SetIndexSettings, MissingKeysReadAsZero)
{
    EXPECT_EQ(Read(QStringLiteral("<root/>")), SetIndex(0, 0));
    EXPECT_EQ(Read(QStringLiteral("<root><SubSetIndex class=\"uint64\" value=\"3\"/></root>")), SetIndex(0, 3));
}

TEST(SetIndexSettings, RoundTripKeepsValuesBeyond32Bits)
{
    Storage::SettingsStringBasedDocument settings;
    // The first value is 2^32 + 5 and would shrink to 5 in 32 bits; the second is the largest
    // 64-bit value.
    const SetIndex written(4294967296ULL + 5, 18446744073709551615ULL);
    EXPECT_EQ(&written.SerializeTo(settings), &settings);
    EXPECT_EQ(settings.GetClass(QStringLiteral("SetIndex")), QStringLiteral("uint64"));
    SetIndex read;
    read.DeserializeFrom(settings);
    EXPECT_EQ(read, written);
    EXPECT_TRUE(SetIndex(5, 1) != SetIndex(5, 2));
}

TEST(SetIndexSettings, TravelsInQtVariants)
{
    ASSERT_TRUE(QMetaType::fromName("SetApi::SetIndex").isValid());
    EXPECT_EQ(QVariant::fromValue(SetIndex(5, 1)).value<SetIndex>(), SetIndex(5, 1));
}

} // namespace

} // namespace set_index_test_file
