/*
 * Checks the functions that read camera properties out of attribute containers: numbers, labels,
 * spectrum, conversion factor, noise, pixel size, frame size and sensor size. The tests set named
 * attributes on a container, or on a list with one container per frame, and compare what the
 * readers return. Much of it concerns values that are missing, malformed or of the wrong type,
 * where a reader gives back the caller's fallback, an empty result or an exception. Fallbacks are
 * chosen to differ from the values set, so that it shows which of the two came back.
 */
#include "Tessera/AttributesContainer.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/tests/ProcessLocale.h"

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

namespace camera_attributes_test_file {

using DataObjects::Attribute;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::FrameAttributesList;
using Size = Math::Size2T<unsigned int>;

namespace {

// Takes an AttributeValue rather than text so that tests can also store the camera as a number.
AttributesContainer withCamera(const AttributeValue& name)
{
    AttributesContainer set;
    set.setAttributeValue("CameraName", name);
    return set;
}

// A null name gives a frame without any CameraName attribute, which is not the same as an empty
// name.
FrameAttributesList framesOf(std::initializer_list<const char*> cameraNames)
{
    FrameAttributesList frames;
    for (const char* name : cameraNames)
        frames.push_back(name ? withCamera(name) : AttributesContainer());
    return frames;
}

void expectSize(const Size& size, unsigned int width, unsigned int height)
{
    EXPECT_EQ(size.width, width);
    EXPECT_EQ(size.height, height);
}

// A camera name with the results of the two ways to read it: as one number, and as a list of
// numbers. The two follow different rules, so one may find something where the other does not.
struct NumberCase
{
    const char* text;
    int number; // with the default 99
    std::vector<int> numbers;
};

class CameraNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(CameraNumbers, SingleAndListed)
{
    const AttributesContainer set = withCamera(GetParam().text);
    EXPECT_EQ(DataObjects::GetCameraNumber(set, 99), GetParam().number);
    // The default 99 doubles as the mark for "no number", so no row may use 99 as a real camera
    // number.
    EXPECT_EQ(DataObjects::ContainsValidCameraNumber(set), GetParam().number != 99);
    EXPECT_EQ(DataObjects::GetCameraNumbers(set), GetParam().numbers);
}

// The single reader takes the first number with at most one minus sign; a double minus makes it
// give up. The list drops repeats, so 1:3:1 gives 1 and 3, and takes 2 and 4 but not 5 or 6 from
// "2 Camera 5:4b6". The value 1099511627776 exceeds int: the single reader falls back, while the
// list holds the largest int.
INSTANTIATE_TEST_SUITE_P(Texts, CameraNumbers,
                         ::testing::Values(NumberCase{"Camera 2", 2, {}}, NumberCase{"1:3:1", 1, {1, 3}},
                                           NumberCase{"3", 3, {3}}, NumberCase{"cam-7", -7, {}},
                                           NumberCase{"-7", -7, {7}}, NumberCase{"x--7", 99, {}},
                                           NumberCase{"--7:2", 99, {7, 2}}, NumberCase{"1099511627776", 99, {2147483647}},
                                           NumberCase{"2 Camera 5:4b6", 2, {2, 4}}, NumberCase{"", 99, {}},
                                           NumberCase{"no digits", 99, {}}));

// gtest prefixes the table cases with Texts/, so these plain tests form a suite of their own
// despite the shared name.
TEST(CameraNumbers, NumberValuesAndMissingName)
{
    EXPECT_EQ(DataObjects::GetCameraNumber(withCamera(12), 0), 12);
    EXPECT_EQ(DataObjects::GetCameraNumbers(withCamera(12)), std::vector<int>{12});

    const AttributesContainer none;
    EXPECT_EQ(DataObjects::GetCameraNumber(none, 5), 5);
    EXPECT_FALSE(DataObjects::ContainsValidCameraNumber(none));
    EXPECT_TRUE(DataObjects::GetCameraNumbers(none).empty());
    // Without a name the number in the label is -1, the same one that frames without a camera get
    // further down.
    EXPECT_EQ(DataObjects::GetCameraLabel(none), "Camera -1");
    // The attribute is called x on purpose: this check looks at the value and not at the name.
    EXPECT_FALSE(DataObjects::CouldBeValidCameraNumber(Attribute{"x", AttributeValue("a--1")}));
    EXPECT_TRUE(DataObjects::CouldBeValidCameraNumber(Attribute{"x", AttributeValue("a-1")}));
}

TEST(CameraNumbers, Labels)
{
    AttributesContainer set = withCamera("Camera 2");
    EXPECT_EQ(DataObjects::GetCameraLabel(set), "Camera 2");
    // An explicit label wins over the one made from the camera number.
    set.setAttributeValue("Acq.Camera.Label", "Left");
    EXPECT_EQ(DataObjects::GetCameraLabel(set), "Left");

    // The first frame names two cameras, so its label appears once for each. Camera 2 of the
    // second frame is already known by then and adds no entry, which leaves three results for the
    // numbers 1, 2 and 3.
    FrameAttributesList frames = framesOf({"1:2", "2", "3"});
    frames[0].setAttributeValue("Acq.Camera.Label", "Pair");
    const std::vector<DataObjects::CameraLabelAndNumber> found = DataObjects::GetCameraLabelsAndNumber(frames);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].label, "Pair");
    EXPECT_EQ(found[0].number, 1);
    EXPECT_EQ(found[1].label, "Pair");
    EXPECT_EQ(found[1].number, 2);
    EXPECT_EQ(found[2].label, "Camera 3");
    EXPECT_EQ(found[2].number, 3);
    EXPECT_EQ(DataObjects::GetCameraNumbers(frames), (std::vector<int>{1, 2, 3}));
}

