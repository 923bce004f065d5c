/*
 * Checks the free functions that derive camera numbers, labels, frame sizes and acquisition times
 * from the attributes of images, volumes and buffers. Each test writes raw attributes, often as
 * text, and compares the derived value, including the fallback when an attribute is absent.
 * Buffers are asked frame by frame or plane by plane, so the results also show how duplicates,
 * gaps and ordering are treated.
 */
#include "PixelTestSupport.h"

#include "Tessera/AcquisitionTimes.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/ImageBuffer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace image_object_attributes_test_file {

using DataObjects::Image;
// Stratum's test support has a function of the class's name.
template <class T>
using Buffer = DataObjects::ImageBuffer<T>;
using DataObjects::ImageVolume;
using Size = Math::Size3T<unsigned int>;

namespace {

// One frame of depth 2 per camera name; nullptr gives a frame without one.
Buffer<unsigned short> cameras(std::initializer_list<const char*> names)
{
    Buffer<unsigned short> buffer(Size(2, 2, 2), static_cast<unsigned int>(names.size()), true);
    unsigned int i = 0;
    for (const char* name : names) {
        // A null name leaves the attribute unset, which differs from setting an empty one; such a
        // frame later reports camera number -1.
        if (name)
            buffer.getFrame(i).GetAttributes().setAttributeValue("CameraName", std::string(name));
        ++i;
    }
    return buffer;
}

void expectSize(const Math::Size2T<unsigned int>& size, unsigned int width, unsigned int height)
{
    EXPECT_EQ(size.width, width);
    EXPECT_EQ(size.height, height);
}

TEST(BufferCameras, ExposuresAndNumbersOfTheFrames)
{
    // Frame 0 is camera 1, frame 1 is camera 2 (the number is read out of the text), frame 2 is
    // camera 1 again and frame 3 has no number.
    Buffer<unsigned short> buffer = cameras({"1", "Camera 2", "1", nullptr});
    buffer.getFrame(1).GetAttributes().setAttributeValue("Acq.Camera.Label", std::string("Left"));
    buffer.getFrame(1).GetAttributes().setAttributeValue("Acq.Camera.Spectrum", std::string("VIS,IR"));

    EXPECT_FALSE(isSecondExposure(buffer, 0));
    EXPECT_FALSE(isSecondExposure(buffer, 1));
    // Frame 2 repeats the camera of frame 0, which makes it a second exposure and the buffer as a
    // whole no single exposure.
    EXPECT_TRUE(isSecondExposure(buffer, 2));
    EXPECT_FALSE(isSecondExposure(buffer, 3));
    // Index 4 lies past the last frame and gives false instead of raising.
    EXPECT_FALSE(isSecondExposure(buffer, 4));
    EXPECT_FALSE(isSingleExposure(buffer));
    EXPECT_EQ(createFrameIndexToCameraMapping(buffer), (std::map<unsigned int, int>{{0, 1}, {1, 2}, {2, 1}, {3, -1}}));
    // Distinct numbers, with the missing one left out. The non-IR list below works differently: it
    // has one entry per frame, keeping the repeated 1 and the -1.
    EXPECT_EQ(GetCameraNumbers(buffer), (std::vector<int>{1, 2}));
    // An explicit label wins, as for frame 1; otherwise the label is "Camera " plus the number,
    // even when that is -1.
    EXPECT_EQ(GetCameraLabels(buffer), (std::vector<std::string>{"Camera 1", "Left", "Camera 1", "Camera -1"}));
    // The spectrum is a comma-separated list, and one IR entry in it is enough to make frame 1 an
    // IR frame.
    EXPECT_EQ(indicesOfIRFrames(buffer), (std::vector<unsigned int>{1}));
    EXPECT_EQ(indicesOfNonIRFrames(buffer), (std::vector<unsigned int>{0, 2, 3}));
    EXPECT_EQ(getNonIRCameraNumbers(buffer), (std::vector<int>{1, 1, -1}));

    // Frames without a camera number count as one camera, but are never a second exposure.
    const Buffer<unsigned short> anonymous = cameras({nullptr, nullptr});
    EXPECT_FALSE(isSingleExposure(anonymous));
    EXPECT_FALSE(isSecondExposure(anonymous, 1));
    EXPECT_TRUE(GetCameraNumbers(anonymous).empty());
    EXPECT_TRUE(isSingleExposure(cameras({"1", "2"})));
    // A buffer without frames has no repeated camera and therefore counts as a single exposure.
    EXPECT_TRUE(isSingleExposure(*Buffer<float>::CreateEmptyImageBuffer()));
}

TEST(ImageCameras, ReadTheAttributeSetOfTheObject)
{
    Image<float> image(4, 4, true);
    image.GetAttributes().setAttributeValue("CameraName", std::string("cam-7"));
    image.GetAttributes().setAttributeValue("Acq.Camera.ConversionFactor", 3.0);
    image.GetAttributes().setAttributeValue("Acq.Camera.Noise", 0.25);
    image.GetAttributes().setAttributeValue("CamPixelSize", std::string("6.5 um"));
    // The dash in "cam-7" is read as a minus sign, so the result is -7, not 7. The second argument
    // is the default for a missing name and is not used here.
    EXPECT_EQ(GetCameraNumber(image, 99), -7);
    EXPECT_EQ(GetCameraLabel(image), "Camera -7");
    EXPECT_EQ(getConversionFactor(image, 1.5), 3.0);
    EXPECT_EQ(getReadOutNoise(image, 1.5), 0.25);
    // The unit in the text is converted: 6.5 um is 0.0065 mm. The comparison allows for rounding
    // in that conversion.
    EXPECT_DOUBLE_EQ(GetCameraPixelSizeInMm(image, 1.0), 0.0065);

    ImageVolume<float> volume(2, 2, 2, true);
    // The name is written through plane 1 but must be found when the volume is asked.
    volume.getPlane(1).GetAttributes().setAttributeValue("CameraName", std::string("3"));
    EXPECT_EQ(GetCameraNumber(volume, 99), 3);
    EXPECT_EQ(GetCameraLabel(volume), "Camera 3");
    const Image<float> bare(1, 1, true);
    // With no attributes, each getter returns the default passed by the caller unchanged.
    EXPECT_EQ(GetCameraNumber(bare, 99), 99);
    EXPECT_EQ(getConversionFactor(bare, 2.5), 2.5);
    EXPECT_EQ(getReadOutNoise(bare, 2.5), 2.5);
    EXPECT_EQ(GetCameraPixelSizeInMm(bare, 2.5), 2.5);
}

TEST(ImageFrameSizes, LimitedToTheImageAndZeroWithoutPlanes)
{
    Image<unsigned char> image(512, 512, true);
    expectSize(GetRealFrameSize(image), 512, 512);
    expectSize(GetFullSensorSize(image), 512, 512);
    // Larger than the image in width, smaller in height. Each direction is limited separately,
    // giving min(640, 512) = 512 by min(480, 512) = 480.
    setRealFrameSize(image.GetAttributes(), Math::Size2T<unsigned int>(640, 480));
    image.GetAttributes().setAttributeValue("CameraMaxNx", std::string("2048"));
    expectSize(GetRealFrameSize(image), 512, 480);
    // The sensor size is not limited by the image: the width comes from the attribute, here given
    // as text, and the height, which has none, falls back to the image's 512.
    expectSize(GetFullSensorSize(image), 2048, 512);

    ImageVolume<unsigned char> volume(Image<unsigned char>(300, 200, true));
    setRealFrameSize(volume.GetAttributes(), Math::Size2T<unsigned int>(100, 400));
    volume.GetAttributes().setAttributeValue("CameraMaxNy", 1000);
    expectSize(GetRealFrameSize(volume), 100, 200);
    expectSize(GetFullSensorSize(volume), 300, 1000);

    // Moving the volume away leaves it without planes, and both sizes must then be zero instead of
    // reading a first plane that is not there.
    ImageVolume<unsigned char> taker(std::move(volume));
    expectSize(GetRealFrameSize(volume), 0, 0);
    expectSize(GetFullSensorSize(volume), 0, 0);
}

TEST(BufferTimes, EveryPlaneOnceInAscendingOrder)
{
    Buffer<float> buffer(Size(1, 1, 2), 2, true);
    // Absolute time is series time plus acquisition time. Frame 0 contributes 105 and its second
    // entry, 103, does not appear; frame 1 gives 105 for plane 0 and 101 for the plane replaced
    // below. Sorted and without repeats that is 101, 105.
    DataObjects::SetMultiAcqTimes(buffer.getFrame(0).GetAttributes(), {5.0, 3.0});
    DataObjects::SetAcqTimeSeries(buffer.getFrame(0).GetAttributes(), 100.0);
    DataObjects::SetAcqTime(buffer.getFrame(1).GetAttributes(), 5.0);
    DataObjects::SetAcqTimeSeries(buffer.getFrame(1).GetAttributes(), 100.0);
    // A plane with a set of its own.
    auto own = std::make_shared<Image<float>>(1, 1, true);
    DataObjects::SetAcqTime(own->GetAttributes(), 1.0);
    DataObjects::SetAcqTimeSeries(own->GetAttributes(), 100.0);
    buffer.getFrame(1)[1] = own;
    EXPECT_EQ(GetAllAbsoluteTimes(buffer), (std::vector<double>{101.0, 105.0}));
    EXPECT_TRUE(GetAllAbsoluteTimes(*Buffer<int>::CreateEmptyImageBuffer()).empty());

    // Removing the acquisition time removes the series time with it, so after setting just the
    // former again the plane is incomplete. One such plane makes the whole call raise; it is not
    // skipped.
    DataObjects::RemoveAcqTime(own->GetAttributes());
    DataObjects::SetAcqTime(own->GetAttributes(), 1.0);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetAllAbsoluteTimes(buffer); }),
              "Attribute with the name AcqTimeSeries does not exist in the attribute set.");
}

TEST(ImageTimes, IntervalBetweenTwoImages)
{
    Image<int> first(1, 1, true);
    Image<int> second(1, 1, true);
    DataObjects::SetMultiAcqTimes(first.GetAttributes(), {0.0, 50.0});
    DataObjects::SetAcqTimeSeries(first.GetAttributes(), 1000.0);
    DataObjects::SetAcqTime(second.GetAttributes(), 0.0);
    DataObjects::SetAcqTimeSeries(second.GetAttributes(), 2000.0);
    // The interval runs from the later time of the first image, 1000 + 50, to the time of the
    // second, 2000 + 0, which gives 950.
    EXPECT_EQ(GetImageDtInMicroSeconds(first, second), 950.0);
    // Swapped, the interval is negative, and now the earlier time of the two-time image counts:
    // 1000 + 0 - 2000 = -1000.
    EXPECT_EQ(GetImageDtInMicroSeconds(second, first), -1000.0);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageDtInMicroSeconds(first, Image<int>(1, 1, true)); }),
              "Missing acq time attribute.");
}

} // namespace

} // namespace image_object_attributes_test_file
