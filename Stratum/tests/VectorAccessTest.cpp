/*
 * Checks three ways to reach the vectors of a frame: C_VectorHelper for the whole frame,
 * C_CompatibleVectorPlaneAccess for one plane with the same choice rules, and C_VectorPlaneAccess
 * for one plane with raw values. A position has several choices of components, an enabled flag and
 * an active choice number, and a request is resolved against these. Two tables run the helper and
 * the compatible access through the same cases, so their rules cannot drift apart unnoticed. The
 * other tests cover positions outside the frame, the mask, the peak ratio and the frames that
 * constructors refuse.
 */
#include "Stratum/C_CompatibleVectorPlaneAccess.h"
#include "Stratum/C_VectorHelper.h"
#include "Stratum/C_VectorPlaneAccess.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vector_access_test_file {

using namespace BufferApi;

namespace {

// A float vector frame whose choice c holds u = 10 c + 1, v = 10 c + 2, w = 10 c + 3 at
// position (3, 4) of plane 0.
std::unique_ptr<I_Buffer> VectorBuffer(unsigned choices, bool threeComponents, unsigned planes = 1)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // The two creation calls return different frame types, so one branch is cast to the common
    // base to give the conditional expression a single type.
    I_FrameVector* frame = threeComponents
                               ? static_cast<I_FrameVector*>(buffer->CreateVectorFrame3C(5, 6, planes, choices, DT_FLOAT, 1, 1, 1))
                               : buffer->CreateVectorFrame2C(5, 6, planes, choices, DT_FLOAT, 1, 1, 1);
    for (unsigned c = 0; c < choices; ++c) {
        frame->GetVectorComponent("U", int(c))->GetPlane(0)->SetValue(3, 4, 10.0 * c + 1);
        frame->GetVectorComponent("V", int(c))->GetPlane(0)->SetValue(3, 4, 10.0 * c + 2);
        // Two-component frames have no W to fill.
        if (threeComponents)
            frame->GetVectorComponent("W", int(c))->GetPlane(0)->SetValue(3, 4, 10.0 * c + 3);
    }
    return buffer;
}

// Gives null if frame 0 is not a vector frame. The buffer keeps ownership, so it must outlive the
// returned pointer.
I_FrameVector* VectorFrame(const I_Buffer& buffer)
{
    return dynamic_cast<I_FrameVector*>(buffer.GetFrame(0));
}

// One row of the read table: the state of the position, the requested mark, and what must come
// back. The result is the returned mark, while choiceRead is the zero-based choice whose values
// are delivered.
struct ReadCase
{
    unsigned choices;
    bool enabled;
    int activeChoice;
    int which;
    int result;
    int choiceRead; // -1: nothing read
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.choices << "choices_" << (c.enabled ? "enabled" : "disabled") << "_active" << c.activeChoice
        << "_read" << c.which;
}

class VectorRead : public ::testing::TestWithParam<ReadCase>
{
};

// Runs each row on two- and three-component frames, and through both the helper and the plane
// access, which must agree.
TEST_P(VectorRead, FollowsTheChoiceTable)
{
    const ReadCase& c = GetParam();
    for (bool threeComponents : {false, true}) {
        auto buffer = VectorBuffer(c.choices, threeComponents);
        I_FrameVector* frame = VectorFrame(*buffer);
        frame->SetEnabled(3, 4, 0, c.enabled);
        frame->SetActiveChoice(3, 4, 0, c.activeChoice);
        // Reading choice 1 must give 11, 12 and 13. If nothing is read, all outputs must be 0, and
        // w is also 0 on a two-component frame.
        const double expectedU = c.choiceRead < 0 ? 0.0 : 10.0 * c.choiceRead + 1;
        const double expectedV = c.choiceRead < 0 ? 0.0 : 10.0 * c.choiceRead + 2;
        const double expectedW = c.choiceRead < 0 || !threeComponents ? 0.0 : 10.0 * c.choiceRead + 3;

        // Starts at -1, so a 0 afterwards proves that the output was really written.
        double u = -1, v = -1, w = -1;
        EXPECT_EQ(C_VectorHelper(frame).GetVector(3, 4, 0, u, v, w, E_VectorActive(c.which)), c.result);
        EXPECT_EQ(u, expectedU);
        EXPECT_EQ(v, expectedV);
        EXPECT_EQ(w, expectedW);

        float fu = -1, fv = -1, fw = -1;
        const C_CompatibleVectorPlaneAccess access(frame, 0);
        EXPECT_EQ(access.GetVector3D(3, 4, fu, fv, fw, E_VectorActive(c.which)), c.result);
        EXPECT_EQ(fu, float(expectedU));
        EXPECT_EQ(fv, float(expectedV));
        EXPECT_EQ(fw, float(expectedW));
    }
}

