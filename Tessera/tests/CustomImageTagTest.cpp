/*
 * Checks two kinds of information kept as plain attributes: numbered custom tags, and the
 * acquisition value and cycle. A tag is a pair of entries with its number in their names, and a
 * separate count entry decides how many pairs are valid, so writing, reading and deleting all
 * hinge on that count. The acquisition value comes from AcqPhase if it is usable, else from
 * AcqTimeSeries, else it is 0 with the unit "None". Containers and buffers are read by different
 * rules, which the tests show side by side.
 */
#include "Tessera/AdcAttribute.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/CustomImageTag.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/AngleUnits.h"
#include "Keel/TimeUnits.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace custom_image_tag_test_file {

using DataObjects::AttributesContainer;
using DataObjects::CustomImageTag;
using DataObjects::getCustomImageTag;
using DataObjects::getCustomImageTags;

namespace {

TEST(CustomImageTags, ReadsTheCountedTagsAndEmptyTextsForMissingParts)
{
    AttributesContainer set;
    // A count of 2 covers the numbers 0 and 1. Tag 1 has no name and still comes back, with an
    // empty one, so that positions match numbers; tag 2 is ignored although its entry exists.
    set.setAttributeValue<int>("CustomImageTag_Count", 2);
    set.setAttributeValue<QString>("CustomImageTag0_Name", QStringLiteral("Operator"));
    set.setAttributeValue<QString>("CustomImageTag0_Value", QStringLiteral("Ann"));
    set.setAttributeValue<QString>("CustomImageTag1_Value", QStringLiteral("orphan"));
    set.setAttributeValue<QString>("CustomImageTag2_Name", QStringLiteral("beyond the count"));

    const std::vector<CustomImageTag> tags = getCustomImageTags(set);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].name, QStringLiteral("Operator"));
    EXPECT_EQ(tags[0].value, QStringLiteral("Ann"));
    EXPECT_EQ(tags[1].name, QString());
    EXPECT_EQ(tags[1].value, QStringLiteral("orphan"));
}

TEST(CustomImageTags, NoCountMeansNoTags)
{
    AttributesContainer set;
    // The count alone makes tags valid, so a name without it is not found.
    set.setAttributeValue<QString>("CustomImageTag0_Name", QStringLiteral("Operator"));
    EXPECT_TRUE(getCustomImageTags(set).empty());
}

TEST(CustomImageTags, BundleReadsOnlyItsGlobalSet)
{
    DataObjects::GlobalAndFrameAttributes bundle;
    // The frame's set is complete with count and name, so an empty result shows that frames are
    // not searched.
    bundle.frames.emplace_back();
    bundle.frames[0].setAttributeValue<int>("CustomImageTag_Count", 1);
    bundle.frames[0].setAttributeValue<QString>("CustomImageTag0_Name", QStringLiteral("InFrame"));
    EXPECT_TRUE(getCustomImageTags(bundle).empty());

    bundle.global.setAttributeValue<int>("CustomImageTag_Count", 1);
    bundle.global.setAttributeValue<QString>("CustomImageTag0_Name", QStringLiteral("Global"));
    ASSERT_EQ(getCustomImageTags(bundle).size(), 1u);
    EXPECT_EQ(getCustomImageTags(bundle)[0].name, QStringLiteral("Global"));
}

TEST(CustomImageTags, LookupTakesTheFirstExactCaseSensitiveMatch)
{
    // Two tags share the name "Run", and the first one wins. "run" is a different name, and "RUN"
    // finds nothing rather than a near match.
    const std::vector<CustomImageTag> tags{{QStringLiteral("Run"), QStringLiteral("1")},
                                           {QStringLiteral("run"), QStringLiteral("2")},
                                           {QStringLiteral("Run"), QStringLiteral("3")},
                                           {QString::fromLatin1("Gr\xfc\xdf"), QStringLiteral("4")}};
    EXPECT_EQ(getCustomImageTag(tags, "Run"), QStringLiteral("1"));
    EXPECT_EQ(getCustomImageTag(tags, "run"), QStringLiteral("2"));
    // The name is passed as bytes and matches a tag made from Latin-1, so the bytes above 127 are
    // read as Latin-1.
    EXPECT_EQ(getCustomImageTag(tags, "Gr\xfc\xdf"), QStringLiteral("4"));
    EXPECT_FALSE(getCustomImageTag(tags, "RUN").has_value());
}

// Tags with their index in both name and value, so a check can tell which of them it got.
std::vector<CustomImageTag> numberedTags(int count)
{
    std::vector<CustomImageTag> tags;
    for (int i = 0; i < count; ++i)
        tags.push_back({QStringLiteral("Name%1").arg(i), QStringLiteral("Value%1").arg(i)});
    return tags;
}

