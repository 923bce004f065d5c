/*
 * Checks the functions that fit an image to a frame size and those that take a single plane out of
 * a buffer. A larger frame pads with zeros whose mask is invalid, a smaller one cuts, and the
 * attribute "RealFrameSize" tells how much of a padded image is real. The source images encode the
 * coordinates in each pixel, so a shifted or swapped copy shows up as a wrong value. Refused pixel
 * types are tried with an image class that reports a type other than its own.
 */
#include "Cohort/ResizeImageToFrameSize.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace resize_image_to_frame_size_test_file {

namespace {

// A width x height image whose pixel (x, y) is 1000 y + x, with the "RealFrameSize" given (none for 0 x 0).
DataObjects::Image<float> ResizeSource(unsigned width, unsigned height, unsigned realWidth = 0, unsigned realHeight = 0)
{
    DataObjects::Image<float> image(width, height, true);
    // Pixel (99, 79) holds 79099, for example. The values differ from each other as long as the
    // width is at most 1000, and the sizes used here stay exact in a float.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image.SetPixel(x, y, float(1000 * y + x));
    // The scale and the "Camera" attribute are there to show that resizing carries both over to
    // the new image.
    image.SetScaleX(Mv::LinearScale(0.5, 1, QStringLiteral("mm"), QStringLiteral("x")));
    image.GetAttributes().setTypedValue("Camera", QStringLiteral("1"));
    if (realWidth != 0)
        DataObjects::setRealFrameSize(image.GetAttributes(), Math::Size2T<unsigned int>(realWidth, realHeight));
    return image;
}

// The fallback is the largest unsigned value on both sides, so an image without the attribute
// cannot be mistaken for one that records a plausible size.
Math::Size2T<unsigned int> ResizeRealSize(const DataObjects::Image<float>& image)
{
    const unsigned none = std::numeric_limits<unsigned>::max();
    return DataObjects::GetRealFrameSize(image.GetAttributes(), Math::Size2T<unsigned int>(none, none));
}

// An image that reports another element type, as the dispatcher meets it.
class ResizeForeignImage : public DataObjects::Image<unsigned char>
{
public:
    // The pixels stay unsigned char whatever number is given; only the reported type changes, and
    // that is what the dispatcher is tested on.
    ResizeForeignImage(int type) : DataObjects::Image<unsigned char>(2u, 2u, true), m_type(type) {}
    DataObjects::E_DataType GetDataType() const override { return DataObjects::E_DataType(m_type); }

private:
    int m_type;
};

} // namespace

TEST(ResizeImageToFrameSize, AWiderFramePadsInvalidZerosAndRecordsTheRealSize)
{
    const DataObjects::Image<float> source = ResizeSource(100, 80);
    const std::unique_ptr<DataObjects::Image<float>> resized =
        SetApi::ResizeImageToFrameSize(source, Math::Size2T<unsigned int>(120, 80));
    ASSERT_EQ(resized->GetWidth(), 120u);
    ASSERT_EQ(resized->GetHeight(), 80u);
    // Column 99 is the last one copied and column 100 the first one padded, so the checks on
    // either side of this edge catch a copy that is off by one.
    EXPECT_EQ(resized->GetPixel(99, 79), 79099.0f);
    EXPECT_EQ(resized->GetPixel(100, 79), 0.0f);
    EXPECT_EQ(resized->GetPixel(119, 0), 0.0f);
    EXPECT_TRUE(resized->IsMaskValid(99, 79));
    EXPECT_FALSE(resized->IsMaskValid(100, 0));
    EXPECT_FALSE(resized->IsMaskValid(119, 79));
    // The recorded size is that of the source, not of the new frame.
    EXPECT_EQ(ResizeRealSize(*resized), Math::Size2T<unsigned int>(100, 80));
    EXPECT_EQ(resized->GetScaleX().getUnit(), QStringLiteral("mm"));
    EXPECT_EQ(resized->GetAttributes().attributeValue("Camera").toString(), QStringLiteral("1"));
    EXPECT_EQ(source.GetWidth(), 100u);
}

