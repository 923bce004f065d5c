/*
 * Checks that typed scalars, the frame components whose names start with "TS:", can be moved out
 * of one plane of a frame into scalar fields without copying pixels. The tests note a plane's
 * address with PlaneData, move, and look again: null means the plane was taken, anything else that
 * it is still there. A move that fails has to leave the planes where they were. If the target is
 * itself a view of a frame, the values must end up in that frame.
 */
#include "PixelTestSupport.h"

#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFieldsMovedFromFrame.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace scalar_fields_moved_from_frame_test_file {

using DataObjects::GetScalarFields;
using DataObjects::MoveScalarFieldFromFrame;
using DataObjects::ScalarFields;
using Mv::LinearScale;

namespace {

using Frame = std::unique_ptr<BufferApi::I_FrameImage>;

// Gives null once a move has taken the plane's memory. The component has to exist, as
// GetComponentIndex returns -1 for an unknown name.
void* PlaneData(const BufferApi::I_Frame& frame, const std::string& component, unsigned z)
{
    return frame.GetPlane(frame.GetComponentIndex(component), z)->GetData();
}

TEST(ScalarFieldsMovedFromFrame, AFrameWithoutTypedScalarsGivesAnEmptyContainerOfItsSize)
{
    Frame frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 4, 3, 1));
    frame->AddMaskComponent();
    std::unique_ptr<ScalarFields> fields = GetScalarFields(std::move(*frame), 0);
    EXPECT_TRUE(fields->empty());
    EXPECT_EQ(fields->GetSizeOfScalarFields().width, 4u);
    EXPECT_EQ(fields->GetSizeOfScalarFields().height, 3u);
    // Image and mask are not typed scalars, so the mask keeps its memory and the frame stays
    // usable after the std::move.
    EXPECT_NE(PlaneData(*frame, BufferApi::I_Frame::COMPONENT_MASK, 0), nullptr);
}

TEST(ScalarFieldsMovedFromFrame, FieldsTakeThePlanesOverAndOutliveTheFrame)
{
    Frame frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 3, 2, 2));
    frame->AddComponent("TS:b", BufferApi::DT_FLOAT);
    frame->AddComponent("TS:a", BufferApi::DT_BYTE);
    frame->SetValue(frame->GetComponentIndex("TS:b"), 2, 1, 1, 1.25);
    frame->SetValue(frame->GetComponentIndex("TS:a"), 0, 1, 1, 200);
    frame->GetComponentByName("TS:b")->SetScale(LinearScale(0.5, 1.0, "m/s", "speed"));
    // Taken before the move, because afterwards the frame gives null for this plane.
    void* former = PlaneData(*frame, "TS:b", 1);
    const LinearScale scaleOfA = frame->GetComponentByName("TS:a")->GetScale();

    std::unique_ptr<ScalarFields> fields = GetScalarFields(std::move(*frame), 1);
    // The prefix is dropped and the names are sorted, although "TS:b" was added first.
    EXPECT_EQ(fields->GetNames(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(fields->Get<float>("b")->GetDataT().GetRawPointer(), former);
    // The components themselves remain, the image and two typed scalars. Only the memory of plane
    // 1 is gone, while plane 0 keeps its own.
    EXPECT_EQ(frame->GetNumberOfComponents(), 3u);
    for (const char* name : {"TS:a", "TS:b"}) {
        EXPECT_EQ(PlaneData(*frame, name, 1), nullptr);
        EXPECT_NE(PlaneData(*frame, name, 0), nullptr);
    }
    // The scale is copied and not shared with the component, so resetting it on the field leaves
    // the frame's scale alone.
    fields->Get("b")->SetScaleI(LinearScale());
    EXPECT_EQ(frame->GetComponentByName("TS:b")->GetScale(), LinearScale(0.5, 1.0, "m/s", "speed"));

    // The values are read after the frame is destroyed, which works only if the fields own the
    // planes they took.
    frame.reset();
    EXPECT_EQ(fields->Get<float>("b")->GetPixel(2, 1), 1.25f);
    EXPECT_EQ(fields->Get<unsigned char>("a")->GetPixel(0, 1), 200);
    EXPECT_EQ(fields->Get("a")->GetScaleI(), scaleOfA);
}

TEST(ScalarFieldsMovedFromFrame, ARefusedMoveTakesNothing)
{
    struct Case
    {
        const char* what;
        // Type of the middle component "TS:c"; it is the cause of the refusal only in the RGB
        // case.
        BufferApi::E_DataType spoiled;
        unsigned z;
        Math::Size2T<unsigned int> size;
        QString message;
    };
    const Case cases[] = {
        {"RGB typed scalar", BufferApi::DT_RGB, 0, {3, 2}, "RGB scalar field is not supported."},
        {"plane z missing", BufferApi::DT_INT32, 1, {3, 2}, "Invalid plane index 1"},
        {"other size", BufferApi::DT_INT32, 0, {2, 2}, "Source scalar field has wrong size."},
    };
    for (const Case& c : cases) {
        Frame frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 3, 2, 1));
        frame->AddComponent("TS:a", BufferApi::DT_FLOAT);
        // In the RGB case the bad component stands between two good ones. A move that took planes
        // one by one would already have emptied "TS:a" when it failed here, so everything has to
        // be checked first.
        frame->AddComponent("TS:c", c.spoiled);
        frame->AddComponent("TS:d", BufferApi::DT_INT32);
        ScalarFields fields(c.size);
        // std::move is only a cast, so after the refusal the frame can still be inspected.
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { MoveScalarFieldFromFrame(fields, std::move(*frame), c.z); }),
                  c.message)
            << c.what;
        EXPECT_TRUE(fields.empty()) << c.what;
        for (const char* name : {"TS:a", "TS:c", "TS:d"})
            EXPECT_NE(PlaneData(*frame, name, 0), nullptr) << c.what << ' ' << name;
    }
}

