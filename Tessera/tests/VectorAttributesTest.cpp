/*
 * Checks the helper functions that derive facts about vector data from attributes and scales:
 * frame interval, differential mode, interrogation window size, camera numbers and the raw view
 * flag. The tests write attributes at one level, such as a volume, a frame or the global set, and
 * query at the same or another level. This shows which level wins and which fallback applies when
 * a value is absent.
 */
#include "PixelTestSupport.h"

#include "Tessera/AcquisitionTimes.h"
#include "Tessera/Attributes.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/DeviceDataAttributes.h"
#include "Tessera/VectorBuffer.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vector_attributes_test_file {

using DataObjects::VectorBuffer;
using DataObjects::VectorField;
using DataObjects::VectorVolume;
using Mv::LinearScale;

namespace {

TEST(VectorAttributes, FrameIntervalFromScales)
{
    // A frame interval can be inferred when the value unit is a velocity or acceleration, with
    // brackets and blanks tolerated, the value factor is positive and the X unit is a length. Each
    // row expecting false breaks one of these conditions.
    const struct
    {
        const char* valueUnit;
        double valueFactor;
        const char* lengthUnit;
        bool expected;
    } cases[] = {
        {"[m/s]", 0.5, "mm", true},
        {"( m/s^2 )", 4.0, "mm", true},
        {"m/s^2", -4.0, "mm", false},
        {"m/s", 0.0, "mm", false},
        {"pixel", 0.5, "mm", false},
        {"m/s", 0.5, "s", false},
    };
    for (const auto& c : cases) {
        VectorField field(2, 1, 8, 8, false, 1);
        field.SetScaleI(LinearScale(c.valueFactor, 0.0, QString::fromUtf8(c.valueUnit), QString()));
        field.SetScaleX(LinearScale(0.01, 0.0, QString::fromUtf8(c.lengthUnit), QString()));
        EXPECT_EQ(DataObjects::HasFrameDt(field), c.expected) << c.valueUnit << ' ' << c.lengthUnit;
    }

    VectorField field(2, 1, 8, 8, false, 1);
    // This field has no such scales set, so the attribute alone has to be enough.
    DataObjects::SetFrameDt(field.GetAttributes(), 20.0);
    EXPECT_TRUE(DataObjects::HasFrameDt(field));
    // An attribute that is present but reads as not-a-number counts as no interval.
    field.GetAttributes().setAttributeValue("FrameDt", std::string("nan"));
    EXPECT_FALSE(DataObjects::HasFrameDt(field));
}

TEST(VectorAttributes, DifferentialModeAndWindowSize)
{
    VectorVolume volume(2, 1, 2, 8, 8, 1, false, 1);
    EXPECT_FALSE(DataObjects::isDifferential(volume));
    volume.GetAttributes().setAttributeValue("CorrelationMode", 2);
    DataObjects::SetFrameDt(volume.GetAttributes(), 40.0);
    // The attributes were set on the volume and are read through one of its planes.
    EXPECT_TRUE(DataObjects::isDifferential(volume.getPlane(1)));
    EXPECT_EQ(DataObjects::getValidFrameDtIfDifferentialMode(volume), 40.0);

    VectorBuffer buffer(2, 1, 1, 2, 8, 8, 1, false, 1);
    EXPECT_EQ(DataObjects::getInterrogationWindowSize(buffer, 1), 0);
    // Frame 0 has its own value, so 16 wins over the global 32, while frame 1 falls back to 32.
    // Asked directly, a field of frame 1 gives 0, because the global value is not consulted there.
    buffer.GetGlobalAttributes().setAttributeValue("InterrogationWindowSize", 32);
    buffer.getFrame(0).GetAttributes().setAttributeValue("InterrogationWindowSize", 16);
    EXPECT_EQ(DataObjects::getInterrogationWindowSize(buffer, 0), 16);
    EXPECT_EQ(DataObjects::getInterrogationWindowSize(buffer, 1), 32);
    EXPECT_EQ(DataObjects::getInterrogationWindowSize(buffer.GetVectorField(0, 0)), 16);
    EXPECT_EQ(DataObjects::getInterrogationWindowSize(buffer.GetVectorField(1, 0)), 0);
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { DataObjects::getInterrogationWindowSize(buffer, 2); }),
              "frameIndex");
}

TEST(VectorAttributes, CamerasAndRawViewFlag)
{
    VectorBuffer buffer(2, 1, 1, 3, 8, 8, 1, false, 1);
    // "1:3" names two cameras. Numbers are collected in order of first appearance and repeats are
    // dropped, so the three frames give 2, 1, 3.
    const char* names[] = {"2", "1:3", "2"};
    for (unsigned int i = 0; i < 3; ++i)
        buffer.getFrame(i).GetAttributes().setAttributeValue("CameraName", std::string(names[i]));
    EXPECT_EQ(DataObjects::GetCameraNumbers(buffer), (std::vector<int>{2, 1, 3}));
    // With several cameras in one name, the first one is returned.
    EXPECT_EQ(DataObjects::GetCameraNumber(buffer.getFrame(1), -1), 1);
    EXPECT_EQ(DataObjects::GetCameraNumber(buffer.GetVectorField(0, 0), -1), 2);
    // The last argument is the result when no camera name is set.
    EXPECT_EQ(DataObjects::GetCameraNumber(VectorField(1, 1, 8, 8, false, 1), -1), -1);

    EXPECT_FALSE(DataObjects::IsRawViewAndBgImageDisabled(buffer));
    DataObjects::AddDisableRawViewAndBgImageAttribute(buffer);
    EXPECT_TRUE(DataObjects::IsRawViewAndBgImageDisabled(buffer));
    EXPECT_EQ(buffer.GetGlobalAttributes().attributeValue("_DisableRawViewAndBgImage").value<int>(), 1);
}

} // namespace

} // namespace vector_attributes_test_file
