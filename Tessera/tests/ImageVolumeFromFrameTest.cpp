/*
 * Builds volumes from image frames, either as views that work on the frame's memory or by moving
 * the planes out, and checks who holds the memory afterwards. Buffer supplies a frame with known
 * voxel values, FrameOf gives access to it, and PlaneData shows by a null pointer that a plane has
 * been taken away. Refused calls are checked for their message and for leaving the planes in
 * place.
 */
#include "PixelTestSupport.h"

#include "Tessera/ImageVolumeFromFrame.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/PlaneMemory.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace image_volume_from_frame_test_file {

using DataObjects::GetImageVolume;
using DataObjects::GetImageVolumeT;
using DataObjects::ImageVolume;
using Mv::LinearScale;

namespace {

// Kept as std::string so that the braced lists in the loops below have a single element type
// together with std::string("TS:a").
const std::string pixel = BufferApi::I_FrameImage::COMPONENT_PIXEL;
const std::string mask = BufferApi::I_Frame::COMPONENT_MASK;

// A buffer whose frame 0 is a 3 x 2 x 3 unsigned short image (voxel (x, y, z) holding
// 100 z + 10 y + x) with a mask (all valid) and the float typed scalar "a" as asked, and
// whose frame 1 is a profile frame.
std::unique_ptr<BufferApi::I_Buffer> Buffer(bool withMaskAndScalar)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(3, 2, 3, BufferApi::DT_WORD);
    // The index p runs through a plane row by row: p = 5 is x = 2, y = 1, so in plane 2 that voxel
    // holds 200 + 10 + 2 = 212, the value the tests look up.
    for (unsigned z = 0; z < 3; ++z)
        for (unsigned p = 0; p < 6; ++p)
            frame->SetPixel(p % 3, p / 3, z, 100 * z + 10 * (p / 3) + p % 3);
    frame->SetScaleX(LinearScale(0.5, 1.0, "mm", "x"));
    if (withMaskAndScalar) {
        frame->AddMaskComponent();
        for (unsigned z = 0; z < 3; ++z)
            for (unsigned p = 0; p < 6; ++p)
                frame->SetValid(p % 3, p / 3, z, true);
        frame->AddComponent("TS:a", BufferApi::DT_FLOAT);
        // One value is set, at x = 1, y = 1 in the last plane, so reading it back through a volume
        // proves that the scalar planes are matched to the right z.
        frame->SetValue(frame->GetComponentIndex("TS:a"), 1, 1, 2, 2.5);
    }
    // This second frame makes index 2 the first one out of bounds and gives index 1 a frame of the
    // wrong kind.
    buffer->CreateProfileFrame(4, 1, BufferApi::DT_FLOAT);
    return buffer;
}

// The reference is valid only as long as the buffer lives. A frame of another kind makes the cast
// throw std::bad_cast.
BufferApi::I_FrameImage& FrameOf(BufferApi::I_Buffer& buffer)
{
    return dynamic_cast<BufferApi::I_FrameImage&>(*buffer.GetFrame(0));
}

void* PlaneData(const BufferApi::I_Frame& frame, const std::string& component, unsigned z)
{
    return frame.GetPlane(frame.GetComponentIndex(component), z)->GetData();
}

TEST(ImageVolumeFromFrame, BufferFormsCheckIndexAndFrameKind)
{
    auto buffer = Buffer(false);
    std::unique_ptr<BufferApi::I_Buffer> empty(BufferApi::CreateBuffer());
    struct Case
    {
        const char* what;
        std::function<void()> call;
        QString message;
    };
    // All cases share one buffer, and some pass it as an rvalue. std::move alone changes nothing,
    // so a refused call must leave the buffer intact for the cases after it; the check behind the
    // loop confirms this for the first pixel plane.
    const Case cases[] = {
        {"index = count", [&] { GetImageVolumeT<unsigned short>(*buffer, 2, false); }, "Frame index out of bounds"},
        {"empty buffer", [&] { GetImageVolume(std::as_const(*empty), 0); }, "Frame index out of bounds"},
        {"moved past the end", [&] { GetImageVolume(std::move(*buffer), 7, false); }, "Frame index out of bounds"},
        {"profile frame", [&] { GetImageVolumeT<float>(std::move(*buffer), 1, false); },
         "Frame type of buffer is not image"},
        {"profile frame erased", [&] { GetImageVolume(*buffer, 1, false); }, "Frame type of buffer is not image"},
        {"other pixel type", [&] { GetImageVolumeT<float>(std::move(*buffer), 0, false); },
         "Pixel-plane of given frame has not the required type"},
        {"mask required", [&] { GetImageVolume(*buffer, 0, true); }, "Frame requires a mask, but has no mask."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.call), c.message) << c.what;
    EXPECT_NE(PlaneData(FrameOf(*buffer), pixel, 0), nullptr);

    std::unique_ptr<BufferApi::I_Buffer> rgb(BufferApi::CreateBuffer());
    rgb->CreateRGBFrame(2, 2, 1);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetImageVolume(std::move(*rgb), 0, false); }),
              "RGB image volume is not supported.");
    // The RGB refusal raises the base class. Asking for the derived class makes RaisedBy wrap the
    // text in a marker, which shows that the two classes are told apart.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageVolume(*rgb, 0, false); }),
              "<other class: RGB image volume is not supported.>");
}

