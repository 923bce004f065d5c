#include "Tessera/BufferAttributes.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <memory>

using DataObjects::AttributeScope;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::BufferAttributes;
using DataObjects::GlobalAndFrameAttributes;

namespace {

// Global Exposure 10, frame 1 Exposure 20, frame 0 Gain 2.
GlobalAndFrameAttributes twoFrames()
{
    GlobalAndFrameAttributes bundle;
    bundle.global.setAttributeValue("Exposure", 10);
    bundle.frames.resize(2);
    bundle.frames[0].setAttributeValue("Gain", 2);
    bundle.frames[1].setAttributeValue("Exposure", 20);
    return bundle;
}

TEST(GetBufferAttributes, TakesTheReadableAttributesAndScalesOfEveryFrame)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (int i = 0; i < 3; ++i) {
        BufferApi::I_Frame* frame = buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_FLOAT);
        frame->SetScaleX(Mv::LinearScale(i + 1, 0, QStringLiteral("mm")));
        frame->SetScaleI(Mv::LinearScale(1, i, QStringLiteral("counts")));
        BufferAttributes(*frame).setAttributeValue("Index", i);
    }
    BufferAttributes(*buffer).setAttributeValue("Camera", std::vector<int>{1, 2});
    buffer->CreateAttribute("Raw", BufferApi::AT_DOUBLE);

    const GlobalAndFrameAttributes bundle = DataObjects::GetBufferAttributes(*buffer);
    EXPECT_TRUE(bundle.global.contains("Camera"));
    EXPECT_FALSE(bundle.global.contains("Raw"));
    ASSERT_EQ(bundle.frames.size(), 3u);
    for (auto* scales : {&bundle.scalesX, &bundle.scalesY, &bundle.scalesZ, &bundle.scalesI})
        EXPECT_EQ(scales->size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(bundle.frames[i].attributeValue("Index").value<unsigned>(), i);
        EXPECT_EQ(bundle.scalesX[i], buffer->GetFrame(i)->GetScaleX());
        EXPECT_EQ(bundle.scalesI[i].getOffset(), double(i));
    }
}

TEST(GlobalAndFrameAttributes, LookupsByLevel)
{
    const GlobalAndFrameAttributes bundle = twoFrames();
    ASSERT_TRUE(bundle.getGlobalAttribute(QStringLiteral("Exposure")).has_value());
    EXPECT_EQ(bundle.getGlobalAttribute(QStringLiteral("Exposure"))->value.toStdString(), "10");
    EXPECT_FALSE(bundle.getGlobalAttribute(QStringLiteral("Gain")).has_value());
    EXPECT_FALSE(bundle.getGlobalAttribute(QString()).has_value());

    const auto frames = bundle.getFrameAttributes(QStringLiteral("Exposure"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0].has_value());
    ASSERT_TRUE(frames[1].has_value());
    EXPECT_EQ(frames[1]->name, "Exposure");
    EXPECT_EQ(frames[1]->value.toStdString(), "20");
    EXPECT_TRUE(GlobalAndFrameAttributes().getFrameAttributes(QStringLiteral("Exposure")).empty());
}

TEST(GlobalAndFrameAttributes, QtNamesFindTheUtf8NamesOfABuffer)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferAttributes(*buffer).setAttributeValue("Zeit \xE2\x80\x93 \xC3\xA9", 1);
    const GlobalAndFrameAttributes bundle = DataObjects::GetBufferAttributes(*buffer);
    EXPECT_TRUE(bundle.getGlobalAttribute(QStringLiteral("Zeit \u2013 \u00E9")).has_value());
}

TEST(GlobalAndFrameAttributes, ValueAtAnyLevelAsksTheGlobalSetFirst)
{
    const GlobalAndFrameAttributes bundle = twoFrames();
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Exposure"), QStringLiteral("10"));
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Gain"), QStringLiteral("2"));
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Nope"), QString());
    EXPECT_TRUE(DataObjects::containsAttribute(bundle, "Gain"));
    EXPECT_FALSE(DataObjects::containsAttribute(bundle, "Nope"));
}

TEST(GlobalAndFrameAttributes, CopiesAreDeepAndMovesEmptyTheSource)
{
    GlobalAndFrameAttributes original = twoFrames();
    original.scalesX.resize(2);
    GlobalAndFrameAttributes copy(original);
    copy.frames[1].setAttributeValue("Exposure", 30);
    EXPECT_EQ(DataObjects::getAttributeValue(original, "Exposure"), QStringLiteral("10"));
    EXPECT_EQ(original.frames[1].attributeValue("Exposure").toStdString(), "20");

    GlobalAndFrameAttributes moved(std::move(original));
    EXPECT_EQ(moved.frames.size(), 2u);
    EXPECT_EQ(moved.scalesX.size(), 2u);
    EXPECT_TRUE(original.global.isEmpty());
    EXPECT_TRUE(original.frames.empty());
    EXPECT_TRUE(original.scalesX.empty());

    copy = std::move(moved);
    EXPECT_EQ(copy.frames[1].attributeValue("Exposure").toStdString(), "20");
    EXPECT_TRUE(moved.frames.empty());
}

TEST(AttributeScope, Texts)
{
    const std::vector<std::pair<int, const char*>> table = {
        {0, "None"}, {1, "Global"}, {2, "Frame"}, {3, "Device Data"}, {4, "Custom Image Tag"}, {7, "None"}};
    for (const auto& [code, text] : table)
        EXPECT_EQ(DataObjects::getAttributeScopeAsString(AttributeScope(code)), QString::fromLatin1(text)) << code;
}

struct Ellipse
{
    const char* label;
    AttributeValue orientation; // Null: not set
    bool expected;
};

void PrintTo(const Ellipse& c, std::ostream* os)
{
    *os << c.label;
}

class EllipseData : public ::testing::TestWithParam<Ellipse>
{
};

TEST_P(EllipseData, IsMarkedByOrientationTen)
{
    AttributesContainer set;
    set.setAttributeValue("CellSizeOrientation", GetParam().orientation);
    EXPECT_EQ(DataObjects::hasEllipseData(set), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, EllipseData,
                         ::testing::Values(Ellipse{"Int", AttributeValue(10), true},
                                           Ellipse{"Text", AttributeValue("10"), true},
                                           Ellipse{"DoubleTowardZero", AttributeValue(10.9), true},
                                           Ellipse{"Eleven", AttributeValue(11), false},
                                           Ellipse{"Missing", AttributeValue(), false}));

TEST(TimeStampFromAttributes, ReadsTheIsoTextWhenPresent)
{
    AttributesContainer set;
    EXPECT_FALSE(DataObjects::getTimeStampFromAttributes(set).has_value());
    const QString text = QStringLiteral("2024-05-01T10:00:00,25Z");
    set.setAttributeValue("Timestamp", text);
    const auto stamp = DataObjects::getTimeStampFromAttributes(set);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(*stamp, RTE::TimeStamp::FromISO8601String(text));
    EXPECT_EQ(stamp->ToISO8601String(RTE::TimeStamp::UTC), text);
}

} // namespace
