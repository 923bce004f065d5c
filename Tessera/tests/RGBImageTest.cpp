/*
 * Pins down the arithmetic, conversion and storage rules of a colour value with 16 bits per
 * channel and of the image made of such values. The image tests compare pixels through the
 * equality of Rgb16 and rely on its saturation, so a failure there shows up again further down.
 * Refusals go through RaisedBy, whose result is compared with the expected message. Call order
 * matters for the bit depth, which is worked out at the first query and then kept by the image and
 * its copies.
 */
#include "PixelTestSupport.h"
#include "Rgb16Printer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/RGBImage.h"
#include "Tessera/Rgb16.h"
#include "Tessera/ScalarField.h"

#include "Keel/AttributeNames.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace rgb_image_test_file {

using DataObjects::Image;
using DataObjects::RGBImage;
using DataObjects::Rgb16;
using Mv::LinearScale;

namespace {

// The unit differs from the "pixel" and "count" of the preset scales, so finding it on a derived
// image shows that the scale was carried over.
const LinearScale millimetre(0.5, 3.0, QStringLiteral("mm"), QStringLiteral("width"));

TEST(Rgb16, SumsAndDifferencesSaturateChannelByChannel)
{
    struct Case
    {
        Rgb16 left;
        Rgb16 right;
        Rgb16 sum;
        Rgb16 difference;
    };
    // Each row holds left, right, sum and difference. In the first, red gives 66000 and is capped
    // at 65535, while blue gives 0 - 5 and stops at 0; wrapping around would give 464 and 65531.
    const Case cases[] = {
        {{65000, 10, 0}, {1000, 10, 5}, {65535, 20, 5}, {64000, 0, 0}},
        {{10, 20, 30}, {20, 20, 20}, {30, 40, 50}, {0, 0, 10}},
        {{65535, 65535, 65535}, {65535, 1, 0}, {65535, 65535, 65535}, {0, 65534, 65535}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left + c.right, c.sum);
        EXPECT_EQ(c.left - c.right, c.difference);
        Rgb16 accumulated = c.left;
        accumulated += c.right;
        EXPECT_EQ(accumulated, c.sum);
    }
}

TEST(Rgb16, IntensityIsTheSinglePrecisionMean)
{
    // The mean is 4 / 3, rounded to float. EXPECT_EQ compares exactly, so a mean taken in integers
    // would fail.
    EXPECT_EQ(Rgb16(1, 1, 2).Intensity(), 1.3333334f);
    // The sum 196605 does not fit into 16 bits, so the channels have to be added in a wider type.
    EXPECT_EQ(Rgb16(65535, 65535, 65535).Intensity(), 65535.0f);
    EXPECT_EQ(Rgb16(3, 900, 7).maxComponent(), 900);
}

TEST(Rgb16, QuadsGiveTheirBytesUnscaled)
{
    EXPECT_EQ(Rgb16(0x00FF8040u), Rgb16(255, 128, 64));
    // The top byte is ignored, and a full byte stays 255 instead of being stretched to 65535.
    EXPECT_EQ(Rgb16(0xFFFFFFFFu), Rgb16(255, 255, 255));
    // RgbQuad lists blue first, then green, red and the reserved byte, so 64 ends up in blue and 9
    // is dropped.
    EXPECT_EQ(Rgb16(RgbQuad{64, 128, 255, 9}), Rgb16(255, 128, 64));
    Rgb16 assigned(1, 2, 3);
    assigned = 0x00010203u;
    EXPECT_EQ(assigned, Rgb16(1, 2, 3));
}

TEST(Rgb16, RoundTripsThroughItsSettingsNode)
{
    Storage::SettingsStringBasedDocument document;
    Rgb16(300, 2, 65535).SerializeTo(*document.CreateNode("P"));
    EXPECT_EQ(document.GetContent(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<root>\n"
                                     "\t<P class=\"RGB16\" version=\"1\">\n"
                                     "\t\t<Red class=\"uint16\" value=\"300\" />\n"
                                     "\t\t<Green class=\"uint16\" value=\"2\" />\n"
                                     "\t\t<Blue class=\"uint16\" value=\"65535\" />\n"
                                     "\t</P>\n"
                                     "</root>");
    Rgb16 read;
    read.DeserializeFrom(*document.GetNode("P"));
    EXPECT_EQ(read, Rgb16(300, 2, 65535));
    EXPECT_FALSE(document.HasReports());
}

TEST(Rgb16, MissingChannelsReadAsZero)
{
    Storage::SettingsStringBasedDocument document(
        "<root><P class=\"RGB16\" version=\"1\"><Green class=\"uint16\" value=\"7\"/></P></root>");
    // Starting from 5 in each channel tells a channel that is reset to 0 apart from one that is
    // left alone.
    Rgb16 read(5, 5, 5);
    read.DeserializeFrom(*document.GetNode("P"));
    EXPECT_EQ(read, Rgb16(0, 7, 0));
    EXPECT_FALSE(document.HasReports());
}

TEST(Rgb16, OtherVersionsAndClassesAreReportedAndChangeNothing)
{
    // The first text has the right class but version 2, the second the right version but another
    // class. Both hold a readable Red of 7, so red staying at 5 shows that either mismatch is
    // enough to refuse the node.
    for (const char* xml : {"<root><P class=\"RGB16\" version=\"2\"><Red class=\"uint16\" value=\"7\"/></P></root>",
                            "<root><P class=\"RGB\" version=\"1\"><Red class=\"uint16\" value=\"7\"/></P></root>"}) {
        Storage::SettingsStringBasedDocument document(xml);
        Rgb16 read(5, 6, 7);
        read.DeserializeFrom(*document.GetNode("P"));
        EXPECT_EQ(read, Rgb16(5, 6, 7)) << xml;
        EXPECT_TRUE(document.HasReports()) << xml;
    }
}

TEST(RGBImage, ConstructorsFillPixelsMaskAndPresetParts)
{
    const RGBImage filled(3, 2, Rgb16(1, 2, 3), false);
    // size counts pixels, 3 * 2 = 6, whereas GetRawSize counts channel values, 6 * 3 = 18.
    EXPECT_EQ(filled.size(), 6u);
    EXPECT_EQ(filled.GetRawSize(), 18u);
    for (const Rgb16& p : filled)
        EXPECT_EQ(p, Rgb16(1, 2, 3));
    for (bool valid : filled.GetMask())
        EXPECT_FALSE(valid);
    EXPECT_EQ(filled.GetScaleX().getUnit(), QStringLiteral("pixel"));
    EXPECT_EQ(filled.GetScaleI().getUnit(), QStringLiteral("count"));
    EXPECT_EQ(filled.GetScalarFields().GetSizeOfScalarFields(), Math::Size2T<unsigned int>(3, 2));

    const RGBImage fromPixels(std::vector<Rgb16>{{1, 0, 0}, {2, 0, 0}}, 2, 1);
    EXPECT_EQ(fromPixels(1, 0), Rgb16(2, 0, 0));
    EXPECT_TRUE(fromPixels.IsMaskValid(1, 0));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { RGBImage(std::vector<Rgb16>(3), 2, 2); }),
              QStringLiteral("Invalid sizes"));

