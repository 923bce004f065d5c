/*
 * Checks the conversions between pixel buffers and colour images in both directions, and the
 * reduction of colour to single-channel images and 16-bit words. Reading has two paths: an RGB
 * frame yields its quads directly, while an 8-bit or 16-bit frame with a positive "RGBFrame" code
 * is demosaiced by the layout of that code. Writing picks between the same two forms, by the pixel
 * values, the intensity attribute and a flag. The mosaics mostly hold 10, 20, 30, 40 in a 2x2
 * cell, so the expected colours can be worked out by hand.
 */
#include "PixelTestSupport.h"
#include "Rgb16Printer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/RGBFieldToBuffer.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBufferFromBuffer.h"
#include "Tessera/RGBImageFromBuffer.h"
#include "Tessera/RGBImageToBuffer.h"

#include "Keel/AttributeNames.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace rgb_conversions_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

// A buffer with one frame of the type whose plane z holds the values; "RGBFrame" is set
// when code is not null.
template <class T>
BufferPtr OneFrame(BufferApi::E_DataType type, unsigned int width, unsigned int height, unsigned int planes,
                   unsigned int z, const std::vector<T>& values, const char* code)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    // RGB frames have their own factory call without a data type. The returned pointer refers to a
    // frame held by the buffer, so it is not deleted here.
    BufferApi::I_FrameImage* frame = type == BufferApi::DT_RGB
                                         ? buffer->CreateRGBFrame(width, height, planes)
                                         : buffer->CreateImageFrame(width, height, planes, type);
    // The length comes from the values, not from the frame. The caller must pass a T that matches
    // the data type and no more than width * height values, or the copy runs past the plane. Other
    // planes are not written.
    std::memcpy(frame->GetImagePlaneData(z), values.data(), values.size() * sizeof(T));
    // Null leaves the attribute unset, which is a different input from the text "0".
    if (code != nullptr)
        BufferApi::C_FrameAttributes(frame).SetString(Attr::rgbFrame, QString::fromLatin1(code));
    return buffer;
}

BufferPtr Mosaic16(const char* code, unsigned int width = 2)
{
    std::vector<unsigned short> values{10, 20, 30, 40};
    // Fits the values to the two rows, so that the copy in OneFrame() stays inside the plane.
    // Width 2 keeps the four values; width 3 would give six, the last two being 0.
    values.resize(std::size_t(width) * 2);
    return OneFrame<unsigned short>(BufferApi::DT_WORD, width, 2, 1, 0, values, code);
}

TEST(RGBImageFromBuffer, RGBFrameGivesItsQuads)
{
    // A quad lists blue, green, red and a reserved byte, so {3, 2, 1, 0} is read as red 1, green
    // 2, blue 3. The reserved 7 of the second quad has no effect. The element type is spelled out
    // because it cannot be deduced from a braced list.
    const BufferPtr buffer =
        OneFrame<RgbQuad>(BufferApi::DT_RGB, 2, 1, 1, 0, {RgbQuad{3, 2, 1, 0}, RgbQuad{255, 0, 128, 7}}, nullptr);
    BufferApi::I_Frame* frame = buffer->GetFrame(0);
    const Mv::LinearScale millimetre(0.5, 0.0, QStringLiteral("mm"), QStringLiteral("x"));
    frame->SetScaleX(millimetre);
    BufferApi::C_FrameAttributes(frame).SetString("Camera", QStringLiteral("left"));
    const RGBImage image = createRGBImageFromBuffer(*buffer, 0, 0);
    EXPECT_EQ(image(0, 0), Rgb16(1, 2, 3));
    EXPECT_EQ(image(1, 0), Rgb16(128, 0, 255));
    EXPECT_EQ(image.GetScaleX(), millimetre);
    EXPECT_EQ(image.GetAttributes().attributeValue("Camera").value<QString>(), QStringLiteral("left"));
    EXPECT_TRUE(isRGBFrame(*frame));
    EXPECT_TRUE(isRGBBuffer(*buffer));
}

