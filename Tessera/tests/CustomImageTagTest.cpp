#include "Tessera/AttributesContainer.h"
#include "Tessera/CustomImageTag.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <gtest/gtest.h>

using DataObjects::AttributesContainer;
using DataObjects::CustomImageTag;
using DataObjects::getCustomImageTag;
using DataObjects::getCustomImageTags;

namespace {

TEST(CustomImageTags, ReadsTheCountedTagsAndEmptyTextsForMissingParts)
{
    AttributesContainer set;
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
    set.setAttributeValue<QString>("CustomImageTag0_Name", QStringLiteral("Operator"));
    EXPECT_TRUE(getCustomImageTags(set).empty());
}

TEST(CustomImageTags, BundleReadsOnlyItsGlobalSet)
{
    DataObjects::GlobalAndFrameAttributes bundle;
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
    const std::vector<CustomImageTag> tags{{QStringLiteral("Run"), QStringLiteral("1")},
                                           {QStringLiteral("run"), QStringLiteral("2")},
                                           {QStringLiteral("Run"), QStringLiteral("3")},
                                           {QString::fromLatin1("Gr\xfc\xdf"), QStringLiteral("4")}};
    EXPECT_EQ(getCustomImageTag(tags, "Run"), QStringLiteral("1"));
    EXPECT_EQ(getCustomImageTag(tags, "run"), QStringLiteral("2"));
    EXPECT_EQ(getCustomImageTag(tags, "Gr\xfc\xdf"), QStringLiteral("4"));
    EXPECT_FALSE(getCustomImageTag(tags, "RUN").has_value());
}

} // namespace
