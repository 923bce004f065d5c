/*
 * Checks the scale objects handed out by GetScaleOnFrame and GetScaleOnComponent. Such a view
 * starts as a copy of the current scale, and a change made through it writes its whole state back.
 * It does not follow direct changes of the frame or component, so its next write overwrites them.
 * Unknown types, plain copies of a view and the intensity of a profile frame are covered as
 * special cases.
 */
#include "PixelTestSupport.h"

#include "Tessera/LinearScaleFromBufferScale.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameProfile.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>

namespace linear_scale_from_buffer_scale_test_file {

using DataObjects::Private::E_ScaleType;
using DataObjects::Private::GetScaleOnComponent;
using DataObjects::Private::GetScaleOnFrame;
using Mv::LinearScale;

namespace {

// The four scales differ from one another, so a view connected to the wrong one would be noticed.
std::unique_ptr<BufferApi::I_FrameImage> Frame()
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 3, 2, 1));
    frame->SetScaleX(LinearScale(0.5, 1.0, "mm", "x"));
    frame->SetScaleY(LinearScale(0.25, 2.0, "mm", "y"));
    frame->SetScaleZ(LinearScale(3.0, 4.0, "mm", "z"));
    frame->SetScaleI(LinearScale(2.0, -1.0, "counts", "i"));
    return frame;
}

// Returns a reference into the frame, so the frame must outlive it. Anything other than the x, y
// and z types falls through to the intensity scale, which is why only the four known types may be
// passed.
const LinearScale& FrameScale(const BufferApi::I_Frame& frame, E_ScaleType type)
{
    switch (type) {
    case DataObjects::Private::ScaleX:
        return frame.GetScaleX();
    case DataObjects::Private::ScaleY:
        return frame.GetScaleY();
    case DataObjects::Private::ScaleZ:
        return frame.GetScaleZ();
    default:
        return frame.GetScaleI();
    }
}

TEST(ScaleOnFrame, EveryChangeWritesAllFourValuesIntoTheFramesScaleOfItsType)
{
    for (E_ScaleType type : {DataObjects::Private::ScaleX, DataObjects::Private::ScaleY,
                             DataObjects::Private::ScaleZ, DataObjects::Private::ScaleI}) {
        SCOPED_TRACE(int(type));
        auto frame = Frame();
        // A second frame with the same start values stands for the state before the change.
        const auto before = Frame();
        std::unique_ptr<LinearScale> view = GetScaleOnFrame(frame.get(), type);
        EXPECT_EQ(*view, FrameScale(*frame, type));
        view->setFactor(2.0);
        LinearScale expected = FrameScale(*before, type);
        expected.setFactor(2.0);
        EXPECT_EQ(FrameScale(*frame, type), expected);
        // The other three stay as they were.
        for (E_ScaleType other : {DataObjects::Private::ScaleX, DataObjects::Private::ScaleY,
                                  DataObjects::Private::ScaleZ, DataObjects::Private::ScaleI})
            if (other != type) {
                EXPECT_EQ(FrameScale(*frame, other), FrameScale(*before, other));
            }
    }
}

TEST(ScaleOnFrame, RefusesUnknownTypesWithoutTouchingTheFrame)
{
    auto frame = Frame();
    // None of these numbers is one of the four types; the casts are needed to get them past the
    // compiler.
    for (int type : {4, -1, 100})
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetScaleOnFrame(frame.get(), E_ScaleType(type)); }),
                  "Invalid scale type");
    EXPECT_EQ(frame->GetScaleX(), LinearScale(0.5, 1.0, "mm", "x"));
}

TEST(ScaleOnFrame, IsASnapshotWhoseNextChangeOverwritesDirectChangesOfTheFrame)
{
    auto frame = Frame();
    auto view = GetScaleOnFrame(frame.get(), DataObjects::Private::ScaleY);
    // The view was taken with factor 0.25 and does not notice the 9. Setting its offset to 7
    // writes all its values, so the frame's factor falls back to 0.25.
    frame->SetScaleY(LinearScale(9.0, 2.0, "mm", "y"));
    EXPECT_EQ(view->getFactor(), 0.25);
    view->setOffset(7.0);
    EXPECT_EQ(frame->GetScaleY(), LinearScale(0.25, 7.0, "mm", "y"));
}

TEST(ScaleOnFrame, SelfAssignmentWritesBackAndCopiesAreFree)
{
    auto frame = Frame();
    auto second = GetScaleOnFrame(frame.get(), DataObjects::Private::ScaleX);
    // The frame now has factor 6 and the view still 0.5. Assigning the view to itself must not be
    // skipped as pointless, because it writes the 0.5 back.
    frame->SetScaleX(LinearScale(6.0, 1.0, "mm", "x"));
    const LinearScale& same = *second;
    *second = same;
    EXPECT_EQ(frame->GetScaleX().getFactor(), 0.5);

    // A LinearScale constructed from the view has no link to the frame, so the 11 stays in the
    // copy.
    LinearScale copy(*second);
    copy.setFactor(11.0);
    EXPECT_EQ(frame->GetScaleX().getFactor(), 0.5);
}

TEST(ScaleOnFrame, IntensityOfAProfileFrameStaysInTheView)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameProfile* profile = buffer->CreateProfileFrame(4, 1, BufferApi::DT_FLOAT);
    auto view = GetScaleOnFrame(profile, DataObjects::Private::ScaleI);
    EXPECT_EQ(*view, LinearScale(1.0, 0.0, "", ""));
    // The view keeps the changed factor and unit for itself, while the profile frame goes on
    // reporting factor 1 and offset 0 without texts.
    view->setFactor(5.0);
    view->setUnit("V");
    EXPECT_EQ(view->getFactor(), 5.0);
    EXPECT_EQ(profile->GetScaleI(), LinearScale(1.0, 0.0, "", ""));
}

TEST(ScaleOnComponent, AChangeOfOneValueWritesTheOthersToo)
{
    auto frame = Frame();
    frame->AddComponent("TS:a", BufferApi::DT_FLOAT);
    BufferApi::I_Component* component = frame->GetComponentByName("TS:a");
    component->SetScale(LinearScale(2.0, 3.0, "m/s", "speed"));
    auto view = GetScaleOnComponent(component);
    // Replaced after the view was taken. Changing only the unit brings factor 2, offset 3 and the
    // name "speed" back along with it.
    component->SetScale(LinearScale(7.0, 8.0, "km", "other"));
    view->setUnit("mm/s");
    EXPECT_EQ(component->GetScale(), LinearScale(2.0, 3.0, "mm/s", "speed"));
}

} // namespace

} // namespace linear_scale_from_buffer_scale_test_file