TEST(RGBImageFromBuffer, BayerFramesAreDemosaicedWithoutTouchingTheBuffer)
{
    // The code is read leniently: the leading blank and the trailing letter are skipped and it
    // counts as 1. In this layout red sits at (0, 0), green at (1, 0) and (0, 1), blue at (1, 1).
    const BufferPtr buffer = Mosaic16(" 1x");
    const RGBImage image = createRGBImageFromBuffer(*buffer, 0, 0);
    // Pixels are listed row by row. At the red and blue sites green is the mean of its two
    // neighbours, (20 + 30) / 2 = 25; at the green sites it is the pixel's own value, 20 or 30.
    // Red 10 and blue 40 occur once and spread over the whole cell.
    EXPECT_EQ(std::vector<Rgb16>(image.begin(), image.end()),
              (std::vector<Rgb16>{{10, 25, 40}, {10, 20, 40}, {10, 30, 40}, {10, 25, 40}}));
    // Both the frame and the image keep the text as it was, not a normalised "1".
    EXPECT_EQ(BufferApi::C_FrameAttributes(buffer->GetFrame(0)).GetString(Attr::rgbFrame), QStringLiteral(" 1x"));
    EXPECT_EQ(image.GetAttributes().attributeValue(Attr::rgbFrame).value<QString>(), QStringLiteral(" 1x"));

    // In layout 257 the first row starts with green: green is 10 at (0, 0), red is 20 at (1, 0)
    // and blue is 30 at (0, 1).
    const BufferPtr other = Mosaic16("257");
    EXPECT_EQ(createRGBImageFromBuffer(*other, 0, 0)(0, 0), Rgb16(20, 10, 30));
    // 300 is positive and so passes as a mark, but no 16-bit layout has this code; hence the
    // message differs from that for unmarked frames.
    const BufferPtr unknown = Mosaic16("300");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageFromBuffer(*unknown, 0, 0); }),
              QStringLiteral("Invalid RGBFrame attribute: 300"));
    // Four pixels in a single column do not form a 2x2 cell, so the check must look at the sides
    // and not at the pixel count.
    const BufferPtr narrow = OneFrame<unsigned short>(BufferApi::DT_WORD, 1, 4, 1, 0, {1, 2, 3, 4}, "1");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageFromBuffer(*narrow, 0, 0); }),
              QStringLiteral("Image to small. Needs to be at least 2x2"));
}

TEST(RGBImageFromBuffer, EightBitFramesFallBackToTheFirstLayout)
{
    // Code 300, which is refused for 16-bit data, is treated like layout 1 for 8-bit data. The
    // expected colours are therefore those of layout 1: red 10, green 25, blue 40.
    const BufferPtr buffer = OneFrame<unsigned char>(BufferApi::DT_BYTE, 2, 2, 1, 0, {10, 20, 30, 40}, "300");
    const RGBImage image = createRGBImageFromBuffer(*buffer, 0, 0);
    EXPECT_EQ(image(0, 0), Rgb16(10, 25, 40));
    EXPECT_EQ(image(1, 1), Rgb16(10, 25, 40));
}

TEST(RGBImageFromBuffer, RefusesUnmarkedAndUnsuitableFrames)
{
    // None of these yields a positive number, so the frame counts as unmarked and the layout is
    // not looked at. The cast gives the list a single element type; a bare nullptr beside string
    // literals would not deduce.
    for (const char* code : {static_cast<const char*>(nullptr), "0", "abc", "-3"}) {
        const BufferPtr buffer = Mosaic16(code);
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageFromBuffer(*buffer, 0, 0); }),
                  QStringLiteral("Invalid RGB frame"))
            << (code ? code : "none");
    }
    // The mark is valid here, so the refusal comes from the pixel type alone.
    const BufferPtr floats = OneFrame<float>(BufferApi::DT_FLOAT, 2, 2, 1, 0, {1, 2, 3, 4}, "1");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { createRGBImageFromBuffer(*floats, 0, 0); }),
              QStringLiteral("Invalid RGB image type"));
    // The buffer has one frame with one plane, so frame 1 and plane 1 are the first indices out of
    // range. They fail in different places, the first already when the attributes are accessed.
    const BufferPtr buffer = Mosaic16("1");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { createRGBImageFromBuffer(*buffer, 1, 0); }),
              QStringLiteral("Empty frame not allowed for C_FrameAttributes"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageFromBuffer(*buffer, 0, 1); }),
              QStringLiteral("z-plane does not exist"));
}

