/*
 * Checks vector volumes and vector buffers that lie over the frames of a buffer, and the copies
 * made from buffer to vectors and back. A view owns nothing, so vectors, scales and attributes
 * written through it are read back from the frame itself, while the grids of a buffer view reach
 * the frames only when the view is destroyed. Many tests build their frames with VectorFrames,
 * write through one side and read through the other with Value. Refusals go through RaisedBy, and
 * several are followed by a check that the target kept its content.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolumeFromBuffer.h"
#include "Tessera/VectorVolumeToBuffer.h"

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
#include <utility>

namespace vector_volume_in_buffer_test_file {

using DataObjects::GetVectorVolume;
using DataObjects::VectorBuffer;
using DataObjects::VectorVolume;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

// The cast gives null for a frame without vectors and the result is dereferenced at once, so pass
// only the index of a vector frame.
BufferApi::I_FrameVector& VectorFrame(const BufferApi::I_Buffer& buffer, unsigned int index)
{
    return *dynamic_cast<BufferApi::I_FrameVector*>(buffer.GetFrame(index));
}

// A buffer of vector frames of the given plane counts, 2 x 1 positions, grid 8 in every axis.
std::unique_ptr<BufferApi::I_Buffer> VectorFrames(std::initializer_list<unsigned int> depths)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int depth : depths) {
        // The frame is set up completely before AddFrame hands it over; nothing here deletes it
        // afterwards. The list {1, 2} gives two frames, one plane deep and two planes deep.
        auto* frame = BufferApi::CreateVectorFrame2C(2, 1, depth, 1);
        frame->SetGridX(8);
        frame->SetGridY(8);
        frame->SetGridZ(8);
        buffer->AddFrame(frame);
    }
    return buffer;
}

// The buffer holds a three-plane vector frame and then an image frame. Index 0 can be viewed,
// index 1 exists but has no vectors, and index 2 is past the end, so the two failures differ in
// exception type as well as in text.
TEST(VectorVolumeInBuffer, ViewOfAFrame)
{
    const auto buffer = VectorFrames({3});
    buffer->CreateImageFrame(2, 1, 1, BufferApi::DT_WORD);
    VectorVolume view = GetVectorVolume(*buffer, 0);
    EXPECT_EQ(view.GetDepth(), 3u);
    EXPECT_EQ(view.GetGridZ(), 8u);
    EXPECT_FALSE(view.HasOwnerShip());
    // U0 is read back as the x part of the vector: 4 at position 1 of plane 2, directly in the
    // frame and without any write-back step.
    view.SetVector(1, 0, 2, Vec(4.0f, 5.0f, 0.0f));
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 1, 0, 2), 4.0);
    view.SetScaleZ(LinearScale(3.0, 0.0, QStringLiteral("mm"), QString()));
    EXPECT_EQ(buffer->GetFrame(0)->GetScaleZ().getFactor(), 3.0);
    // An attribute set on plane 2 shows up on the frame, because the planes of a view use the
    // attributes of the one frame below them.
    view.getPlane(2).GetAttributes().setAttributeValue("Through2", 1);
    EXPECT_TRUE(DataObjects::BufferAttributes(*buffer->GetFrame(0)).contains("Through2"));

    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { GetVectorVolume(*buffer, 2); }), "frameIndex");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetVectorVolume(*buffer, 1); }),
              "Buffer contains no vector-frame(s)");
}

// A view cannot resize the frame it lies on, so copy and move assignment accept only a source of
// equal size. Each refusal must leave both the frame and the shape of the view as they were.
TEST(VectorVolumeInBuffer, AssignmentIntoAViewKeepsItsShape)
{
    const auto buffer = VectorFrames({2});
    VectorVolume view = GetVectorVolume(*buffer, 0);
    view.SetVector(0, 0, 0, Vec(1.0f, 1.0f, 0.0f));
    // Three positions wide against two in the view; the move below fails on depth instead, 3
    // against 2.
    const VectorVolume larger(3, 1, 2, 8, 8, 8, false, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = larger; }),
              "Assignment of non owning vector volume with different size not possible");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = VectorVolume(2, 1, 3, 8, 8, 8, false, 1); }),
              "Move of a vector volume into a non owning vector volume of different size not possible");
    // The 1 written before the two refused assignments is still there, so neither of them cleared
    // or partly filled the frame.
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 0, 0, 0), 1.0);
    EXPECT_EQ(view.GetDepth(), 2u);

    // The size matches the view but the grid is 4 instead of 8, which shows below whether the move
    // carries the grid along.
    VectorVolume same(2, 1, 2, 4, 4, 4, false, 1);
    same.SetVector(1, 0, 1, Vec(6.0f, 6.0f, 0.0f));
    same.GetAttributes().setAttributeValue("Moved", 1);
    // Moving into a view transfers content into the frame instead of exchanging planes, so the
    // view stays non-owning. The vector at (0, 0, 0) drops from 1 to 0 because the whole volume is
    // written, including positions the source never set.
    view = std::move(same);
    EXPECT_FALSE(view.HasOwnerShip());
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 1, 0, 1), 6.0);
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 0, 0, 0), 0.0);
    EXPECT_TRUE(DataObjects::BufferAttributes(*buffer->GetFrame(0)).contains("Moved"));
    EXPECT_EQ(view.GetGridZ(), 4u);
}

TEST(VectorVolumeInBuffer, CopyIntoAFrame)
{
    std::unique_ptr<BufferApi::I_FrameVector3C> frame(BufferApi::CreateVectorFrame3C(2, 1, 2, 1));
    // Each volume differs from the 2 x 1 x 2 frame with three components and one choice in a
    // single property, so the message tells which check refused it.
    const std::vector<std::pair<VectorVolume, QString>> cases = {
        {VectorVolume(2, 1, 2, 8, 8, 8, false, 1), "Frame or vector field has no Vz!"},
        {VectorVolume(3, 1, 2, 8, 8, 8, true, 1), "Vector-field and vector-frame have different width."},
        {VectorVolume(2, 2, 2, 8, 8, 8, true, 1), "Vector-field and vector-frame have different height."},
        {VectorVolume(2, 1, 3, 8, 8, 8, true, 1), "Depth is different"},
        {VectorVolume(2, 1, 2, 8, 8, 8, true, 4), "Different number of choices"},
    };
    // Remembered to guard against a copy that writes its grid before all of its checks have
    // passed.
    const unsigned int gridX = frame->GetGridX();
    // The lambda gets the volume through an init capture, since before C++20 a structured binding
    // could not be captured directly.
    for (const auto& [volume, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                      [&, &volume = volume] { DataObjects::CopyVectorVolumeToFrame(volume, *frame); }),
                  message);
    EXPECT_EQ(frame->GetGridX(), gridX);

    // Three different grids, 6, 5 and 4, so that axes mixed up during the copy would show.
    VectorVolume volume(2, 1, 2, 6, 5, 4, true, 1);
    volume.SetVector(1, 0, 1, Vec(1.0f, 2.0f, 3.0f));
    volume.SetMaskValid(0, 0, 1, false);
    // With false the frame gets no mask at all, even though one vector of the volume is invalid;
    // with true the same vector comes out invalid and its neighbour in plane 0 stays valid.
    const auto without = DataObjects::CreateBufferFromVectorVolume(volume, false);
    EXPECT_FALSE(without->GetFrame(0)->HasMask());
    EXPECT_EQ(Value(*without->GetFrame(0), "W0", 1, 0, 1), 3.0);
    EXPECT_EQ(VectorFrame(*without, 0).GetGridZ(), 4u);
    EXPECT_EQ(VectorFrame(*without, 0).GetGridY(), 5u);
    const auto with = DataObjects::CreateBufferFromVectorVolume(volume, true);
    EXPECT_FALSE(with->GetFrame(0)->IsValid(0, 0, 1));
    EXPECT_TRUE(with->GetFrame(0)->IsValid(0, 0, 0));
}

// Source and destination are the same frame here. A copy that emptied the frame before reading the
// view would lose both the attribute and the vector.
TEST(VectorVolumeInBuffer, CopyOfAViewIntoItsOwnFrameKeepsTheFrame)
{
    const auto buffer = VectorFrames({2});
    DataObjects::BufferAttributes(*buffer->GetFrame(0)).setAttributeValue("Kept", 3);
    const VectorVolume view = GetVectorVolume(*buffer, 0);
    // Reads plane 1 before a second view writes to it. If the first view held on to a private copy
    // of the plane, the copy below would put the old vector back over the 2.
    view.getPlane(1).GetVector(0, 0);
    GetVectorVolume(*buffer, 0).SetVector(1, 0, 1, Vec(2.0f, 2.0f, 0.0f));
    DataObjects::CopyVectorVolumeToFrame(view, VectorFrame(*buffer, 0));
    EXPECT_EQ(DataObjects::BufferAttributes(*buffer->GetFrame(0)).attributeValue("Kept").value<int>(), 3);
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 1, 0, 1), 2.0);
}

// The inner scopes matter: grids are written back by the destructor, so the frame has to be
// examined once before and once after the view ends.
TEST(VectorBufferOnBuffer, ViewWritesGridsBackWhenItDies)
{
    const auto buffer = VectorFrames({3, 3});
    {
        VectorBuffer view = DataObjects::GetVectorBufferFromBuffer(*buffer);
        EXPECT_FALSE(view.HasOwnerShip());
        {
            // A copy of the view must not inherit the write-back. Its grid 2 dies with it, and the
            // frame still reports 8 afterwards.
            VectorBuffer copy(view);
            copy.getFrame(1).SetGridZ(2);
        }
        EXPECT_EQ(VectorFrame(*buffer, 1).GetGridZ(), 8u);
        // The new grid stays pending in the view, so the frame still says 8 at the end of this
        // block, whereas the vector set next is visible in the frame at once. Once the view is
        // gone frame 1 has grid 4, and frame 0, which nobody changed, keeps 8.
        view.getFrame(1).SetGridZ(4);
        view.GetVectorField(1, 2).SetVector(0, 0, Vec(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(Value(*buffer->GetFrame(1), "U0", 0, 0, 2), 1.0);
        EXPECT_EQ(VectorFrame(*buffer, 1).GetGridZ(), 8u);
    }
    EXPECT_EQ(VectorFrame(*buffer, 1).GetGridZ(), 4u);
    EXPECT_EQ(VectorFrame(*buffer, 0).GetGridZ(), 8u);

    {
        // The heap variant follows the same rule: the grid 6 arrives when the pointer destroys the
        // view.
        auto heap = DataObjects::GetVectorBufferUPtrFromBuffer(*buffer);
        heap->getFrame(0).SetGridZ(6);
    }
    EXPECT_EQ(VectorFrame(*buffer, 0).GetGridZ(), 6u);
}

TEST(VectorBufferOnBuffer, ViewsAndCopiesOfBuffers)
{
    // Two vector frames of different depth, followed by an image frame at index 2. A single frame
    // without vectors is enough to refuse the view of the whole buffer.
    const auto mixed = VectorFrames({1, 2});
    mixed->CreateImageFrame(2, 1, 1, BufferApi::DT_WORD);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::GetVectorBufferFromBuffer(*mixed); }),
              "Buffer contains no vector-frame(s)");
    mixed->RemoveFrame(2);
    EXPECT_EQ(DataObjects::GetVectorBufferFromBuffer(*mixed).getFrameCount(), 2u);
    // The deleter does nothing because mixed remains the owner; an ordinary deleter would free the
    // buffer twice.
    const std::shared_ptr<const BufferApi::I_Buffer> shared(mixed.get(), [](const BufferApi::I_Buffer*) {});
    // A view accepts frames of depth 1 and 2 side by side, but the owning copy demands equal
    // sizes.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::createVectorBufferFromBuffer(shared); }),
              "volumes have different sizes.");

    const std::shared_ptr<BufferApi::I_Buffer> same(VectorFrames({2, 2}));
    DataObjects::BufferAttributes(*same).setAttributeValue("Global", 1);
    const auto copy = DataObjects::createVectorBufferFromBuffer(same);
    EXPECT_TRUE(copy->HasOwnerShip());
    EXPECT_TRUE(copy->GetGlobalAttributes().contains("Global"));
    // Written into the copy only: the source frame must still read 0, which proves that the planes
    // are not shared.
    copy->GetVectorField(1, 1).SetVector(0, 0, Vec(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(Value(*same->GetFrame(1), "U0", 0, 0, 1), 0.0);

    const std::unique_ptr<BufferApi::I_Buffer> empty(BufferApi::CreateBuffer());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::GetVectorBufferFromBuffer(*empty); }),
              "Size of VectorBuffer must be > 0");
}

TEST(VectorBufferOnBuffer, CopyReplacesTheBuffersContent)
{
    VectorBuffer vectors(2, 1, 2, 2, 8, 8, 4, true, 1);
    vectors.GetGlobalAttributes().setAttributeValue("Vectors", 1);
    vectors.GetVectorField(1, 1).SetVector(1, 0, Vec(1.0f, 2.0f, 3.0f));
    std::unique_ptr<BufferApi::I_Buffer> target(BufferApi::CreateBuffer());
    // The image frame and the attribute Old stand for earlier content. The copy has to replace
    // both, not append its two frames behind them.
    target->CreateImageFrame(4, 4, 1, BufferApi::DT_WORD);
    DataObjects::BufferAttributes(*target).setAttributeValue("Old", 1);
    DataObjects::CopyVectorBufferToBuffer(vectors, *target, true);
    ASSERT_EQ(target->GetNumberOfFrames(), 2u);
    EXPECT_TRUE(target->IsVectorFrame(0));
    EXPECT_TRUE(target->GetFrame(1)->HasMask());
    EXPECT_EQ(Value(*target->GetFrame(1), "W0", 1, 0, 1), 3.0);
    const DataObjects::BufferAttributes global(*target);
    EXPECT_FALSE(global.contains("Old"));
    EXPECT_TRUE(global.contains("Vectors"));

    // A frame that cannot be made leaves the buffer whole: plane 1 of frame 1 becomes
    // three-component (a move into an owning field swaps).
    VectorBuffer broken(2, 1, 2, 2, 8, 8, 4, false, 1);
    broken.GetVectorField(1, 1) = DataObjects::VectorField(2, 1, 8, 8, true, 1);
    std::unique_ptr<BufferApi::I_Buffer> kept(BufferApi::CreateBuffer());
    kept->CreateImageFrame(4, 4, 1, BufferApi::DT_WORD);
    DataObjects::BufferAttributes(*kept).setAttributeValue("Old", 1);
    // The image frame and Old survive because the fault in frame 1 is noticed before the content
    // of the buffer is replaced, although frame 0 alone could have been converted.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::CopyVectorBufferToBuffer(broken, *kept, false); }),
              "Source and destination have different number of vector components.");
    ASSERT_EQ(kept->GetNumberOfFrames(), 1u);
    EXPECT_FALSE(kept->IsVectorFrame(0));
    EXPECT_TRUE(DataObjects::BufferAttributes(*kept).contains("Old"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::CreateBufferFromVectorBuffer(broken, false); }),
              "Source and destination have different number of vector components.");
}

TEST(VectorBufferOnBuffer, CopyOfAViewIntoItsOwnBuffer)
{
    const auto buffer = VectorFrames({2, 2});
    DataObjects::BufferAttributes(*buffer).setAttributeValue("Global", 5);
    {
        VectorBuffer view = DataObjects::GetVectorBufferFromBuffer(*buffer);
        view.GetVectorField(1, 1).SetVector(1, 0, Vec(9.0f, 8.0f, 0.0f));
        // The view reads from the very buffer that is being refilled, so its vectors must be taken
        // before the old frames go. The view also ends before the checks, so they cover its
        // destruction after the copy.
        DataObjects::CopyVectorBufferToBuffer(view, *buffer, false);
    }
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);
    EXPECT_EQ(Value(*buffer->GetFrame(1), "U0", 1, 0, 1), 9.0);
    EXPECT_EQ(DataObjects::BufferAttributes(*buffer).attributeValue("Global").value<int>(), 5);
}

TEST(VectorBufferOnBuffer, CopyAssignmentIntoAViewChecksEveryFrameFirst)
{
    const auto buffer = VectorFrames({1, 1});
    VectorBuffer view = DataObjects::GetVectorBufferFromBuffer(*buffer);
    // The first volume fits its frame and the second is 3 wide instead of 2. A frame-by-frame
    // assignment would already have written the 1 into frame 0 when it met the mismatch, so the 0
    // read afterwards shows that sizes are compared first.
    VectorBuffer source = VectorBuffer::CreateWithDifferentVolumeSizes(
        {std::make_shared<VectorVolume>(2, 1, 1, 8, 8, 1, false, 1),
         std::make_shared<VectorVolume>(3, 1, 1, 8, 8, 1, false, 1)},
        nullptr);
    source.GetVectorField(0, 0).SetVector(0, 0, Vec(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = source; }),
              "Assignment of non owning vector volume with different size not possible");
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U0", 0, 0), 0.0);
    const VectorBuffer three(2, 1, 1, 3, 8, 8, 1, false, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = three; }), "Buffers have different number of frames");
}

} // namespace

} // namespace vector_volume_in_buffer_test_file
