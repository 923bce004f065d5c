/*
 * Checks that vector fields and buffer frames convert into each other without loss of what the
 * frame can hold. Fields are written out with CreateBufferFromVectorField or
 * CopyVectorFieldToFrame, fetched again with GetVectorField, and compared with the frame's named
 * components as read by Value. GetVectorField on a mutable buffer or frame gives a view, so writes
 * to the field land in the frame, and several tests depend on that sharing. Refusals are compared
 * by their full message through RaisedBy, so rewording a message means changing these tables too.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorFieldFromBuffer.h"
#include "Tessera/VectorFieldToBuffer.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vector_field_from_buffer_test_file {

using DataObjects::GetVectorField;
using DataObjects::VectorField;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

// The given frame becomes frame 0; frames created on the buffer afterwards follow it, which
// ViewRefusals uses to place an image frame at index 1.
std::unique_ptr<BufferApi::I_Buffer> VectorBufferOf(BufferApi::I_Frame* frame)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->AddFrame(frame);
    return buffer;
}

TEST(VectorFieldInBuffer, FourChoiceThreeComponentFrame)
{
    VectorField field(3, 2, 16, 8, true, 4);
    field.SetVectorAtChoice(2, 1, DataObjects::CHOICE_2, Vec(1.0f, 2.0f, 3.0f));
    field.SetVectorWithProcessingFlag(0, 0, DataObjects::PROCESSING_FLAG_1, Vec(4.0f, 5.0f, 6.0f));
    field.SetEnabled(1, 0, false);
    field.GetAttributes().setAttributeValue("Origin", std::string("field"));
    field.SetScaleI(LinearScale(2.0, 0.0, QStringLiteral("m/s"), QString()));
    // The second argument asks for a mask component. With false the frame gets none, which the
    // HasMask check below confirms.
    const auto buffer = DataObjects::CreateBufferFromVectorField(field, false);
    auto* frame = dynamic_cast<BufferApi::I_FrameVector*>(buffer->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSizeZ(), 1u);
    EXPECT_EQ(frame->GetNumberOfChoices(), 4u);
    // Component names are the letter plus the choice index counted from zero, so four choices give
    // U0 to U3 and likewise for V and W.
    for (const char* base : {"U", "V", "W"})
        for (int c = 0; c < 4; ++c) {
            const std::string name = base + std::to_string(c);
            ASSERT_NE(frame->GetComponentByName(name), nullptr) << name;
            EXPECT_EQ(frame->GetComponentByName(name)->GetDataType(), BufferApi::DT_FLOAT) << name;
        }
    EXPECT_EQ(frame->GetComponentByName("ACTIVE_CHOICE")->GetDataType(), BufferApi::DT_INT32);
    EXPECT_EQ(frame->GetComponentByName("ENABLED")->GetDataType(), BufferApi::DT_BYTE);
    EXPECT_FALSE(frame->HasMask());
    EXPECT_EQ(frame->GetGridX(), 16u);
    EXPECT_EQ(frame->GetGridY(), 8u);
    // A field has grid steps in x and y only; the frame's z step follows the x step, here 16 and
    // not 8.
    EXPECT_EQ(frame->GetGridZ(), 16u);
    EXPECT_EQ(Value(*frame, "W2", 2, 1), 3.0);
    // A vector set with a processing flag goes into the last choice, index 3, while ACTIVE_CHOICE
    // stores the code 4 for PROCESSING_FLAG_1. An ordinary choice is stored as its own index, as
    // the 2 at (2, 1) shows.
    EXPECT_EQ(Value(*frame, "U3", 0, 0), 4.0);
    EXPECT_EQ(Value(*frame, "ACTIVE_CHOICE", 0, 0), 4.0);
    EXPECT_EQ(Value(*frame, "ACTIVE_CHOICE", 2, 1), 2.0);
    EXPECT_EQ(Value(*frame, "ENABLED", 1, 0), 0.0);
    EXPECT_TRUE(DataObjects::BufferAttributes(*frame).contains("Origin"));
    EXPECT_EQ(frame->GetScaleI().getUnit(), QStringLiteral("m/s"));

    // The cast picks the overload for const buffers, which takes just the frame and plane index
    // and no mask argument.
    const VectorField back = GetVectorField(static_cast<const BufferApi::I_Buffer&>(*buffer), 0, 0);
    EXPECT_EQ(back.GetVectorAtChoice(2, 1, DataObjects::CHOICE_2), Vec(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(back.GetProcessingFlag(0, 0), DataObjects::PROCESSING_FLAG_1);
    EXPECT_FALSE(back.IsEnabled(1, 0));
    EXPECT_EQ(back.GetScaleI().getFactor(), 2.0);

    // A field in memory may have two choices, but the conversion to a frame accepts 1 or 4, so the
    // refusal comes from the conversion and not from the constructor.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] {
                  DataObjects::CreateFrameFromVectorField(VectorField(1, 1, 8, 8, false, 2), false);
              }),
              "Choices-count not 1 or 4.");
}

// Shows which parts of a view belong to the frame (vectors, scales, attributes) and which to the
// view alone (the grid, and the mask as long as the frame has no mask component).
TEST(VectorFieldInBuffer, ViewWritesTheFrameAtOnce)
{
    const auto buffer = VectorBufferOf(BufferApi::CreateVectorFrame2C(2, 2, 1, 1));
    {
        VectorField view = GetVectorField(*buffer, 0, 0, false);
        EXPECT_FALSE(view.HasOwnerShip());
        EXPECT_FALSE(view.HasVz());
        // The frame has two components, so the z value 9 has nowhere to go and reads back as 0.
        view.SetVector(1, 1, Vec(7.0f, 8.0f, 9.0f));
        EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 1, 1), 7.0);
        EXPECT_EQ(view.GetVector(1, 1), Vec(7.0f, 8.0f, 0.0f));
        view.SetScaleX(LinearScale(0.5, 0.0, QStringLiteral("mm"), QString()));
        EXPECT_EQ(buffer->GetFrame(0)->GetScaleX().getFactor(), 0.5);
        view.GetAttributes().setAttributeValue("Seen", 1);
        // Without a mask component the mask is the view's own.
        view.SetMaskValid(0, 0, false);
        EXPECT_FALSE(buffer->GetFrame(0)->HasMask());
        // Changes the step in the view alone; the frame's grid is compared after the view is gone,
        // so a write-back on destruction would be noticed as well.
        view.SetGrid(4, 4);
    }
    EXPECT_EQ(Value(*buffer->GetFrame(0), "V0", 1, 1), 8.0);
    EXPECT_TRUE(DataObjects::BufferAttributes(*buffer->GetFrame(0)).contains("Seen"));
    EXPECT_NE(dynamic_cast<BufferApi::I_FrameVector*>(buffer->GetFrame(0))->GetGridX(), 4u);
    // The invalid mark set at (0, 0) went away with the first view; a new view of a frame without
    // mask component starts with every position valid.
    EXPECT_TRUE(GetVectorField(*buffer, 0, 0, false).IsMaskValid(0, 0));

    // Once the component exists, a view requested with a mask writes its mask into the frame, so
    // the change shows in IsValid.
    buffer->GetFrame(0)->AddMaskComponent();
    VectorField masked = GetVectorField(buffer.get(), 0, 0, true);
    masked.SetMaskValid(1, 0, false);
    EXPECT_FALSE(buffer->GetFrame(0)->IsValid(1, 0, 0));
}

TEST(VectorFieldInBuffer, ViewRefusals)
{
    const auto buffer = VectorBufferOf(BufferApi::CreateVectorFrame2C(2, 2, 1, 1));
    buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    auto* frame = dynamic_cast<BufferApi::I_FrameVector*>(buffer->GetFrame(0));
    // Frame 0 has one plane and no mask, and frame 1 is an image. An index past the last frame,
    // such as 5, gives the same message as a frame of the wrong type. The casts give the null
    // pointers the type of the overload under test.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { GetVectorField(*frame, 0, true); }, "Frame requires a mask, but has no mask."},
        {[&] { GetVectorField(*frame, 1, false); }, "Plane for given frame not valid"},
        {[&] { GetVectorField(*buffer, 5, 0, false); }, "Frame type is not VECTOR"},
        {[&] { GetVectorField(*buffer, 1, 0, false); }, "Frame type is not VECTOR"},
        {[&] { GetVectorField(static_cast<BufferApi::I_Buffer*>(nullptr), 0, 0, false); }, "Buffer is NULL"},
        {[&] { GetVectorField(static_cast<BufferApi::I_FrameVector*>(nullptr), 0, false); }, "Frame is NULL"},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(action), message);
}

TEST(VectorFieldInBuffer, CopyIntoAFrame)
{
    std::unique_ptr<BufferApi::I_FrameVector3C> frame(BufferApi::CreateVectorFrame3C(2, 1, 2, 1));
    DataObjects::BufferAttributes(*frame).setAttributeValue("Before", 1);
    VectorField twoComponents(2, 1, 8, 8, false, 1);
    // The frame is 2 x 1 with two planes, three components and one choice. Apart from the null
    // frame, each case departs from that in a single respect, so the message can be put down to
    // one check.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { CopyVectorFieldToFrame(twoComponents, *frame, 0); }, "Frame or vector field has no Vz!"},
        {[&] { CopyVectorFieldToFrame(VectorField(2, 1, 8, 8, true, 1), *frame, 2); }, "Invalid plane index."},
        {[&] { CopyVectorFieldToFrame(VectorField(3, 1, 8, 8, true, 1), *frame, 0); },
         "Vector field and vector frame have different width"},
        {[&] { CopyVectorFieldToFrame(VectorField(2, 2, 8, 8, true, 1), *frame, 0); },
         "Vector field and vector frame have different height"},
        {[&] { CopyVectorFieldToFrame(VectorField(2, 1, 8, 8, true, 4), *frame, 0); }, "Different number of choices"},
        {[&] { CopyVectorFieldToFrame(twoComponents, static_cast<BufferApi::I_FrameVector*>(nullptr), 0); },
         "Destination frame must not be empty."},
    };
    // Remembered to show that a refused copy leaves the frame's grid alone, because an accepted
    // copy overwrites it.
    const unsigned int gridX = frame->GetGridX();
    for (const auto& [action, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(action), message);
    EXPECT_EQ(frame->GetGridX(), gridX);

    VectorField field(2, 1, 12, 6, true, 1);
    field.SetVector(1, 0, Vec(1.0f, 2.0f, 3.0f));
    field.GetAttributes().setAttributeValue("After", 1);
    field.GetScalarFields().Add(QStringLiteral("peak"), 2.5f);
    DataObjects::CopyVectorFieldToFrame(field, *frame, 1);
    // The last argument of Value is the plane. The copy went to plane 1, so plane 0 must still
    // hold 0.
    EXPECT_EQ(Value(*frame, "W0", 1, 0, 1), 3.0);
    EXPECT_EQ(Value(*frame, "W0", 1, 0, 0), 0.0);
    EXPECT_EQ(frame->GetGridZ(), 12u);
    const DataObjects::BufferAttributes attributes(*frame);
    // The copy replaces the frame's attributes instead of merging them, so an entry the field
    // lacks disappears.
    EXPECT_FALSE(attributes.contains("Before"));
    EXPECT_TRUE(attributes.contains("After"));
    // A scalar field of the vector field ends up as a frame component with the prefix "TS:", in
    // the same plane as the vectors.
    EXPECT_EQ(Value(*frame, "TS:peak", 0, 0, 1), 2.5);
}

TEST(VectorFieldInBuffer, CopyOfAViewIntoItsOwnFrameKeepsTheFrame)
{
    std::unique_ptr<BufferApi::I_FrameVector2C> frame(BufferApi::CreateVectorFrame2C(2, 1, 2, 1));
    DataObjects::BufferAttributes(*frame).setAttributeValue("Kept", 7);
    VectorField plane0 = GetVectorField(*frame, 0, false);
    plane0.SetVector(0, 0, Vec(1.0f, 1.0f, 0.0f));
    // The frame's 5 against the view's 9 tells a skipped copy from one that ran, since a copy
    // brings the field's grid along.
    frame->SetGridX(5);
    // The very plane: nothing happens, not even the grid.
    plane0.SetGrid(9, 9);
    DataObjects::CopyVectorFieldToFrame(plane0, *frame, 0);
    EXPECT_EQ(frame->GetGridX(), 5u);
    // Another plane of the same frame: the attributes, which are the field's own, survive.
    DataObjects::CopyVectorFieldToFrame(plane0, *frame, 1);
    EXPECT_EQ(Value(*frame, "U0", 0, 0, 1), 1.0);
    // View and frame share one attribute set. Clearing the frame's attributes before copying the
    // field's would wipe the source too, and "Kept" would be lost.
    EXPECT_EQ(DataObjects::BufferAttributes(*frame).attributeValue("Kept").value<int>(), 7);
}

TEST(VectorFieldInBuffer, MaskIsStoredOnlyWithAMaskComponent)
{
    VectorField field(2, 1, 8, 8, false, 1);
    field.SetMaskValid(1, 0, false);
    const auto without = DataObjects::CreateBufferFromVectorField(field, false);
    EXPECT_FALSE(without->GetFrame(0)->HasMask());
    // Without a mask component the invalid mark at (1, 0) is dropped silently, and the position
    // counts as valid when read again.
    EXPECT_TRUE(GetVectorField(*without, 0, 0, false).IsMaskValid(1, 0));
    const auto with = DataObjects::CreateBufferFromVectorField(field, true);
    EXPECT_FALSE(GetVectorField(*with, 0, 0, true).IsMaskValid(1, 0));
    // The second position is checked too, so a mask read back as entirely invalid would not pass.
    EXPECT_TRUE(GetVectorField(*with, 0, 0, true).IsMaskValid(0, 0));
}

} // namespace

} // namespace vector_field_from_buffer_test_file
