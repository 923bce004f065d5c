/*
 * Pins the behaviour of two- and three-component vector frames through their public interfaces.
 * The tests build small frames from a width, height, plane count and choice count, and own what
 * the creators return. A vector's choice n lives in the components U, V and W with the suffix n,
 * beside the shared ACTIVE_CHOICE and ENABLED. Refusals are checked by their exact message, so
 * rewording an exception breaks these tests.
 */
#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_FrameVector2C.h"
#include "Stratum/C_FrameVector3C.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vector_frame_test_file {

using namespace BufferApi;

namespace {

std::vector<std::string> Names(const I_Frame& frame)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < frame.GetNumberOfComponents(); ++i)
        names.push_back(frame.GetComponentName(int(i)));
    return names;
}

TEST(VectorFrame, ComponentLayout)
{
    std::unique_ptr<I_FrameVector2C> four(CreateVectorFrame2C(8, 6, 1, 4));
    ASSERT_TRUE(four);
    // Choices are interleaved: U of choice n sits at 2n and V at 2n + 1. Four choices fill 0 to 7,
    // which gives the indices 8 and 9 used below.
    EXPECT_EQ(Names(*four), (std::vector<std::string>{"U0", "V0", "U1", "V1", "U2", "V2", "U3", "V3",
                                                      "ACTIVE_CHOICE", "ENABLED"}));
    EXPECT_EQ(four->GetPlane(9, 0)->GetWidth(), 8u);
    EXPECT_EQ(four->GetPlane(9, 0)->GetHeight(), 6u);
    EXPECT_EQ(four->GetComponentDataType(0), DT_FLOAT);
    EXPECT_EQ(four->GetComponentDataType(8), DT_INT32);
    EXPECT_EQ(four->GetComponentDataType(9), DT_BYTE);
    EXPECT_EQ(four->GetComponentScale(1).getUnit(), QStringLiteral("pixel"));
    EXPECT_EQ(four->GetComponentScale(8).getUnit(), QStringLiteral("counts"));
    EXPECT_EQ(four->GetDataType(), DT_FLOAT);
    EXPECT_EQ(four->GetGridX(), 1u);
    EXPECT_EQ(four->GetGridZ(), 1u);

    std::unique_ptr<I_FrameVector3C> three(CreateVectorFrame3C(8, 6, 1, 1));
    // W is appended behind the two flag components, not beside V. A bare name finds choice 0, so
    // "W" below gives 4, the index of W0.
    EXPECT_EQ(Names(*three), (std::vector<std::string>{"U0", "V0", "ACTIVE_CHOICE", "ENABLED", "W0"}));
    EXPECT_EQ(dynamic_cast<C_Frame*>(three.get())->GetFrameType(), "FT_VECTOR_3C");
    EXPECT_EQ(three->GetComponentIndex("W"), 4);
    EXPECT_EQ(three->GetComponentIndex("V"), 1);
    EXPECT_EQ(three->GetVectorComponentIndex("U", -1), -1);
    EXPECT_EQ(three->GetComponentByName("ACTIVE_CHOICE"), three->GetComponent(2));
}

