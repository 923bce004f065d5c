/*
 * Checks the two ways in which an image volume becomes a frame or a buffer: copying, and moving,
 * which hands owned plane memory over to the frame. SampleVolume supplies a volume with distinct
 * voxel values, and ExpectVolumeInFrame compares pixels, the scalar field and scales for both
 * ways, leaving masks and attributes to the tests. Addresses are compared to tell a move from a
 * copy, since the values look the same after either. A refused conversion must be noticed before
 * anything is written to the frame or released from the volume.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ImageVolumeToFrame.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/TypedScalarComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace image_volume_to_frame_test_file {

using BufferApi::I_Frame;
using BufferApi::I_FrameImage;
using DataObjects::Image;
using DataObjects::ImageData;
using DataObjects::ImageVolume;

namespace {

// 3 x 2 x 2 of unsigned short: voxel (x, y, z) = 1 + x + 3 y + 6 z; voxel (2, 1, 1)
// invalid, plane 0's mask never made; scales and attribute "Volume" of its own; a field "s".
ImageVolume<unsigned short> SampleVolume()
{
    std::vector<std::unique_ptr<Image<unsigned short>>> planes;
    for (unsigned int z = 0; z < 2; ++z) {
        ImageData<unsigned short> data(3, 2);
        // The index runs row by row, k = x + 3 y. Voxel (2, 1, 1) thus has k = 5 and holds 1 + 5 +
        // 6 = 12.
        for (unsigned int k = 0; k < 6; ++k)
            data[k] = static_cast<unsigned short>(1 + k + 6 * z);
        planes.push_back(std::make_unique<Image<unsigned short>>(std::move(data)));
        // The field is 1 throughout plane 0 and 2 throughout plane 1, so exchanged planes would be
        // noticed.
        planes.back()->GetScalarFields().Add(QStringLiteral("s"), float(z + 1));
    }
    ImageVolume<unsigned short> volume(std::move(planes));
    // Mask, scales and attribute are set after construction, through the volume, so the planes
    // still agree while the constructor compares them. The invalid voxel is the last of its plane,
    // hence the single 0 at the end of the expected mask bytes.
    volume.SetMaskValid(2, 1, 1, false);
    volume.SetScaleX(Scale(2.0, 1.0, "mm", "X"));
    volume.SetScaleZ(Scale(0.5, 3.0, "mm", "Z"));
    volume.SetScaleI(Scale(1.5, 0.0, "counts", "I"));
    volume.GetAttributes().setAttributeValue("Volume", 3);
    return volume;
}

// Works for the values of SampleVolume only: the loops assume 2 planes of 6 pixels, and the pixels
// are checked against the formula, not against the volume.
void ExpectVolumeInFrame(const ImageVolume<unsigned short>& volume, const I_Frame& frame)
{
    for (unsigned int z = 0; z < 2; ++z) {
        const auto values = PlaneValues<unsigned short>(frame, PixelComponent, z);
        for (unsigned int k = 0; k < 6; ++k)
            EXPECT_EQ(values[k], 1 + k + 6 * z) << z << ':' << k;
        // The scalar field "s" of the volume is found in the frame as a component named "TS:s".
        EXPECT_EQ(PlaneValues<float>(frame, "TS:s", z), std::vector<float>(6, float(z + 1)));
    }
    EXPECT_EQ(frame.GetScaleX(), volume.GetScaleX());
    EXPECT_EQ(frame.GetScaleY(), volume.GetScaleY());
    EXPECT_EQ(frame.GetScaleZ(), volume.GetScaleZ());
    EXPECT_EQ(frame.GetScaleI(), volume.GetScaleI());
}

TEST(ImageVolumeToFrame, CopyIntoFrameReplacesAttributesAndWritesMasks)
{
    const ImageVolume<unsigned short> volume = SampleVolume();
    auto frame = NewFrame(BufferApi::DT_WORD, 3, 2, 2);
    // The frame starts with a mask component and an attribute of its own, so that the copy has
    // something to overwrite and "Old" has something to disappear from.
    frame->AddMaskComponent({});
    DataObjects::BufferAttributes(*frame).setAttributeValue("Old", 1);
    DataObjects::CopyImageVolumeToFrame(volume, *frame);
    ExpectVolumeInFrame(volume, *frame);
    // Plane 0 of the volume has no invalid voxel, and the frame's mask plane must still be
    // written, with ones.
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 0), std::vector<unsigned char>(6, 1));
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 1), (std::vector<unsigned char>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(AttributeNames(*frame), std::vector<std::string>{"Volume"});

    // The copy adds no mask component: a frame without one stays without, even though the volume
    // has an invalid voxel.
    auto bare = NewFrame(BufferApi::DT_WORD, 3, 2, 2);
    DataObjects::CopyImageVolumeToFrame(volume, *bare);
    EXPECT_FALSE(bare->HasMask());
}

TEST(ImageVolumeToFrame, RefusedCopiesWriteNothing)
{
    const ImageVolume<unsigned short> volume = SampleVolume();
    struct
    {
        // A factory instead of a frame, as each case needs a fresh one. The 4 x 3 x 3 frame
        // differs in all three extents and is reported for its width, so the width is checked
        // ahead of height and depth.
        std::function<std::unique_ptr<I_FrameImage>()> frame;
        const char* message;
    } cases[] = {
        {[] { return NewFrame(BufferApi::DT_WORD, 3, 2, 3); }, "Image volume field and image frame have different depth"},
        {[] { return NewFrame(BufferApi::DT_WORD, 4, 3, 3); }, "Image volume field and image frame have different width"},
        {[] { return NewFrame(BufferApi::DT_WORD, 3, 3, 2); }, "Image volume field and image frame have different height"},
        {[] { return NewFrame(BufferApi::DT_FLOAT, 3, 2, 2); }, "Pixel-plane of given frame has not the required type!"},
        {[] {
             auto frame = NewFrame(BufferApi::DT_WORD, 3, 2, 2);
             // The volume has no field "gone", so copying would mean removing it from the frame,
             // which is refused for frames of several planes.
             BufferApi::CreateTypedScalarInFrame(frame.get(), "gone", BufferApi::DT_FLOAT);
             return frame;
         },
         "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported."},
    };
    for (const auto& c : cases) {
        auto frame = c.frame();
        frame->AddMaskComponent({});
        DataObjects::BufferAttributes(*frame).setAttributeValue("Old", 1);
        // Cloned after mask and attribute were added, so the comparison below also notices an
        // attribute or mask that changed before the refusal.
        const std::unique_ptr<I_Frame> before(frame->Clone(true));
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::CopyImageVolumeToFrame(volume, *frame); }),
                  QString::fromUtf8(c.message));
        EXPECT_TRUE(frame->IsEqual(before.get())) << c.message;
        EXPECT_EQ(frame->GetScaleI(), before->GetScaleI()) << c.message;
    }
}

TEST(ImageVolumeToFrame, NewFrameOfCopies)
{
    const ImageVolume<unsigned short> volume = SampleVolume();
    // The flag decides about the mask: with false the frame has none, although voxel (2, 1, 1) is
    // invalid.
    std::unique_ptr<I_FrameImage> plain(DataObjects::CreateFrameFromImageVolume(volume, false));
    EXPECT_FALSE(plain->HasMask());
    ExpectVolumeInFrame(volume, *plain);
    // A different address proves that the frame got memory of its own and the volume was left with
    // its pixels.
    EXPECT_NE(PlaneMemory(*plain, PixelComponent, 0), volume.getPlane(0).GetRawPointer());

    std::unique_ptr<I_FrameImage> masked(DataObjects::CreateFrameFromImageVolume(volume, true));
    EXPECT_EQ(PlaneValues<unsigned char>(*masked, MaskComponent, 1), MaskBytes(volume.getPlane(1).GetMask()));
    EXPECT_EQ(PlaneValues<unsigned char>(*masked, MaskComponent, 0), std::vector<unsigned char>(6, 1));
    EXPECT_EQ(AttributeNames(*masked), std::vector<std::string>{"Volume"});

    const auto buffer = DataObjects::CreateBufferFromImageVolume(volume, true);
    // Both planes go into one frame, not into one frame each. The two assertions stop the test
    // before a missing frame or a failed cast is dereferenced.
    ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
    const auto* frame = dynamic_cast<const I_FrameImage*>(buffer->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetDataType(), BufferApi::DT_WORD);
    EXPECT_TRUE(frame->IsEqual(masked.get()));
}

TEST(ImageVolumeToFrame, MoveTakesOwnedPixelsMasksAndFields)
{
    ImageVolume<unsigned short> volume = SampleVolume();
    // The addresses have to be taken before the move, because afterwards the volume no longer has
    // the pixels.
    std::vector<const void*> pixels;
    std::vector<const void*> masks;
    std::vector<const void*> fields;
    for (unsigned int z = 0; z < 2; ++z) {
        pixels.push_back(volume.getPlane(z).GetRawPointer());
        masks.push_back(volume.getPlane(z).GetMask().GetRawPointer());
        fields.push_back(volume.getPlane(z).GetScalarFields().Get<float>(QStringLiteral("s"))->begin());
    }
    // A second sample serves as the reference, since the first gives its contents away.
    const ImageVolume<unsigned short> expected = SampleVolume();
    std::unique_ptr<I_FrameImage> frame(DataObjects::CreateFrameFromImageVolume(std::move(volume), true));
    ExpectVolumeInFrame(expected, *frame);
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 1), (std::vector<unsigned char>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(AttributeNames(*frame), std::vector<std::string>{"Volume"});
    for (unsigned int z = 0; z < 2; ++z) {
        // Equal addresses for pixels, mask and field show that memory was handed over and not
        // copied. The volume still has its planes afterwards, but their pixel pointers are null.
        EXPECT_EQ(PlaneMemory(*frame, PixelComponent, z), pixels[z]);
        EXPECT_EQ(PlaneMemory(*frame, MaskComponent, z), masks[z]);
        EXPECT_EQ(PlaneMemory(*frame, "TS:s", z), fields[z]);
        EXPECT_EQ(volume.getPlane(z).GetRawPointer(), nullptr);
    }
}

TEST(ImageVolumeToFrame, MoveCopiesWhatAnyPlaneDoesNotOwn)
{
    std::vector<unsigned short> memory(6, 5);
    std::vector<std::unique_ptr<Image<unsigned short>>> planes;
    // Plane 0 owns its pixels while plane 1 views the vector, whose memory a frame cannot take
    // over.
    planes.push_back(std::make_unique<Image<unsigned short>>(3, 2, true));
    planes.push_back(std::make_unique<Image<unsigned short>>(memory.data(), 3, 2, false, true));
    ImageVolume<unsigned short> volume(std::move(planes));
    const void* ownedMask = volume.getPlane(0).GetMask().GetRawPointer();
    const void* ownedPixels = volume.getPlane(0).GetRawPointer();

    const auto buffer = DataObjects::CreateBufferFromImageVolume(std::move(volume), true);
    const I_Frame& frame = *buffer->GetFrame(0);
    // One plane that is not owned makes the pixels of both be copied. Plane 0 therefore keeps its
    // address in the volume even though it could have been moved.
    EXPECT_NE(PlaneMemory(frame, PixelComponent, 0), ownedPixels);
    EXPECT_EQ(volume.getPlane(0).GetRawPointer(), ownedPixels);
    EXPECT_EQ(PlaneValues<unsigned short>(frame, PixelComponent, 1), memory);
    EXPECT_EQ(volume.getPlane(1).GetRawPointer(), memory.data());
    // Masks are decided on their own: both planes own theirs.
    EXPECT_EQ(PlaneMemory(frame, MaskComponent, 0), ownedMask);
}

TEST(ImageVolumeToFrame, MoveRefusesFieldsBeforeReleasingAnything)
{
    ImageVolume<unsigned short> volume = SampleVolume();
    // Adding a field after construction passes by the name comparison of the constructor, so plane
    // 1 now has a field that plane 0 lacks.
    volume.getPlane(1).GetScalarFields().Add(QStringLiteral("late"));
    // The delete frees the frame in case no exception comes, so a failing test does not leak it.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { delete DataObjects::CreateFrameFromImageVolume(std::move(volume), true); }),
              QStringLiteral("Scalar field 'late' is not existing."));
    // Had plane 0 been released before the fields of plane 1 were checked, its pointer would be
    // null here.
    for (unsigned int z = 0; z < 2; ++z) {
        EXPECT_NE(volume.getPlane(z).GetRawPointer(), nullptr);
        EXPECT_NE(volume.getPlane(z).GetMask().GetRawPointer(), nullptr);
    }
}

} // namespace

} // namespace image_volume_to_frame_test_file
