/*
 * Tests the way between Stratum buffers and typed image buffers in both directions. From a
 * modifiable buffer one gets a view on its memory, from a moved one an image buffer that takes
 * over the planes, and from a constant one a read-only result. CreateBufferFromImageBuffer leads
 * back, by copy or by move. NumberedBuffer supplies pixels whose value tells their frame, plane
 * and position, and comparisons of plane addresses show whether memory was handed over or copied.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"

#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace image_buffer_from_buffer_test_file {

using BufferApi::I_Buffer;
using BufferApi::I_FrameImage;
using DataObjects::ImageBufferVariant;

namespace {

const std::string pixel = I_FrameImage::COMPONENT_PIXEL;

// Puts the raw pointer from CreateBuffer under ownership at once, so a failing assertion does not
// leak the buffer.
std::unique_ptr<I_Buffer> NewBuffer()
{
    return std::unique_ptr<I_Buffer>(BufferApi::CreateBuffer());
}

// Frames of unsigned short whose pixel k of plane z of frame i holds 1000 i + 100 z + k.
std::unique_ptr<I_Buffer> NumberedBuffer(const std::vector<Math::Size3T<unsigned int>>& sizes)
{
    auto buffer = NewBuffer();
    for (unsigned int i = 0; i < sizes.size(); ++i) {
        I_FrameImage* frame = buffer->CreateImageFrame(sizes[i].width, sizes[i].height, sizes[i].depth, BufferApi::DT_WORD);
        for (unsigned int z = 0; z < sizes[i].depth; ++z) {
            auto* data = static_cast<unsigned short*>(frame->GetImagePlaneData(z));
            // k runs along the rows, so pixel (x, y) has k = y * width + x. Values identify a
            // pixel only while a plane has at most 100 pixels and a frame at most ten planes; the
            // 64 x 32 frame below exceeds that, but its test reads no pixels.
            for (unsigned int k = 0; k < sizes[i].width * sizes[i].height; ++k)
                data[k] = static_cast<unsigned short>(1000 * i + 100 * z + k);
        }
    }
    return buffer;
}

// Runs each refused kind of buffer through the listed calls and compares the message. The untyped
// and the typed functions report a buffer without frames in different words, so both have their
// own row.
TEST(ImageBufferFromBuffer, RefusedBuffers)
{
    using Call = std::function<void(I_Buffer&)>;
    struct
    {
        const char* name;
        // A factory rather than a buffer, because each call needs a fresh one.
        std::function<std::unique_ptr<I_Buffer>()> buffer;
        std::vector<Call> calls;
        const char* message;
        // True where the error is an RTE::Exception but not the more special VerificationFailed.
        bool baseClass;
    } cases[] = {
        {"no frames",
         NewBuffer,
         {[](I_Buffer& b) { DataObjects::GetImageBuffer(b, false); },
          [](I_Buffer& b) { DataObjects::GetImageBuffer(std::move(b), false); },
          [](I_Buffer& b) { DataObjects::GetImageBuffer(static_cast<const I_Buffer&>(b)); }},
         "Given buffer has no frames",
         false},
        {"no frames, typed",
         NewBuffer,
         {[](I_Buffer& b) { DataObjects::GetImageBufferT<float>(b, false); },
          [](I_Buffer& b) { DataObjects::GetImageBufferT<float>(std::move(b), false); },
          [](I_Buffer& b) { DataObjects::GetImageBufferT<float>(static_cast<const I_Buffer&>(b)); }},
         "Image volume list is empty",
         false},
        {"RGB frame 0",
         [] {
             auto b = NewBuffer();
             b->CreateRGBFrame(2, 2, 1);
             return b;
         },
         {[](I_Buffer& b) { DataObjects::GetImageBuffer(b, false); },
          [](I_Buffer& b) { DataObjects::GetImageBuffer(std::move(b), false); }},
         "RGB ImageBuffer is not supported.",
         true},
        {"float after unsigned short",
         [] {
             // Frame 0 sets the pixel type, unsigned short, and the float frame after it does not
             // match.
             auto b = NumberedBuffer({{2, 2, 1}});
             b->CreateImageFrame(2, 2, 1, BufferApi::DT_FLOAT);
             return b;
         },
         {[](I_Buffer& b) { DataObjects::GetImageBuffer(b, false); },
          [](I_Buffer& b) { DataObjects::GetImageBuffer(std::move(b), false); }},
         "Pixel-plane of given frame has not the required type",
         false},
        {"profile frame",
         [] {
             // Frame 0 is a valid image, so the refusal has to come from looking at the later
             // frame.
             auto b = NumberedBuffer({{2, 2, 1}});
             b->CreateProfileFrame(4, 1, BufferApi::DT_WORD);
             return b;
         },
         {[](I_Buffer& b) { DataObjects::GetImageBuffer(b, false); },
          [](I_Buffer& b) { DataObjects::GetImageBuffer(std::move(b), false); }},
         "Frame of buffer is not from type image!",
         false},
        {"mask required",
         [] { return NumberedBuffer({{2, 2, 1}}); },
         {[](I_Buffer& b) { DataObjects::GetImageBuffer(b, true); }},
         "Frame requires a mask, but has no mask.",
         false},
    };
    for (const auto& c : cases)
        for (const Call& call : c.calls) {
            auto buffer = c.buffer();
            // Addresses of the first plane of each frame, taken before the call to compare with
            // afterwards.
            std::vector<const void*> planes;
            for (unsigned int i = 0; i < buffer->GetNumberOfFrames(); ++i)
                planes.push_back(buffer->GetFrame(i)->GetPlane(0, 0)->GetData());
            const QString raised = c.baseClass ? RaisedBy<RTE::Exception>([&] { call(*buffer); })
                                               : RaisedBy<RTE::VerificationFailed>([&] { call(*buffer); });
            EXPECT_EQ(raised, QString::fromUtf8(c.message)) << c.name;
            if (c.baseClass) {
                // Calls again on the same buffer, expecting VerificationFailed this time. RaisedBy
                // reports an exception of another class in the form "<other class: ...>", which
                // proves that the error is not a VerificationFailed.
                EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { call(*buffer); }),
                          QStringLiteral("<other class: ") + QString::fromUtf8(c.message) + QStringLiteral(">"));
            }
            // A refused move leaves every frame its memory.
            for (unsigned int i = 0; i < buffer->GetNumberOfFrames(); ++i)
                EXPECT_EQ(buffer->GetFrame(i)->GetPlane(0, 0)->GetData(), planes[i]) << c.name;
        }
}

// The buffer has no masks, and the overloads for constant buffers accept it without taking a mask
// flag. In the 2 x 2 frame, voxel (1, 1) is k = 1 * 2 + 1 = 3.
TEST(ImageBufferFromBuffer, ConstBuffersNeverRequireMasks)
{
    const auto buffer = NumberedBuffer({{2, 2, 1}});
    const I_Buffer& constant = *buffer;
    const std::unique_ptr<const ImageBufferVariant> view = DataObjects::GetImageBuffer(constant);
    EXPECT_EQ(view->getFrameCount(), 1u);
    const DataObjects::ImageBuffer<unsigned short> typed = DataObjects::GetImageBufferT<unsigned short>(constant);
    EXPECT_EQ(typed.getFrame(0).GetVoxel(1, 1, 0), 3);
}

// Frames may differ in width, height and depth as long as their pixel type agrees; only the size
// query reports the difference.
TEST(ImageBufferFromBuffer, FramesOfDifferentSizes)
{
    auto buffer = NumberedBuffer({{64, 32, 1}, {16, 16, 2}});
    const auto imageBuffer = DataObjects::GetImageBuffer(*buffer, false);
    EXPECT_EQ(imageBuffer->GetDataType(), DataObjects::DT_WORD);
    EXPECT_EQ(imageBuffer->getFrameCount(), 2u);
    EXPECT_FALSE(imageBuffer->AllVolumesHaveSameSize());
}

TEST(ImageBufferFromBuffer, ViewWritesIntoTheBuffer)
{
    auto buffer = NumberedBuffer({{3, 2, 1}, {3, 2, 2}});
    auto view = DataObjects::GetImageBufferT<unsigned short>(*buffer, false);
    view.getFrame(1).SetVoxel(2, 1, 0, 7);
    // Voxel (2, 1) of a frame 3 wide lies at 1 * 3 + 2 = 5 in the plane. The buffer's own memory
    // must show the 7 written through the view.
    EXPECT_EQ(PlaneValues<unsigned short>(*buffer->GetFrame(1), pixel, 0)[5], 7);
    // The global attributes of a view are those of the buffer as well, so a write to them arrives
    // there.
    view.GetGlobalAttributes().setAttributeValue("Global", 5);
    EXPECT_TRUE(DataObjects::BufferAttributes(*buffer).contains("Global"));
}

TEST(ImageBufferFromBuffer, MoveTakesThePlanesAndCopiesTheAttributes)
{
    auto buffer = NumberedBuffer({{3, 2, 2}, {3, 2, 1}});
    DataObjects::BufferAttributes(*buffer).setAttributeValue("Before", 1);
    // Plane 1 of frame 0; the same address must turn up in the image buffer, which shows that no
    // pixels were copied.
    const void* plane = buffer->GetFrame(0)->GetPlane(0, 1)->GetData();
    const auto moved = DataObjects::GetImageBuffer(std::move(*buffer), false);
    auto& typed = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*moved);
    EXPECT_EQ(typed.getFrame(0).getPlane(1).GetRawPointer(), plane);
    EXPECT_TRUE(typed.GetGlobalAttributes().contains("Before"));
    // Unlike the pixels, the attributes are a copy after the move: "Before" came along, but
    // "After" must not reach the old buffer.
    typed.GetGlobalAttributes().setAttributeValue("After", 2);
    EXPECT_FALSE(DataObjects::BufferAttributes(*buffer).contains("After"));
    // Destroying the source before reading proves that the planes now belong to the image buffer.
    // Pixel 4 of plane 1 in frame 0 is 100 + 4 = 104, and pixel 3 of frame 1 is 1000 + 3 = 1003.
    buffer.reset();
    EXPECT_EQ(typed.getFrame(0).GetVoxel(4 % 3, 4 / 3, 1), 104);
    EXPECT_EQ(typed.getFrame(1).GetVoxel(0, 1, 0), 1003);
}

TEST(ImageBufferFromBuffer, ThereAndBack)
{
    DataObjects::ImageBuffer<float> imageBuffer(Math::Size3T<unsigned int>(4, 3, 2), 3, 1.5f, true);
    // One marked voxel in the last frame and one invalid mask pixel in the middle one reveal
    // frames, planes or masks that get mixed up on the round trip.
    imageBuffer.getFrame(2).SetVoxel(3, 2, 1, -8.0f);
    imageBuffer.getFrame(1).SetMaskValid(0, 0, 0, false);
    imageBuffer.GetGlobalAttributes().setAttributeValue("Global", 9);

    // With the flag false the masks are dropped, although frame 1 has an invalid pixel; with true,
    // each frame gets one, even where all pixels are valid.
    const auto plain = DataObjects::CreateBufferFromImageBuffer(imageBuffer, false);
    ASSERT_EQ(plain->GetNumberOfFrames(), 3u);
    EXPECT_FALSE(plain->GetFrame(0)->HasMask());
    EXPECT_TRUE(DataObjects::BufferAttributes(*plain).contains("Global"));

    const auto masked = DataObjects::CreateBufferFromImageBuffer(imageBuffer, true);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_TRUE(masked->GetFrame(i)->HasMask());
    // No mask is demanded here, yet the masks that exist must still be carried over, as the check
    // of frame 1 shows.
    const auto back = DataObjects::GetImageBuffer(std::move(*masked), false);
    auto& typed = dynamic_cast<DataObjects::ImageBuffer<float>&>(*back);
    ASSERT_EQ(typed.getFrameCount(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(typed.getFrame(i).GetSize().width, 4u);
        EXPECT_EQ(typed.getFrame(i).GetSize().height, 3u);
        EXPECT_EQ(typed.getFrame(i).GetDepth(), 2u);
    }
    EXPECT_EQ(typed.getFrame(2).GetVoxel(3, 2, 1), -8.0f);
    EXPECT_EQ(typed.getFrame(0).GetVoxel(0, 0, 0), 1.5f);
    EXPECT_FALSE(typed.getFrame(1).IsMaskValid(0, 0, 0));
    EXPECT_EQ(typed.GetGlobalAttributes().attributeValue("Global").value<int>(), 9);
}

TEST(ImageBufferFromBuffer, MoveBackHandsOverTheVolumesMemory)
{
    DataObjects::ImageBuffer<int> imageBuffer(Math::Size3T<unsigned int>(2, 2, 2), 2, 4, true);
    const void* plane = imageBuffer.getFrame(1).getPlane(1).GetRawPointer();
    const auto buffer = DataObjects::CreateBufferFromImageBuffer(std::move(imageBuffer), false);
    EXPECT_EQ(buffer->GetFrame(1)->GetPlane(0, 1)->GetData(), plane);
    // The move takes the memory of the volumes but does not remove the frames from the source.
    EXPECT_EQ(imageBuffer.getFrameCount(), 2u);

    // An image buffer without frames is accepted in this direction and gives a buffer without
    // frames that still has the global attributes.
    const auto empty = DataObjects::ImageBuffer<double>::CreateEmptyImageBuffer();
    empty->GetGlobalAttributes().setAttributeValue("Only", 1);
    const auto none = DataObjects::CreateBufferFromImageBuffer(*empty, true);
    EXPECT_EQ(none->GetNumberOfFrames(), 0u);
    EXPECT_TRUE(DataObjects::BufferAttributes(*none).contains("Only"));
}

} // namespace

} // namespace image_buffer_from_buffer_test_file