struct Refusal
{
    const char* name;
    unsigned x, y, z, choices;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Refusal. Without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class VectorFrameRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(VectorFrameRefusal, ChecksInOrder)
{
    const Refusal& c = GetParam();
    for (bool three : {false, true}) {
        try {
            if (three)
                delete CreateVectorFrame3C(c.x, c.y, c.z, c.choices);
            else
                delete CreateVectorFrame2C(c.x, c.y, c.z, c.choices);
            // FAIL returns from the test body, so a 2C frame that is created without an exception
            // ends the case before the 3C round.
            FAIL() << "no exception";
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

// The width and height rows leave the later arguments at 0 too, so they also pin the order of the
// checks: 8, 0, 0, 0 must report the height, not the planes.
INSTANTIATE_TEST_SUITE_P(Cases, VectorFrameRefusal,
                         ::testing::Values(Refusal{"width", 0, 0, 0, 0, "Vector frame: width is 0."},
                                           Refusal{"height", 8, 0, 0, 0, "Vector frame: height is 0."},
                                           Refusal{"planes", 8, 6, 0, 1, "Vector frame: Number of z planes is 0."},
                                           Refusal{"choices", 8, 6, 1, 0, "Vector frame: Number of choices is 0."}));

TEST(VectorFrame, ProtectedComponentsStay)
{
    std::unique_ptr<I_FrameVector2C> frame(CreateVectorFrame2C(4, 4, 1, 2));
    for (const char* name : {"U1", "ENABLED", "ACTIVE_CHOICE", "V0"}) {
        const int index = frame->GetComponentIndex(name);
        EXPECT_EQ(MessageOf([&] { frame->RemoveComponent(index); }), QStringLiteral("This component must not be deleted."));
        // Renaming a protected component is ignored without an exception, whereas removing it or
        // changing its data type throws.
        frame->RenameComponent(index, "X");
        EXPECT_EQ(frame->GetComponentName(index), name);
        EXPECT_EQ(MessageOf([&] { frame->ChangeComponentDataType(name, DT_DOUBLE, false); }),
                  QStringLiteral("Changing of data type of this component now allowed."));
    }
}

TEST(VectorFrame, ComponentFamilies)
{
    std::unique_ptr<I_FrameVector2C> frame(CreateVectorFrame2C(2, 2, 1, 4));
    // The frame starts with 2 * 4 + 2 = 10 components, so P0 to P3 take 10 to 13, P10 takes 14 and
    // PS 15.
    frame->AddVectorComponent("P", DT_FLOAT);
    frame->AddComponent("P10", DT_FLOAT);
    frame->AddComponent("PS", DT_FLOAT);
    EXPECT_EQ(frame->GetComponentIndex("P3"), 13);
    EXPECT_EQ(MessageOf([&] { frame->AddVectorComponent("P", DT_FLOAT); }),
              QStringLiteral("The vector component could not be created."));
    EXPECT_EQ(frame->GetNumberOfComponents(), 16u);
    // Q1 blocks the family halfway: Q0 is still free and gets created, then Q1 collides and Q0 has
    // to be taken back.
    frame->AddComponent("Q1", DT_FLOAT);
    EXPECT_EQ(MessageOf([&] { frame->AddVectorComponent("Q", DT_FLOAT); }),
              QStringLiteral("The vector component could not be created."));
    EXPECT_EQ(frame->GetComponentIndex("Q0"), -1) << "a failed call removes what it added";

    // Renaming one member renames its whole family. P10 and PS also begin with P but must keep
    // their names, as 10 is no choice of this frame and S is no number.
    frame->RenameComponent(frame->GetComponentIndex("P0"), "R");
    for (const char* name : {"R0", "R1", "R2", "R3", "P10", "PS"})
        EXPECT_GE(frame->GetComponentIndex(name), 0) << name;
    EXPECT_EQ(frame->GetComponentIndex("P2"), -1) << "the old names are gone";
    // Taking out four components moves P10 from 14 to 10 and PS from 15 to 11, so indices held
    // from before the call are stale.
    frame->RemoveVectorComponent("R");
    EXPECT_EQ(frame->GetComponentIndex("R2"), -1);
    for (const char* name : {"P10", "PS"})
        EXPECT_EQ(frame->GetComponentName(frame->GetComponentIndex(name)), name) << "later components moved up";
    frame->RemoveVectorComponent("U");
    EXPECT_EQ(frame->GetComponentIndex("U3"), 6) << "the vector components themselves are never removed";
}

TEST(VectorFrame, FillAndClear)
{
    std::unique_ptr<I_FrameVector3C> frame(CreateVectorFrame3C(2, 2, 2, 2));
    EXPECT_TRUE(frame->HasActiveChoice(1, 1, 1));
    EXPECT_FALSE(frame->IsEnabled(1, 1, 1));
    frame->SetVector(0, 0, 1, 1.0, 2.0, 3.0, 1);
    // FillData writes to the vector components of choice 0 only, enables the vectors and makes
    // choice 0 active. The vector stored above under choice 1 must survive it.
    frame->FillData(2.5);
    double u = 0;
    double v = 0;
    double w = 0;
    frame->GetVector(1, 1, 1, u, v, w, 0);
    EXPECT_EQ(u, 2.5);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(w, 2.5);
    frame->GetVector(0, 0, 1, u, v, w, 1);
    EXPECT_EQ(u, 1.0) << "other choices keep their values";
    EXPECT_EQ(w, 3.0);
    EXPECT_TRUE(frame->IsEnabled(1, 0, 1));
    EXPECT_EQ(frame->GetActiveChoice(1, 0, 1), 0);
    frame->SetActiveChoice(1, 0, 1, -1);
    EXPECT_FALSE(frame->HasActiveChoice(1, 0, 1));
    EXPECT_FALSE(frame->HasActiveChoice(2, 0, 1));
    EXPECT_FALSE(frame->HasActiveChoice(0, 0, 2));
    // Outside the frame the answer is 0, which cannot be told from a real choice 0;
    // HasActiveChoice is the query that tells them apart.
    EXPECT_EQ(frame->GetActiveChoice(-1, 0, 0), 0);
    frame->ClearData();
    EXPECT_FALSE(frame->IsEnabled(1, 0, 1));
    frame->GetVector(1, 1, 1, u, v, w, 0);
    EXPECT_EQ(u + v + w, 0.0);
}

TEST(VectorFrame, VectorAccessByChoice)
{
    const C_FrameVectorParam param(2, 2, 1, DT_BYTE, 1);
    std::unique_ptr<I_Frame> made(C_FrameFactory::GetInstance()->CreateFrame(I_FrameVector2C::FT_VECTOR_2C, &param));
    auto* frame = dynamic_cast<I_FrameVector2C*>(made.get());
    ASSERT_TRUE(frame);
    // Values are clamped to the byte range and do not wrap round: 300.7 is stored as 255 and -4.0
    // as 0.
    frame->SetVector(1, 1, 0, 300.7, -4.0, 0);
    double u = 0;
    double v = 0;
    frame->GetVector(1, 1, 0, u, v, 0);
    EXPECT_EQ(u, 255.0);
    EXPECT_EQ(v, 0.0);
    // The frame has only choice 0, so this write is ignored. Reading choice 1 must set u to 0; u
    // still holds 255 from the read before, which proves that the output is overwritten.
    frame->SetVector(1, 1, 0, 5.0, 5.0, 1);
    frame->GetVector(1, 1, 0, u, v, 1);
    EXPECT_EQ(u, 0.0);
    frame->GetVector(1, 1, 0, u, v, 0);
    EXPECT_EQ(u, 255.0);
    frame->GetVector(2, 1, 0, u, v, 0);
    EXPECT_EQ(u, 0.0);
}

TEST(VectorFrame, ScalesFollowTheFirstU)
{
    std::unique_ptr<I_FrameVector3C> frame(CreateVectorFrame3C(2, 2, 1, 2));
    frame->SetScaleI(Mv::LinearScale(0.5, 0.0, QStringLiteral("m/s"), QString()));
    for (const char* name : {"U0", "V1", "W1"})
        EXPECT_EQ(frame->GetComponentByName(name)->GetScale().getUnit(), QStringLiteral("m/s")) << name;
    EXPECT_EQ(frame->GetScaleI().getFactor(), 0.5);
}

TEST(VectorFrame, ClonesAndEquality)
{
    std::unique_ptr<I_FrameVector2C> frame(CreateVectorFrame2C(3, 2, 1, 1));
    frame->SetGridX(16);
    frame->SetName("v");
    frame->AddComponent("TS:Peak ratio", DT_FLOAT);
    frame->SetValue(frame->GetComponentIndex("TS:Peak ratio"), 0, 0, 0, 4.0);
    frame->SetVector(0, 0, 0, 1.0, 2.0, 0);
    ASSERT_TRUE(frame->CreateMask());
    frame->SetValid(0, 0, 0, false);

    // Clone(false) keeps the grid, name, extra components and the presence of a mask, but values
    // start at 0 and the masked position is valid again.
    std::unique_ptr<I_Frame> blank(frame->Clone(false));
    auto* vector = dynamic_cast<I_FrameVector2C*>(blank.get());
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->GetGridX(), 16u);
    EXPECT_EQ(vector->GetName(), "v");
    EXPECT_TRUE(vector->HasMask());
    EXPECT_TRUE(vector->IsValid(0, 0, 0));
    const int peak = vector->GetComponentIndex("TS:Peak ratio");
    ASSERT_GE(peak, 0);
    EXPECT_EQ(vector->GetValue(peak, 0, 0, 0), 0.0);
    double u = 0;
    double v = 0;
    vector->GetVector(0, 0, 0, u, v, 0);
    EXPECT_EQ(u, 0.0);

    std::unique_ptr<I_Frame> full(frame->Clone(true));
    EXPECT_TRUE(frame->IsEqual(full.get()));
    dynamic_cast<I_FrameVector2C*>(full.get())->SetVector(0, 0, 0, 9.0, 9.0, 0);
    frame->GetVector(0, 0, 0, u, v, 0);
    EXPECT_EQ(u, 1.0);
    dynamic_cast<I_FrameVector*>(full.get())->SetGridX(1);
    // By now the clone also differs in a vector, 9.0 against 1.0, and still counts as equal, so
    // IsEqual says nothing about stored values.
    EXPECT_TRUE(frame->IsEqual(full.get())) << "grids are not compared";

    std::unique_ptr<I_FrameVector2C> fourChoices(CreateVectorFrame2C(3, 2, 1, 4));
    std::unique_ptr<I_FrameVector2C> oneChoice(CreateVectorFrame2C(3, 2, 1, 1));
    std::unique_ptr<I_FrameVector3C> threeComponents(CreateVectorFrame3C(3, 2, 1, 1));
    EXPECT_FALSE(oneChoice->IsEqual(fourChoices.get()));
    EXPECT_FALSE(oneChoice->IsEqual(threeComponents.get()));
    EXPECT_FALSE(threeComponents->IsEqual(oneChoice.get()));
}

TEST(VectorFrameCreator, NeedsVectorParameters)
{
    const C_FrameBaseParam plain(2, 2, 1);
    // The same plain parameter makes Create throw but makes the factory return a null pointer, so
    // callers of the factory have to test the result.
    EXPECT_EQ(MessageOf([&] { C_FrameVector2C::Create(&plain); }),
              QStringLiteral("Wrong parameter type, bit plane could not be created."));
    EXPECT_EQ(C_FrameFactory::GetInstance()->CreateFrame(I_FrameVector3C::FT_VECTOR_3C, &plain), nullptr);
    const C_FrameVectorParam none(2, 2, 1, DT_FLOAT, 0);
    EXPECT_EQ(MessageOf([&] { C_FrameVector3C::Create(&none); }),
              QStringLiteral("Can not create a vector frame with less than one choice."));
}

} // namespace

} // namespace vector_frame_test_file
