/*
 * Checks how a named typed scalar, kept as a buffer attribute, is created, filled, scaled, copied,
 * exported, imported and removed through C_TypedScalarGlobal. Test data comes from one formula
 * that encodes the position, so a value that lands in the wrong frame block, plane, row or column
 * is noticed. The fill helpers write this pattern into a volume or an image frame, and the check
 * helpers read it back after a copy, export or import. A volume is a single plane in which the z
 * planes of all frame blocks are stacked by rows. Where an import is refused, the tests also check
 * that the old data is still there.
 */
#include "Stratum/C_TypedScalarGlobal.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace typed_scalar_global_test_file {

using namespace BufferApi;

namespace {

// Value of column x, row y, plane z of frame block i.
double Expected(unsigned i, unsigned z, unsigned y, unsigned x)
{
    // The digits spell the position: i = 3, z = 1, y = 2, x = 3 gives 3123. This is unique only
    // while x, y and z stay below 10. The results are small whole numbers, which float and double
    // hold exactly, so the checks can compare without a tolerance.
    return 1000.0 * i + 100.0 * z + 10.0 * y + x;
}

// sizeY and sizeZ are passed in because the plane's height is only their product with the frame
// count and cannot be split up again.
void FillVolume(I_PlaneBase* plane, unsigned sizeY, unsigned sizeZ, unsigned frames)
{
    // Rows are stacked by y, then z, then frame. With sizeY = 3 and sizeZ = 2, the element i = 3,
    // z = 1, y = 2 lies in row (3 * 2 + 1) * 3 + 2 = 23. SlabHolds uses the same formula, so both
    // must change together.
    for (unsigned i = 0; i < frames; ++i)
        for (unsigned z = 0; z < sizeZ; ++z)
            for (unsigned y = 0; y < sizeY; ++y)
                for (unsigned x = 0; x < plane->GetWidth(); ++x)
                    plane->SetValue(x, (i * sizeZ + z) * sizeY + y, Expected(i, z, y, x));
}

// Puts block i of the pattern into an image frame with one PIXEL plane per z. Here y is the row
// within its own plane, so an import has to stack the rows itself.
void FillFrame(I_Frame* frame, unsigned i)
{
    const I_Component* pixels = frame->GetComponentByName("PIXEL");
    for (unsigned z = 0; z < pixels->GetNumberOfPlanes(); ++z)
        for (unsigned y = 0; y < frame->GetSizeY(); ++y)
            for (unsigned x = 0; x < frame->GetSizeX(); ++x)
                pixels->GetPlane(z)->SetValue(x, y, Expected(i, z, y, x));
}

// Counterpart of FillFrame. The i is the block the data came from, not the frame's index in its
// buffer: an export of block 3 alone is checked with i = 3 on frame 0.
bool FrameHolds(const I_Frame* frame, unsigned i)
{
    const I_Component* pixels = frame->GetComponentByName("PIXEL");
    for (unsigned z = 0; z < pixels->GetNumberOfPlanes(); ++z)
        for (unsigned y = 0; y < frame->GetSizeY(); ++y)
            for (unsigned x = 0; x < frame->GetSizeX(); ++x)
                if (pixels->GetPlane(z)->GetValue(x, y) != Expected(i, z, y, x))
                    return false;
    return true;
}

// Looks only at the sizeY * sizeZ rows of block i, so filled and unfilled blocks of one volume can
// be told apart. With zero set, each of these elements must be 0 instead of the pattern value.
bool SlabHolds(const I_PlaneBase* plane, unsigned i, unsigned sizeY, unsigned sizeZ, bool zero)
{
    for (unsigned z = 0; z < sizeZ; ++z)
        for (unsigned y = 0; y < sizeY; ++y)
            for (unsigned x = 0; x < plane->GetWidth(); ++x)
                if (plane->GetValue(x, (i * sizeZ + z) * sizeY + y) != (zero ? 0.0 : Expected(i, z, y, x)))
                    return false;
    return true;
}

// Gives each test a fresh buffer with one float volume "g" of 4 x 3 x 2 elements in 5 frame
// blocks, already filled with the pattern.
class GlobalTypedScalar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = CreateTypedScalarGlobal(buffer.get(), "g", DT_FLOAT, 4, 3, 2, 5);
        FillVolume(handle.GetPlaneWithVolumeData(), 3, 2, 5);
    }

    // Declared before the handle, so it is constructed first and destroyed last. The handle is
    // given only the raw pointer.
    std::unique_ptr<I_Buffer> buffer{CreateBuffer()};
    // Starts without a buffer; SetUp replaces it with the handle that creation returns.
    C_TypedScalarGlobal handle{nullptr, "g"};
};

