/*
 * Tests the profile frame, which keeps one row of x values and a plane with one row per profile,
 * both indexed by point. The fixture fills a 5 x 3 frame with values that reveal their position,
 * so a misplaced or lost element is seen at once. Tests then read and write by point, change the
 * number of profiles, and check which general frame operations act on this kind of frame and which
 * are refused or have no effect.
 */
#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_FrameProfile.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace profile_frame_test_file {

using namespace BufferApi;

namespace {

// 5 points, 3 profiles: x value of point x is 10x, profile p at x holds 100p + x.
class ProfileFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = buffer->CreateProfileFrame(5, 3, DT_FLOAT);
        ASSERT_TRUE(frame);
        for (unsigned x = 0; x < 5; ++x) {
            frame->SetXValue(x, 10.0 * x);
            for (unsigned p = 0; p < 3; ++p)
                frame->SetProfileValue(x, p, 100.0 * p + x);
        }
    }

    std::unique_ptr<I_Buffer> buffer{CreateBuffer()};
    // Belongs to buffer and is valid as long as buffer lives, so no test deletes it.
    I_FrameProfile* frame = nullptr;
};

TEST_F(ProfileFrame, Layout)
{
    EXPECT_EQ(frame->GetSizeZ(), 1u);
    EXPECT_EQ(frame->GetDataType(), DT_FLOAT);
    EXPECT_EQ(frame->GetXValuesPlane()->GetWidth(), 5u);
    EXPECT_EQ(frame->GetXValuesPlane()->GetHeight(), 1u);
    EXPECT_EQ(frame->GetProfilesPlane()->GetHeight(), 3u);
    // One value per profile at point 2: 0 + 2, 100 + 2 and 200 + 2.
    EXPECT_EQ(frame->GetValuesAtPoint(2), (std::vector<double>{2, 102, 202}));
    double x = 0;
    EXPECT_EQ(frame->GetPointValues(4, &x), (std::vector<double>{4, 104, 204}));
    EXPECT_EQ(x, 40.0);
    double value = 0;
    frame->GetPoint(3, &x, 1, &value);
    EXPECT_EQ(x, 30.0);
    EXPECT_EQ(value, 103.0);
    // Point 5 is one past the last; such a read gives 0.
    EXPECT_EQ(frame->GetProfileValue(5, 0), 0.0);
}

TEST_F(ProfileFrame, SettingValuesAtAPoint)
{
    // Four values for three profiles: the surplus one is dropped. A list that is too short, as in
    // the next call, changes the first profiles and leaves the others.
    frame->SetValuesAtPoint(1, {-1, -2, -3, -4});
    EXPECT_EQ(frame->GetValuesAtPoint(1), (std::vector<double>{-1, -2, -3}));
    frame->SetValuesAtPoint(1, {7});
    EXPECT_EQ(frame->GetValuesAtPoint(1), (std::vector<double>{7, -2, -3}));
    frame->SetPointValues(0, 5.0, {8, 9});
    EXPECT_EQ(frame->GetXValue(0), 5.0);
    EXPECT_EQ(frame->GetValuesAtPoint(0), (std::vector<double>{8, 9, 200}));
}

TEST_F(ProfileFrame, ProfileCountChanges)
{
    // A fill value other than 0 makes the added profile recognisable, since its row takes this
    // value.
    frame->GetProfilesPlane()->SetFillValue(-9);
    frame->AddProfile();
    EXPECT_EQ(frame->GetSizeY(), 4u);
    EXPECT_EQ(frame->GetProfilesPlane()->GetHeight(), 4u);
    EXPECT_EQ(frame->GetValuesAtPoint(2), (std::vector<double>{2, 102, 202, -9}));
    EXPECT_EQ(frame->GetXValuesPlane()->GetHeight(), 1u);
    // Shrinking cuts off the last profiles and keeps profile 0. The x values lie in a plane of
    // their own and stay.
    frame->SetNumberOfProfiles(1);
    EXPECT_EQ(frame->GetValuesAtPoint(2), (std::vector<double>{2}));
    EXPECT_EQ(frame->GetXValue(4), 40.0);
}

