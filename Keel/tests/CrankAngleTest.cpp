#include "Keel/Constrained.h"
#include "Keel/CrankAngle.h"
#include "Keel/CrankAngleSample.h"
#include "Keel/DegreesPerCycle.h"
#include "Keel/Exception.h"
#include "Keel/Interval.h"
#include "Keel/TimeSample.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace crank_angle_test_file {

namespace {

const QString degree = QString(QChar(0xB0));

TEST(DegreesPerCycle, AcceptsOnly360And720)
{
    EXPECT_EQ(RTE::DegreesPerCycle().get(), 360.0);
    EXPECT_EQ(RTE::DegreesPerCycle(720).get(), 720.0);
    for (double value : {540.0, 0.0, -360.0, 360.5, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(RTE::DegreesPerCycle{value}, RTE::InvalidArgumentError) << value;
    }
    try {
        RTE::DegreesPerCycle d(720);
        d = 540;
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), "Value is not 360 or 720: 540");
    }
}

struct AngleCase
{
    double angle;
    double degrees;
    bool accepted;
};

class CrankAngleRange : public ::testing::TestWithParam<AngleCase>
{
};

TEST_P(CrankAngleRange, IsHalfOpenAroundZero)
{
    const AngleCase c = GetParam();
    if (c.accepted) {
        const RTE::CrankAngle angle(c.angle, c.degrees);
        EXPECT_EQ(double(angle), c.angle);
        EXPECT_EQ(angle.degreesPerCycle(), RTE::DegreesPerCycle(c.degrees));
    } else {
        EXPECT_THROW(RTE::CrankAngle(c.angle, c.degrees), RTE::InvalidArgumentError);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, CrankAngleRange,
                         ::testing::Values(AngleCase{-180, 360, true}, AngleCase{180, 360, false},
                                           AngleCase{179.999, 360, true}, AngleCase{-180.001, 360, false},
                                           AngleCase{359.9, 720, true}, AngleCase{-360, 720, true},
                                           AngleCase{360, 720, false},
                                           AngleCase{std::numeric_limits<double>::quiet_NaN(), 360, false}));

TEST(CrankAngle, NamesTheRangeAndKeepsTheOldAngle)
{
    try {
        RTE::CrankAngle(180, 360);
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), "Crank angle 180" + degree + " is not in the allowed range between -180" + degree +
                                   " and 180" + degree + ".");
    }
    RTE::CrankAngle angle(300, 720);
    EXPECT_THROW(angle = 400, RTE::InvalidArgumentError);
    EXPECT_EQ(double(angle), 300.0);
    angle = -360;
    EXPECT_EQ(double(angle), -360.0);
    EXPECT_EQ(angle.degreesPerCycle(), RTE::DegreesPerCycle(720));
}

TEST(CrankAngle, EqualityIncludesTheCycle)
{
    EXPECT_EQ(RTE::CrankAngle(), RTE::CrankAngle(0, 360));
    EXPECT_NE(RTE::CrankAngle(10, 360), RTE::CrankAngle(10, 720));
    EXPECT_NE(RTE::CrankAngle(10, 360), RTE::CrankAngle(11, 360));
}

TEST(Samples, OrderByTimeOrAngle)
{
    const RTE::TimeSample sample(RTE::TimeSpan(5), 1.5);
    EXPECT_TRUE(sample < RTE::TimeSpan(6));
    EXPECT_FALSE(sample < RTE::TimeSpan(5));
    const RTE::CrankAngleSample angleSample(RTE::CrankAngle(-10, 360), 2);
    EXPECT_TRUE(angleSample < RTE::CrankAngle(-9, 720));
    EXPECT_FALSE(angleSample < RTE::CrankAngle(-10, 360));
    EXPECT_EQ(RTE::CrankAngleSample().angle, RTE::CrankAngle());
}

using NotZero = Mv::Constrained<unsigned int, Mv::NotZeroPredicate<unsigned int>>;
using Positive = Mv::Constrained<int, Mv::PositivePredicate<int>>;

TEST(Constrained, RefusesValuesOutsideItsPredicateAndKeepsTheOldOne)
{
    NotZero count = 720u;
    EXPECT_EQ(count.get(), 720u);
    try {
        count = 0u;
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), "Cannot assign new value that is not in accepted range");
    }
    EXPECT_EQ(unsigned(count), 720u);
    EXPECT_THROW(NotZero{0u}, RTE::InvalidArgumentError);

    Positive factor = 1;
    EXPECT_THROW(factor = 0, RTE::InvalidArgumentError);
    EXPECT_THROW(factor = -2, RTE::InvalidArgumentError);
    factor = 4;
    EXPECT_EQ(int(factor), 4);
    EXPECT_THROW((Mv::Constrained<double, Mv::PositivePredicate<double>>{std::numeric_limits<double>::quiet_NaN()}),
                 RTE::InvalidArgumentError);
}

TEST(Interval, BoundsAreOrderedOrAbsent)
{
    const Mv::Interval<RTE::CrankAngle> step(RTE::CrankAngle(-90, 360), RTE::CrankAngle(-90, 720));
    EXPECT_EQ(double(step.lower()), -90.0);
    EXPECT_EQ(step.upper().degreesPerCycle(), RTE::DegreesPerCycle(720));
    try {
        Mv::Interval<RTE::CrankAngle>(RTE::CrankAngle(10, 360), RTE::CrankAngle(-10, 360));
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), "left is not <= right");
    }
    const Mv::Interval<RTE::TimeSpan> open;
    EXPECT_FALSE(open.hasLower());
    EXPECT_THROW(open.upper(), std::bad_optional_access);
}

} // namespace

} // namespace crank_angle_test_file
