/*
 * Checks the conversion between a single-channel colour mosaic and an RGB image in both
 * directions. Mosaic builds a small 16-bit image with its layout stored as an attribute;
 * createRGBImage reads that attribute and fills in the two missing colours of each pixel from its
 * neighbours, while createBayerPatternImage takes the layout as an argument and records it in the
 * result. Hand-computed pixels fix the border handling, rounding and saturation. Further cases
 * cover the mask, scale and attributes that travel along, and the inputs that are refused.
 */
#include "PixelTestSupport.h"

#include "Tessera/BayerTransformer.h"
#include "Tessera/Image.h"
#include "Tessera/RGBImage.h"
#include "Tessera/ScalarFields.h"

#include "Keel/AttributeNames.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace bayer_transformer_test_file {

using DataObjects::BayerTransformer;
using DataObjects::Image;
using DataObjects::RGBImage;
using DataObjects::Rgb16;

namespace DataObjects {
inline void PrintTo(const Rgb16& p, std::ostream* os)
{
    *os << '(' << p.red << ", " << p.green << ", " << p.blue << ')';
}
} // namespace DataObjects

namespace {

// Values are given row by row. There must be no more of them than width * height, because
// std::copy does not check the end of the image. The pattern is stored unchecked, which lets a
// test build mosaics with layouts that the transformer refuses.
Image<unsigned short> Mosaic(unsigned int width, unsigned int height, const std::vector<unsigned short>& values,
                             int pattern)
{
    Image<unsigned short> mosaic(width, height, true);
    std::copy(values.begin(), values.end(), mosaic.begin());
    mosaic.GetAttributes().setAttributeValue(Attr::rgbFrame, pattern);
    return mosaic;
}

TEST(BayerTransformer, DemosaicsEveryLayoutWithMirroredBorders)
{
    // Expected pixels are in row order. For pattern 1 the pixel at 10 is red; its missing
    // neighbours to the left and above are mirrored, so green is (20 + 20 + 30 + 30) / 4 = 25, and
    // the diagonals all give blue 40. The pixel at 20 is itself green, taking red 10 from its
    // sides and blue 40 from above and below.
    struct Case
    {
        int pattern;
        std::vector<Rgb16> expected;
    };
    // Sites of 10 20 / 30 40: pattern 1 has red at 10, 257 at 20, 513 at 30, 769 at 40.
    const Case cases[] = {
        {1, {{10, 25, 40}, {10, 20, 40}, {10, 30, 40}, {10, 25, 40}}},
        {257, {{20, 10, 30}, {20, 25, 30}, {20, 25, 30}, {20, 40, 30}}},
        {513, {{30, 10, 20}, {30, 25, 20}, {30, 25, 20}, {30, 40, 20}}},
        {769, {{40, 25, 10}, {40, 20, 10}, {40, 30, 10}, {40, 25, 10}}},
    };
    for (const Case& c : cases) {
        Image<unsigned short> mosaic = Mosaic(2, 2, {10, 20, 30, 40}, c.pattern);
        const RGBImage rgb = BayerTransformer().createRGBImage(mosaic);
        ASSERT_EQ(rgb.GetSize(), Math::Size2T<unsigned int>(2, 2));
        EXPECT_EQ(std::vector<Rgb16>(rgb.begin(), rgb.end()), c.expected) << c.pattern;
        // The result is no longer a mosaic, so the layout attribute must not be passed on.
        EXPECT_FALSE(rgb.GetAttributes().contains(Attr::rgbFrame));
    }
}

TEST(BayerTransformer, MeansRoundDown)
{
    // Pattern 1 on 4 x 3: (1, 1) is blue, (2, 1) a green site of a blue row.
    const Image<unsigned short> mosaic = Mosaic(4, 3,
                                                {0, 1, 3, 2,
                                                 2, 9, 2, 9,
                                                 0, 2, 4, 2},
                                                1);
    // Both sums at (1, 1) are 7, and 7 / 4 = 1.75 would round to 2; likewise 3.5 at (2, 1) would
    // round to 4. The division has to follow the sum, since dividing each green neighbour first
    // would give 0.
    const RGBImage rgb = BayerTransformer().createRGBImage(mosaic);
    // Blue site (1, 1): green neighbours 1, 2, 2, 2 -> 1; red diagonals 0, 3, 0, 4 -> 1.
    EXPECT_EQ(rgb(1, 1), Rgb16(1, 1, 9));
    // Green site (2, 1) of a blue row: red above and below 3 and 4 -> 3; blue left and right 9, 9.
    EXPECT_EQ(rgb(2, 1), Rgb16(3, 2, 9));
}

TEST(BayerTransformer, CarriesMaskScalesScalarFieldsAndAttributes)
{
    Image<unsigned short> mosaic = Mosaic(2, 2, {1, 2, 3, 4}, 1);
    // The masked pixel is a neighbour of (0, 1), which must stay valid: invalidity does not spread
    // through the interpolation.
    mosaic.SetMaskValid(1, 1, false);
    const Mv::LinearScale millimetre(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("x"));
    mosaic.SetScaleX(millimetre);
    mosaic.GetAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    mosaic.GetScalarFields().Add(QStringLiteral("Gain"), 2.0f);
    const RGBImage rgb = BayerTransformer().createRGBImage(mosaic);
    EXPECT_FALSE(rgb.IsMaskValid(1, 1));
    EXPECT_TRUE(rgb.IsMaskValid(0, 1));
    EXPECT_EQ(rgb.GetScaleX(), millimetre);
    EXPECT_EQ(rgb.GetAttributes().attributeValue("Camera").value<QString>(), QStringLiteral("left"));
    EXPECT_TRUE(rgb.GetScalarFields().Contains(QStringLiteral("Gain")));
    // Only the result loses the layout; the source has to stay usable as a mosaic.
    EXPECT_TRUE(mosaic.GetAttributes().contains(Attr::rgbFrame));
}

TEST(BayerTransformer, RefusesSmallImagesAndUnknownLayouts)
{
    // Each value is one off an accepted layout: 0 and 2 surround 1, 256 precedes 257 and 512
    // precedes 513. A plain range check would let some of them through.
    for (int pattern : {0, 2, 256, 512}) {
        Image<unsigned short> mosaic = Mosaic(2, 2, {1, 2, 3, 4}, pattern);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { BayerTransformer().createRGBImage(mosaic); }),
                  QStringLiteral("Invalid RGBFrame attribute: %1").arg(pattern));
    }
    // Four pixels and a valid pattern are not enough, as each side must be at least 2. This image
    // is too narrow, and flat below is too low.
    const Image<unsigned short> narrow = Mosaic(1, 4, {1, 2, 3, 4}, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { BayerTransformer().createRGBImage(narrow); }),
              QStringLiteral("Image to small. Needs to be at least 2x2"));

    const RGBImage rgb(2, 2, Rgb16(1, 1, 1), true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { BayerTransformer().createBayerPatternImage(rgb, 2); }),
              QStringLiteral("Invalid RGBFrame attribute: 2"));
    const RGBImage flat(3, 1, Rgb16(1, 1, 1), true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { BayerTransformer().createBayerPatternImage(flat, 1); }),
              QStringLiteral("Image to small. Needs to be at least 2x2"));
}