TEST_F(GlobalTypedScalar, VolumeHoldsEveryFrameBlock)
{
    ASSERT_TRUE(handle.IsExisting());
    EXPECT_TRUE(HasTypedScalarGlobal(buffer.get(), "g"));
    const I_PlaneBase* plane = handle.GetPlaneWithVolumeData();
    EXPECT_EQ(plane->GetWidth(), 4u);
    // 3 rows * 2 planes * 5 frame blocks = 30.
    EXPECT_EQ(plane->GetHeight(), 30u);
    std::uint32_t x = 0, y = 0, z = 0, frames = 0;
    ASSERT_TRUE(handle.GetSize(x, y, z, frames));
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(y, 3u);
    EXPECT_EQ(z, 2u);
    EXPECT_EQ(frames, 5u);
    // The attribute name is the handle's name with "TS:" in front. Other tests use this to reach
    // the attribute directly.
    EXPECT_NE(buffer->GetAttribute("TS:g"), nullptr);
}

TEST_F(GlobalTypedScalar, ExportsTheChosenFrameBlocks)
{
    handle.SetLinearScale(2.0, 1.0, QStringLiteral("K"), QStringLiteral("t"), C_TypedScalarGlobal::ScaleAxis_I);
    std::unique_ptr<I_Buffer> all(handle.ExportToBuffer(-1));
    ASSERT_EQ(all->GetNumberOfFrames(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        const I_Frame* frame = all->GetFrame(i);
        EXPECT_EQ(frame->GetSizeX(), 4u);
        EXPECT_EQ(frame->GetSizeY(), 3u);
        EXPECT_EQ(frame->GetSizeZ(), 2u);
        EXPECT_EQ(frame->GetDataType(), DT_FLOAT);
        EXPECT_TRUE(FrameHolds(frame, i)) << i;
        EXPECT_EQ(frame->GetComponentByName("PIXEL")->GetScale().getUnit(), QStringLiteral("K"));
    }
    // A block number from 0 to 4 exports that block alone, as frame 0 of the new buffer.
    std::unique_ptr<I_Buffer> third(handle.ExportToBuffer(3));
    ASSERT_EQ(third->GetNumberOfFrames(), 1u);
    EXPECT_TRUE(FrameHolds(third->GetFrame(0), 3));
    // 5 is one past the last block and -2 selects nothing; both give a buffer without frames, not
    // null. The caller owns the result, hence the unique_ptr around the call.
    EXPECT_EQ(std::unique_ptr<I_Buffer>(handle.ExportToBuffer(5))->GetNumberOfFrames(), 0u);
    EXPECT_EQ(std::unique_ptr<I_Buffer>(handle.ExportToBuffer(-2))->GetNumberOfFrames(), 0u);
    // A name without an attribute gives null, so callers have to tell this apart from an export
    // without frames.
    EXPECT_EQ(C_TypedScalarGlobal(buffer.get(), "other").ExportToBuffer(-1), nullptr);
}

TEST_F(GlobalTypedScalar, ScalesByAxisAndNoneForOtherValues)
{
    handle.SetScale(C_TypedScalarGlobal::ScaleAxis_X, Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QString()));
    handle.SetScale(C_TypedScalarGlobal::ScaleAxis_Z, Mv::LinearScale(3.0, 0.0, QStringLiteral("z"), QString()));
    // 3 is not an accepted axis value. Setting it must have no effect, and reading it must give
    // the identity scale with factor 1 and offset 0.
    handle.SetScale(C_TypedScalarGlobal::ScaleAxis_t(3), Mv::LinearScale(9.0, 9.0, QStringLiteral("no"), QString()));
    EXPECT_EQ(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_X).getUnit(), QStringLiteral("mm"));
    EXPECT_EQ(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_Z).getFactor(), 3.0);
    EXPECT_EQ(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_Y).getUnit(), QString());
    const Mv::LinearScale none = handle.GetScale(C_TypedScalarGlobal::ScaleAxis_t(3));
    EXPECT_EQ(none.getFactor(), 1.0);
    EXPECT_EQ(none.getOffset(), 0.0);
    EXPECT_TRUE(none.getUnit().isEmpty());
    // Makes sure the ignored scale did not end up on one of the other axis values.
    for (int axis : {0, 1, 2, 4})
        EXPECT_NE(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_t(axis)).getUnit(), QStringLiteral("no"));

    double factor = 0, offset = 0;
    QString unit, description;
    handle.GetLinearScale(factor, offset, unit, description, C_TypedScalarGlobal::ScaleAxis_X);
    EXPECT_EQ(factor, 2.0);
    EXPECT_EQ(unit, QStringLiteral("mm"));
}