TEST(RGBImageFromBuffer, MaskComesFromThePlaneRead)
{
    // The values go into plane 1 of two, and the same plane is read below.
    const BufferPtr buffer =
        OneFrame<unsigned short>(BufferApi::DT_WORD, 2, 2, 2, 1, {10, 20, 30, 40}, "1");
    BufferApi::I_Frame* frame = buffer->GetFrame(0);
    frame->AddMaskComponent();
    const int mask = frame->GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK);
    // Four bytes cover the 2x2 mask at one byte per pixel. Both planes start as invalid.
    for (unsigned int z : {0u, 1u})
        std::memset(frame->GetPlane(mask, z)->GetData(), 0, 4);
    // The two planes mark opposite corners as valid. Reading the mask of plane 0 by mistake would
    // therefore swap both mask results below.
    static_cast<unsigned char*>(frame->GetPlane(mask, 0)->GetData())[0] = 1;
    static_cast<unsigned char*>(frame->GetPlane(mask, 1)->GetData())[3] = 1;
    const RGBImage image = createRGBImageFromBuffer(*buffer, 0, 1);
    // A masked pixel still gets its full colour; the mask is carried beside the values and does
    // not blank them.
    EXPECT_EQ(image(0, 0), Rgb16(10, 25, 40));
    EXPECT_FALSE(image.IsMaskValid(0, 0));
    EXPECT_TRUE(image.IsMaskValid(1, 1));
}

TEST(RGBImageBufferFromBuffer, EveryFrameBecomesAColourImage)
{
    BufferPtr buffer =
        OneFrame<RgbQuad>(BufferApi::DT_RGB, 1, 1, 1, 0, {RgbQuad{3, 2, 1, 0}}, nullptr);
    // The second frame differs from the first in kind and size. Each frame is thus converted by
    // its own type and attributes, not by those of frame 0.
    BufferApi::I_FrameImage* mosaic = buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    const unsigned short values[] = {10, 20, 30, 40};
    std::memcpy(mosaic->GetImagePlaneData(0), values, sizeof(values));
    BufferApi::C_FrameAttributes(mosaic).SetString(Attr::rgbFrame, QStringLiteral("1"));
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Run", QStringLiteral("a"));

    const std::unique_ptr<RGBImageBuffer> colour = createRGBImageBufferUPtrFromBuffer(*buffer);
    ASSERT_EQ(colour->getFrameCount(), 2u);
    EXPECT_EQ(colour->getFrame(0)(0, 0), Rgb16(1, 2, 3));
    EXPECT_EQ(colour->getFrame(1)(1, 0), Rgb16(10, 20, 40));
    // Changing the attribute and then destroying the buffer shows that the result holds its own
    // copies and does not refer back to the source.
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Run", QStringLiteral("b"));
    buffer.reset();
    EXPECT_EQ(colour->GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
}

TEST(RGBImageBufferFromBuffer, RefusesEmptyBuffersAndFramesOfSeveralPlanes)
{
    const BufferPtr empty(BufferApi::CreateBuffer());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageBufferFromBuffer(*empty); }),
              QStringLiteral("Given buffer has no frames"));

    const BufferPtr deep = OneFrame<RgbQuad>(BufferApi::DT_RGB, 1, 1, 2, 0, {RgbQuad{}}, nullptr);
    EXPECT_EQ(RaisedBy<RTE::NotImplemented>([&] { createRGBImageBufferFromBuffer(*deep); }),
              QStringLiteral("RGB image buffer doesn't support multiply z planes."));
    // The first frame is fine and the second has two planes, so a check of frame 0 alone would not
    // be enough.
    const BufferPtr deepLater = OneFrame<RgbQuad>(BufferApi::DT_RGB, 1, 1, 1, 0, {RgbQuad{}}, nullptr);
    deepLater->CreateRGBFrame(1, 1, 2);
    EXPECT_EQ(RaisedBy<RTE::NotImplemented>([&] { createRGBImageBufferFromBuffer(*deepLater); }),
              QStringLiteral("RGB image buffer doesn't support multiply z planes."));
}