TEST(CustomImageTags, FewerTagsOverMoreLeaveTheOldOnesBehindTheCount)
{
    AttributesContainer set;
    // Five tags fill 11 entries: the count and five pairs. Writing three over them replaces the
    // first three pairs and sets the count to 3, while pairs 3 and 4 stay in the set unseen by the
    // reader.
    DataObjects::setCustomImageTags(numberedTags(5), set);
    DataObjects::setCustomImageTags({{QStringLiteral("a"), QStringLiteral("1")},
                                     {QStringLiteral("b"), QStringLiteral("2")},
                                     {QStringLiteral("c"), QStringLiteral("3")}},
                                    set);
    EXPECT_EQ(set.attributeValue("CustomImageTag_Count").GetType(), DataObjects::AttributeValue::Int32);
    EXPECT_EQ(set.attributeValue("CustomImageTag1_Value").GetType(), DataObjects::AttributeValue::String);
    EXPECT_EQ(set.attributeValue("CustomImageTag3_Name").value<QString>(), QStringLiteral("Name3"));
    EXPECT_EQ(set.attributeValue("CustomImageTag4_Value").value<QString>(), QStringLiteral("Value4"));
    const std::vector<CustomImageTag> tags = getCustomImageTags(set);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[2].name, QStringLiteral("c"));
    EXPECT_EQ(tags[2].value, QStringLiteral("3"));

    DataObjects::deleteCustomImageTags(set);
    // Deleting follows the count as well. It removes the count and three pairs, 7 of the 11
    // entries, and leaves the two old pairs.
    EXPECT_EQ(set.toStdVector().size(), 4u);
    EXPECT_FALSE(set.contains("CustomImageTag_Count"));
    EXPECT_FALSE(set.contains("CustomImageTag2_Value"));
    EXPECT_TRUE(set.contains("CustomImageTag3_Name"));
}

TEST(CustomImageTags, EmptyListWritesOnlyTheCount)
{
    AttributesContainer set;
    // Even an empty list leaves an entry behind, a count of 0, and deleting must remove that too.
    DataObjects::setCustomImageTags({}, set);
    ASSERT_EQ(set.toStdVector().size(), 1u);
    EXPECT_EQ(set.attributeValue("CustomImageTag_Count").value<int>(), 0);
    EXPECT_TRUE(getCustomImageTags(set).empty());
    DataObjects::deleteCustomImageTags(set);
    EXPECT_TRUE(set.isEmpty());
}

TEST(CustomImageTags, DamagedCountIsBoundedByTheEntries)
{
    AttributesContainer set;
    DataObjects::setCustomImageTags(numberedTags(2), set);
    set.setAttributeValue<QString>("Other", QStringLiteral("x"));
    // The set has six entries: the count, two pairs and "Other". A reader that trusted this count
    // would try to build two thousand million tags; the result may not exceed the number of
    // entries, and the real tags must still be there.
    set.setAttributeValue<int>("CustomImageTag_Count", 2147483647);
    EXPECT_LE(getCustomImageTags(set).size(), set.toStdVector().size());
    EXPECT_EQ(getCustomImageTags(set)[1].name, QStringLiteral("Name1"));

    // Removal walks the names that are there and keeps what is not a counted tag.
    set.setAttributeValue<QString>("CustomImageTag01_Name", QStringLiteral("not a tag name"));
    // The number in "01" has a leading zero, which the writer does not produce, so that entry is
    // no tag. It and "Other" are the two that remain.
    DataObjects::deleteCustomImageTags(set);
    EXPECT_EQ(set.toStdVector().size(), 2u);
    EXPECT_TRUE(set.contains("CustomImageTag01_Name"));

    // A negative count reads as no tags.
    set.setAttributeValue<int>("CustomImageTag_Count", -3);
    EXPECT_TRUE(getCustomImageTags(set).empty());
}

TEST(CustomImageTags, DeletingThroughABufferView)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // The view works on the attributes of the buffer itself, so what is set and deleted through it
    // shows in the buffer.
    DataObjects::BufferAttributes view(*buffer);
    DataObjects::setCustomImageTags(numberedTags(2), view);
    ASSERT_EQ(getCustomImageTags(view).size(), 2u);
    DataObjects::deleteCustomImageTags(view);
    EXPECT_TRUE(buffer->GetAttributes().empty());
}

// One set of attributes and the reading expected from it. The label also becomes part of the
// test's name, so it must be unique and consist of letters and digits.
struct AdcCase
{
    const char* label;
    std::vector<std::pair<std::string, QString>> attributes;
    double value; // NaN: not a number
    QString unit;
};

// GoogleTest finds this by the type of its argument and prints the label in messages instead of
// the bytes of the struct. It must stay in the namespace of AdcCase for that.
void PrintTo(const AdcCase& c, std::ostream* os)
{
    *os << c.label;
}

class AdcFromContainer : public ::testing::TestWithParam<AdcCase>
{
};

TEST_P(AdcFromContainer, ValueAndUnit)
{
    AttributesContainer set;
    for (const auto& [name, text] : GetParam().attributes)
        set.setAttributeValue(name, text);
    const DataObjects::AdcAttribute adc = DataObjects::GetAdcAttribute(set);
    // NaN equals nothing, itself included, so an expected NaN needs its own check.
    if (std::isnan(GetParam().value))
        EXPECT_TRUE(std::isnan(adc.value)) << adc.value;
    else
        EXPECT_EQ(adc.value, GetParam().value);
    EXPECT_EQ(adc.unit, GetParam().unit);
}