TEST(BayerTransformer, PatternOfSitesOnlyColourIsTheMosaicItself)
{
    RGBImage rgb(2, 2, Rgb16(), true);
    // Under 769 the first site is blue, so its 500 comes through unscaled. The other three sites
    // are green or red, and both colours are zero throughout, so the blue must not leak into them.
    rgb(0, 0) = Rgb16(0, 0, 500);
    rgb.GetAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    const Image<unsigned short> pattern = BayerTransformer().createBayerPatternImage(rgb, 769);
    EXPECT_EQ(std::vector<unsigned short>(pattern.begin(), pattern.end()), (std::vector<unsigned short>{500, 0, 0, 0}));
    EXPECT_EQ(pattern.GetAttributes().attributeValue(Attr::rgbFrame).value<int>(), 769);
    EXPECT_EQ(pattern.GetAttributes().attributeValue("Camera").value<QString>(), QStringLiteral("left"));
}

TEST(BayerTransformer, PatternSumsSaturateInsteadOfWrapping)
{
    struct Case
    {
        unsigned short value;
        unsigned short redAndBlue;
        unsigned short green;
    };
    // In a uniform image a red or blue site comes out as nine times the value and a green site as
    // five times. For 10000 that is 90000, held at 65535 where 16 bits would wrap to 24464, while
    // green still fits at 50000; 20000 exceeds the limit in both.
    for (const Case c : {Case{1000, 9000, 5000}, Case{10000, 65535, 50000}, Case{20000, 65535, 65535}}) {
        RGBImage uniform(6, 6, Rgb16(c.value, c.value, c.value), true);
        // Masking a pixel does not take it out of the sums: the values at and around it still
        // reach the full multiples, and the mask itself is carried over.
        uniform.SetMaskValid(2, 2, false);
        const Image<unsigned short> pattern = BayerTransformer().createBayerPatternImage(uniform, 1);
        // Pattern 1 puts red at (2, 2), blue at (3, 3) and green at the other two.
        EXPECT_EQ(pattern(2, 2), c.redAndBlue) << c.value;
        EXPECT_EQ(pattern(3, 3), c.redAndBlue) << c.value;
        EXPECT_EQ(pattern(3, 2), c.green) << c.value;
        EXPECT_EQ(pattern(2, 3), c.green) << c.value;
        EXPECT_FALSE(pattern.IsMaskValid(2, 2));
    }
}

} // namespace

} // namespace bayer_transformer_test_file
