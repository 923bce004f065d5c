/*
 * Checks an axis of double values that are stored unscaled and can also be read, written and
 * searched through a linear scale. Lookups use exact comparison, and the search for a unique value
 * builds on that by stepping from one double to the next until a free one is found.
 */
#include "Tessera/ReferenceData.h"

#include "PixelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace reference_data_test_file {

using DataObjects::ReferenceData;

TEST(ReferenceData, DefaultAxisIsEmptyAndUnscaled)
{
    const ReferenceData axis;
    EXPECT_EQ(axis.GetLength(), 0u);
    EXPECT_EQ(axis.GetScale(), Mv::LinearScale(1, 0, QString(), QString()));

    ReferenceData sized(QStringLiteral("Time"), QStringLiteral("s"), 2);
    sized.Resize(3);
    EXPECT_EQ(sized.GetUnscaledValues(), (QList<double>{0, 0, 0}));
    // Clear drops the values but keeps the content name and the unit.
    sized.Clear();
    EXPECT_EQ(sized.GetLength(), 0u);
    EXPECT_EQ(sized.GetContent(), QStringLiteral("Time"));
    EXPECT_EQ(sized.GetUnit(), QStringLiteral("s"));
}

TEST(ReferenceData, LookupsCompareExactly)
{
    ReferenceData axis;
    // 5 occurs twice and the lookup gives the first index. -0.0 compares equal to 0.0, while NaN
    // equals nothing and is never found.
    axis.SetUnscaledValues(QList<double>{2, 5, 5, -0.0});
    EXPECT_EQ(axis.GetIndexOfUnscaledValue(5), 1u);
    EXPECT_TRUE(axis.ContainsUnscaledValue(0.0));
    EXPECT_FALSE(axis.ContainsUnscaledValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { axis.GetIndexOfUnscaledValue(4); }),
              QStringLiteral("The value does not exist in the reference data."));
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { axis.GetScaledValue(4); }), QStringLiteral("Reference data index"));
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { axis.SetScaledValue(4, 1); }),
              QStringLiteral("Reference data index"));
}

TEST(ReferenceData, ScaledAccessGoesThroughTheScale)
{
    // Scaled values are 2 * value + 10, so 30 is stored as 10, and 12 and 14 as 1 and 2.
    ReferenceData axis(Mv::LinearScale(2, 10, QStringLiteral("mm"), QStringLiteral("x")), 0);
    axis.AppendScaledValue(30);
    EXPECT_EQ(axis.GetUnscaledValue(0), 10.0);
    EXPECT_EQ(axis.GetScaledValue(0), 30.0);
    EXPECT_EQ(axis.GetIndexOfScaledValue(30), 0u);
    EXPECT_TRUE(axis.ContainsScaledValue(30));
    axis.SetScaledValues(std::vector<double>{12, 14});
    EXPECT_EQ(axis.GetUnscaledValues(), (QList<double>{1, 2}));
    EXPECT_EQ(axis.GetScaledValues(), (QList<double>{12, 14}));

    // A factor of 0: the direct division of the append against the scale's own rule.
    ReferenceData flat(Mv::LinearScale(0, 0), 1);
    flat.AppendScaledValue(3);
    // Appending divides 3 by the factor 0 and stores infinity, whereas SetScaledValue below stores
    // 0 for the same input.
    EXPECT_TRUE(std::isinf(flat.GetUnscaledValue(1)));
    flat.SetScaledValue(0, 3);
    EXPECT_EQ(flat.GetUnscaledValue(0), 0.0);
}

TEST(ReferenceData, UniqueValueStepsUpToTheNextFreeDouble)
{
    const double above = std::nextafter(1.0, 2.0);
    ReferenceData axis;
    EXPECT_EQ(axis.GetUniqueUnscaledValue(1.0), 1.0);
    axis.AppendUnscaledValue(1.0);
    EXPECT_EQ(axis.GetUniqueUnscaledValue(1.0), above);
    axis.AppendUnscaledValue(above);
    // 1.0 and its direct neighbour are both taken, so the search has to take two steps.
    EXPECT_EQ(axis.GetUniqueUnscaledValue(1.0), std::nextafter(above, 2.0));

    const double largest = std::numeric_limits<double>::max();
    axis.AppendUnscaledValue(largest);
    // The only step up from the largest finite double is infinity, which is refused as a result;
    // infinity itself has no higher neighbour.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { axis.GetUniqueUnscaledValue(largest); }),
              QStringLiteral("Can't create unique value"));
    axis.AppendUnscaledValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { axis.GetUniqueUnscaledValue(std::numeric_limits<double>::infinity()); }),
              QStringLiteral("Can't create unique value"));
}

} // namespace reference_data_test_file
