/*
 * Checks how a mask is obtained from a frame. GetMask and GetOrCreateMask view the memory of the
 * mask plane, while MoveOrCreateMask and GetMask on a moved plane take that memory over and leave
 * the plane without data. For a frame without a mask the two functions that can create one return
 * an all-valid mask, unless the caller requires the frame to have its own. Wrong element types,
 * planes out of range and planes already emptied are refused.
 */
#include "PixelTestSupport.h"

#include "Tessera/MaskFromBuffer.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace mask_from_buffer_test_file {

using DataObjects::GetMask;
using DataObjects::Mask;
using DataObjects::Private::GetOrCreateMask;
using DataObjects::Private::MoveOrCreateMask;

namespace {

// Reads the elements as bytes and not as bool, because a mask plane may hold values such as 2 that
// have to stay visible in the comparison.
std::vector<int> Bytes(const Mask& mask)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    return std::vector<int>(bytes, bytes + mask.GetRawSize());
}

// A 3 x 2 frame of two planes whose mask plane z holds z + 1 at (x, 0) for odd x and
// 0 elsewhere, or no mask.
std::unique_ptr<BufferApi::I_FrameImage> Frame(bool withMask)
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(BufferApi::DT_FLOAT, 3, 2, 2));
    if (withMask) {
        frame->AddMaskComponent();
        // At width 3 the only odd x is 1, so plane 0 holds a 1 and plane 1 a 2 at (1, 0). The
        // different values show which plane a mask came from.
        for (unsigned z = 0; z < 2; ++z)
            frame->SetValue(frame->GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), 1, 0, z, z + 1);
    }
    return frame;
}

// Needs a frame that has a mask component. The plane belongs to the frame, so the reference must
// not outlive it.
BufferApi::I_PlaneBase& MaskPlane(const BufferApi::I_Frame& frame, unsigned z)
{
    return *frame.GetPlane(frame.GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), z);
}

TEST(MaskFromBuffer, ViewsTheMaskPlane)
{
    const auto frame = Frame(true);
    Mask mask = GetMask(*frame, 1);
    EXPECT_FALSE(mask.HasOwnerShip());
    EXPECT_EQ(Bytes(mask), (std::vector<int>{0, 2, 0, 0, 0, 0}));
    // Written through the view, the element turns valid in plane 1 of the frame and stays invalid
    // in plane 0.
    mask.SetValid(2, 1, true);
    EXPECT_TRUE(frame->IsValid(2, 1, 1));
    EXPECT_FALSE(frame->IsValid(2, 1, 0));

    Mask viewed = GetOrCreateMask(*frame, 0, true);
    EXPECT_EQ(viewed.GetRawPointer(), static_cast<bool*>(MaskPlane(*frame, 0).GetData()));
}

TEST(MaskFromBuffer, RefusesPlanesOfOtherElementTypes)
{
    const QString message = QStringLiteral("plane type cannot be mapped onto a bool array");
    for (BufferApi::E_DataType type : {BufferApi::DT_FLOAT, BufferApi::DT_WORD, BufferApi::DT_INT32}) {
        std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(type, 2, 2, 1));
        BufferApi::I_PlaneBase& plane = *frame->GetImagePlane(0);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(plane); }), message);
        // The type must be checked before the memory is released: the refused move has to leave
        // the plane its data.
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(std::move(plane)); }), message);
        EXPECT_NE(plane.GetData(), nullptr);
    }
}

TEST(MaskFromBuffer, FramesWithoutMaskGiveAllValidMasksUnlessOneIsRequired)
{
    // std::move is only a cast, so after a refused call the frame is unchanged and can be used
    // further on.
    auto frame = Frame(false);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetOrCreateMask(*frame, 0, true); }),
              "Frame requires a mask, but has no mask.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { MoveOrCreateMask(std::move(*frame), 0, true); }),
              "Frame requires a mask, but has no mask.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(*frame, 0); }), "Frame has no mask");

    // Index 7 is far beyond the two planes and still accepted, since without a mask component no
    // plane is looked up. The new mask takes its 3 x 2 size from the frame.
    for (unsigned z : {0u, 7u}) {
        const Mask created = GetOrCreateMask(*frame, z, false);
        EXPECT_TRUE(created.HasOwnerShip());
        EXPECT_EQ(created.GetWidth(), 3u);
        EXPECT_EQ(Bytes(created), std::vector<int>(6, 1));
        EXPECT_EQ(Bytes(MoveOrCreateMask(std::move(*frame), z, false)), std::vector<int>(6, 1));
    }
    // The created masks belong to the caller and are not added to the frame.
    EXPECT_FALSE(frame->HasMask());
}

TEST(MaskFromBuffer, RefusesPlanesBeyondTheFrame)
{
    auto frame = Frame(true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(*frame, 2); }), "Z is out of range");
    // Once the frame has a mask, a wrong index is an error even where none is required; it does
    // not fall back to a new mask.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetOrCreateMask(*frame, 2, false); }), "Z is out of range");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { MoveOrCreateMask(std::move(*frame), 2, false); }),
              "Z is out of range");
}

TEST(MaskFromBuffer, MoveTakesThePlaneMemoryOver)
{
    auto frame = Frame(true);
    // Taken before the move, as the plane has no data afterwards.
    const void* planeMemory = MaskPlane(*frame, 1).GetData();
    const Mask taken = MoveOrCreateMask(std::move(*frame), 1, true);
    EXPECT_TRUE(taken.HasOwnerShip());
    EXPECT_EQ(taken.GetRawPointer(), planeMemory);
    EXPECT_EQ(Bytes(taken), (std::vector<int>{0, 2, 0, 0, 0, 0}));

    // Plane 1 still exists but its memory now belongs to the mask, so asking again is refused by
    // both overloads. Plane 0 is not affected.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(*frame, 1); }), "data-pointer is null");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetMask(std::move(MaskPlane(*frame, 1))); }),
              "data-pointer is null");
    EXPECT_EQ(Bytes(GetMask(*frame, 0)), (std::vector<int>{0, 1, 0, 0, 0, 0}));

    // A plane handed over by itself gives its memory up the same way.
    Mask plane0 = GetMask(std::move(MaskPlane(*frame, 0)));
    EXPECT_TRUE(plane0.HasOwnerShip());
    EXPECT_EQ(Bytes(plane0), (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

} // namespace

} // namespace mask_from_buffer_test_file