TEST_F(GlobalTypedScalar, CopyTakesBlockAndScalesAndReplaces)
{
    handle.SetScale(C_TypedScalarGlobal::ScaleAxis_Y, Mv::LinearScale(5.0, 0.0, QStringLiteral("y"), QString()));
    std::unique_ptr<I_Buffer> other(CreateBuffer());
    // The target already has a "g" of another type and size, which the copy must replace, and an
    // unrelated "x", which must survive it.
    CreateTypedScalarGlobal(other.get(), "g", DT_BYTE, 1, 1, 1, 1);
    other->CreateAttributeVolume("TS:x", 1, 1, 1, 1, DT_BYTE);

    C_TypedScalarGlobal::Copy(buffer.get(), {}, other.get());
    C_TypedScalarGlobal copy(other.get(), "g");
    std::uint32_t x = 0, y = 0, z = 0, frames = 0;
    ASSERT_TRUE(copy.GetSize(x, y, z, frames));
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(copy.GetPlaneWithVolumeData()->GetDataType(), DT_FLOAT);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_TRUE(SlabHolds(copy.GetPlaneWithVolumeData(), i, 3, 2, false)) << i;
    EXPECT_EQ(copy.GetScale(C_TypedScalarGlobal::ScaleAxis_Y).getUnit(), QStringLiteral("y"));
    EXPECT_TRUE(HasTypedScalarGlobal(other.get(), "x"));

    // The target handle has no volume yet, so CopyFrom has to create it. Block 4, the last one,
    // shows that the copy runs to the end.
    C_TypedScalarGlobal named(other.get(), "renamed");
    named.CopyFrom(handle);
    EXPECT_TRUE(named.IsExisting());
    EXPECT_TRUE(SlabHolds(named.GetPlaneWithVolumeData(), 4, 3, 2, false));

    // Copying a volume onto itself must change nothing. Removing the target first, as a
    // replacement would, would destroy the source before it is read. The plane pointer must
    // therefore stay the same.
    const I_PlaneBase* before = handle.GetPlaneWithVolumeData();
    handle.CopyFrom(C_TypedScalarGlobal(buffer.get(), "g"));
    C_TypedScalarGlobal::Copy(buffer.get(), {}, buffer.get());
    EXPECT_EQ(handle.GetPlaneWithVolumeData(), before);
    EXPECT_EQ(buffer->GetAttributes().size(), 1u);

    C_TypedScalarGlobal unbound(nullptr, "g");
    EXPECT_EQ(MessageOf([&] { unbound.CopyFrom(handle); }), QStringLiteral("Buffer must not be empty."));
}

TEST_F(GlobalTypedScalar, RemoveDeletesTheAttribute)
{
    handle.Remove();
    EXPECT_FALSE(handle.IsExisting());
    EXPECT_EQ(buffer->GetAttribute("TS:g"), nullptr);
    EXPECT_EQ(handle.GetPlaneWithVolumeData(), nullptr);
    // Removing a volume that is already gone must pass without an exception.
    handle.Remove();
}