// A request of 0 follows the active choice and needs an enabled position: active 1 of two choices
// reads choice 1 and returns 2. With a single choice the data comes from choice 0 but the result
// still tells the active number, so active 4 returns 5. A request of 1 or 2 names choice 0 or 1
// directly, even on a disabled position. Requests 4 to 6 read the last of four choices and return
// 4, but 4 finds nothing on two choices.
INSTANTIATE_TEST_SUITE_P(
    Table, VectorRead,
    ::testing::Values(ReadCase{2, true, 1, 0, 2, 1}, ReadCase{2, true, 1, 1, 1, 0}, ReadCase{2, true, 1, 2, 2, 1},
                      ReadCase{2, true, 1, 4, 0, -1}, ReadCase{1, true, 4, 0, 5, 0}, ReadCase{1, true, 5, 0, 6, 0},
                      ReadCase{2, false, 1, 0, 0, -1}, ReadCase{2, false, 1, 1, 1, 0},
                      ReadCase{2, true, -1, 0, 0, -1}, ReadCase{4, true, 0, 4, 4, 3}, ReadCase{4, true, 0, 6, 4, 3},
                      ReadCase{4, true, 0, 5, 4, 3}, ReadCase{2, true, 0, 7, 0, -1}, ReadCase{2, true, 0, -1, 0, -1},
                      ReadCase{2, true, 0, 3, 0, -1}));

// One row of the write table: the requested mark and the state it must leave behind.
struct WriteCase
{
    unsigned choices;
    int which;
    bool enabled;
    int choiceWritten; // -1: none
    int activeChoice;  // value after the write; it starts at 9
};

// Leaves out the expected values, since the number of choices and the request already identify a
// row.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.choices << "choices_write" << c.which;
}

class VectorWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(VectorWrite, FollowsTheChoiceTable)
{
    const WriteCase& c = GetParam();
    for (bool planeBound : {false, true}) {
        auto buffer = VectorBuffer(c.choices, true);
        I_FrameVector* frame = VectorFrame(*buffer);
        // Starts with the opposite of the expected flag, so the check passes only if the write
        // sets it.
        frame->SetEnabled(3, 4, 0, !c.enabled);
        // 9 is no result of a valid mark in the table, so an untouched active choice can be
        // recognized.
        frame->SetActiveChoice(3, 4, 0, 9);
        if (planeBound)
            C_CompatibleVectorPlaneAccess(frame, 0).SetVector3D(3, 4, 7, 8, 9, E_VectorActive(c.which));
        else
            C_VectorHelper(frame).SetVector(3, 4, 0, 7, 8, 9, E_VectorActive(c.which));
        EXPECT_EQ(frame->IsEnabled(3, 4, 0), c.enabled);
        EXPECT_EQ(frame->GetActiveChoice(3, 4, 0), c.activeChoice);
        // Goes through all choices, not only the written one, to catch values that spill into a
        // neighbour.
        for (unsigned choice = 0; choice < c.choices; ++choice) {
            const bool written = int(choice) == c.choiceWritten;
            EXPECT_EQ(frame->GetVectorComponent("U", int(choice))->GetPlane(0)->GetValue(3, 4),
                      written ? 7.0 : 10.0 * choice + 1)
                << choice;
            EXPECT_EQ(frame->GetVectorComponent("W", int(choice))->GetPlane(0)->GetValue(3, 4),
                      written ? 9.0 : 10.0 * choice + 3)
                << choice;
        }
    }
}

// Marks 1 to 6 enable the position, store mark - 1 as active choice and write to that choice or,
// if the frame has fewer, to the last one. Mark 4 on two choices writes choice 1 but stores 3.
// Mark 0 disables the position and writes nothing. Marks 7 and -3 enable it but leave the values
// and the active choice alone.
INSTANTIATE_TEST_SUITE_P(Table, VectorWrite,
                         ::testing::Values(WriteCase{2, 0, false, -1, 9}, WriteCase{2, 1, true, 0, 0},
                                           WriteCase{2, 2, true, 1, 1}, WriteCase{1, 3, true, 0, 2},
                                           WriteCase{2, 4, true, 1, 3}, WriteCase{4, 4, true, 3, 3},
                                           WriteCase{4, 5, true, 3, 4}, WriteCase{1, 6, true, 0, 5},
                                           WriteCase{2, 7, true, -1, 9}, WriteCase{2, -3, true, -1, 9}));