    const RgbQuad quads[] = {{3, 2, 1, 0}, {255, 255, 255, 255}};
    const RGBImage fromQuads(quads, 2, 1);
    EXPECT_EQ(fromQuads(0, 0), Rgb16(1, 2, 3));
    EXPECT_EQ(fromQuads(1, 0), Rgb16(255, 255, 255));
    // A null pointer is a permitted source and gives black pixels; the cast states which pointer
    // type is meant.
    const RGBImage black(static_cast<const RgbQuad*>(nullptr), 2, 2);
    for (const Rgb16& p : black)
        EXPECT_EQ(p, Rgb16());
}

TEST(RGBImage, BitDepthComesFromTheLargestChannelOrTheCameraMaximumAndSticks)
{
    struct Case
    {
        unsigned short largest;
        unsigned short depth;
    };
    // The depth is the number of bits the largest channel value needs, but at least 8: 255 fits
    // into 8, 256 takes 9, 1000 lies below 1024 and takes 10, and 4096 is the first value to take
    // 13.
    for (const Case c : {Case{0, 8}, Case{255, 8}, Case{256, 9}, Case{1000, 10}, Case{4095, 12}, Case{4096, 13},
                         Case{65535, 16}}) {
        RGBImage image(2, 2, Rgb16(), true);
        // The value sits in green of the last pixel, so a search that reads red alone or stops
        // early is caught.
        image(1, 1) = Rgb16(0, c.largest, 3);
        EXPECT_EQ(image.GetBitDepth(), c.depth) << c.largest;
    }

    RGBImage camera(2, 2, Rgb16(), true);
    camera(0, 0) = Rgb16(60000, 0, 0);
    // The attribute wins over the pixels: 4095 needs 12 bits, although the red of 60000 would need
    // 16.
    camera.GetAttributes().setAttributeValue(Attr::cameraMaxIntensity, QStringLiteral("4095"));
    EXPECT_EQ(camera.GetBitDepth(), 12);

    const RGBImage dark(2, 2, Rgb16(), true);
    // This query fixes the depth at 8 even though the image is const, and the copy below takes it
    // along. The later 60000 therefore does not raise it, while an explicit SetBitDepth does.
    EXPECT_EQ(dark.GetBitDepth(), 8);
    RGBImage raised(dark);
    raised(0, 0) = Rgb16(60000, 0, 0);
    EXPECT_EQ(raised.GetBitDepth(), 8);
    raised.SetBitDepth(16);
    EXPECT_EQ(raised.GetBitDepth(), 16);
    // Both values lie just outside the permitted range, and a refused call must leave the earlier
    // 16 in place.
    for (unsigned short wrong : {7, 17}) {
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { raised.SetBitDepth(wrong); }),
                  QStringLiteral("Bit depth must be between 8 and 16"));
        EXPECT_EQ(raised.GetBitDepth(), 16);
    }
}