TEST_F(ProfileFrame, RefusedProfileCountLeavesTheFrame)
{
    // The mask is a further plane that must follow the profile count. With it in place, the test
    // shows that a refused count changes none of the planes and not the reported size either.
    ASSERT_TRUE(frame->CreateMask());
    EXPECT_EQ(MessageOf([&] { frame->SetNumberOfProfiles(0); }),
              QStringLiteral("One of the lower end of the boundaries is larger than the upper end."));
    EXPECT_EQ(frame->GetSizeY(), 3u);
    EXPECT_EQ(frame->GetProfilesPlane()->GetHeight(), 3u);
    EXPECT_EQ(frame->GetPlane(frame->GetComponentIndex("MASK"), 0)->GetHeight(), 3u);
    EXPECT_EQ(frame->GetValuesAtPoint(2), (std::vector<double>{2, 102, 202}));
}

TEST_F(ProfileFrame, DataOperations)
{
    // FillData, CopyPlane and SetScaleI run without an error but have no effect on this kind of
    // frame: (1, 1) still reads 100 + 1 and the scale keeps factor 1. ClearData, in contrast, sets
    // both the x values and the profiles to 0.
    frame->FillData(7.0);
    frame->CopyPlane(0, frame, 0);
    EXPECT_EQ(frame->GetProfileValue(1, 1), 101.0);
    frame->SetScaleI(Mv::LinearScale(3.0, 0.0, QStringLiteral("V"), QString()));
    EXPECT_EQ(frame->GetScaleI().getFactor(), 1.0);
    EXPECT_TRUE(frame->GetScaleI().getUnit().isEmpty());
    frame->ClearData();
    EXPECT_EQ(frame->GetXValue(3), 0.0);
    EXPECT_EQ(frame->GetProfileValue(3, 2), 0.0);
}

TEST_F(ProfileFrame, ProtectedComponentsAndClones)
{
    EXPECT_EQ(MessageOf([&] { frame->RemoveComponentByName("XVALUES"); }),
              QStringLiteral("This component must not be deleted."));
    EXPECT_EQ(MessageOf([&] { frame->ChangeComponentDataType("PROFILES", DT_WORD, false); }),
              QStringLiteral("Changing of data type of this component now allowed."));
    // An added component may change its type, unlike the two built-in ones. It sits behind them,
    // at index 2.
    frame->AddComponent("extra", DT_FLOAT);
    frame->ChangeComponentDataType("extra", DT_WORD, false);
    EXPECT_EQ(frame->GetComponentDataType(2), DT_WORD);
    ASSERT_TRUE(frame->CreateMask());
    std::unique_ptr<I_Frame> blank(frame->Clone(false));
    // Clone(false) brings the mask component along but not its contents, so its points count as
    // not valid.
    const int mask = blank->GetComponentIndex("MASK");
    ASSERT_GE(mask, 0);
    EXPECT_FALSE(blank->IsValid(0, 0, 0)) << "the clone's mask is all zero";
    EXPECT_EQ(dynamic_cast<I_FrameProfile*>(blank.get())->GetProfileValue(1, 1), 0.0);
    std::unique_ptr<I_Frame> full(frame->Clone(true));
    EXPECT_TRUE(frame->IsEqual(full.get()));
    EXPECT_EQ(dynamic_cast<I_FrameProfile*>(full.get())->GetProfileValue(1, 1), 101.0);
}

TEST(ProfileFrameCreator, NeedsProfileParameters)
{
    // Lacks what a profile frame needs. The factory answers with null, while calling the creator
    // directly raises the exception with its message.
    const C_FrameBaseParam plain(5, 3, 1);
    EXPECT_EQ(C_FrameFactory::GetInstance()->CreateFrame(I_FrameProfile::FT_PROFILE, &plain), nullptr);
    EXPECT_EQ(MessageOf([&] { C_FrameProfile::Create(&plain); }),
              QStringLiteral("Wrong parameter type, bit plane could not be created."));
}

} // namespace

} // namespace profile_frame_test_file