TEST(ImageVolumeFromFrame, AViewWritesIntoTheFrameAndSharesOneSetOfScales)
{
    auto buffer = Buffer(true);
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    ImageVolume<unsigned short> volume = GetImageVolumeT<unsigned short>(*buffer, 0, true);
    EXPECT_EQ(volume.GetDepth(), 3u);
    EXPECT_EQ(volume.GetVoxel(2, 1, 2), 212);
    EXPECT_FALSE(volume.HasOwnerShip());

    volume.SetMaskValid(1, 0, 2, false);
    volume.SetVoxel(0, 1, 1, 9);
    // The scale is changed through plane 2 alone, yet the frame and all three planes must report
    // factor 2, since they refer to the same scale object.
    volume.getPlane(2).GetScaleX().setFactor(2.0);
    EXPECT_EQ(static_cast<unsigned char*>(PlaneData(frame, mask, 2))[1], 0);
    // The mask was changed at z = 2, so the same pixel in plane 1 has to stay valid.
    EXPECT_TRUE(frame.IsValid(1, 0, 1));
    EXPECT_EQ(frame.GetPixel(0, 1, 1), 9.0);
    EXPECT_EQ(frame.GetScaleX().getFactor(), 2.0);
    for (unsigned z = 0; z < 3; ++z)
        EXPECT_EQ(volume.getPlane(z).GetScaleX().getFactor(), 2.0);
    EXPECT_EQ(volume.getPlane(2).GetScalarFields().Get<float>("a")->GetPixel(1, 1), 2.5f);
}

TEST(ImageVolumeFromFrame, AFrameWithoutMaskGivesAllValidMasksAndGainsNone)
{
    auto buffer = Buffer(false);
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    // The frame is passed as const and has no mask. The volume still answers mask queries and
    // accepts changes, but these stay in the volume and never create a mask component in the
    // frame.
    ImageVolume<unsigned short> volume = GetImageVolumeT<unsigned short>(std::as_const(frame));
    for (unsigned z = 0; z < 3; ++z)
        EXPECT_TRUE(volume.IsMaskValid(2, 1, z));
    volume.SetMaskValid(2, 1, 0, false);
    EXPECT_FALSE(volume.IsMaskValid(2, 1, 0));
    EXPECT_FALSE(frame.HasMask());
    EXPECT_EQ(GetImageVolume(std::as_const(*buffer), 0)->GetDataType(), DataObjects::DT_WORD);
}

TEST(ImageVolumeFromFrame, AMovedVolumeOutlivesTheBuffer)
{
    auto buffer = Buffer(true);
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    std::unique_ptr<DataObjects::ImageVolumeVariant> moved = GetImageVolume(std::move(*buffer), 0, false);
    auto& volume = dynamic_cast<ImageVolume<unsigned short>&>(*moved);
    EXPECT_TRUE(volume.HasOwnerShip());
    // After the move the frame still has its components, but their planes have no memory. These
    // checks must come before the buffer is reset, because the frame reference dangles from then
    // on.
    for (unsigned z = 0; z < 3; ++z)
        for (const std::string& component : {pixel, mask, std::string("TS:a")})
            EXPECT_EQ(PlaneData(frame, component, z), nullptr) << component << ' ' << z;
    // Scales are copied, not taken away: the frame keeps its own while the volume reports equal
    // ones below.
    EXPECT_EQ(frame.GetScaleX(), LinearScale(0.5, 1.0, "mm", "x"));
    buffer.reset();
    EXPECT_EQ(volume.GetVoxel(2, 1, 2), 212);
    EXPECT_TRUE(volume.IsMaskValid(1, 0, 2));
    EXPECT_EQ(volume.GetScaleX(), LinearScale(0.5, 1.0, "mm", "x"));
    EXPECT_EQ(volume.getPlane(2).GetScalarFields().Get<float>("a")->GetPixel(1, 1), 2.5f);
}

TEST(ImageVolumeFromFrame, ARefusedMoveLeavesEveryPlaneInPlace)
{
    auto buffer = Buffer(true);
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    // The last plane of the typed scalar has lost its memory: the move fails there.
    BufferApi::FreePlaneMemory(BufferApi::DT_FLOAT, frame.GetComponentByName("TS:a")->GetPlane(2)->ReleaseData());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageVolumeT<unsigned short>(std::move(frame), false); }),
              "data-pointer is null");
    // Pixel and mask planes are intact although the failure lies in the last scalar plane. A move
    // that gave up planes one by one, without restoring them, would leave null pointers here. The
    // typed scalar is checked separately, as its plane 2 is null from the setup.
    for (unsigned z = 0; z < 3; ++z)
        for (const std::string& component : {pixel, mask})
            EXPECT_NE(PlaneData(frame, component, z), nullptr) << component << ' ' << z;
    EXPECT_NE(PlaneData(frame, "TS:a", 0), nullptr);
}

TEST(ImageVolumeFromFrame, TheErasedFormsGiveTheFramesPixelType)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(2, 2, 2, BufferApi::DT_FLOAT);
    EXPECT_EQ(GetImageVolume(*buffer, 0, false)->GetDataType(), DataObjects::DT_FLOAT);
    // The frame has no mask, yet true is accepted here, whereas the view form refuses it with an
    // exception. The preceding view has already been destroyed and must have left the planes in
    // place for this move.
    EXPECT_EQ(GetImageVolume(std::move(*buffer), 0, true)->GetDataType(), DataObjects::DT_FLOAT);
}

} // namespace

} // namespace image_volume_from_frame_test_file
