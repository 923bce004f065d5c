/*
 * Checks reading pixels at fractional positions through C_InterpolatedPixelHelper, which is built
 * on a frame and a plane index and then asked for a float or an RGB colour. Square() supplies the
 * float tests with a 2 x 2 frame whose value is 10x + 20y, so expected results can be worked out
 * by hand. The value and the validity flag are separate results: a mask can leave a usable number
 * while the flag is false. Later tests cover colour bytes, frames that cannot be read and the
 * small frame-and-plane pair C_ImagePlaneAccess.
 */
#include "Stratum/C_ImagePlaneAccess.h"
#include "Stratum/C_InterpolatedPixelHelper.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace interpolated_pixel_helper_test_file {

using namespace BufferApi;

namespace {

// 2 x 2 float frame [0, 10; 20, 30].
std::unique_ptr<I_FrameImage> Square()
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_FLOAT, 2, 2, 1));
    frame->SetPixel(0, 0, 0, 0.0);
    frame->SetPixel(1, 0, 0, 10.0);
    frame->SetPixel(0, 1, 0, 20.0);
    frame->SetPixel(1, 1, 0, 30.0);
    return frame;
}

// One position with the value and validity flag expected there.
struct Sample
{
    float x, y;
    float value;
    bool valid;
};

TEST(InterpolatedPixel, PositionsAreClampedToTheFrame)
{
    auto frame = Square();
    const C_InterpolatedPixelHelper helper(frame.get(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Positions outside the frame move to its nearest edge and stay valid: (5, 0) reads as (1, 0)
    // and gives 10. Infinity ends at the far corner, 30, and NaN at the first pixel, 0.
    for (const Sample& s : {Sample{0.5f, 0.5f, 15.0f, true}, Sample{-3.0f, -3.0f, 0.0f, true},
                            Sample{5.0f, 0.0f, 10.0f, true}, Sample{0.25f, 1.0f, 22.5f, true},
                            Sample{infinity, infinity, 30.0f, true}, Sample{nan, nan, 0.0f, true},
                            Sample{1.0f, 0.5f, 20.0f, true}}) {
        bool ok = false;
        EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(s.x, s.y, nullptr, false, &ok), s.value) << s.x << "," << s.y;
        EXPECT_EQ(ok, s.valid);
    }
    // The flag pointer is optional; null just drops that result.
    EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(0.5f, 0.0f, nullptr, false, nullptr), 5.0f);
}

TEST(InterpolatedPixel, MaskArrayDecidesTheCorners)
{
    auto frame = Square();
    const C_InterpolatedPixelHelper helper(frame.get(), 0);
    const bool none[] = {false, false, false, false};
    // The flags lie row by row like the pixels, so index 0 is (0, 0) and index 3 is (1, 1).
    const bool first[] = {true, false, false, false};
    bool ok = true;
    EXPECT_EQ(helper.GetInterpolatedPixel(0.5f, 0.5f, none, false, &ok), 0.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(helper.GetInterpolatedPixel(0.2f, 0.2f, first, false, &ok), 0.0f);
    EXPECT_TRUE(ok);
    // A non-zero corner shows where the number comes from: near the invalid (1, 1) the only valid
    // corner still supplies 4, but the flag turns false. Callers have to test the flag, not the
    // value.
    frame->SetPixel(0, 0, 0, 4.0);
    EXPECT_EQ(helper.GetInterpolatedPixel(0.8f, 0.8f, first, false, &ok), 4.0f);
    EXPECT_FALSE(ok);

    // At the last column the corners beyond it are invalid: only their flags would say
    // otherwise, and those are not read.
    const bool lastColumn[] = {false, true, false, true};
    // The flags at index 1 and 3 are the right column, so only y is interpolated: 0.8 * 10 + 0.2 *
    // 30 = 14.
    EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(1.0f, 0.2f, lastColumn, false, &ok), 14.0f);
    EXPECT_TRUE(ok);
}

TEST(InterpolatedPixel, FrameMaskOnRequest)
{
    auto frame = Square();
    frame->CreateMask();
    frame->SetValid(1, 1, 0, false);
    const C_InterpolatedPixelHelper helper(frame.get(), 0);
    bool ok = false;
    // (1, 1) is invalid: the lower-left quadrant runs from 0 towards the centre, the mean 10.
    EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(0.25f, 0.25f, nullptr, true, &ok), 6.25f);
    // The 6.25 above is the middle of a quadrant with the corners 0, 5, 10 and 10: the pixel, its
    // two edge midpoints and the centre. Plain interpolation over four valid pixels would give
    // 7.5.
    EXPECT_TRUE(ok);
    helper.GetInterpolatedPixel(0.75f, 0.75f, nullptr, true, &ok);
    EXPECT_FALSE(ok);
    // With the frame mask switched off the same position uses all four pixels: 7.5 + 15 = 22.5.
    EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(0.75f, 0.75f, nullptr, false, &ok), 22.5f);
    EXPECT_TRUE(ok);
}