TEST(VectorHelper, WrittenMarkReadsBack)
{
    auto buffer = VectorBuffer(1, false);
    C_VectorHelper helper(VectorFrame(*buffer));
    // The frame has one choice, so the values go to choice 0 while the mark is kept as the active
    // choice. Reading with VA_NoVector follows that mark and returns it.
    helper.SetVector(1, 1, 0, 4.5, -2.0, 0.0, VA_Choice2);
    double u = 0, v = 0, w = 0;
    EXPECT_EQ(helper.GetVector(1, 1, 0, u, v, w, VA_NoVector), VA_Choice2);
    EXPECT_EQ(u, 4.5);
    EXPECT_EQ(v, -2.0);
    EXPECT_EQ(helper.GetVectorActive(1, 1, 0), VA_Choice2);

    // Without a mark argument the vector is stored as VA_Choice0.
    helper.SetVector(2, 2, 0, 1.0, 1.0, 1.0);
    EXPECT_EQ(helper.GetVector(2, 2, 0, u, v, w, VA_NoVector), VA_Choice0);
    EXPECT_EQ(u, 1.0);
}

TEST(VectorHelper, OutsideTheFrameNothingIsReadOrWritten)
{
    auto buffer = VectorBuffer(2, false);
    I_FrameVector* frame = VectorFrame(*buffer);
    C_VectorHelper helper(frame);
    double u = 1, v = 1, w = 1;
    // The frame is 5 x 6 x 1, so 5, 6 and 1 are the first indices outside in x, y and z. The
    // outputs must be cleared, not left at 1.
    EXPECT_EQ(helper.GetVector(5, 0, 0, u, v, w, VA_Choice0), VA_NoVector);
    EXPECT_EQ(helper.GetVector(0, 6, 0, u, v, w, VA_Choice0), VA_NoVector);
    EXPECT_EQ(helper.GetVector(0, 0, 1, u, v, w, VA_Choice0), VA_NoVector);
    EXPECT_EQ(u, 0.0);
    // Writes outside must be ignored without an exception.
    helper.SetVector(5, 0, 0, 3, 3, 3, VA_Choice0);
    helper.SetVector(0, 0, 1, 3, 3, 3);
    EXPECT_EQ(helper.GetVectorActive(9, 0, 0), VA_NoVector);

    // An enabled position with active choice -1 and a disabled one with a valid choice both count
    // as having no vector.
    frame->SetEnabled(0, 0, 0, true);
    frame->SetActiveChoice(0, 0, 0, -1);
    EXPECT_EQ(helper.GetVectorActive(0, 0, 0), VA_NoVector);
    frame->SetEnabled(0, 0, 0, false);
    frame->SetActiveChoice(0, 0, 0, 1);
    EXPECT_EQ(helper.GetVectorActive(0, 0, 0), VA_NoVector);
}

TEST(VectorHelper, ActiveChoiceAndGrid)
{
    auto buffer = VectorBuffer(2, false);
    I_FrameVector* frame = VectorFrame(*buffer);
    C_VectorHelper helper(frame);
    frame->SetEnabled(1, 2, 0, true);
    frame->SetActiveChoice(1, 2, 0, 1);
    // VA_NoVector clears the flag and also resets the active choice to 0.
    helper.SetVectorActive(1, 2, 0, VA_NoVector);
    EXPECT_FALSE(frame->IsEnabled(1, 2, 0));
    EXPECT_EQ(frame->GetActiveChoice(1, 2, 0), 0);
    // Setting a choice does not enable the position again; this differs from SetVector, which
    // does.
    helper.SetVectorActive(1, 2, 0, VA_Choice1);
    EXPECT_EQ(frame->GetActiveChoice(1, 2, 0), 1);
    EXPECT_FALSE(frame->IsEnabled(1, 2, 0));

    // GetGrid gives one number for three axes and does not follow a change of Y alone, whereas
    // SetGrid writes all three.
    frame->SetGridY(7);
    EXPECT_EQ(helper.GetGrid(), 1u);
    helper.SetGrid(4);
    EXPECT_EQ(frame->GetGridX(), 4u);
    EXPECT_EQ(frame->GetGridY(), 4u);
    EXPECT_EQ(frame->GetGridZ(), 4u);
    EXPECT_EQ(helper.GetGrid(), 4u);
}