TEST_F(GlobalTypedScalar, ImportFromVectorBufferKeepsOldData)
{
    std::unique_ptr<I_Buffer> vectors(CreateBuffer());
    vectors->CreateVectorFrame2C(4, 3, 2, 1, DT_FLOAT, 1, 1, 1);
    // All three refusals must come before the existing volume is touched, which the pattern check
    // at the end confirms.
    EXPECT_EQ(MessageOf([&] { handle.ImportFromBuffer(vectors.get()); }), QStringLiteral("Source is no image!"));
    EXPECT_EQ(MessageOf([&] { handle.ImportFromBuffer(nullptr); }), QStringLiteral("Source is empty!"));
    // An image buffer without frames is refused like a vector buffer. The temporary buffer lives
    // until the call has returned.
    EXPECT_EQ(MessageOf([&] { handle.ImportFromBuffer(ImageBuffer(0).get()); }), QStringLiteral("Source is no image!"));
    ASSERT_TRUE(handle.IsExisting());
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_TRUE(SlabHolds(handle.GetPlaneWithVolumeData(), i, 3, 2, false)) << i;
}

TEST(GlobalTypedScalarImport, FillsTheFramesTheBufferHasAndKeepsTheRestZero)
{
    auto source = ImageBuffer(4, 3, 2, 2, DT_DOUBLE);
    for (unsigned i = 0; i < 4; ++i)
        FillFrame(source->GetFrame(i), i);
    source->GetFrame(0)->SetScaleX(Mv::LinearScale(0.5, 0.0, QStringLiteral("mm"), QString()));
    // The target buffer has two frames while the source has four. This difference decides which
    // blocks are filled.
    auto buffer = ImageBuffer(2);
    C_TypedScalarGlobal handle(buffer.get(), "g");
    EXPECT_FALSE(handle.IsExisting());

    handle.ImportFromBuffer(source.get());
    ASSERT_TRUE(handle.IsExisting());
    std::uint32_t x = 0, y = 0, z = 0, frames = 0;
    ASSERT_TRUE(handle.GetSize(x, y, z, frames));
    EXPECT_EQ(x, 3u);
    EXPECT_EQ(y, 2u);
    EXPECT_EQ(z, 2u);
    // The volume still gets one block per source frame.
    EXPECT_EQ(frames, 4u);
    const I_PlaneBase* volume = handle.GetPlaneWithVolumeData();
    EXPECT_EQ(volume->GetDataType(), DT_DOUBLE);
    EXPECT_TRUE(SlabHolds(volume, 0, 2, 2, false));
    EXPECT_TRUE(SlabHolds(volume, 1, 2, 2, false));
    // Blocks 2 and 3 have no matching frame in the target buffer, so their rows, 8 to 11 and 12 to
    // 15, stay zero.
    EXPECT_TRUE(SlabHolds(volume, 2, 2, 2, true));
    EXPECT_TRUE(SlabHolds(volume, 3, 2, 2, true));
    EXPECT_EQ(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_X).getUnit(), QStringLiteral("mm"));
}

TEST(GlobalTypedScalarImport, LaterFrameOfOtherSizeIsRefusedBeforeAnythingChanges)
{
    // The first frame fits and only the second differs, so the sizes of all frames have to be
    // compared before the old volume is replaced. The 7 written below must survive.
    auto source = ImageBuffer(1, 3, 2);
    source->CreateImageFrame(30, 20, 1, DT_WORD);
    auto buffer = ImageBuffer(2);
    C_TypedScalarGlobal handle = CreateTypedScalarGlobal(buffer.get(), "g", DT_BYTE, 1, 1, 1, 1);
    handle.GetPlaneWithVolumeData()->SetValue(0, 0, 7);
    EXPECT_EQ(MessageOf([&] { handle.ImportFromBuffer(source.get()); }), QStringLiteral("Source images differ in size!"));
    ASSERT_TRUE(handle.IsExisting());
    EXPECT_EQ(handle.GetPlaneWithVolumeData()->GetValue(0, 0), 7.0);
}