TEST(RGBImage, NegativeCameraMaximumCountsAsEightBits)
{
    RGBImage image(1, 1, Rgb16(), true);
    // Read as an unsigned number, -5 would become huge and ask for far more than 8 bits.
    image.GetAttributes().setAttributeValue(Attr::cameraMaxIntensity, -5);
    EXPECT_EQ(image.GetBitDepth(), 8);
}

TEST(RGBImage, ColourRangeStretchesOntoTheBitDepth)
{
    RGBImage image(std::vector<Rgb16>{{500, 1000, 1200}, {0, 100, 255}}, 2, 1);
    // The depth has to be fixed first: the largest channel, 1200, would otherwise give 11 bits and
    // a target maximum of 2047 instead of 255.
    image.SetBitDepth(8);
    RGBImage unchanged(image);
    // An empty range and a reversed one are ignored without an exception.
    unchanged.ApplyColorRange(100, 100);
    unchanged.ApplyColorRange(200, 100);
    EXPECT_EQ(unchanged(0, 0), Rgb16(500, 1000, 1200));

    image.ApplyColorRange(0, 1000);
    // A value becomes value * 255 / 1000 with the fraction cut off: 500 gives 127.5 and so 127,
    // 1000 gives 255, and 1200 would give 306 and is capped at 255.
    EXPECT_EQ(image(0, 0), Rgb16(127, 255, 255));
    EXPECT_EQ(image(1, 0), Rgb16(0, 25, 65));
    EXPECT_EQ(image.GetBitDepth(), 8);
}

TEST(RGBImage, ArithmeticSaturatesAndNeedsEqualPixelCounts)
{
    // 3 * 4 and 2 * 6 both make 12 pixels. The operators compare that count and not the shapes,
    // and the sum can be read at (2, 3), a position that exists in the left shape but not in the
    // right one.
    RGBImage image(3, 4, Rgb16(65000, 10, 0), true);
    const RGBImage other(2, 6, Rgb16(1000, 10, 5), true);
    const RGBImage sum = image + other;
    EXPECT_EQ(sum(2, 3), Rgb16(65535, 20, 5));
    EXPECT_EQ(image(2, 3), Rgb16(65000, 10, 0));
    EXPECT_EQ((image - Rgb16(1, 20, 1))(0, 0), Rgb16(64999, 0, 0));

    image.apply(other, [](const Rgb16& a, const Rgb16& b) { return Rgb16(b.red, a.green, 9); });
    EXPECT_EQ(image(1, 1), Rgb16(1000, 10, 9));

    const RGBImage small(2, 2, Rgb16(1, 1, 1), true);
    // 4 pixels against 12: both forms refuse, and the last check shows that the failed += left the
    // pixel as apply had set it.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { image += small; }), QStringLiteral("Invalid sizes"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { (void)(image - small); }), QStringLiteral("Invalid sizes"));
    EXPECT_EQ(image(1, 1), Rgb16(1000, 10, 9));
}