TEST(RGBImageFromImage, DemosaicsEightAndSixteenBitPatterns)
{
    Image<unsigned short> word(2, 2, true);
    std::vector<unsigned short> values{10, 20, 30, 40};
    std::copy(values.begin(), values.end(), word.begin());
    word.GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    const RGBImage fromWord = createRGBImageFromImage(word);
    EXPECT_EQ(fromWord(1, 0), Rgb16(10, 20, 40));
    // The result is no longer a mosaic, so the mark is removed from it, while the source image
    // keeps its own. The conversion from a buffer behaves differently and leaves the mark in the
    // image attributes.
    EXPECT_FALSE(fromWord.GetAttributes().contains(Attr::rgbFrame));
    EXPECT_TRUE(word.GetAttributes().contains(Attr::rgbFrame));

    Image<unsigned char> byte(2, 2, true);
    std::copy(values.begin(), values.end(), byte.begin());
    // As with 8-bit frames, an unknown positive code falls back to layout 1, where (0, 1) is a
    // green site with the value 30.
    byte.GetAttributes().setAttributeValue(Attr::rgbFrame, 300);
    EXPECT_EQ(createRGBImageFromImage(byte)(0, 1), Rgb16(10, 30, 40));

    Image<unsigned short> unmarked(2, 2, true);
    // A present attribute with the value 0 counts as unmarked; existence alone is not enough.
    unmarked.GetAttributes().setAttributeValue(Attr::rgbFrame, 0);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createRGBImageFromImage(unmarked); }),
              QStringLiteral("Invalid RGB frame"));
    Image<float> floats(2, 2, true);
    floats.GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { createRGBImageFromImage(floats); }), QStringLiteral("not a rgb frame"));
}

TEST(BayerPatternTests, RecogniseMarkedImagesFramesAndBuffers)
{
    // The mark is set, but float pixels cannot be a mosaic, so both the attribute and the pixel
    // type decide.
    Image<float> floats(2, 2, true);
    floats.GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    Image<unsigned char> byte(2, 2, true);
    byte.GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    EXPECT_FALSE(isBayerPatternImage(floats));
    EXPECT_TRUE(isBayerPatternImage(byte));
    // This overload sees no pixels and judges by the attribute value; negative and absent values
    // both mean no.
    AttributesContainer negative;
    negative.setAttributeValue(Attr::rgbFrame, -3);
    EXPECT_FALSE(isBayerPatternImage(negative));
    EXPECT_FALSE(isBayerPatternImage(AttributesContainer()));

    const BufferPtr marked = Mosaic16("257");
    const BufferPtr plain = Mosaic16(nullptr);
    EXPECT_TRUE(isBayerPatternImage(*marked->GetFrame(0)));
    EXPECT_TRUE(hasBayerPatternImage(*marked));
    EXPECT_FALSE(hasBayerPatternImage(*plain));
    // A frame index past the end is answered with false, whereas createRGBImageFromBuffer() throws
    // for it.
    EXPECT_FALSE(isBayerPatternImage(*marked, 1));
    const BufferPtr empty(BufferApi::CreateBuffer());
    // A buffer without frames is not an RGB buffer, so a simple "no frame contradicts" test would
    // give the wrong answer here.
    EXPECT_FALSE(isRGBBuffer(*empty));
    EXPECT_FALSE(isRGBBuffer(*marked));
}

QString FrameText(const BufferApi::I_Frame& frame, const std::string& name)
{
    // The attribute wrapper takes a non-const pointer, although this helper just reads. An
    // attribute that is not set comes back as an empty string, which the tests use to show its
    // absence.
    return BufferApi::C_FrameAttributes(const_cast<BufferApi::I_Frame*>(&frame)).GetString(name);
}