TEST(GlobalTypedScalarImport, LaterFrameOfOtherElementTypeIsConverted)
{
    auto source = ImageBuffer(1, 2, 2, 1, DT_UINT32);
    source->CreateImageFrame(2, 2, 1, DT_BYTE)->SetPixel(1, 1, 0, 200);
    // 4000000000 is above the signed 32-bit limit of 2147483647, so a detour through a signed
    // integer would show.
    source->GetFrame(0)->GetComponentByName("PIXEL")->GetPlane(0)->SetValue(0, 1, 4000000000.0);
    auto buffer = ImageBuffer(2);
    C_TypedScalarGlobal handle(buffer.get(), "g");
    handle.ImportFromBuffer(source.get());
    const I_PlaneBase* volume = handle.GetPlaneWithVolumeData();
    EXPECT_EQ(volume->GetDataType(), DT_UINT32);
    EXPECT_EQ(volume->GetValue(0, 1), 4000000000.0);
    // Frame 1, row 1 lies in volume row 1 * 2 + 1 = 3. The element type comes from the first
    // frame, and the byte value 200 is converted to it.
    EXPECT_EQ(volume->GetValue(1, 3), 200.0);
}

TEST(GlobalTypedScalarHandle, AttributeOfOtherKindExistsButHasNoVolume)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // Existence is decided by the attribute name alone, so a string attribute counts as existing
    // although it has no volume to offer.
    buffer->CreateAttribute("TS:x", AT_STRING);
    C_TypedScalarGlobal handle(buffer.get(), "x");
    EXPECT_TRUE(handle.IsExisting());
    EXPECT_TRUE(HasTypedScalarGlobal(buffer.get(), "x"));
    // Starts at 9 to show that a failed GetSize leaves its output untouched.
    std::uint32_t x = 9, y = 9, z = 9, frames = 9;
    EXPECT_FALSE(handle.GetSize(x, y, z, frames));
    EXPECT_EQ(x, 9u);
    EXPECT_EQ(handle.GetPlaneWithVolumeData(), nullptr);
    EXPECT_EQ(handle.GetScale(C_TypedScalarGlobal::ScaleAxis_I).getFactor(), 1.0);
    EXPECT_EQ(std::unique_ptr<I_Buffer>(handle.ExportToBuffer(-1))->GetNumberOfFrames(), 0u);
    EXPECT_FALSE(HasTypedScalarGlobal(nullptr, "x"));
    EXPECT_FALSE(HasTypedScalarGlobal(buffer.get(), "y"));
}

TEST(GlobalTypedScalarHandle, VolumeWithoutPlanesOrFramesHasNoSize)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // First no planes, then no frames. Either way the handle reports no size, exports no frames,
    // and CopyFrom creates nothing in the target.
    for (auto [sizeZ, frames] : {std::pair{0u, 3u}, std::pair{2u, 0u}}) {
        C_TypedScalarGlobal handle = CreateTypedScalarGlobal(buffer.get(), "v", DT_FLOAT, 4, 3, sizeZ, frames);
        std::uint32_t x = 0, y = 0, z = 0, count = 0;
        EXPECT_FALSE(handle.GetSize(x, y, z, count));
        EXPECT_EQ(std::unique_ptr<I_Buffer>(handle.ExportToBuffer(-1))->GetNumberOfFrames(), 0u);
        C_TypedScalarGlobal copy(buffer.get(), "w");
        copy.CopyFrom(handle);
        EXPECT_FALSE(copy.IsExisting());
    }
}

TEST(GlobalTypedScalarHandle, CreationRefusesMissingBufferOrName)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // Each call breaks just one precondition, so the message shows which check refused it.
    EXPECT_EQ(MessageOf([] { CreateTypedScalarGlobal(nullptr, "g", DT_FLOAT, 1, 1, 1, 1); }),
              QStringLiteral("Buffer must not be empty."));
    EXPECT_EQ(MessageOf([&] { CreateTypedScalarGlobal(buffer.get(), "", DT_FLOAT, 1, 1, 1, 1); }),
              QStringLiteral("Name of typed scalar must not be empty."));
}

} // namespace

} // namespace typed_scalar_global_test_file