TEST(VectorHelper, MaskAndPeakRatio)
{
    auto buffer = VectorBuffer(1, false);
    I_FrameVector* frame = VectorFrame(*buffer);
    {
        C_VectorHelper helper(frame);
        // Without a mask every position asked for counts as valid, even x = 99 outside the frame.
        // The setters must do nothing, and SetMask must not create a mask.
        EXPECT_TRUE(helper.GetMask(1, 1, 0));
        EXPECT_TRUE(helper.GetMask(99, 1, 0));
        EXPECT_EQ(helper.GetPeakRatio(1, 1, 0), 0.0);
        helper.SetMask(1, 1, 0, false);
        helper.SetPeakRatio(1, 1, 0, 2.0);
        EXPECT_FALSE(frame->HasMask());
    }
    frame->CreateMask();
    CreateTypedScalarInFrame(frame, "Peak ratio", DT_FLOAT);
    C_VectorHelper helper(frame);
    helper.SetMask(1, 1, 0, false);
    EXPECT_FALSE(helper.GetMask(1, 1, 0));
    EXPECT_TRUE(helper.GetMask(2, 1, 0));
    // Once a mask exists, the answer for positions outside turns from true to false.
    EXPECT_FALSE(helper.GetMask(99, 1, 0));
    EXPECT_FALSE(helper.GetMask(1, 1, 3));
    helper.SetPeakRatio(1, 1, 0, 2.5);
    EXPECT_EQ(helper.GetPeakRatio(1, 1, 0), 2.5);
    EXPECT_EQ(helper.GetPeakRatio(99, 1, 0), 0.0);
    EXPECT_EQ(MessageOf([] { C_VectorHelper none(nullptr); }), QStringLiteral("The vector frame must not be NULL."));
}

TEST(VectorPlaneAccess, RawValuesOfOnePlane)
{
    auto buffer = VectorBuffer(2, false, 2);
    I_FrameVector* frame = VectorFrame(*buffer);
    CreateTypedScalarInFrame(frame, "Peak ratio", DT_FLOAT);
    // Bound to plane 1 of 2, so the checks on plane 0 can show that it stays untouched.
    C_VectorPlaneAccess access(buffer.get(), 0, 1);
    access.SetVector(3, 4, 1.5f, 2.5f, 3.5f, 1);
    // The number 4 is stored as it is, although the frame has two choices. This access neither
    // limits it nor links it to the enabled flag or to the written choice.
    access.SetVectorActive(3, 4, 4);
    access.SetEnabled(3, 4, true);
    access.SetPeakRatio(3, 4, 0.75f);
    EXPECT_EQ(frame->GetVectorComponent("U", 1)->GetPlane(1)->GetValue(3, 4), 1.5);
    EXPECT_EQ(frame->GetActiveChoice(3, 4, 1), 4);
    EXPECT_TRUE(frame->IsEnabled(3, 4, 1));
    EXPECT_FALSE(frame->IsEnabled(3, 4, 0));

    float u = 0, v = 0, w = 42.0f;
    access.GetVector(3, 4, u, v, w, 1);
    EXPECT_EQ(u, 1.5f);
    EXPECT_EQ(v, 2.5f);
    // On a two-component frame w keeps its previous value, unlike the helper, which sets it to 0.
    // Callers have to initialize it.
    EXPECT_EQ(w, 42.0f);
    EXPECT_EQ(access.GetVectorActive(3, 4), 4);
    EXPECT_TRUE(access.IsEnabled(3, 4));
    EXPECT_EQ(access.GetPeakRatio(3, 4), 0.75);

    auto three = VectorBuffer(1, true);
    C_VectorPlaneAccess(three.get(), 0, 0).GetVector(3, 4, u, v, w, 0);
    EXPECT_EQ(w, 3.0f);
}

