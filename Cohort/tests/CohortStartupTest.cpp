#include "Cohort/SetTools.h"

#include "Keel/FeatureFlags.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

namespace cohort_startup_test_file {

namespace {

// Each test runs in a process of its own, so this one sees the state right after the load.
TEST(CohortLoad, FrameSizeFlagIsRegisteredAndSwitchedInMemory)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    Service::FeatureFlags& flags = Service::FeatureFlags::instance();
    ASSERT_TRUE(flags.isFlagRegistered(SetApi::DifferentFrameSizesFlag));
    const auto listed = flags.getRegisteredFlagsForUI();
    const auto flag = std::find_if(listed.begin(), listed.end(),
                                   [](const auto& f) { return f.name == SetApi::DifferentFrameSizesFlag; });
    ASSERT_NE(flag, listed.end());
    EXPECT_EQ(flag->title, QStringLiteral("N12: Different frame sizes in IM7 and stream sets."));
    EXPECT_EQ(flag->version, QStringLiteral("NoRix 12"));

    EXPECT_FALSE(SetApi::supportsDifferentFrameSize());
    SetApi::enableDifferentFrameSizeSupport(true);
    EXPECT_TRUE(SetApi::supportsDifferentFrameSize());
    SetApi::enableDifferentFrameSizeSupport(false);
    EXPECT_FALSE(SetApi::supportsDifferentFrameSize());
}

} // namespace

} // namespace cohort_startup_test_file