TEST(ScalarFieldsMovedFromFrame, IntoAFrameViewTheFieldsAreCopiedOrRefusedBeforeAnythingIsTaken)
{
    auto sourceWith = [](BufferApi::E_DataType typeOfB) {
        Frame source(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 3, 2, 1));
        source->AddComponent("TS:a", BufferApi::DT_FLOAT);
        source->AddComponent("TS:b", typeOfB);
        source->SetValue(source->GetComponentIndex("TS:a"), 1, 0, 0, 2.5);
        source->SetValue(source->GetComponentIndex("TS:b"), 2, 1, 0, 7);
        return source;
    };
    Frame target(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 3, 2, 1));
    // The target already has "b" as INT32 but no "a", so one accepted move covers both writing
    // into a component and making a new one.
    target->AddComponent("TS:b", BufferApi::DT_INT32);
    DataObjects::Private::ScalarFieldsOnFrame view(*target, 0);

    // "a" alone would be acceptable, but "b" is float here and INT32 in the target. The refusal
    // must come before "a" is created or any source plane is taken.
    Frame refused = sourceWith(BufferApi::DT_FLOAT);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { MoveScalarFieldFromFrame(view, std::move(*refused), 0); }),
              "bad scalar field cast");
    for (const char* name : {"TS:a", "TS:b"})
        EXPECT_NE(PlaneData(*refused, name, 0), nullptr) << name;
    EXPECT_EQ(refused->GetValue(refused->GetComponentIndex("TS:a"), 1, 0, 0), 2.5);
    EXPECT_EQ(refused->GetValue(refused->GetComponentIndex("TS:b"), 2, 1, 0), 7.0);
    EXPECT_EQ(target->GetComponentIndex("TS:a"), -1);

    Frame accepted = sourceWith(BufferApi::DT_INT32);
    MoveScalarFieldFromFrame(view, std::move(*accepted), 0);
    // The source goes away before the target is read, so the target cannot be leaning on the
    // source's memory.
    accepted.reset();
    EXPECT_EQ(target->GetValue(target->GetComponentIndex("TS:a"), 1, 0, 0), 2.5);
    EXPECT_EQ(target->GetValue(target->GetComponentIndex("TS:b"), 2, 1, 0), 7.0);
    EXPECT_EQ(view.GetNames(), (QList<QString>{"a", "b"}));
}

} // namespace

} // namespace scalar_fields_moved_from_frame_test_file