TEST(ResizeImageToFrameSize, ASmallerFrameCutsAndKeepsTheMaskOfWhatStays)
{
    DataObjects::Image<float> source = ResizeSource(4, 3);
    // The masked pixel lies inside the 2 x 2 part that stays. Its value must survive as well, 1001
    // for (1, 1), and its neighbour must remain valid.
    source.SetMaskValid(1, 1, false);
    const auto resized = SetApi::ResizeImageToFrameSize(source, Math::Size2T<unsigned int>(2, 2));
    EXPECT_EQ(resized->GetPixel(1, 1), 1001.0f);
    EXPECT_FALSE(resized->IsMaskValid(1, 1));
    EXPECT_TRUE(resized->IsMaskValid(0, 1));
    // Nothing was padded, so no real size is recorded.
    EXPECT_FALSE(resized->GetAttributes().contains("RealFrameSize"));
}

TEST(ResizeImageToFrameSize, AnEarlierRealSizeLimitsTheNewOne)
{
    const DataObjects::Image<float> source = ResizeSource(100, 100, 90, 90);
    // No side grows here, so the earlier 90 x 90 stays as it was, even though the frame is now
    // smaller.
    EXPECT_EQ(ResizeRealSize(*SetApi::ResizeImageToFrameSize(source, Math::Size2T<unsigned int>(80, 80))),
              Math::Size2T<unsigned int>(90, 90));
    // The width grows, so the size is recorded anew, each side limited by the earlier real size
    // and by the frame: 90 of 120 columns and 50 of 90 rows.
    EXPECT_EQ(ResizeRealSize(*SetApi::ResizeImageToFrameSize(source, Math::Size2T<unsigned int>(120, 50))),
              Math::Size2T<unsigned int>(90, 50));
    EXPECT_EQ(ResizeRealSize(*SetApi::ResizeImageToFrameSize(source, Math::Size2T<unsigned int>(100, 100))),
              Math::Size2T<unsigned int>(90, 90));
}

TEST(ResizeImageToFrameSize, TheDispatcherTakesTheSixPixelTypesOnly)
{
    const DataObjects::Image<float> source = ResizeSource(3, 2);
    const std::unique_ptr<DataObjects::ImageVariant> resized =
        SetApi::ResizeImageVariantToFrameSize(source, Math::Size2T<unsigned int>(4, 2));
    EXPECT_EQ(resized->GetDataType(), DataObjects::DT_FLOAT);
    EXPECT_EQ(resized->GetWidth(), 4u);
    for (int type : {0, 2}) {
        const ResizeForeignImage foreign(type);
        // Reaching FAIL means that nothing was thrown; the message then names the type that was
        // let through.
        try {
            SetApi::ResizeImageVariantToFrameSize(foreign, Math::Size2T<unsigned int>(4, 2));
            FAIL() << "type " << type << " was resized";
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unsupported image type"));
        }
    }
}

TEST(ResizeImageToFrameSize, ExtractedPlanesOutliveTheirBuffer)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(2, 1, 2, BufferApi::DT_WORD);
    frame->SetPixel(1, 0, 1, 42.0);
    // The buffer is handed over, so the test no longer holds it when the pixel is read. The value
    // was set in plane 1 of frame 0, the very plane asked for.
    const std::unique_ptr<DataObjects::ImageVariant> plane = SetApi::ExtractPlaneFromBuffer(std::move(buffer), 0, 1);
    // The cast to a reference throws for another pixel type, so this line also checks that a
    // DT_WORD frame gives an unsigned short image.
    EXPECT_EQ(dynamic_cast<const DataObjects::Image<unsigned short>&>(*plane).GetPixel(1, 0), 42);

    const DataObjects::ImageBuffer<unsigned short> images(2, 1, 2, 1, true);
    EXPECT_EQ(SetApi::ExtractPlaneFromImageBufferVariant(images, 0, 1)->GetWidth(), 2u);
    // The planes are 0 and 1, so index 2 is the first one out of range.
    EXPECT_THROW(SetApi::ExtractPlaneFromImageBufferVariant(images, 0, 2), RTE::Exception);
}

} // namespace resize_image_to_frame_size_test_file
