/*
 * Checks how image blocks, images and scalar fields are turned into buffer frames by handing over
 * their arrays instead of copying them. The tests record raw array addresses before a call and
 * compare them with the plane addresses in the frame afterwards: equal addresses prove a move,
 * different ones a copy. They then look at the source, which keeps its size but has a null array
 * after a move and stays complete after a copy or a refusal. The later tests do the same for
 * volumes, where a field moves as a whole across its planes or not at all.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageMoveToBuffer.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVolume.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/TypedScalarComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace image_move_to_buffer_test_file {

using BufferApi::I_Frame;
using BufferApi::I_FrameImage;
using DataObjects::Image;
using DataObjects::ImageData;
using DataObjects::ImageVolume;
using DataObjects::ScalarField;

namespace {

TEST(ImageMoveToBuffer, OwningBlockBecomesThePlane)
{
    // Three by two pixels, all 7, so the plane must hold six values. The block owns this memory,
    // which is the condition for handing it over.
    ImageData<unsigned short> block(3, 2, 7);
    // Taken before the move, because afterwards the block reports a null pointer and there would
    // be nothing left to compare with.
    const void* array = block.GetRawPointer();
    std::unique_ptr<I_FrameImage> frame(DataObjects::CreateFrameFromImageData(std::move(block)));
    EXPECT_EQ(PlaneMemory(*frame, PixelComponent, 0), array);
    EXPECT_EQ(PlaneValues<unsigned short>(*frame, PixelComponent, 0), std::vector<unsigned short>(6, 7));
    // A moved-from block is not reset: width and height survive and just the array is gone, so
    // code that loops over the size must check the pointer first.
    EXPECT_EQ(block.GetWidth(), 3u);
    EXPECT_EQ(block.GetHeight(), 2u);
    EXPECT_EQ(block.GetRawPointer(), nullptr);
    // A bare block carries no scales, so the frame gets the presets: pixel for the axes, count for
    // the intensity.
    EXPECT_EQ(frame->GetScaleX(), Mv::LinearScale(Mv::ScalePreset::X));
    EXPECT_EQ(frame->GetScaleZ(), Mv::LinearScale(Mv::ScalePreset::Z));
    EXPECT_EQ(frame->GetScaleI(), Mv::LinearScale(Mv::ScalePreset::I));
    EXPECT_EQ(frame->GetScaleY().getUnit(), QStringLiteral("pixel"));
    EXPECT_EQ(frame->GetScaleI().getUnit(), QStringLiteral("count"));
}

TEST(ImageMoveToBuffer, ViewingBlockIsCopiedAndLeftIntact)
{
    std::vector<float> memory{1, 2, 3, 4};
    // The last argument false makes the block a view: the vector still owns the memory, and a
    // frame that adopted it would free or outlive memory it has no right to.
    ImageData<float> view(memory.data(), 2, 2, false);
    const auto buffer = DataObjects::CreateBufferFromImageData(std::move(view));
    ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
    const I_Frame& frame = *buffer->GetFrame(0);
    EXPECT_NE(PlaneMemory(frame, PixelComponent, 0), memory.data());
    EXPECT_EQ(PlaneValues<float>(frame, PixelComponent, 0), memory);
    // Despite the std::move, a block that is copied from keeps its pointer, and the memory behind
    // it is unchanged.
    EXPECT_EQ(view.GetRawPointer(), memory.data());
    EXPECT_EQ(memory, (std::vector<float>{1, 2, 3, 4}));
}

TEST(ImageMoveToBuffer, ImageHandsOverPixelsMaskAndFields)
{
    Image<int> image = SampleImage<int>(3, 2, 5);
    // The mask content is saved as well as its address, since the image can no longer supply it
    // once the frame has taken the array.
    const std::vector<unsigned char> maskBytes = MaskBytes(image.GetMask());
    const void* pixels = image.GetRawPointer();
    const void* maskArray = image.GetMask().GetRawPointer();
    // Holding on to the field itself lets the test see below that the field object lives on in the
    // image, merely without its array.
    auto field = image.GetScalarFields().Get<float>(QStringLiteral("s"));
    const void* fieldArray = field->begin();

    std::unique_ptr<I_FrameImage> frame(DataObjects::CreateFrameFromImage(std::move(image), true));
    EXPECT_EQ(PlaneMemory(*frame, PixelComponent, 0), pixels);
    EXPECT_EQ(PlaneMemory(*frame, MaskComponent, 0), maskArray);
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 0), maskBytes);
    // A scalar field appears in the frame as a component whose name is the field name with "TS:"
    // in front, and it brings its own scale along.
    EXPECT_EQ(PlaneMemory(*frame, "TS:s", 0), fieldArray);
    EXPECT_EQ(frame->GetComponentByName("TS:s")->GetScale(), Scale(0.5, 0.0, "K", "temperature"));
    EXPECT_EQ(frame->GetScaleX(), Scale(2.0, 1.0, "mm", "X"));
    EXPECT_EQ(frame->GetScaleI(), Scale(0.25, 0.0, "counts", "I"));
    EXPECT_TRUE(DataObjects::BufferAttributes(*frame).contains("Source"));

    // What is left: sizes, names and scales, no arrays.
    EXPECT_EQ(image.GetRawPointer(), nullptr);
    EXPECT_EQ(image.GetWidth(), 3u);
    EXPECT_EQ(field->GetDataT().GetRawPointer(), nullptr);
    EXPECT_EQ(image.GetScalarFields().GetNames(), QList<QString>{QStringLiteral("s")});
    EXPECT_EQ(image.GetScaleX(), Scale(2.0, 1.0, "mm", "X"));
}

TEST(ImageMoveToBuffer, MaskStaysWithTheImageWhenNotAsked)
{
    Image<float> image = SampleImage<float>(2, 2);
    std::unique_ptr<I_FrameImage> frame(DataObjects::CreateFrameFromImageT(std::move(image), false));
    EXPECT_FALSE(frame->HasMask());
    // With false the mask is neither put into the frame nor taken from the image, so the invalid
    // pixel can still be queried.
    EXPECT_FALSE(image.IsMaskValid(1, 0));

    // This image is built from pixels alone. Asking for a mask must still give one in the frame,
    // with nonzero bytes throughout, meaning all pixels are valid.
    Image<float> neverMasked(ImageData<float>(2, 2, 1.0f));
    std::unique_ptr<I_FrameImage> masked(DataObjects::CreateFrameFromImageT(std::move(neverMasked), true));
    for (unsigned char byte : PlaneValues<unsigned char>(*masked, MaskComponent, 0))
        EXPECT_NE(byte, 0);
}

TEST(ImageMoveToBuffer, FieldSizeIsCheckedEvenWithoutFields)
{
    // The container below has no fields but is declared as 2 x 2, against a 3 x 2 frame. The check
    // compares the container's size, not that of its fields, so an empty container of the wrong
    // size is refused too.
    auto frame = NewFrame(BufferApi::DT_FLOAT, 3, 2, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { DataObjects::MoveScalarFieldsToFrame(DataObjects::ScalarFields(2, 2), *frame); }),
              QStringLiteral("Size of scalar field and frame size must be equal!"));
    EXPECT_NO_THROW(DataObjects::MoveScalarFieldsToFrame(DataObjects::ScalarFields(3, 2), *frame));
}

TEST(ImageMoveToBuffer, MovedFieldReplacesATypedScalarOfAnyType)
{
    auto frame = NewFrame(BufferApi::DT_FLOAT, 2, 1, 1);
    // The frame already has a double component "v". Moving in an int field of the same name must
    // end with an int component, so the old one is replaced and the values are not converted to
    // its type.
    BufferApi::CreateTypedScalarInFrame(frame.get(), "v", BufferApi::DT_DOUBLE);
    DataObjects::ScalarFields fields(2, 1);
    fields.Add(QStringLiteral("v"), ScalarField<int>(ImageData<int>(2, 1, -9), Scale(2.0, 1.0, "Pa", "p")));
    DataObjects::MoveScalarFieldsToFrame(std::move(fields), *frame);
    EXPECT_EQ(frame->GetComponentByName("TS:v")->GetDataType(), BufferApi::DT_INT32);
    EXPECT_EQ(PlaneValues<int>(*frame, "TS:v", 0), (std::vector<int>{-9, -9}));
    EXPECT_EQ(frame->GetComponentByName("TS:v")->GetScale(), Scale(2.0, 1.0, "Pa", "p"));
}

TEST(ImageMoveToBuffer, RefusedFieldKeepsItsArray)
{
    auto frame = NewFrame(BufferApi::DT_FLOAT, 3, 2, 1);
    // Four pixels cannot fill a 3 x 2 plane. The size is checked before the frame or the block
    // changes, so the caller still has the array and no half-made "TS:w" component remains.
    ImageData<float> wrongSize(2, 2, 1.0f);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { DataObjects::MoveScalarFieldToFrameT(wrongSize, *frame, QStringLiteral("w")); }),
              QStringLiteral("Size of scalar field and frame size must be equal!"));
    EXPECT_NE(wrongSize.GetRawPointer(), nullptr);
    EXPECT_EQ(frame->GetComponentIndex("TS:w"), -1);

    // A frame of several planes cannot adopt one block: the block is copied into plane 0.
    auto deep = NewFrame(BufferApi::DT_FLOAT, 2, 2, 3);
    // The last element, index 3, is still 4 after the call, which shows the copy. Plane 0 receives
    // the four values while plane 2 reads zero, so planes without a source block are zero-filled.
    ImageData<float> block(2, 2, 4.0f);
    DataObjects::MoveScalarFieldToFrame(block, *deep, QStringLiteral("d"));
    EXPECT_EQ(block.GetRawPointer()[3], 4.0f);
    EXPECT_EQ(PlaneValues<float>(*deep, "TS:d", 0), std::vector<float>(4, 4.0f));
    EXPECT_EQ(PlaneValues<float>(*deep, "TS:d", 2), std::vector<float>(4, 0.0f));
}

// A 2 x 1 x 3 volume whose planes all hold an owning float field "f" (values z) and an
// int field "g".
ImageVolume<double> VolumeWithFields()
{
    ImageVolume<double> volume(Math::Size3T<unsigned int>(2, 1, 3), 1.0, true);
    for (unsigned int z = 0; z < 3; ++z) {
        // The overload taking a number makes a field filled with it, so "f" is 0, 1 and 2 on the
        // three planes, and "g" below is 0, 10 and 20.
        volume.getPlane(z).GetScalarFields().Add(QStringLiteral("f"), float(z));
        volume.getPlane(z).GetScalarFields().Add(
            QStringLiteral("g"), ScalarField<int>(ImageData<int>(2, 1, int(z) * 10), Scale(3.0, 0.0, "", "")));
    }
    // Just plane 0 gets this scale for "f". A frame component has one scale for its planes, and
    // the tests expect it to come from plane 0.
    volume.getPlane(0).GetScalarFields().Get(QStringLiteral("f"))->SetScaleI(Scale(0.5, 2.0, "K", "T"));
    return volume;
}

TEST(ImageMoveToBuffer, VolumeFieldsMoveWhenEveryBlockOwnsItsArray)
{
    ImageVolume<double> volume = VolumeWithFields();
    // One address per plane: the three blocks are separate allocations, and each must turn up as
    // the frame plane with the same z.
    std::vector<const void*> arrays;
    for (unsigned int z = 0; z < 3; ++z)
        arrays.push_back(volume.getPlane(z).GetScalarFields().Get<float>(QStringLiteral("f"))->begin());
    auto frame = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 3);
    DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *frame);
    for (unsigned int z = 0; z < 3; ++z) {
        EXPECT_EQ(PlaneMemory(*frame, "TS:f", z), arrays[z]);
        EXPECT_EQ(PlaneValues<int>(*frame, "TS:g", z), std::vector<int>(2, int(z) * 10));
        EXPECT_EQ(volume.getPlane(z).GetScalarFields().Get<float>(QStringLiteral("f"))->GetDataT().GetRawPointer(),
                  nullptr);
    }
    EXPECT_EQ(frame->GetComponentByName("TS:f")->GetScale(), Scale(0.5, 2.0, "K", "T"));
}

TEST(ImageMoveToBuffer, OneViewingBlockMakesEveryPlaneACopy)
{
    ImageVolume<double> volume = VolumeWithFields();
    std::vector<float> memory{7.0f, 8.0f};
    // Adding under an existing name replaces the field, so "f" on plane 1 is now a view of local
    // memory while planes 0 and 2 still own theirs.
    volume.getPlane(1).GetScalarFields().Add(
        QStringLiteral("f"), ScalarField<float>(2, 1, memory.data(), false, Mv::LinearScale()));
    auto frame = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 3);
    DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *frame);
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:f", 1), memory);
    // Ownership is decided for the field as a whole: one view on plane 1 means planes 0 and 2 are
    // copied too, and all three blocks keep their arrays.
    for (unsigned int z = 0; z < 3; ++z)
        EXPECT_NE(volume.getPlane(z).GetScalarFields().Get<float>(QStringLiteral("f"))->GetDataT().GetRawPointer(),
                  nullptr);
}

TEST(ImageMoveToBuffer, VolumeFieldsAreCheckedBeforeAnyMoves)
{
    // Shared by the failing cases: the frame must have gained no typed scalar, and the fields
    // still present in the volume must own their arrays. A check made while moving would fail
    // here, as earlier fields would already be gone.
    const auto expectUntouched = [](ImageVolume<double>& volume, const I_Frame& frame) {
        EXPECT_EQ(BufferApi::GetNumberOfFrameBoundTypedScalars(&frame), 0u);
        for (unsigned int z = 0; z < 3; ++z)
            for (const QString& name : volume.getPlane(z).GetScalarFields().GetNames())
                EXPECT_TRUE(volume.getPlane(z).GetScalarFields().Get(name)->GetData().HasOwnerShip());
        EXPECT_NE(volume.getPlane(0).GetScalarFields().Get<float>(QStringLiteral("f"))->begin(), nullptr);
    };
    {
        ImageVolume<double> volume = VolumeWithFields();
        // Plane 0 has "g" but plane 2 does not, so the component could not be filled for each z.
        volume.getPlane(2).GetScalarFields().Remove(QStringLiteral("g"));
        auto frame = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 3);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                      [&] { DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *frame); }),
                  QStringLiteral("Scalar field 'g' is not existing."));
        expectUntouched(volume, *frame);
    }
    {
        ImageVolume<double> volume = VolumeWithFields();
        // The opposite case: plane 1 has a field that plane 0 lacks. The names must agree in both
        // directions, otherwise "extra" would be dropped silently.
        volume.getPlane(1).GetScalarFields().Add(QStringLiteral("extra"));
        auto frame = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 3);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                      [&] { DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *frame); }),
                  QStringLiteral("Scalar field 'extra' is not existing."));
        expectUntouched(volume, *frame);
    }
    {
        ImageVolume<double> volume = VolumeWithFields();
        // The names agree here but the types do not: "g" is int on planes 0 and 1 and float on
        // plane 2. This surfaces as std::bad_cast, not as a failed verification.
        volume.getPlane(2).GetScalarFields().Add(QStringLiteral("g"), 1.0f);
        auto frame = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 3);
        EXPECT_THROW(DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *frame), std::bad_cast);
        expectUntouched(volume, *frame);
    }
    ImageVolume<double> volume = VolumeWithFields();
    // Width and height match, but the frame has two planes for a volume of three, so depth is part
    // of the size check.
    auto flat = NewFrame(BufferApi::DT_DOUBLE, 2, 1, 2);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::MoveScalarFieldsFromVolumeToFrame(volume, *flat); }),
              QStringLiteral("Size of volume and frame size must be equal!"));
}

TEST(ImageMoveToBuffer, UnsupportedPixelTypes)
{
    ForeignData rgb(2);
    // The delete frees the frame should the call return instead of raising, so a failing test does
    // not leak.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { delete DataObjects::CreateFrameFromImageData(std::move(rgb)); }),
              QStringLiteral("Unsupported image data type"));
    auto frame = NewFrame(BufferApi::DT_FLOAT, 1, 1, 1);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::MoveScalarFieldToFrame(rgb, *frame, QStringLiteral("x")); }),
              QStringLiteral("Unsupported image data type"));
}

} // namespace

} // namespace image_move_to_buffer_test_file