TEST(RGBImageToFrame, EightBitImagesBecomeRGBFramesWithTheirMetadata)
{
    // The largest value, 255, still fits into a byte, which makes the writer choose an RGB frame.
    // The layout passed below then goes unused and is not written as an attribute.
    RGBImage image(std::vector<Rgb16>{{255, 1, 2}, {3, 4, 5}}, 2, 1);
    image.SetMaskValid(1, 0, false);
    const Mv::LinearScale millimetre(0.5, 0.0, QStringLiteral("mm"), QStringLiteral("x"));
    image.SetScaleX(millimetre);
    image.GetAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    image.GetScalarFields().Add(QStringLiteral("Peak"), 2.5f);

    const std::unique_ptr<BufferApi::I_FrameImage> frame = createFrameFromRGBImage(image, 257, false);
    // Must hold before the plane is read as quads further down, hence ASSERT.
    ASSERT_TRUE(isRGBFrame(*frame));
    EXPECT_EQ(FrameText(*frame, Attr::cameraMaxIntensity), QStringLiteral("255"));
    EXPECT_EQ(FrameText(*frame, Attr::rgbFrame), QString());
    EXPECT_EQ(FrameText(*frame, "Camera"), QStringLiteral("left"));
    EXPECT_EQ(frame->GetScaleX(), millimetre);
    EXPECT_TRUE(frame->IsValid(0, 0, 0));
    EXPECT_FALSE(frame->IsValid(1, 0, 0));
    // The scalar field "Peak" becomes a frame component with the prefix "TS:"; an index of 0 or
    // more means that it was found.
    EXPECT_GE(frame->GetComponentIndex("TS:Peak"), 0);
    const auto* quads = static_cast<const RgbQuad*>(frame->GetImagePlaneData(0));
    EXPECT_EQ(quads[0].rgbRed, 255);
    EXPECT_EQ(quads[1].rgbBlue, 5);
    EXPECT_EQ(quads[1].rgbReserved, 0);
}

TEST(RGBImageToFrame, DeeperImagesBecomeBayerFrames)
{
    RGBImage image(2, 2, Rgb16(), true);
    // One channel of one pixel above 255 is enough to turn the whole frame into a 16-bit mosaic.
    // In layout 1 the site (0, 0) samples red, so the 256 can be read back there.
    image(0, 0) = Rgb16(256, 0, 0);
    const std::unique_ptr<BufferApi::I_FrameImage> frame = createFrameFromRGBImage(image, 1, false);
    ASSERT_EQ(frame->GetDataType(), BufferApi::DT_WORD);
    EXPECT_EQ(FrameText(*frame, Attr::rgbFrame), QStringLiteral("1"));
    EXPECT_EQ(FrameText(*frame, Attr::cameraMaxIntensity), QStringLiteral("65535"));
    EXPECT_EQ(frame->GetPixel(0, 0, 0), 256.0);

    RGBImage camera(2, 2, Rgb16(1, 1, 1), true);
    // The pixels would fit into bytes, but the stated maximum of 4095 makes the frame 16-bit. That
    // maximum is passed on; 65535 is written when the image states none.
    camera.GetAttributes().setAttributeValue(Attr::cameraMaxIntensity, 4095);
    const std::unique_ptr<BufferApi::I_FrameImage> deep = createFrameFromRGBImage(camera, 769, false);
    EXPECT_EQ(FrameText(*deep, Attr::cameraMaxIntensity), QStringLiteral("4095"));
    EXPECT_EQ(FrameText(*deep, Attr::rgbFrame), QStringLiteral("769"));

    const RGBImage dark(2, 2, Rgb16(1, 2, 3), true);
    // The flag forces a mosaic even for values as small as 1 to 3. Code 2 is then refused, so
    // writing checks the layout just as reading 16-bit data does.
    EXPECT_EQ(createFrameFromRGBImage(dark, 1, true)->GetDataType(), BufferApi::DT_WORD);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createFrameFromRGBImage(dark, 2, true); }),
              QStringLiteral("Invalid RGBFrame attribute: 2"));
}

