/*
 * Checks the iterator over the entries of a set and the comparison rules of two small value types.
 * The numbered set records the position of each load, which shows what the iterator really
 * fetched. A default constructed iterator serves as the end, and positions outside the set compare
 * equal to it.
 */
#include "Cohort/C_SetIterator.h"
#include "Cohort/ScanValueInfo.h"
#include "Cohort/SetIndex.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace set_iterator_test_file {

namespace {

using SetApi::C_SetIterator;
using SetFactoryTest::NumberedSet;

TEST(SetIterator, WalksFromTheGivenPosition)
{
    NumberedSet set(QStringLiteral("/sets/N"), QStringLiteral("N"), 4);
    C_SetIterator it(&set, 1);
    for (; it != C_SetIterator(); it.Next())
        EXPECT_NE(it(), nullptr);
    // Starting at 1 of 4 entries loads 1, 2 and 3 once each; entry 0 is never touched.
    EXPECT_EQ(set.loaded, (std::vector<unsigned int>{1, 2, 3}));

    C_SetIterator first(&set, 0);
    EXPECT_NE(*first, nullptr);
    EXPECT_EQ(set.loaded.back(), 0u);
    // The postfix form returns the advanced position: both iterators stand at 1, so the next
    // increment reaches 2.
    const C_SetIterator after = first++;
    EXPECT_EQ(after, first);
    EXPECT_EQ(++first, C_SetIterator(&set, 2));
    EXPECT_NE(first.operator->(), nullptr);
    EXPECT_EQ(C_SetIterator(&set, 3).Next(), C_SetIterator());
    EXPECT_EQ(C_SetIterator(), C_SetIterator(&set, 4));
    EXPECT_EQ(C_SetIterator(), C_SetIterator(&set, -1));
    // Using the end iterator gives null, and advancing it leaves it at the end.
    EXPECT_EQ(C_SetIterator()(), nullptr);
    EXPECT_EQ(C_SetIterator().Next(), C_SetIterator());

    const NumberedSet empty(QStringLiteral("/sets/E"), QStringLiteral("N"), 0);
    EXPECT_EQ(C_SetIterator(&empty, 0), C_SetIterator());
    EXPECT_EQ(C_SetIterator(nullptr, 0), C_SetIterator());
}

TEST(SetValues, ScanValuesCompareByName)
{
    const SetApi::ScanValueInfo speed("Speed", "Speed of the jet", "25", "m/s");
    EXPECT_EQ(speed.value, QStringLiteral("25"));
    EXPECT_EQ(speed.unit, QStringLiteral("m/s"));
    // Only the name takes part in equality; description, value and unit differ here.
    EXPECT_EQ(speed, SetApi::ScanValueInfo("Speed", "", "30", "km/h"));
    EXPECT_NE(speed, SetApi::ScanValueInfo("speed", "", "25", "m/s"));
    std::vector<SetApi::ScanValueInfo> values = {speed, {"Angle", "", "", ""}, {"alpha", "", "", ""}};
    // The order is case sensitive: capitals sort before small letters, so "Speed" precedes
    // "alpha".
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values[0].name, QStringLiteral("Angle"));
    EXPECT_EQ(values[1].name, QStringLiteral("Speed"));
    EXPECT_EQ(values[2].name, QStringLiteral("alpha"));
    EXPECT_EQ(SetApi::ScanValueInfo().name, QString());
}

TEST(SetValues, SetIndicesCompareBothFields)
{
    EXPECT_EQ(SetApi::SetIndex(), SetApi::SetIndex(0, 0));
    EXPECT_EQ(SetApi::SetIndex(5, 1), SetApi::SetIndex(5, 1));
    EXPECT_NE(SetApi::SetIndex(5, 1), SetApi::SetIndex(5, 2));
    // 4294967301 is 2^32 + 5 and would equal 5 if cut to 32 bits.
    EXPECT_NE(SetApi::SetIndex(4294967301ull, 0), SetApi::SetIndex(5, 0));
    SetApi::SetIndex copy;
    copy = SetApi::SetIndex(7, 3);
    EXPECT_EQ(copy.setIndex, 7u);
    EXPECT_EQ(copy.subSetIndex, 3u);
}

} // namespace

} // namespace set_iterator_test_file
