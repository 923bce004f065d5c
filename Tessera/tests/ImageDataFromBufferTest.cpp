/*
 * Exercises the functions that turn a plane of a frame, or of one of its typed scalars, into image
 * data. Passing a buffer or frame as an lvalue gives a view onto the frame's memory, while passing
 * it through std::move asks for the memory itself. The tests build a small buffer, make such calls
 * and compare pointers, ownership flags and pixels on both sides. Refused calls are run through
 * RaisedBy, which yields the message to compare, and the planes are then checked to still have
 * their data.
 */
#include "PixelTestSupport.h"

#include "Tessera/ImageDataFromBuffer.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace image_data_from_buffer_test_file {

using DataObjects::GetImageData;
using DataObjects::GetImageDataFromTypedScalarT;
using DataObjects::GetImageDataT;
using DataObjects::ImageData;

namespace {

// One 3 x 2 unsigned short image frame of two planes, pixel (x, y) of plane z holding
// 100 z + 10 y + x, with the float typed scalar "q" holding 4.5 at (2, 1) of plane 1.
std::unique_ptr<BufferApi::I_Buffer> WordBuffer()
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(3, 2, 2, BufferApi::DT_WORD);
    for (unsigned z = 0; z < 2; ++z)
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x)
                frame->SetPixel(x, y, z, 100 * z + 10 * y + x);
    // The stored component name carries the "TS:" prefix, whereas the typed scalar functions are
    // given the bare "q".
    frame->AddComponent("TS:q", BufferApi::DT_FLOAT);
    frame->SetValue(frame->GetComponentIndex("TS:q"), 2, 1, 1, 4.5);
    return buffer;
}

// The reference cast throws std::bad_cast when the frame is not an image frame, so a wrong index
// cannot go unnoticed as a null pointer. The result must not be used once the buffer is destroyed.
BufferApi::I_FrameImage& FrameOf(BufferApi::I_Buffer& buffer, unsigned index = 0)
{
    return dynamic_cast<BufferApi::I_FrameImage&>(*buffer.GetFrame(index));
}

TEST(ImageDataFromBuffer, ViewsReadAndWriteThePlane)
{
    auto buffer = WordBuffer();
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    ImageData<unsigned short> view = GetImageDataT<unsigned short>(*buffer, 0, 1);
    EXPECT_FALSE(view.HasOwnerShip());
    EXPECT_EQ(view.GetRawPointer(), frame.GetImagePlaneData(1));
    // 112 is 100 * 1 + 10 * 1 + 2, so a mix-up of plane, row or column would give another value.
    EXPECT_EQ(view.GetPixel(2, 1), 112);
    view.SetPixel(0, 1, 7);
    EXPECT_EQ(frame.GetPixel(0, 1, 1), 7.0);

    ImageData<float> scalar = GetImageDataFromTypedScalarT<float>(frame, "q", 1);
    EXPECT_EQ(scalar.GetPixel(2, 1), 4.5f);
    EXPECT_FALSE(scalar.HasOwnerShip());

    // std::as_const selects the const form, whose result is a pointer to const.
    std::unique_ptr<const DataObjects::ImageDataVariant> erased = GetImageData(std::as_const(*buffer), 0, 0);
    EXPECT_EQ(erased->GetDataType(), DataObjects::DT_WORD);
    // Written after the view was made, so reading 55 below shows that the view shares memory
    // instead of holding a snapshot.
    frame.SetPixel(1, 0, 0, 55);
    EXPECT_EQ(DataObjects::ImageDataCast<unsigned short>(*erased).GetPixel(1, 0), 55);
}