TEST(RGBImageToFrame, LayoutWrittenIsTheOneThePatternWasBuiltWith)
{
    // Read from a frame of layout 257, written back in layout 1: the frame must say 1.
    const BufferPtr source = Mosaic16("257");
    RGBImage image = createRGBImageFromBuffer(*source, 0, 0);
    ASSERT_EQ(image.GetAttributes().attributeValue(Attr::rgbFrame).value<QString>(), QStringLiteral("257"));
    // Blackens the pixels but leaves the attributes, so the old code 257 is still in the image
    // when it is written.
    image = Rgb16();
    // Each value lies at the site where layout 1 samples its channel, so 700 and 900 survive the
    // round trip. If the frame still said 257, red would be taken from (1, 0) and come out as 800.
    image(0, 0) = Rgb16(700, 0, 0);
    image(1, 1) = Rgb16(0, 0, 900);
    image(1, 0) = Rgb16(0, 800, 0);
    image(0, 1) = Rgb16(0, 600, 0);
    const BufferPtr written = createBufferFromRGBImage(image, 1, true);
    EXPECT_EQ(FrameText(*written->GetFrame(0), Attr::rgbFrame), QStringLiteral("1"));
    const RGBImage read = createRGBImageFromBuffer(*written, 0, 0);
    EXPECT_EQ(read(0, 0).red, 700);
    EXPECT_EQ(read(1, 1).blue, 900);
}

TEST(RGBImageToFrame, RGB32FramesKeepTheLowBytes)
{
    // The values are cut to their low byte and not clamped: 256 becomes 0, while 511 and 65535
    // both become 255. Red tells the two apart, since clamping would give 255.
    const RGBImage image(std::vector<Rgb16>{{256, 511, 65535}}, 1, 1);
    const std::unique_ptr<BufferApi::I_FrameRGB32> frame = createRGB32FrameFromRGBImage(image);
    const RgbQuad quad = static_cast<const RgbQuad*>(frame->GetImagePlaneData(0))[0];
    EXPECT_EQ(quad.rgbRed, 0);
    EXPECT_EQ(quad.rgbGreen, 255);
    EXPECT_EQ(quad.rgbBlue, 255);
}

TEST(RGBImageToFrame, BuffersHoldTheGlobalAttributesAndOneFramePerImage)
{
    RGBImageBuffer colour(2, 2, 2, Rgb16(1, 2, 3), true);
    // The form is chosen per frame: frame 0 stays within a byte and becomes RGB, while the 4000
    // makes frame 1 a mosaic.
    colour.getFrame(1)(0, 0) = Rgb16(4000, 0, 0);
    colour.GetGlobalAttributes().setAttributeValue("Run", QStringLiteral("a"));
    const BufferPtr mixed = createBufferFromRGBImageBuffer(colour, 513, false);
    ASSERT_EQ(mixed->GetNumberOfFrames(), 2u);
    EXPECT_TRUE(isRGBFrame(*mixed->GetFrame(0)));
    EXPECT_EQ(FrameText(*mixed->GetFrame(1), Attr::rgbFrame), QStringLiteral("513"));
    EXPECT_EQ(BufferApi::C_BufferAttributes(mixed.get()).GetString("Run"), QStringLiteral("a"));

    // This conversion yields RGB frames throughout, even for the frame that holds 4000.
    const BufferPtr rgb = createRGB32BufferFromRGBImageBuffer(colour);
    ASSERT_EQ(rgb->GetNumberOfFrames(), 2u);
    EXPECT_TRUE(isRGBFrame(*rgb->GetFrame(1)));
    EXPECT_EQ(createRGBImageBufferFromBuffer(*rgb).getFrame(0)(1, 1), Rgb16(1, 2, 3));
    EXPECT_TRUE(isRGBBuffer(*createRGBBufferFromRGBImage(colour.getFrame(0))));
}

