/*
 * Checks the MaskOp functions that read, fill, combine and copy the validity masks of frame
 * planes. Masks are written and compared as text through SetMask and MaskText, so an expected
 * result such as "101/001" shows the pixels row by row. Two rules run through the tests: a frame
 * without a mask counts as valid everywhere, and when sizes differ the work is done on the common
 * area. The mask copies and combinations make the rest of the target invalid, whereas
 * ApplyMaskToImage leaves the rest of the image alone.
 */
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/MaskOp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace mask_op_test_file {

using namespace BufferApi;
using namespace BufferApi::MaskOp;

namespace {

std::unique_ptr<I_FrameImage> Image(unsigned sizeX, unsigned sizeY, unsigned sizeZ = 1, E_DataType type = DT_WORD)
{
    return std::unique_ptr<I_FrameImage>(CreateImageFrame(type, sizeX, sizeY, sizeZ));
}

// The mask of plane z row by row: '1' valid, '0' invalid, rows separated by '/'.
std::string MaskText(const I_Frame& frame, unsigned z = 0)
{
    std::string text;
    for (unsigned y = 0; y < frame.GetSizeY(); ++y) {
        if (y > 0)
            text += '/';
        for (unsigned x = 0; x < frame.GetSizeX(); ++x)
            text += frame.IsValid(x, y, z) ? '1' : '0';
    }
    return text;
}

// Reverse of MaskText. A '/' moves to the next row and uses up no pixel. The text has to fit the
// frame, because x and y come from the text alone.
void SetMask(I_Frame& frame, const std::string& text, unsigned z = 0)
{
    frame.CreateMask();
    unsigned x = 0;
    unsigned y = 0;
    for (char c : text) {
        if (c == '/') {
            ++y;
            x = 0;
            continue;
        }
        frame.SetValid(x++, y, z, c == '1');
    }
}

std::string Flags(const bool* flags, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += flags[i] ? '1' : '0';
    return text;
}

TEST(MaskFlags, FrameWithoutMaskIsValidEverywhere)
{
    auto frame = Image(3, 2);
    // The caller owns the returned array, and it was made as an array, hence unique_ptr<bool[]>.
    std::unique_ptr<bool[]> flags(GetMaskAsBoolArray(frame.get(), 0));
    ASSERT_TRUE(flags);
    EXPECT_EQ(Flags(flags.get(), 6), "111111");
    EXPECT_EQ(GetMaskAsBoolArray(frame.get(), 1), nullptr);
    EXPECT_EQ(GetMaskAsBoolArray(nullptr, 0), nullptr);
    // Reading the flags must not create a mask as a side effect.
    EXPECT_FALSE(frame->HasMask());
}

TEST(MaskFlags, RoundTripThroughTheMask)
{
    auto frame = Image(3, 2, 2);
    const bool flags[] = {true, false, true, false, false, true};
    // The frame has no mask yet, so writing plane 1 creates one; plane 0 comes out fully valid.
    SetMaskFromBoolArray(frame.get(), 1, flags);
    ASSERT_TRUE(frame->HasMask());
    EXPECT_EQ(MaskText(*frame, 1), "101/001");
    EXPECT_EQ(MaskText(*frame, 0), "111/111");
    std::unique_ptr<bool[]> back(GetMaskAsBoolArray(frame.get(), 1));
    EXPECT_EQ(Flags(back.get(), 6), "101001");

    // Plane 2 does not exist and the next call has no flags; both calls must leave plane 0 as it
    // was.
    SetMaskFromBoolArray(frame.get(), 2, flags);
    SetMaskFromBoolArray(frame.get(), 0, nullptr);
    EXPECT_EQ(MaskText(*frame, 0), "111/111");
}

TEST(MaskFlags, PlanesOfAnyTypeConvertToFlags)
{
    auto bytes = Image(3, 1, 1, DT_BYTE);
    // Any non-zero number counts as set, not just 1. The other two pixels rely on a new image
    // being filled with 0.
    bytes->GetImagePlane(0)->SetValue(0, 0, 2);
    std::unique_ptr<bool[]> fromBytes(ConvertPlaneToBoolArray(bytes->GetImagePlane(0)));
    EXPECT_EQ(Flags(fromBytes.get(), 3), "100");

    auto floats = Image(3, 1, 1, DT_FLOAT);
    // A value counts by its whole part: 0.5 gives 0 and so false, -1.5 stays non-zero and gives
    // true.
    floats->GetImagePlane(0)->SetValue(0, 0, 0.5);
    floats->GetImagePlane(0)->SetValue(1, 0, -1.5);
    std::unique_ptr<bool[]> fromFloats(ConvertPlaneToBoolArray(floats->GetImagePlane(0)));
    EXPECT_EQ(Flags(fromFloats.get(), 3), "010");
    EXPECT_EQ(ConvertPlaneToBoolArray(nullptr), nullptr);
}

TEST(MaskConst, CreatesAndFillsPlanes)
{
    auto frame = Image(2, 1, 3);
    SetMaskConst(frame.get(), true, 0);
    EXPECT_TRUE(frame->HasMask());
    EXPECT_EQ(MaskText(*frame, 0), "11");

    auto other = Image(2, 1, 3);
    // Plane -1 stands for all planes of the frame.
    SetMaskConst(other.get(), false, -1);
    for (unsigned z = 0; z < 3; ++z)
        EXPECT_EQ(MaskText(*other, z), "00") << z;
    SetMaskConst(other.get(), true, 1);
    EXPECT_EQ(MaskText(*other, 1), "11");
    EXPECT_EQ(MaskText(*other, 0), "00");
    // The frame has planes 0 to 2, so index 3 changes nothing.
    SetMaskConst(other.get(), true, 3);
    EXPECT_EQ(MaskText(*other, 2), "00");

    auto untouched = Image(2, 1);
    // With a plane index out of range not even the mask is created.
    SetMaskConst(untouched.get(), false, 1);
    EXPECT_FALSE(untouched->HasMask());
}

// A combination mode and the mask text expected for the 4 x 3 target.
struct CombineCase
{
    CVP_ModesT mode;
    const char* expected;
};

// GoogleTest calls this to print the parameter, so a failure shows the mode instead of raw bytes.
void PrintTo(const CombineCase& c, std::ostream* os)
{
    *os << "mode" << int(c.mode);
}

class MaskCombination : public ::testing::TestWithParam<CombineCase>
{
};

TEST_P(MaskCombination, CommonAreaCombinedRestInvalid)
{
    // Three different sizes leave 3 x 2 pixels in common. For CVP_And the first row is 110 and
    // 101, giving 100; the fourth column and the third row of the target have no counterpart in a
    // and become 0.
    auto a = Image(3, 2);
    auto b = Image(4, 2);
    auto target = Image(4, 3);
    SetMask(*a, "110/011");
    SetMask(*b, "1010/1010");
    CombinePlaneMasks(GetParam().mode, a.get(), 0, b.get(), 0, target.get(), 0);
    EXPECT_EQ(MaskText(*target), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, MaskCombination,
                         ::testing::Values(CombineCase{CVP_And, "1000/0010/0000"},
                                           CombineCase{CVP_Or, "1110/1110/0000"},
                                           CombineCase{CVP_Xor, "0110/1100/0000"}));

TEST(MaskCombination, WithoutMaskCountsAsValidAndSelfXorIsInvalid)
{
    auto a = Image(3, 2);
    auto b = Image(3, 2);
    auto target = Image(3, 2);
    SetMask(*a, "101/010");
    // Frame b has no mask and counts as all valid, so CVP_And returns the mask of a unchanged.
    CombinePlaneMasks(CVP_And, a.get(), 0, b.get(), 0, target.get(), 0);
    EXPECT_EQ(MaskText(*target), "101/010");
    CombinePlaneMasks(CVP_Xor, a.get(), 0, a.get(), 0, target.get(), 0);
    EXPECT_EQ(MaskText(*target), "000/000");
    // With a null source no pixel of the target may be valid afterwards.
    CombinePlaneMasks(CVP_And, nullptr, 0, a.get(), 0, target.get(), 0);
    EXPECT_EQ(MaskText(*target), "000/000");
}

TEST(MaskCopies, ImageToMaskUsesTheCommonArea)
{
    auto image = Image(4, 3);
    image->SetPixel(0, 0, 0, 5);
    // Pixel (3, 0) lies outside the 2 x 2 target and must not show up in its mask.
    image->SetPixel(3, 0, 0, 5);
    auto small = Image(2, 2);
    EXPECT_EQ(CopyImageToMask(image.get(), 0, small.get(), 0), small.get());
    EXPECT_EQ(MaskText(*small), "10/00");

    auto large = Image(5, 4);
    // Here the source is the smaller one: just 2 x 1 pixels are shared, and the other 18 pixels of
    // the target become invalid.
    auto tiny = Image(2, 1);
    tiny->SetPixel(1, 0, 0, 1);
    CopyImageToMask(tiny.get(), 0, large.get(), 0);
    EXPECT_EQ(MaskText(*large), "01000/00000/00000/00000");
    // A missing plane on either side is reported by a null result; on success the target frame
    // itself is returned.
    EXPECT_EQ(CopyImageToMask(tiny.get(), 1, large.get(), 0), nullptr);
    EXPECT_EQ(CopyImageToMask(tiny.get(), 0, large.get(), 1), nullptr);
}

TEST(MaskCopies, MaskToMaskAndWithoutMaskAllValid)
{
    auto source = Image(3, 2);
    auto target = Image(4, 2);
    // Without a mask the source is valid in its three columns, but the fourth column of the target
    // has no source pixel and turns invalid.
    CopyMask(source.get(), 0, target.get(), 0);
    EXPECT_EQ(MaskText(*target), "1110/1110");
    SetMask(*source, "100/001");
    EXPECT_EQ(CopyMask(source.get(), 0, target.get(), 0), target.get());
    EXPECT_EQ(MaskText(*target), "1000/0010");
    EXPECT_EQ(CopyMask(source.get(), 1, target.get(), 0), nullptr);
}

TEST(MaskCopies, MaskToImageAsOnesAndZeros)
{
    auto frame = Image(3, 2);
    // With no target image and the last argument true, a new DT_WORD image of the frame's size is
    // made and belongs to the caller. With false, as below, the result is null.
    std::unique_ptr<I_FrameImage> created(CopyMaskToImage(frame.get(), 0, nullptr, 0, true));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetDataType(), DT_WORD);
    EXPECT_EQ(created->GetSizeX(), 3u);
    EXPECT_EQ(created->GetSizeY(), 2u);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(created->GetPixelAsInt(x, y, 0), 1);
    EXPECT_EQ(CopyMaskToImage(frame.get(), 0, nullptr, 0, false), nullptr);

    SetMask(*frame, "011/110");
    auto image = Image(4, 3, 2);
    // Filling with 7 tells written pixels from untouched ones: plane 1 must hold only 0 and 1,
    // even outside the common area, while plane 0 keeps its 7.
    image->FillData(7);
    EXPECT_EQ(CopyMaskToImage(frame.get(), 0, image.get(), 1, false), image.get());
    std::string values;
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 4; ++x)
            values += char('0' + image->GetPixelAsInt(x, y, 1));
    EXPECT_EQ(values, "011011000000");
    EXPECT_EQ(image->GetPixelAsInt(0, 0, 0), 7);
    EXPECT_EQ(CopyMaskToImage(frame.get(), 0, image.get(), 2, false), nullptr);
}

TEST(MaskApplied, OnlyInvalidPixelsOfTheCommonAreaChange)
{
    auto image = Image(4, 2);
    image->FillData(9);
    auto maskFrame = Image(3, 5);
    // Only the first two mask rows meet the 4 x 2 image. Row 010 clears columns 0 and 2, row 101
    // clears column 1, and column 3 lies beyond the mask and keeps its 9.
    SetMask(*maskFrame, "010/101/000/000/000");
    ApplyMaskToImage(image.get(), maskFrame.get(), 0);
    std::string values;
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 4; ++x)
            values += char('0' + image->GetPixelAsInt(x, y, 0));
    EXPECT_EQ(values, "09099099");

    auto noMask = Image(4, 2);
    // A frame without a mask has no invalid pixels, so nothing is cleared, and the plane index 5
    // does no harm. A null image is accepted too.
    ApplyMaskToImage(image.get(), noMask.get(), 5);
    ApplyMaskToImage(nullptr, maskFrame.get(), 5);
    EXPECT_EQ(image->GetPixelAsInt(1, 0, 0), 9);
}

} // namespace

} // namespace mask_op_test_file