TEST(ImageDataFromBuffer, RefusalsLeaveEveryPlaneItsMemory)
{
    auto buffer = WordBuffer();
    // This becomes frame 1, which exists but is not an image. The buffer then has two frames,
    // making index 2 the first one out of range.
    buffer->CreateVectorFrame2C(3, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        QString message;
    };
    // std::move is only a cast, so a call that throws before taking anything leaves buffer and
    // frame usable. The cases depend on this, as they all work on the same two objects.
    const Case cases[] = {
        {"float from 16-bit", [&] { GetImageDataT<float>(std::move(*buffer), 0, 0); },
         "Pixel-plane of given frame has not the required type"},
        {"frame index = count", [&] { GetImageDataT<unsigned short>(std::move(*buffer), 2, 0); },
         "Frame type is not image."},
        {"vector frame", [&] { GetImageDataT<unsigned short>(*buffer, 1, 0); }, "Frame type is not image."},
        {"type-erased vector frame", [&] { GetImageData(std::move(*buffer), 1, 0); }, "Frame type is not image."},
        {"plane index = count", [&] { GetImageDataT<unsigned short>(std::move(frame), 2); }, "Invalid plane-index 2"},
        {"missing typed scalar", [&] { GetImageDataFromTypedScalarT<float>(std::move(frame), "r", 0); },
         "No typed scalar of name 'r' found."},
        {"typed scalar plane", [&] { GetImageDataFromTypedScalarT<float>(std::move(frame), "q", 2); },
         "Invalid plane index 2"},
        {"typed scalar type", [&] { GetImageDataFromTypedScalarT<int>(std::move(frame), "q", 0); },
         "Pixel-plane of given frame has not the required type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.call), c.message) << c.what;
    // Checked once after all cases: a plane lost by any refused call would show up here as a null
    // pointer.
    for (unsigned z = 0; z < 2; ++z) {
        EXPECT_NE(frame.GetImagePlaneData(z), nullptr);
        EXPECT_NE(frame.GetPlane(frame.GetComponentIndex("TS:q"), z)->GetData(), nullptr);
    }
}

TEST(ImageDataFromBuffer, TypedScalarNamesArePrefixedAsTheyAre)
{
    // The name is neither trimmed nor changed in case, and an empty name yields the bare prefix.
    EXPECT_EQ(DataObjects::Private::GetTypedScalarName("isValid"), "TS:isValid");
    EXPECT_EQ(DataObjects::Private::GetTypedScalarName(""), "TS:");
    EXPECT_EQ(DataObjects::Private::GetTypedScalarName(" a B "), "TS: a B ");
}

TEST(ImageDataFromBuffer, TypeErasedFormsRefuseRgbBeforeLookingAtThePlane)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateRGBFrame(2, 2, 1);
    // The frame has a single plane, so plane 5 is invalid too. Getting the RGB message there shows
    // that the pixel type is tested before the plane index.
    const std::function<void()> calls[] = {
        [&] { GetImageData(*buffer, 0, 0); },
        [&] { GetImageData(*buffer, 0, 5); },
        [&] { GetImageData(std::move(*buffer), 0, 0); },
        [&] { GetImageData(std::as_const(FrameOf(*buffer)), 0); },
    };
    // Every call runs twice, so the moving form must also refuse without altering the buffer.
    for (const auto& call : calls) {
        // The base class itself, not a failed check.
        EXPECT_EQ(RaisedBy<RTE::Exception>(call), "BufferApi::DT_RGB not supported yet.");
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(call), "<other class: BufferApi::DT_RGB not supported yet.>");
    }
    EXPECT_NE(FrameOf(*buffer).GetImagePlaneData(0), nullptr);
}

TEST(ImageDataFromBuffer, TakeOverHandsThePlaneMemoryOverOnce)
{
    auto buffer = WordBuffer();
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    // The address has to be noted before the take-over, because the frame's plane returns null
    // afterwards.
    void* former = frame.GetImagePlaneData(1);
    std::unique_ptr<DataObjects::ImageDataVariant> taken = GetImageData(std::move(*buffer), 0, 1);
    auto& block = DataObjects::ImageDataCast<unsigned short>(*taken);
    EXPECT_TRUE(block.HasOwnerShip());
    EXPECT_EQ(block.GetRawPointer(), former);
    EXPECT_EQ(frame.GetImagePlaneData(1), nullptr);
    // Only the data leaves: the emptied plane keeps its width and still counts in the frame's
    // depth.
    EXPECT_EQ(frame.GetImagePlane(1)->GetWidth(), 3u);
    EXPECT_EQ(frame.GetSizeZ(), 2u);
    // With the data gone, a second take-over and a plain view are both refused, so no image data
    // is made around a null pointer.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageDataT<unsigned short>(std::move(frame), 1); }),
              "data-pointer is null");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageDataT<unsigned short>(frame, 1); }),
              "data-pointer is null");

    // The typed scalar has planes of its own, so plane 1 of "q" can still be taken after plane 1
    // of the image has gone.
    ImageData<float> scalar = GetImageDataFromTypedScalarT<float>(std::move(frame), "q", 1);
    EXPECT_TRUE(scalar.HasOwnerShip());
    // Destroying the buffer proves the ownership: both blocks must stay readable. The frame
    // reference dangles from here on.
    buffer.reset();
    EXPECT_EQ(block.GetPixel(2, 1), 112);
    EXPECT_EQ(scalar.GetPixel(2, 1), 4.5f);
}

TEST(ImageDataFromBuffer, TakingAPlaneOfASharedBlockCopiesIt)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    ASSERT_TRUE(buffer->CreateImageFrames(2, 2, BufferApi::DT_WORD, 3));
    // p runs through the four pixels row by row, so p = 3 is (1, 1), which holds 13 in frame 1.
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned p = 0; p < 4; ++p)
            FrameOf(*buffer, i).SetPixel(p % 2, p / 2, 0, 10 * i + p);
    void* former = FrameOf(*buffer, 1).GetImagePlaneData(0);
    ImageData<unsigned short> taken = GetImageDataT<unsigned short>(std::move(*buffer), 1, 0);
    // A different address shows a copy was made, yet the source plane is still emptied, just as
    // when memory is handed over directly.
    EXPECT_NE(taken.GetRawPointer(), former);
    EXPECT_EQ(FrameOf(*buffer, 1).GetImagePlaneData(0), nullptr);
    // Frames 0 and 2 must keep their values after this write and after the middle plane was taken.
    taken.SetPixel(0, 0, 999);
    for (unsigned i : {0u, 2u})
        for (unsigned p = 0; p < 4; ++p)
            EXPECT_EQ(FrameOf(*buffer, i).GetPixel(p % 2, p / 2, 0), 10.0 * i + p);
    buffer.reset();
    EXPECT_EQ(taken.GetPixel(1, 1), 13);
}

} // namespace

} // namespace image_data_from_buffer_test_file