TEST(InterpolatedPixel, RgbBytesAlongTheLastRow)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_RGB, 2, 1, 1));
    auto* frame = dynamic_cast<I_FrameRGB32*>(image.get());
    ASSERT_TRUE(frame);
    frame->SetRgb(0, 0, 0, RgbQuad{0, 0, 0, 0});
    frame->SetRgb(1, 0, 0, RgbQuad{100, 50, 11, 7});
    const C_InterpolatedPixelHelper helper(frame, 0);
    RgbQuad mid = helper.GetInterpolatedRGB(0.5f, 0.0f);
    // Colour bytes drop the fraction: red is 11 / 2 = 5.5 and becomes 5. The reserved byte is not
    // interpolated but set to 0, while the clamped position (9, 9) below returns the last pixel
    // whole, with its reserved 7.
    EXPECT_EQ(mid.rgbBlue, 50);
    EXPECT_EQ(mid.rgbGreen, 25);
    EXPECT_EQ(mid.rgbRed, 5);
    EXPECT_EQ(mid.rgbReserved, 0);
    RgbQuad last = helper.GetInterpolatedRGB(9.0f, 9.0f);
    EXPECT_EQ(last.rgbBlue, 100);
    EXPECT_EQ(last.rgbReserved, 7);
}

TEST(InterpolatedPixel, RgbInsideTheFrameAndDownTheLastColumn)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_RGB, 2, 2, 1));
    auto* frame = dynamic_cast<I_FrameRGB32*>(image.get());
    frame->SetRgb(0, 0, 0, RgbQuad{0, 0, 0, 9});
    frame->SetRgb(1, 0, 0, RgbQuad{100, 0, 0, 9});
    frame->SetRgb(0, 1, 0, RgbQuad{0, 200, 0, 9});
    frame->SetRgb(1, 1, 0, RgbQuad{100, 200, 255, 9});
    const C_InterpolatedPixelHelper helper(frame, 0);
    const RgbQuad inside = helper.GetInterpolatedRGB(0.5f, 0.5f);
    EXPECT_EQ(inside.rgbBlue, 50);
    EXPECT_EQ(inside.rgbGreen, 100);
    // Only one of the four pixels has red, so 255 / 4 = 63.75 becomes 63.
    EXPECT_EQ(inside.rgbRed, 63);
    EXPECT_EQ(inside.rgbReserved, 0);
    const RgbQuad edge = helper.GetInterpolatedRGB(1.0f, 0.25f);
    EXPECT_EQ(edge.rgbBlue, 100);
    EXPECT_EQ(edge.rgbGreen, 50);
    EXPECT_EQ(edge.rgbRed, 63);
    // An RGB frame is an image frame: its pixels are the packed colour numbers.
    EXPECT_FLOAT_EQ(helper.GetInterpolatedPixel(1.0f, 0.0f, nullptr, false, nullptr), 100.0f);
}

// Frames that do not fit answer 0, not valid, and read nothing.
TEST(InterpolatedPixel, UnfitFramesAnswerZero)
{
    auto buffer = ImageBuffer(1, 2, 2);
    std::unique_ptr<I_FrameImage> empty(CreateImageFrame(DT_FLOAT, 0, 3, 1));
    std::unique_ptr<I_FrameVector2C> vector(CreateVectorFrame2C(2, 2, 1, 1));
    auto square = Square();
    const C_InterpolatedPixelHelper helpers[] = {
        C_InterpolatedPixelHelper(buffer.get(), 1, 0), C_InterpolatedPixelHelper(nullptr, 0),
        C_InterpolatedPixelHelper(empty.get(), 0), C_InterpolatedPixelHelper(vector.get(), 0),
        C_InterpolatedPixelHelper(square.get(), 1)};
    for (const auto& helper : helpers) {
        // Starting from true proves that the helper itself writes false.
        bool ok = true;
        EXPECT_EQ(helper.GetInterpolatedPixel(0.5f, 0.5f, nullptr, false, &ok), 0.0f);
        EXPECT_FALSE(ok);
        const RgbQuad quad = helper.GetInterpolatedRGB(0.5f, 0.5f);
        EXPECT_EQ(quad.rgbBlue + quad.rgbGreen + quad.rgbRed + quad.rgbReserved, 0);
    }
    EXPECT_EQ(helpers[0].GetWidth(), 0u);
    EXPECT_EQ(helpers[0].GetHeight(), 0u);
    // An image frame is no RGB frame.
    EXPECT_EQ(C_InterpolatedPixelHelper(square.get(), 0).GetInterpolatedRGB(0, 0).rgbReserved, 0);

    // The sizes are taken once; a frame that shrinks later is not read beyond its plane.
    C_InterpolatedPixelHelper shrinking(square.get(), 0);
    square->SetSize(1, 1, 1);
    bool ok = true;
    EXPECT_EQ(shrinking.GetInterpolatedPixel(1.0f, 1.0f, nullptr, false, &ok), 0.0f);
    EXPECT_FALSE(ok);
}

TEST(ImagePlaneAccess, NamesFrameAndPlane)
{
    auto frame = Square();
    // Square() has one plane, yet index 3 is kept as given: the pair only names a plane and does
    // not check it.
    const C_ImagePlaneAccess access(frame.get(), 3);
    C_ImagePlaneAccess copy(nullptr, 0);
    copy = access;
    EXPECT_EQ(copy.GetFrame(), frame.get());
    EXPECT_EQ(copy.GetPlaneIndex(), 3u);
}

} // namespace

} // namespace interpolated_pixel_helper_test_file
