/*
 * Checks the two clocks against short real sleeps. A sleep lasts at least the time asked for, so
 * the tests set lower bounds on the measured time, and after a restart they compare with the
 * earlier reading instead of a fixed limit.
 */
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/StopWatch.h"
#include "Keel/Timer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <thread>

namespace timer_test_file {

namespace {

using namespace std::chrono_literals;

TEST(Timer, MeasuresFromItsStartOrRestart)
{
    RTE::Timer timer;
    const double first = timer.elapsed();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(timer.elapsedMsec(), 20.0);
    EXPECT_GE(timer.elapsed(), 0.02);
    const double before = timer.elapsedMsec();
    timer.restart();
    const double after = timer.elapsedMsec();
    EXPECT_GE(after, 0.0);
    EXPECT_LT(after, before);
}

TEST(StopWatch, CountsTicksOfTheHighResolutionCounter)
{
    RTE::StopWatch watch;
    const double frequency = RTE::C_SystemInfo::GetInstance().GetHighResSystemFrequency();
    ASSERT_GT(frequency, 0.0);
    // One tick lasts the reciprocal of the counter frequency, which is why the frequency must be
    // above zero before this division.
    EXPECT_DOUBLE_EQ(watch.GetResolutionSec(), 1.0 / frequency);
    std::this_thread::sleep_for(20ms);
    const std::uint64_t ticks = watch.GetElapsedTimeTicks();
    EXPECT_GE(double(ticks), 0.02 * frequency);
    EXPECT_GE(watch.GetElapsedTimeSec(), 0.02);
    watch.Restart();
    EXPECT_LT(watch.GetElapsedTimeTicks(), ticks);
}

TEST(StopWatch, PrintsOneLineWithTheSecondsItReturns)
{
    RTE::StopWatch watch;
    testing::internal::CaptureStdout();
    const double seconds = watch.PrintElapsedTimeToCout("load");
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    const QRegularExpressionMatch line = QRegularExpression("^load took (\\S+) s\\n$").match(printed);
    ASSERT_TRUE(line.hasMatch()) << printed.toStdString();
    // The line is parsed back and compared with the returned value. The relative tolerance leaves
    // room for a number printed with six significant digits, whose rounding error is at most 5e-6
    // of the value.
    EXPECT_NEAR(line.captured(1).toDouble(), seconds, seconds * 1e-5);
    EXPECT_GE(seconds, 0.0);
}

} // namespace

} // namespace timer_test_file
