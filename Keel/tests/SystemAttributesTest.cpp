/*
 * Exercises a process-wide registry of attribute names and values in which an entry is either
 * active or set aside. Register adds or overwrites active entries, Deactivate sets one aside with
 * its value, and Activate brings it back, while Get shows the active ones alone. The registry
 * outlives each test, so the fixture deactivates whatever a test leaves active; values set aside
 * stay behind.
 */
#include "Keel/SystemAttributes.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

namespace system_attributes_test_file {

namespace SA = SetApi::SystemAttributes;

namespace {

using Map = std::map<QString, QString>;

class SystemAttributesTest : public ::testing::Test
{
protected:
    // The registry is process-wide: leave no active entry behind.
    void TearDown() override
    {
        // The first name is fetched anew each round, because Deactivate takes that entry out of
        // the map being walked.
        while (!SA::Get().empty())
            SA::Deactivate(SA::Get().begin()->first);
    }
};

TEST_F(SystemAttributesTest, RegisterKeepsTheLastValueAndShowsThroughTheReference)
{
    // Taken before the first Register, so the final comparison also proves that Get gives a live
    // view and not a snapshot. Names differ by case: "Host" and "host" are two entries.
    const Map& active = SA::Get();
    SA::Register(QStringLiteral("Host"), QStringLiteral("a"));
    SA::Register(QStringLiteral("Host"), QStringLiteral("b"));
    SA::Register(QStringLiteral("host"), QStringLiteral("c"));
    EXPECT_EQ(active, (Map{{QStringLiteral("Host"), QStringLiteral("b")}, {QStringLiteral("host"), QStringLiteral("c")}}));
}

TEST_F(SystemAttributesTest, DeactivateAndActivateKeepTheValue)
{
    SA::Register(QStringLiteral("Rig"), QStringLiteral("1"));
    SA::Deactivate(QStringLiteral("Rig"));
    EXPECT_TRUE(SA::Get().empty());
    // Neither a repeated Deactivate nor an unknown name may throw or disturb the value set aside.
    SA::Deactivate(QStringLiteral("Rig"));
    SA::Activate(QStringLiteral("Unknown"));
    SA::Activate(QStringLiteral("Rig"));
    EXPECT_EQ(SA::Get(), (Map{{QStringLiteral("Rig"), QStringLiteral("1")}}));
    SA::Activate(QStringLiteral("Rig"));
    EXPECT_EQ(SA::Get(), (Map{{QStringLiteral("Rig"), QStringLiteral("1")}}));
}

TEST_F(SystemAttributesTest, ActivationBringsBackTheOlderInactiveValue)
{
    SA::Register(QStringLiteral("Rig"), QStringLiteral("old"));
    SA::Deactivate(QStringLiteral("Rig"));
    SA::Register(QStringLiteral("Rig"), QStringLiteral("new"));
    EXPECT_EQ(SA::Get(), (Map{{QStringLiteral("Rig"), QStringLiteral("new")}}));
    // The name now has an active "new" and an inactive "old"; activation overwrites the active
    // value.
    SA::Activate(QStringLiteral("Rig"));
    EXPECT_EQ(SA::Get(), (Map{{QStringLiteral("Rig"), QStringLiteral("old")}}));
}

TEST_F(SystemAttributesTest, EmptyNameIsRefused)
{
    SA::Register(QStringLiteral("Rig"), QStringLiteral("1"));
    try {
        SA::Register(QString(), QStringLiteral("x"));
        ADD_FAILURE() << "no exception";
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Attribute name must not be empty"));
    }
    EXPECT_EQ(SA::Get(), (Map{{QStringLiteral("Rig"), QStringLiteral("1")}}));
}

} // namespace

} // namespace system_attributes_test_file