TEST(RGBImage, ChannelImagesCarryMaskScalesAttributesAndScalarFields)
{
    RGBImage image(std::vector<Rgb16>{{1, 2, 4}, {300, 301, 302}}, 2, 1);
    image.SetMaskValid(1, 0, false);
    image.SetScaleX(millimetre);
    image.SetScaleI(millimetre);
    image.GetAttributes().setAttributeValue("Exposure", 12);
    image.GetScalarFields().Add(QStringLiteral("Peak"), 2.5f);

    const Image<unsigned short> red = image.RedImage();
    const Image<unsigned short> blue = image.BlueImage();
    const Image<float> intensity = image.IntensityImage();
    EXPECT_EQ(red(1, 0), 300);
    EXPECT_EQ(image.GreenImage()(0, 0), 2);
    EXPECT_EQ(blue(0, 0), 4);
    EXPECT_EQ(intensity(0, 0), 7.0f / 3.0f);
    EXPECT_EQ(intensity(1, 0), 301.0f);
    for (const DataObjects::ImageVariant* channel : {static_cast<const DataObjects::ImageVariant*>(&red),
                                                     static_cast<const DataObjects::ImageVariant*>(&intensity)}) {
        EXPECT_TRUE(channel->GetMask().IsValid(0, 0));
        EXPECT_FALSE(channel->GetMask().IsValid(1, 0));
        EXPECT_EQ(channel->GetScaleX(), millimetre);
        EXPECT_EQ(channel->GetScaleI(), millimetre);
        EXPECT_EQ(channel->GetScaleZ().getUnit(), QStringLiteral("pixel"));
        EXPECT_EQ(channel->GetAttributes().attributeValue("Exposure").value<int>(), 12);
        EXPECT_TRUE(channel->GetScalarFields().Contains(QStringLiteral("Peak")));
    }
    // The channel image holds its own copy of the attributes, so a later change to the colour
    // image must not reach it.
    image.GetAttributes().setAttributeValue("Exposure", 13);
    EXPECT_EQ(red.GetAttributes().attributeValue("Exposure").value<int>(), 12);
}

TEST(RGBImage, ThreeChannelImagesCombineMasksAndMustAgree)
{
    Image<unsigned short> red(2, 1, static_cast<unsigned short>(1), true);
    Image<unsigned short> green(2, 1, static_cast<unsigned short>(2), true);
    Image<unsigned short> blue(2, 1, static_cast<unsigned short>(3), true);
    red.GetAttributes().setAttributeValue("Source", QStringLiteral("red"));
    // Green loses the left pixel and blue the right one. A combined pixel needs all three channels
    // to be valid, so neither stays valid, yet the colour values are still stored.
    green.SetMaskValid(0, 0, false);
    blue.SetMaskValid(1, 0, false);
    const RGBImage combined(red, green, blue);
    EXPECT_EQ(combined(1, 0), Rgb16(1, 2, 3));
    EXPECT_FALSE(combined.IsMaskValid(0, 0));
    EXPECT_FALSE(combined.IsMaskValid(1, 0));
    EXPECT_EQ(combined.GetAttributes().attributeValue("Source").value<QString>(), QStringLiteral("red"));

    Image<unsigned short> otherY(2, 1, true);
    // Changing nothing but the unit of the image's own scale shows that a differing unit is enough
    // for a refusal.
    LinearScale unitOnly = otherY.GetScaleY();
    unitOnly.setUnit(QStringLiteral("mm"));
    otherY.SetScaleY(unitOnly);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { RGBImage(red, red, otherY); }),
              QStringLiteral("Y scale of the R/G/B frames aren't equal"));
    Image<unsigned short> otherI(2, 1, true);
    otherI.SetScaleI(millimetre);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { RGBImage(red, otherI, red); }),
              QStringLiteral("I scale of the R/G/B frames aren't equal"));
    const Image<unsigned short> wider(3, 1, true);
    EXPECT_NE(RaisedBy<RTE::Exception>([&] { RGBImage(red, red, wider); }), QStringLiteral("<no exception>"));
}