// These constants must stand above the table, which copies them: objects of one source file are
// initialised from top to bottom.
const QString crankAngle = QStringLiteral("\u00b0CA");
const QString microseconds = QStringLiteral("\u00b5s");
const double nan = std::nan("");

// A readable phase wins over the time series: 12.5 and not 3. The text "unknown" counts as no
// phase and lets the series through, but any other text without a number keeps the phase's unit
// and gives NaN. So does 1e999, which is beyond the range of a double.
const std::vector<AdcCase> adcCases = {
    {"Nothing", {}, 0, QStringLiteral("None")},
    {"Phase", {{"AcqPhase", QStringLiteral("12.5")}, {"AcqTimeSeries", QStringLiteral("3")}}, 12.5, crankAngle},
    {"UnknownPhaseFallsToSeries",
     {{"AcqPhase", QStringLiteral("unknown")}, {"AcqTimeSeries", QString::fromLatin1("12.500 \xb5s")}},
     12.5,
     microseconds},
    {"UnknownPhaseAlone", {{"AcqPhase", QStringLiteral("unknown")}}, 0, QStringLiteral("None")},
    {"PhaseWithoutNumber", {{"AcqPhase", QStringLiteral("x")}}, nan, crankAngle},
    {"PhaseOutOfRange", {{"AcqPhase", QStringLiteral("1e999")}}, nan, crankAngle},
};

INSTANTIATE_TEST_SUITE_P(Cases, AdcFromContainer, ::testing::ValuesIn(adcCases),
                         [](const ::testing::TestParamInfo<AdcCase>& info) { return info.param.label; });

// The table spells its units out; this ties them to the shared unit texts, so a change there is
// noticed here.
TEST(Adc, UnitsAreTheUnitSetTexts)
{
    EXPECT_EQ(crankAngle, RTE::AngleUnits::Degree + QStringLiteral("CA"));
    EXPECT_EQ(microseconds, RTE::TimeUnits::Microsecond);
}

TEST(Adc, ReadsBufferFrameZero)
{
    std::shared_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // A buffer without frames gives the empty reading instead of an error, and so does a frame
    // without the attributes.
    EXPECT_EQ(DataObjects::GetAdcAttribute(buffer).unit, QStringLiteral("None"));

    ASSERT_NE(buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD), nullptr);
    BufferApi::I_Frame& frame = *buffer->GetFrame(0);
    DataObjects::BufferAttributes view(frame);
    EXPECT_EQ(DataObjects::GetAdcAttribute(buffer).value, 0.0);

    // The plain "us" is accepted and comes back as the unit with the micro sign.
    view.setAttributeValue<QString>("AcqTimeSeries", QStringLiteral("250.000 us"));
    DataObjects::AdcAttribute adc = DataObjects::GetAdcAttribute(buffer);
    EXPECT_EQ(adc.value, 250.0);
    EXPECT_EQ(adc.unit, microseconds);

    // The time series is still set, so this shows that the phase comes first here too. The unit is
    // the bare degree, though, without the "CA" that a container gives.
    view.setAttributeValue<QString>("AcqPhase", QStringLiteral("-90"));
    adc = DataObjects::GetAdcAttribute(buffer);
    EXPECT_EQ(adc.value, -90.0);
    EXPECT_EQ(adc.unit, RTE::AngleUnits::Degree);

    // Here "unknown" throws, although a usable time series is present; the container version would
    // fall back to it. A number out of range throws as well, where the container gives NaN.
    view.setAttributeValue<QString>("AcqPhase", QStringLiteral("unknown"));
    EXPECT_THROW(DataObjects::GetAdcAttribute(buffer), std::invalid_argument);
    view.setAttributeValue<QString>("AcqPhase", QStringLiteral("1e999"));
    EXPECT_THROW(DataObjects::GetAdcAttribute(buffer), std::out_of_range);
}

TEST(Adc, CycleAndCycleLength)
{
    AttributesContainer set;
    EXPECT_FALSE(DataObjects::GetCycleAttribute(set).has_value());
    // The cycle is stored as text and read as a number, while the length is stored as an int.
    set.setAttributeValue<QString>("AcqCycle", QStringLiteral("17"));
    set.setAttributeValue<int>("Acq.CycleLength", 720);
    EXPECT_EQ(DataObjects::GetCycleAttribute(set), 17);
    EXPECT_EQ(DataObjects::GetCycleLengthAttribute(set), 720);
    // A missing cycle gives an empty result, but one of a type that can't be read as a single
    // number throws, so callers can tell the two apart.
    set.setAttributeValue("AcqCycle", std::vector<int>{1, 2});
    EXPECT_ANY_THROW(DataObjects::GetCycleAttribute(set));
}

} // namespace

} // namespace custom_image_tag_test_file
