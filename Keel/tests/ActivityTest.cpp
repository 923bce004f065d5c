/*
 * Checks how cancel requests, progress and messages travel through the activity classes. The
 * feedback tests attach a FeedbackRecorder to a feedback, report through it or through a
 * sub-feedback built on it, and compare what arrived. Progress runs from 0 to 100, and a
 * sub-feedback maps its own 0 to 100 linearly onto a part of its parent's scale. The range cases
 * include bounds that lie off the scale, are equal or are inverted.
 */
#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/SubActivityFeedback.h"

#include "Keel/Exception.h"

#include "ActivityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace activity_test_file {

namespace {

TEST(ActivityControl, CancelEmitsEveryTimeResetIsSilent)
{
    RTE::ActivityControl control;
    int signals_ = 0;
    QObject::connect(&control, &RTE::I_ActivityControl::canceled, [&] { ++signals_; });
    EXPECT_FALSE(control.isCanceled());
    control.cancel();
    control.cancel();
    EXPECT_TRUE(control.isCanceled());
    EXPECT_EQ(signals_, 2);
    control.reset();
    EXPECT_FALSE(control.isCanceled());
    EXPECT_EQ(signals_, 2);
}

TEST(ActivityControl, DummyNeverCancels)
{
    RTE::DummyActivityControl control;
    int signals_ = 0;
    QObject::connect(&control, &RTE::I_ActivityControl::canceled, [&] { ++signals_; });
    RTE::I_ActivityControl& asInterface = control;
    asInterface.cancel();
    EXPECT_FALSE(asInterface.isCanceled());
    asInterface.reset();
    EXPECT_EQ(signals_, 0);
}

TEST(ActivityFeedback, ClampsProgressAndPassesMessages)
{
    RTE::ActivityFeedback feedback;
    FeedbackRecorder recorder(feedback);
    // 150 arrives as 100 and -5 as 0. The lower values after 100 still get through, so reports
    // need not rise.
    for (double p : {150.0, -5.0, 37.5, 100.0})
        feedback.reportProgress(p);
    feedback.reportMessage(QStringLiteral("copying"));
    EXPECT_EQ(recorder.progress, (std::vector<double>{100.0, 0.0, 37.5, 100.0}));
    EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("copying")});
}

struct RangeCase
{
    double minimum;
    double maximum;
    std::vector<double> reports;
    std::vector<double> atParent;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// output.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.minimum << " to " << c.maximum;
}

class SubFeedbackRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(SubFeedbackRange, MapsOntoParent)
{
    const RangeCase& c = GetParam();
    RTE::ActivityFeedback parent;
    FeedbackRecorder atParent(parent);
    RTE::SubActivityFeedback sub(parent, c.minimum, c.maximum);
    FeedbackRecorder own(sub);
    for (double p : c.reports)
        sub.reportProgress(p);
    sub.reportMessage(QStringLiteral("step"));
    EXPECT_EQ(atParent.progress, c.atParent);
    EXPECT_EQ(atParent.messages, QStringList{QStringLiteral("step")});
    // The sub-feedback hands everything to its parent and emits nothing itself, so a listener has
    // to connect to the parent.
    EXPECT_TRUE(own.progress.empty());
    EXPECT_TRUE(own.messages.isEmpty());
}

// In 20 to 60, a report of 50 gives 20 + 0.5 * 40 = 40, and 200 is cut to 100 and gives 60. Bounds
// of -10 and 150 become 0 and 100. 120 and 110 both become 100, so that pair ends up equal and
// does not throw.
INSTANTIATE_TEST_SUITE_P(Ranges, SubFeedbackRange,
                         ::testing::Values(RangeCase{20, 60, {0, 50, 100, 200}, {20, 40, 60, 60}},
                                           RangeCase{-10, 150, {0, 25, 100}, {0, 25, 100}},
                                           RangeCase{120, 110, {0, 50}, {100, 100}},
                                           RangeCase{30, 30, {0, 100}, {30, 30}}));

TEST(SubActivityFeedback, NestedLevelsMapIntoEachOther)
{
    RTE::ActivityFeedback parent;
    FeedbackRecorder atParent(parent);
    RTE::SubActivityFeedback half(parent, 50, 100);
    RTE::SubActivityFeedback quarter(half, 0, 50);
    // 100 in quarter is 50 in half, and 50 + 0.5 * 50 = 75 in the parent.
    quarter.reportProgress(100);
    EXPECT_EQ(atParent.progress, std::vector<double>{75.0});
}

TEST(SubActivityFeedback, RefusesInvertedRangeWithArgumentsAsGiven)
{
    RTE::ActivityFeedback parent;
    const struct
    {
        double minimum;
        double maximum;
        const char* message;
    } cases[] = {
        {80, 20, "parentProgressMinValue '80' is greater than parentProgressMaxValue '20'"},
        {12.5, 0.0000001, "parentProgressMinValue '12.5' is greater than parentProgressMaxValue '1e-07'"},
        {std::numeric_limits<double>::quiet_NaN(), 50, "parentProgressMinValue 'nan' is greater than parentProgressMaxValue '50'"},
    };
    // NaN bounds are refused as well, and the message shows the numbers in short form, so
    // 0.0000001 reads 1e-07.
    for (const auto& c : cases) {
        try {
            RTE::SubActivityFeedback sub(parent, c.minimum, c.maximum);
            ADD_FAILURE() << c.message;
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(SubActivityFeedback, InvertedSetRangeStaysInPlace)
{
    RTE::ActivityFeedback parent;
    FeedbackRecorder atParent(parent);
    RTE::SubActivityFeedback sub(parent, 0, 100);
    // The refused range is in force after the throw: 0 then maps to 60 and 100 to 30.
    EXPECT_THROW(sub.SetProgressRange(60, 30), RTE::VerificationFailed);
    sub.reportProgress(0);
    sub.reportProgress(100);
    EXPECT_EQ(atParent.progress, (std::vector<double>{60, 30}));
}

} // namespace

} // namespace activity_test_file