TEST(RGBImage, QuadTakesTheLowByteOfEachChannel)
{
    const RGBImage image(std::vector<Rgb16>{{300, 2, 1}}, 1, 1);
    const RgbQuad quad = image.GetPixelAsRGBQUAD(0, 0);
    // 300 is 256 + 44, so its low byte is 44; the value is not capped at 255.
    EXPECT_EQ(quad.rgbRed, 44);
    EXPECT_EQ(quad.rgbGreen, 2);
    EXPECT_EQ(quad.rgbBlue, 1);
    EXPECT_EQ(quad.rgbReserved, 0);
}

TEST(RGBImage, CopiesShareNothingAndMovesLeaveNoPixels)
{
    RGBImage image(2, 2, Rgb16(1, 2, 3), true);
    image.GetAttributes().setAttributeValue("Name", QStringLiteral("a"));
    image.SetBitDepth(12);
    RGBImage copy(image);
    copy(0, 0) = Rgb16(9, 9, 9);
    copy.SetMaskValid(0, 0, false);
    copy.GetAttributes().setAttributeValue("Name", QStringLiteral("b"));
    EXPECT_EQ(image(0, 0), Rgb16(1, 2, 3));
    EXPECT_TRUE(image.IsMaskValid(0, 0));
    EXPECT_EQ(image.GetAttributes().attributeValue("Name").value<QString>(), QStringLiteral("a"));
    EXPECT_EQ(copy.GetBitDepth(), 12);

    RGBImage assigned(1, 1, Rgb16(), true);
    assigned = copy;
    EXPECT_EQ(assigned.GetSize(), Math::Size2T<unsigned int>(2, 2));
    EXPECT_FALSE(assigned.IsMaskValid(0, 0));
    EXPECT_EQ(assigned(0, 0), Rgb16(9, 9, 9));

    RGBImage moved(std::move(copy));
    EXPECT_EQ(moved(0, 0), Rgb16(9, 9, 9));
    EXPECT_EQ(moved.GetBitDepth(), 12);
    // A moved-from image has no pixels left but still reports its old size, so that size must not
    // be used to index into it.
    EXPECT_EQ(copy.begin(), copy.end());
    EXPECT_EQ(copy.GetSize(), Math::Size2T<unsigned int>(2, 2));

    // The image is its own single plane, and index 5 gives the image itself although the depth is
    // 1.
    EXPECT_EQ(&image.getPlane(5), &image);
    EXPECT_EQ(image.GetDepth(), 1u);
}

TEST(RGBImage, DeepCopyNeedsTheSameSizeAndKeepsTheBitDepth)
{
    RGBImage source(2, 3, Rgb16(4, 5, 6), true);
    source.SetMaskValid(1, 2, false);
    source.SetScaleY(millimetre);
    source.GetAttributes().setAttributeValue("Kept", 1);
    // 2 x 3 and 3 x 2 hold 6 pixels each, so unlike the arithmetic above this call compares the
    // dimensions and not just the count.
    RGBImage wrong(3, 2, Rgb16(), true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { wrong.DeepCopyFrom(source); }),
              QStringLiteral("Source RGB image has different size"));
    EXPECT_EQ(wrong(0, 0), Rgb16());

    RGBImage target(2, 3, Rgb16(), true);
    // The depth set here belongs to the target and survives the copy, while the attributes are
    // replaced and not merged.
    target.SetBitDepth(12);
    target.GetAttributes().setAttributeValue("Dropped", 1);
    target.DeepCopyFrom(source);
    EXPECT_EQ(target(1, 1), Rgb16(4, 5, 6));
    EXPECT_FALSE(target.IsMaskValid(1, 2));
    EXPECT_EQ(target.GetScaleY(), millimetre);
    EXPECT_TRUE(target.GetAttributes().contains("Kept"));
    EXPECT_FALSE(target.GetAttributes().contains("Dropped"));
    EXPECT_EQ(target.GetBitDepth(), 12);
}

} // namespace

} // namespace rgb_image_test_file
