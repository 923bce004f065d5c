/*
 * Checks the visibility level that decides which service and developer features show, and the two
 * signals tied to it. The level is shared by the whole process, so the tests set it freely and the
 * fixture puts it back to customer after each one. The signal tests connect lambdas to long-lived
 * singletons and have to disconnect them before they return.
 */
#include "Keel/DeveloperInfoText.h"
#include "Keel/ServiceLevelChangedSender.h"
#include "Keel/ServiceVisibility.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace service_visibility_test_file {

namespace {

using namespace Service;

class ServiceVisibilityTest : public testing::Test
{
protected:
    // The next test relies on this reset, since the first one expects to start at the customer
    // level.
    void TearDown() override { SetVisibilityLevel(CustomerLevel); }
};

TEST_F(ServiceVisibilityTest, TheLevelReachesTheLevelsBelowIt)
{
    EXPECT_EQ(GetVisibilityLevel(), CustomerLevel);
    struct Case
    {
        VisibilityLevel current;
        bool customer, service, developer;
    };
    for (const Case& c : {Case{CustomerLevel, true, false, false}, Case{ServiceLevel, true, true, false},
                          Case{DeveloperLevel, true, true, true}}) {
        SetVisibilityLevel(c.current);
        EXPECT_EQ(IsVisibilityLevel(CustomerLevel), c.customer) << c.current;
        EXPECT_EQ(IsVisibilityLevel(ServiceLevel), c.service) << c.current;
        EXPECT_EQ(IsVisibilityLevel(DeveloperLevel), c.developer) << c.current;
        EXPECT_EQ(IsDeveloperLevel(), c.developer) << c.current;
        // The value 3 is none of the three named levels, and not even the developer level reaches
        // it.
        EXPECT_FALSE(IsVisibilityLevel(static_cast<VisibilityLevel>(3))) << c.current;
    }
}

TEST_F(ServiceVisibilityTest, EverySettingIsAnnouncedAlsoWithoutChange)
{
    int announcements = 0;
    const auto connection = QObject::connect(&ServiceLevelChangedSender::getInstance(),
                                             &ServiceLevelChangedSender::visibilityChanged,
                                             [&] { ++announcements; });
    // The level is already customer here, so this call changes nothing and must still count as an
    // announcement.
    SetVisibilityLevel(CustomerLevel);
    SetVisibilityLevel(ServiceLevel);
    EXPECT_EQ(announcements, 2);
    // TearDown sets the level once more after this body has returned; a connection left open would
    // then increment a counter that no longer exists.
    QObject::disconnect(connection);
}

TEST_F(ServiceVisibilityTest, DeveloperTextsPassOnlyAtTheDeveloperLevel)
{
    QStringList reported;
    auto& info = RTE::Logging::DeveloperInfoText::instance();
    const auto connection = QObject::connect(&info, &RTE::Logging::DeveloperInfoText::reportInfoText,
                                             [&](const QString& text) { reported.append(text); });
    SetVisibilityLevel(ServiceLevel);
    info.logInfoText("hidden");
    SetVisibilityLevel(DeveloperLevel);
    info.logInfoText(" shown \n");
    // The text sent at the service level is dropped, not held back until the level rises, and the
    // other arrives with its spaces and line break untouched.
    EXPECT_EQ(reported, QStringList{" shown \n"});
    QObject::disconnect(connection);
}

} // namespace

} // namespace service_visibility_test_file
