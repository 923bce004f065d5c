/*
 * Tests the helper that keeps a frame's processing bits and rotation state as decimal text in the
 * attributes FrameProcessing and FrameRotation. The cases change flags through the helper and
 * check the stored text or the value read back. They cover bit changes, turns combined with
 * mirroring, text that is no number and a missing frame.
 */
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/C_AttributeFlagsHelper.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace attribute_flags_helper_test_file {

using namespace BufferApi;

namespace {

QString Text(I_Frame* frame, const std::string& name)
{
    return C_FrameAttributes(frame).GetString(name);
}

TEST(FrameFlags, ProcessingBits)
{
    auto buffer = ImageBuffer(1);
    C_AttributeFlagsHelper flags(buffer.get(), 0);
    EXPECT_EQ(flags.Processed_GetFlag(), 0);
    EXPECT_EQ(flags.Rotation_GetFlag(), 0);
    flags.Processed_AddFlag(5);
    EXPECT_EQ(Text(buffer->GetFrame(0), "FrameProcessing"), QStringLiteral("5"));
    // 5 is bits 4 and 1, so taking 4 away leaves 1.
    flags.Processed_RemoveFlag(4);
    EXPECT_EQ(Text(buffer->GetFrame(0), "FrameProcessing"), QStringLiteral("1"));
    EXPECT_EQ(flags.Processed_GetFlag(), 1);

    // Removing writes the attribute even where it was missing.
    auto other = ImageBuffer(1);
    C_AttributeFlagsHelper(other->GetFrame(0)).Processed_RemoveFlag(1);
    EXPECT_EQ(Text(other->GetFrame(0), "FrameProcessing"), QStringLiteral("0"));
}

TEST(FrameFlags, RotationCombinesTurnsAndMirroring)
{
    auto buffer = ImageBuffer(1);
    I_Frame* frame = buffer->GetFrame(0);
    C_AttributeFlagsHelper flags(frame);
    // The stored value is twice the turns plus one for mirroring. One turn gives 2; three more
    // make four, which wraps to 0, and the mirroring leaves 1.
    flags.Rotation_ProcessFlag(1, false);
    EXPECT_EQ(Text(frame, "FrameRotation"), QStringLiteral("2"));
    EXPECT_EQ(flags.Processed_GetFlag(), 2);
    flags.Rotation_ProcessFlag(3, true);
    EXPECT_EQ(Text(frame, "FrameRotation"), QStringLiteral("1"));

    flags.Processed_AddFlag(8);
    // Setting the rotation leaves the processing bits alone: they stay at 2 from the turns plus
    // the 8 just added.
    flags.Rotation_SetFlag(7);
    EXPECT_EQ(Text(frame, "FrameRotation"), QStringLiteral("7"));
    EXPECT_EQ(flags.Processed_GetFlag(), 10);

    // C's truncating division: -1 turn on an unrotated frame is stored as -2.
    flags.Rotation_SetFlag(0);
    flags.Rotation_ProcessFlag(-1, false);
    EXPECT_EQ(flags.Rotation_GetFlag(), -2);
    // Huge turn counts stay in range.
    flags.Rotation_SetFlag(2147483647);
    // The stored value stands for 3 turns modulo 4 plus mirroring, and the argument is 3 modulo 4
    // too. 3 + 3 is 2 modulo 4, hence 2 * 2 + 1 = 5.
    flags.Rotation_ProcessFlag(2147483647, false);
    EXPECT_EQ(flags.Rotation_GetFlag(), 5);
}

TEST(FrameFlags, TextsThatAreNoNumbersReadAsZero)
{
    auto buffer = ImageBuffer(1);
    I_Frame* frame = buffer->GetFrame(0);
    C_FrameAttributes attributes(frame);
    attributes.SetString("FrameRotation", QStringLiteral("turned"));
    attributes.SetString("FrameProcessing", QStringLiteral(" 12abc"));
    C_AttributeFlagsHelper flags(frame);
    EXPECT_EQ(flags.Rotation_GetFlag(), 0);
    EXPECT_EQ(flags.Processed_GetFlag(), 12);
}

TEST(FrameFlags, WithoutFrameNothingHappens)
{
    auto buffer = ImageBuffer(1);
    // The buffer has just frame 0, so index 1 finds none.
    C_AttributeFlagsHelper beyond(buffer.get(), 1);
    beyond.Processed_AddFlag(3);
    beyond.Rotation_SetFlag(3);
    beyond.Rotation_ProcessFlag(1, true);
    beyond.Processed_RemoveFlag(1);
    EXPECT_EQ(beyond.Processed_GetFlag(), 0);
    EXPECT_EQ(beyond.Rotation_GetFlag(), 0);
    EXPECT_TRUE(buffer->GetFrame(0)->GetAttributes().empty());
    EXPECT_EQ(C_AttributeFlagsHelper(nullptr, 0).Rotation_GetFlag(), 0);
}

} // namespace

} // namespace attribute_flags_helper_test_file
