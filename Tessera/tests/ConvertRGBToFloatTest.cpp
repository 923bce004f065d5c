/*
 * Builds tiny buffers by hand, converts them between RGB, Bayer pattern and float images, and
 * compares single pixels whose results can be worked out on paper. The first tests start from a
 * BufferApi buffer and look at masks, scales and attributes as well as values. The middle ones go
 * from word images marked with the rgbFrame attribute to intensities or colours, and from colours
 * back to a pattern. The last reads one plane of an RGB frame with its scalar field. Refused
 * inputs are checked by both exception type and message.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/ConvertRGBToFloat.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/RGBImageBufferFromBuffer.h"
#include "Tessera/RGBImageFromBuffer.h"
#include "Tessera/RGBImageToBuffer.h"
#include "Tessera/ScalarField.h"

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
#include <vector>

namespace convert_rgb_to_float_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

TEST(ConvertToFloat, RGBPlanesBecomeTheMeanOfTheirBytes)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameRGB32* frame = buffer->CreateRGBFrame(2, 1, 1);
    // The fourth byte stays out of the mean: (1 + 2 + 4) / 3 = 2.3333, whereas four bytes would
    // give 1.75. The two quads fill the 2 by 1 plane exactly, which the memcpy relies on.
    const RgbQuad quads[] = {{1, 2, 4, 0}, {255, 255, 255, 255}};
    std::memcpy(frame->GetImagePlaneData(0), quads, sizeof(quads));
    frame->AddMaskComponent();
    // The mask is an extra component of the frame, so its index is looked up by name after it has
    // been added.
    auto* mask = static_cast<unsigned char*>(
        frame->GetPlane(frame->GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), 0)->GetData());
    // A nonzero mask byte means a valid pixel and zero an invalid one. The masked-out pixel still
    // gets its value of 255.
    mask[0] = 1;
    mask[1] = 0;
    BufferApi::C_FrameAttributes(frame).SetString("Camera", QStringLiteral("left"));
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Run", QStringLiteral("a"));

    const DataObjects::ImageBuffer<float> floats = ConvertToFloat(*buffer);
    const Image<float>& plane = floats.getFrame(0).getPlane(0);
    EXPECT_EQ(plane(0, 0), 2.3333333f);
    EXPECT_EQ(plane(1, 0), 255.0f);
    EXPECT_TRUE(plane.IsMaskValid(0, 0));
    EXPECT_FALSE(plane.IsMaskValid(1, 0));
    EXPECT_EQ(floats.getFrame(0).GetAttributes().attributeValue("Camera").value<QString>(), QStringLiteral("left"));
    EXPECT_EQ(floats.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
    // The conversion must leave the mask of its source as it was.
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[0], 1);
}

TEST(ConvertToFloat, ImageFramesKeepTheirValuesScalesAndAttributes)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(2, 1, 2, BufferApi::DT_WORD);
    // The values go into the second plane, so the check at z = 1 fails if the first plane is read
    // for both. 65535 would turn into -1 if the words were taken as signed.
    const unsigned short values[] = {7, 65535};
    std::memcpy(frame->GetImagePlaneData(1), values, sizeof(values));
    const Mv::LinearScale millimetre(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("x"));
    frame->SetScaleX(millimetre);
    const DataObjects::ImageBuffer<float> floats = ConvertToFloat(*buffer);
    EXPECT_EQ(floats.getFrame(0).GetDepth(), 2u);
    EXPECT_EQ(floats.getFrame(0).GetVoxel(1, 0, 1), 65535.0f);
    EXPECT_EQ(floats.getFrame(0).GetScaleX(), millimetre);
}

TEST(ConvertToFloat, RefusesEmptyBuffersAndVectorFrames)
{
    // A buffer without frames and one with a vector frame are refused with different messages, so
    // the texts tell the two checks apart.
    const BufferPtr empty(BufferApi::CreateBuffer());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ConvertToFloat(*empty); }), QStringLiteral("Empty buffer"));
    BufferPtr vectors(BufferApi::CreateBuffer());
    vectors->CreateVectorFrame2C(2, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ConvertToFloat(*vectors); }),
              QStringLiteral("Frame of buffer is not from type IMAGE"));
}

// One frame of two planes: the first is zero except for a 9 at (1, 1), the second holds 10, 20, 30
// and 40 in iteration order. The frame is not marked as Bayer here; the caller does that.
DataObjects::ImageBuffer<unsigned short> TwoPlanesSecondBayer()
{
    DataObjects::ImageBuffer<unsigned short> buffer(2, 2, 2, 1, static_cast<unsigned short>(0), true);
    Image<unsigned short>& bayer = buffer.getFrame(0).getPlane(1);
    const unsigned short values[] = {10, 20, 30, 40};
    std::copy(std::begin(values), std::end(values), bayer.begin());
    buffer.getFrame(0).getPlane(0)(1, 1) = 9;
    return buffer;
}

TEST(BayerRGBBufferToImageBuffer, BayerPlanesBecomeIntensitiesOthersFloats)
{
    // Planes of a volume share their attributes, so marking the frame marks both planes.
    DataObjects::ImageBuffer<unsigned short> words = TwoPlanesSecondBayer();
    words.getFrame(0).GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    const DataObjects::ImageBuffer<float> floats = BayerRGBBufferToImageBuffer(words);
    // The two greens count as one colour. The second plane gives (10 + 25 + 40) / 3 = 25, where 25
    // is the mean of 20 and 30; the first gives (0 + 0 + 9) / 3 = 3. A plain mean of four pixels
    // would give 2.25 there.
    EXPECT_EQ(floats.getFrame(0).GetVoxel(0, 0, 1), 25.0f);
    EXPECT_EQ(floats.getFrame(0).GetVoxel(1, 1, 0), 3.0f);
    // The result holds intensities, so it must lose the mark, or a later reader would take it for
    // a pattern again. The source keeps its mark.
    EXPECT_FALSE(floats.getFrame(0).GetAttributes().contains(Attr::rgbFrame));
    EXPECT_TRUE(hasBayerPatternImage(words));
    EXPECT_TRUE(BufferContainsBayerRGBBuffer(words));

    // Without the mark the values pass through unchanged.
    const DataObjects::ImageBuffer<float> plain(2, 2, 1, 1, 1.5f, true);
    EXPECT_FALSE(hasBayerPatternImage(plain));
    const DataObjects::ImageBuffer<float> same = BayerRGBBufferToImageBuffer(plain);
    EXPECT_EQ(same.getFrame(0).GetVoxel(1, 1, 0), 1.5f);
}

TEST(RGBImageBufferFromImageBuffer, DemosaicsPlaneZeroOfEveryFrame)
{
    // With the same value in every pixel, interpolation gives 8 for each colour whatever the
    // layout, so the test depends on no pattern.
    DataObjects::ImageBuffer<unsigned short> words(2, 2, 1, 2, static_cast<unsigned short>(8), true);
    for (unsigned int i = 0; i < 2; ++i)
        words.getFrame(i).GetAttributes().setAttributeValue(Attr::rgbFrame, 1);
    words.GetGlobalAttributes().setAttributeValue("Run", QStringLiteral("a"));
    const RGBImageBuffer colour = createRGBImageBufferFromImageBuffer(words);
    ASSERT_EQ(colour.getFrameCount(), 2u);
    EXPECT_EQ(colour.getFrame(1)(1, 1).red, 8);
    EXPECT_EQ(colour.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));

    // The frame has two planes and no Bayer mark, and it is the depth that the message names.
    const DataObjects::ImageBuffer<unsigned short> deep(2, 2, 2, 1, true);
    EXPECT_EQ(RaisedBy<RTE::NotImplemented>([&] { createRGBImageBufferFromImageBuffer(deep); }),
              QStringLiteral("RGB image buffer doesn't support multiply z planes."));
}

TEST(BayerPatternBuffer, EveryFrameInTheFirstLayout)
{
    RGBImageBuffer colour(2, 2, 2, Rgb16(), true);
    // The third colour is stored at (1, 1) in the layout written, so 77 must turn up there. It
    // sits in the second frame to show that the conversion goes beyond the first.
    colour.getFrame(1)(1, 1) = Rgb16(0, 0, 77);
    colour.getFrame(1).GetAttributes().setAttributeValue(Attr::rgbFrame, 769);
    colour.GetGlobalAttributes().setAttributeValue("Run", QStringLiteral("a"));
    const DataObjects::ImageBuffer<unsigned short> pattern = createBayerPatternBufferFromRGBImageBuffer(colour);
    ASSERT_EQ(pattern.getFrameCount(), 2u);
    EXPECT_EQ(pattern.getFrame(1).GetVoxel(1, 1, 0), 77);
    // The source frame says 769 and the result says 1: the attribute describes the layout just
    // written and is not carried over from the source.
    EXPECT_EQ(pattern.getFrame(1).GetAttributes().attributeValue(Attr::rgbFrame).value<int>(), 1);
    EXPECT_EQ(pattern.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { createBayerPatternBufferFromRGBImageBuffer(RGBImageBuffer()); }),
              QStringLiteral("Image volume list is empty"));
}

TEST(RGBImageFromBuffer, ScalarFieldsComeFromThePlaneRead)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameRGB32* frame = buffer->CreateRGBFrame(1, 1, 2);
    const unsigned int component = frame->AddComponent("TS:Gain", BufferApi::DT_FLOAT);
    // The two planes of the component get different values, so the result shows which one was
    // read.
    static_cast<float*>(frame->GetPlane(int(component), 0)->GetData())[0] = 1.0f;
    static_cast<float*>(frame->GetPlane(int(component), 1)->GetData())[0] = 2.0f;
    // The arguments pick frame 0 and plane 1. The component "TS:Gain" appears as the field "Gain",
    // without its prefix, and holds 2 from the second plane.
    const RGBImage image = createRGBImageFromBuffer(*buffer, 0, 1);
    ASSERT_TRUE(image.GetScalarFields().Contains(QStringLiteral("Gain")));
    const auto field = image.GetScalarFields().Get<float>(QStringLiteral("Gain"));
    EXPECT_EQ(field->GetDataT()(0, 0), 2.0f);
}

} // namespace

} // namespace convert_rgb_to_float_test_file