TEST(MonochromeImage, IntensityTruncatedOrKeptByPixelType)
{
    RGBImage image(std::vector<Rgb16>{{100, 101, 103}, {65535, 65535, 65535}}, 2, 1);
    image.SetMaskValid(1, 0, false);
    image.SetScaleX(Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QString()));
    image.GetAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    // The intensity is the plain mean, (100 + 101 + 103) / 3 = 101.33, and integer types drop the
    // fraction. The white pixel has the mean 65535, which is clamped to 255 for bytes.
    const Image<unsigned char> byte = createMonochromeImageFromRGBImage<unsigned char>(image);
    EXPECT_EQ(byte(0, 0), 101);
    EXPECT_EQ(byte(1, 0), 255);
    EXPECT_FALSE(byte.IsMaskValid(1, 0));
    EXPECT_EQ(byte.GetAttributes().attributeValue("Camera").value<QString>(), QStringLiteral("left"));
    // Mask and attributes are carried over but the scale is not: the unit is "pixel" although the
    // source has "mm".
    EXPECT_EQ(byte.GetScaleX().getUnit(), QStringLiteral("pixel"));
    EXPECT_EQ(createMonochromeImageFromRGBImage<float>(image)(0, 0), 101.333336f);
    // The mean is computed in float and then widened, so the double equals 101.333336f and not the
    // closer 304.0 / 3.
    EXPECT_EQ(createMonochromeImageFromRGBImage<double>(image)(0, 0), double(101.333336f));
    EXPECT_EQ(createMonochromeImageFromRGBImage<unsigned short>(image)(1, 0), 65535);
    EXPECT_EQ(createMonochromeImageFromRGBImage<int>(image)(0, 0), 101);
}

TEST(RGBField, WordsAreSumsOrWeightedLuminance)
{
    // Four bytes per pixel, blue first. The fourth byte is ignored: the sum is 10 + 20 + 30 = 60
    // in spite of the 99.
    const unsigned char pixels[] = {10, 20, 30, 99, 255, 255, 255, 0};
    const RGBField field{2, 1, pixels};
    const ImageData<unsigned short> sums = CreateImageDataWordFromRGBField(field, true);
    const ImageData<unsigned short> weighted = CreateImageDataWordFromRGBField(field, false);
    EXPECT_EQ(sums(0, 0), 60);
    EXPECT_EQ(sums(1, 0), 765);
    // Matches 250 * (0.114 * 10 + 0.587 * 20 + 0.299 * 30) = 5462.5 with the fraction dropped.
    // White gives 250 * 255 = 63750, which still fits into 16 bits.
    EXPECT_EQ(weighted(0, 0), 5462);
    EXPECT_EQ(weighted(1, 0), 63750);
    EXPECT_TRUE(sums.HasOwnerShip());

    const BufferPtr words = CreateWordBufferFromRGBField(field, false);
    ASSERT_EQ(words->GetNumberOfFrames(), 1u);
    EXPECT_EQ(words->GetFrame(0)->GetDataType(), BufferApi::DT_WORD);
    EXPECT_EQ(words->GetFrame(0)->GetValue(0, 0, 0, 0), 5462);

    const BufferPtr rgb = CreateRGBBufferFromRGBField(field);
    ASSERT_TRUE(isRGBBuffer(*rgb));
    // The bytes are copied unchanged, including the reserved 99, so the comparison can span both
    // pixels.
    EXPECT_EQ(std::memcmp(dynamic_cast<BufferApi::I_FrameImage&>(*rgb->GetFrame(0)).GetImagePlaneData(0), pixels, 8),
              0);
}

TEST(RGBField, EmptyFieldsAreRefused)
{
    const unsigned char pixel[] = {1, 2, 3, 4};
    // Each field has a single defect, zero width, zero height or a null pointer, so each condition
    // is tested by itself. The three entry points must refuse with the same message.
    for (const RGBField& field : {RGBField{0, 1, pixel}, RGBField{1, 0, pixel}, RGBField{1, 1, nullptr}}) {
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CreateImageDataWordFromRGBField(field, true); }),
                  QStringLiteral("Source image is empty"));
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CreateWordBufferFromRGBField(field, true); }),
                  QStringLiteral("Source image is empty"));
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CreateRGBBufferFromRGBField(field); }),
                  QStringLiteral("Source image is empty"));
    }
}

} // namespace

} // namespace rgb_conversions_test_file