TEST(VectorPlaneAccess, RefusesFramesItCannotServe)
{
    std::unique_ptr<I_Buffer> bytes(CreateBuffer());
    bytes->CreateVectorFrame2C(2, 2, 2, 1, DT_BYTE, 1, 1, 1);
    const auto* byteFrame = dynamic_cast<const I_FrameVector*>(bytes->GetFrame(0));
    EXPECT_EQ(MessageOf([&] { C_CompatibleVectorPlaneAccess access(byteFrame, 0); }),
              QStringLiteral("C_CompatibleVectorPlaneAccess requires float vector frames!"));
    EXPECT_EQ(MessageOf([&] { C_VectorPlaneAccess access(byteFrame, 0); }),
              QStringLiteral("C_VectorPlaneAccess requires float vector frames!"));
    EXPECT_EQ(MessageOf([] { C_CompatibleVectorPlaneAccess access(static_cast<const I_FrameVector*>(nullptr), 0); }),
              QStringLiteral("C_CompatibleVectorPlaneAccess requires float vector frames!"));
    // The temporary buffer is gone after this declaration, which does no harm because the
    // constructor throws and no access object remains.
    EXPECT_EQ(MessageOf([] { C_VectorPlaneAccess access(ImageBuffer(1).get(), 0, 0); }),
              QStringLiteral("C_VectorPlaneAccess requires float vector frames!"));

    auto floats = VectorBuffer(1, false, 2);
    const I_FrameVector* frame = VectorFrame(*floats);
    // The frame has planes 0 and 1, so 2 is the first index outside.
    EXPECT_EQ(MessageOf([&] { C_CompatibleVectorPlaneAccess access(frame, 2); }),
              QStringLiteral("No active choice of plane 2 found"));
    // The message comparison says nothing about the exception type, so it is checked separately
    // here.
    try {
        C_CompatibleVectorPlaneAccess access(frame, 2);
        FAIL();
    } catch (const RTE::VerificationFailed&) {
    }
    EXPECT_EQ(MessageOf([&] { C_VectorPlaneAccess access(frame, 2); }), QStringLiteral("No active choice of plane 2 found"));

    // A peak ratio component that is not float makes C_VectorPlaneAccess refuse an otherwise
    // suitable float frame. Only the refusal is checked, not its wording.
    CreateTypedScalarInFrame(VectorFrame(*floats), "Peak ratio", DT_WORD);
    EXPECT_NE(MessageOf([&] { C_VectorPlaneAccess access(frame, 0); }), QStringLiteral("<no exception>"));

    std::unique_ptr<I_Buffer> many(CreateBuffer());
    // Five choices are more than this access accepts; frames with one and two choices are used in
    // the tests above.
    many->CreateVectorFrame2C(2, 2, 1, 5, DT_FLOAT, 1, 1, 1);
    EXPECT_NE(MessageOf([&] { C_VectorPlaneAccess access(many.get(), 0, 0); }), QStringLiteral("<no exception>"));
}

TEST(CompatibleVectorPlaneAccess, MaskPixels)
{
    auto buffer = VectorBuffer(1, false);
    I_FrameVector* frame = VectorFrame(*buffer);
    {
        C_CompatibleVectorPlaneAccess access(frame, 0);
        // As with the helper, a frame without a mask reports every pixel asked for as valid,
        // including the one at x = -1, and a write has no effect.
        EXPECT_TRUE(access.Mask_GetPixel(-1, 0));
        EXPECT_TRUE(access.Mask_GetPixel(1, 1));
        access.Mask_SetPixel(1, 1, false);
    }
    frame->CreateMask();
    C_CompatibleVectorPlaneAccess access(frame, 0);
    EXPECT_FALSE(access.Mask_GetPixel(-1, 0));
    EXPECT_FALSE(access.Mask_GetPixel(5, 0));
    EXPECT_FALSE(access.Mask_GetPixel(0, 6));
    EXPECT_TRUE(access.Mask_GetPixel(1, 1));
    access.Mask_SetPixel(1, 1, false);
    // Coordinates are signed, so a negative x has to be rejected explicitly. The write must be
    // dropped, and pixel (0, 1) next to it stays valid.
    access.Mask_SetPixel(-1, 1, false);
    EXPECT_FALSE(access.Mask_GetPixel(1, 1));
    // Asks the frame itself, to show that the write went to its mask and not to a copy held by the
    // access.
    EXPECT_FALSE(frame->IsValid(1, 1, 0));
    EXPECT_TRUE(frame->IsValid(0, 1, 0));
}

} // namespace

} // namespace vector_access_test_file