// Frames are a single exposure when no camera number occurs twice. Here camera 1 has frames 0 and
// 2, so the answer is false, and the mapping lists both indices.
TEST(Exposures, CamerasOfTheFrames)
{
    const FrameAttributesList frames = framesOf({"1", "2", "1"});
    EXPECT_FALSE(DataObjects::isSingleExposure(frames));
    EXPECT_EQ(DataObjects::createFrameIndexToCameraMapping(frames), (std::map<unsigned int, int>{{0, 1}, {1, 2}, {2, 1}}));
    EXPECT_TRUE(DataObjects::isSingleExposure(framesOf({"1", "2", "Camera 3"})));
    EXPECT_TRUE(DataObjects::isSingleExposure(FrameAttributesList{}));
    // Frames without a camera share the number -1.
    EXPECT_FALSE(DataObjects::isSingleExposure(framesOf({nullptr, nullptr})));
    EXPECT_EQ(DataObjects::createFrameIndexToCameraMapping(framesOf({nullptr})), (std::map<unsigned int, int>{{0, -1}}));

    DataObjects::GlobalAndFrameAttributes bundle;
    bundle.frames = frames;
    EXPECT_FALSE(DataObjects::isSingleExposure(bundle));
}

TEST(Infrared, SpectrumListsAndFrames)
{
    const auto spectrum = [](const char* text) {
        AttributesContainer set;
        set.setAttributeValue("Acq.Camera.Spectrum", text);
        return set;
    };
    // The list is split at commas and its entries are compared exactly: a blank after the comma,
    // lower case or a longer word such as NIR does not count as IR.
    EXPECT_TRUE(DataObjects::hasIRAttribute(spectrum("VIS,IR")));
    EXPECT_TRUE(DataObjects::hasIRAttribute(spectrum("IR")));
    EXPECT_FALSE(DataObjects::hasIRAttribute(spectrum("VIS, IR")));
    EXPECT_FALSE(DataObjects::hasIRAttribute(spectrum("ir")));
    EXPECT_FALSE(DataObjects::hasIRAttribute(spectrum("NIR")));
    EXPECT_FALSE(DataObjects::hasIRAttribute(AttributesContainer()));

    FrameAttributesList frames = framesOf({"1", "2", nullptr, "4"});
    frames[1].setAttributeValue("Acq.Camera.Spectrum", "IR");
    frames[2].setAttributeValue("Acq.Camera.Spectrum", "IR,UV");
    EXPECT_EQ(DataObjects::indicesOfIRFrames(frames), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(DataObjects::indicesOfNonIRFrames(frames), (std::vector<unsigned int>{0, 3}));
    // Frame 2 has a spectrum but no camera name, so it is reported with number -1. Frames 0 and 3
    // have no spectrum and count as not infrared.
    EXPECT_EQ(DataObjects::getIRCameraNumbers(frames), (std::vector<int>{2, -1}));
    EXPECT_EQ(DataObjects::getNonIRCameraNumbers(frames), (std::vector<int>{1, 4}));
}

TEST(CameraValues, ConversionFactorAndNoiseFallBackOnFailure)
{
    AttributesContainer set;
    EXPECT_EQ(DataObjects::getConversionFactor(set, 1.5), 1.5);
    set.setAttributeValue("Acq.Camera.ConversionFactor", "0.25");
    // A list cannot be read as one number, so the noise falls back to 3.0, while the text "0.25"
    // does convert.
    set.setAttributeValue("Acq.Camera.Noise", std::vector<double>{1, 2});
    EXPECT_EQ(DataObjects::getConversionFactor(set, 1.5), 0.25);
    EXPECT_EQ(DataObjects::getReadOutNoise(set, 3.0), 3.0);
}

TEST(PixelSize, FirstDecimalNumberInMillimetres)
{
    const auto size = [](const char* text) {
        AttributesContainer set;
        set.setAttributeValue("CamPixelSize", text);
        return DataObjects::GetCameraPixelSizeInMm(set, -1.0);
    };
    // The number is taken as micrometres and divided by 1000: 6.5 becomes 0.0065. The unit in the
    // text plays no part, as -3.25 without one shows.
    EXPECT_DOUBLE_EQ(size("6.5 um"), 0.0065);
    EXPECT_DOUBLE_EQ(size("pixel 12. um"), 0.012);
    EXPECT_DOUBLE_EQ(size("-3.25"), -0.00325);
    EXPECT_EQ(size("no digits"), -1.0);
    EXPECT_EQ(DataObjects::GetCameraPixelSizeInMm(AttributesContainer(), 2.0), 2.0);
    // A double minus is not treated like a missing number: the conversion error reaches the caller
    // instead of the fallback.
    EXPECT_THROW(size("--6.5"), boost::bad_lexical_cast);
    {
        // A process locale with a decimal comma changes nothing.
        GlobalLocaleGuard locale(std::locale(std::locale::classic(), new GermanPunctuation));
        EXPECT_DOUBLE_EQ(size("6.5 um"), 0.0065);
        // Four digits before the point also cover the grouping of thousands, which a locale can
        // change along with the decimal sign.
        EXPECT_DOUBLE_EQ(size("1234.5"), 1.2345);
    }
}

TEST(RealFrameSize, ValidityAndReaders)
{
    AttributesContainer set;
    DataObjects::setRealFrameSize(set, Size(640, 480));
    EXPECT_EQ(set.attributeValue("RealFrameSize").value<std::vector<int>>(), (std::vector<int>{640, 480}));
    EXPECT_TRUE(DataObjects::ContainsValidRealFrameSizeAttribute(set));
    expectSize(DataObjects::GetRealFrameSize(set, Size()), 640, 480);
    EXPECT_EQ(DataObjects::getRealFrameSize(set), QSize(640, 480));

    // The readers differ on a third entry: the one with a fallback uses the first two, the one
    // returning an optional gives an empty result.
    set.setAttributeValue("RealFrameSize", std::vector<int>{640, 480, 1});
    EXPECT_TRUE(DataObjects::ContainsValidRealFrameSizeAttribute(set));
    expectSize(DataObjects::GetRealFrameSize(set, Size()), 640, 480);
    EXPECT_FALSE(DataObjects::getRealFrameSize(set).has_value());

    // With sides stored as double, the first reader returns its fallback, whereas the optional one
    // throws.
    set.setAttributeValue("RealFrameSize", std::vector<double>{640, 480});
    EXPECT_FALSE(DataObjects::ContainsValidRealFrameSizeAttribute(set));
    expectSize(DataObjects::GetRealFrameSize(set, Size(1, 2)), 1, 2);
    EXPECT_ANY_THROW(DataObjects::getRealFrameSize(set));

    // A negative side keeps the fallback instead of wrapping around.
    set.setAttributeValue("RealFrameSize", std::vector<int>{-1, 480});
    expectSize(DataObjects::GetRealFrameSize(set, Size(1, 2)), 1, 2);

    // The value would be valid, but the name begins with a lower-case r, so the attribute is not
    // accepted.
    EXPECT_FALSE(DataObjects::IsValidRealFrameSizeAttribute(Attribute{"realFrameSize", AttributeValue(std::vector<int>{1, 2})}));
    expectSize(DataObjects::GetRealFrameSize(AttributesContainer(), Size(3, 4)), 3, 4);

    DataObjects::setRealFrameSize(set, QSize(3, 5));
    EXPECT_EQ(set.attributeValue("RealFrameSize").value<std::vector<int>>(), (std::vector<int>{3, 5}));
}

TEST(SensorSize, SidesOverTheFallback)
{
    AttributesContainer set;
    set.setAttributeValue("CameraMaxNx", "2048");
    EXPECT_FALSE(DataObjects::ContainsValidSensorSizeAttributes(set));
    // The sides are resolved independently: the width comes from the text 2048, the missing height
    // from the fallback 200.
    expectSize(DataObjects::GetFullSensorSize(set, Size(100, 200)), 2048, 200);

    set.setAttributeValue("CameraMaxNy", 1024);
    EXPECT_TRUE(DataObjects::ContainsValidSensorSizeAttributes(set));
    expectSize(DataObjects::GetFullSensorSize(set, Size(100, 200)), 2048, 1024);

    // A negative side and a list are both unusable, so each falls back.
    set.setAttributeValue("CameraMaxNx", -1);
    set.setAttributeValue("CameraMaxNy", std::vector<int>{5});
    expectSize(DataObjects::GetFullSensorSize(set, Size(100, 200)), 100, 200);

    // 5e10 is above 4294967295, the largest 32-bit unsigned value, and must fall back rather than
    // be cut to fit.
    set.setAttributeValue("CameraMaxNx", 5e10);
    expectSize(DataObjects::GetFullSensorSize(set, Size(100, 200)), 100, 200);

    // Each attribute counts only under its own name.
    const Attribute width{"CameraMaxNx", AttributeValue(640)};
    const Attribute height{"CameraMaxNy", AttributeValue(480)};
    // With the arguments exchanged neither name matches its place, so both sides come from the
    // fallback.
    expectSize(DataObjects::GetFullSensorSize(height, width, Size(1, 2)), 1, 2);
    expectSize(DataObjects::GetFullSensorSize(width, height, Size(1, 2)), 640, 480);
}

} // namespace

} // namespace camera_attributes_test_file
