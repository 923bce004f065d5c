/*
 * Checks how a ParameterValue converts between numbers, texts and lists, and how a ParameterList
 * looks values up by name. The To... conversions report success through an optional bool, and a
 * failed one still returns a usable default. The Get... accessors are checked for what remains
 * after the value has changed its kind.
 */
#include "Cohort/ParameterValue.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace parameter_value_test_file {

namespace {

using SetApi::ParameterList;
using SetApi::ParameterValue;

struct IntRow
{
    ParameterValue value;
    int expected;
    bool ok;
};

// Doubles are cut toward zero and limited to the int range without counting as failures: 3.9 gives
// 3 and 1e10 gives 2147483647. Text must be a whole integer, so "12.5" fails instead of giving 12.
// A list is judged by its first element alone, so {"8", "x"} succeeds with 8, and an empty list
// fails.
TEST(ParameterValue, ToIntClampsTruncatesAndFlags)
{
    const IntRow rows[] = {
        {ParameterValue(), 0, false},
        {ParameterValue(7), 7, true},
        {ParameterValue(3.9), 3, true},
        {ParameterValue(-3.9), -3, true},
        {ParameterValue(1e10), 2147483647, true},
        {ParameterValue(-1e10), -2147483647 - 1, true},
        {ParameterValue(QStringLiteral("12")), 12, true},
        {ParameterValue(QStringLiteral("12.5")), 0, false},
        {ParameterValue(std::vector<int>{4, 5}), 4, true},
        {ParameterValue(std::vector<int>()), 0, false},
        {ParameterValue(std::vector<double>{-1e12}), -2147483647 - 1, true},
        {ParameterValue(QList<QString>{"8", "x"}), 8, true},
        {ParameterValue(QList<QString>()), 0, false},
    };
    for (const IntRow& row : rows) {
        // Starts as the opposite of the expected flag, so a ToInt that leaves it untouched fails
        // the row.
        bool ok = !row.ok;
        EXPECT_EQ(row.value.ToInt(&ok), row.expected) << "kind " << row.value.GetType();
        EXPECT_EQ(ok, row.ok) << "kind " << row.value.GetType();
    }
}

TEST(ParameterValue, TextsAndListsOfEveryKind)
{
    bool ok = true;
    // Six significant digits are kept, so 1234567 becomes 1.23457e+06 and loses its last digit.
    EXPECT_EQ(ParameterValue(1234567.0).ToString(&ok), QStringLiteral("1.23457e+06"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ParameterValue(3.9).ToString(), QStringLiteral("3.9"));
    EXPECT_EQ(ParameterValue(std::vector<int>{4, 5}).ToStringList(&ok), (QList<QString>{"4", "5"}));
    EXPECT_TRUE(ok);

    // An unreadable entry becomes 0 in its own place, which keeps the length and the later
    // positions, while one such entry clears the flag for the whole list.
    EXPECT_EQ(ParameterValue(QList<QString>{"1", "x", "3"}).ToIntVector(&ok), (std::vector<int>{1, 0, 3}));
    EXPECT_FALSE(ok);
    EXPECT_EQ(ParameterValue(QList<QString>{"1", "2"}).ToIntVector(&ok), (std::vector<int>{1, 2}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ParameterValue(QStringLiteral("abc")).ToIntVector(&ok), std::vector<int>{0});
    EXPECT_FALSE(ok);
    EXPECT_EQ(ParameterValue(std::vector<double>{1.5, 2e10}).ToIntVector(), (std::vector<int>{1, 2147483647}));

    // Failures of the string lists hold one empty text, not none.
    EXPECT_EQ(ParameterValue().ToStringList(&ok), QList<QString>{QString()});
    EXPECT_FALSE(ok);
    EXPECT_EQ(ParameterValue(std::vector<int>()).ToStringVector(&ok), std::vector<QString>{QString()});
    EXPECT_FALSE(ok);
    // Unlike the string lists above, a failed conversion to doubles gives no elements.
    EXPECT_TRUE(ParameterValue().ToDoubleVector(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST(ParameterValue, SettersKeepOnlyTheNewKind)
{
    ParameterValue value(5);
    EXPECT_TRUE(value.IsValid());
    value.SetValue(QStringLiteral("abc"));
    EXPECT_EQ(value.GetType(), ParameterValue::String);
    // The 5 from the constructor must not show through once a text is stored.
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_EQ(value.ToString(), QStringLiteral("abc"));
    value.SetValue(std::vector<QString>{"p", "q"});
    EXPECT_EQ(value.GetType(), ParameterValue::StringList);
    EXPECT_EQ(value.GetString(), QString());
    EXPECT_EQ(value.GetStringVector(), (std::vector<QString>{"p", "q"}));

    const ParameterValue none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetType(), ParameterValue::None);
    // Both names stand for one enumerator value, so a comparison with either gives the same
    // result.
    EXPECT_EQ(ParameterValue::None, ParameterValue::Invalid);
}

TEST(ParameterList, FirstOfANameAndExactNames)
{
    ParameterList list;
    list.parameters.emplace_back(QStringLiteral("a"), ParameterValue(1));
    list.parameters.emplace_back(QStringLiteral("a"), ParameterValue(2));
    // A second entry of the same name stays in the list but is hidden by the first; an unknown
    // name gives an invalid value instead of an exception.
    EXPECT_EQ(list.GetValue(QStringLiteral("a")).GetInt(), 1);
    EXPECT_TRUE(list.Exists(QStringLiteral("a")));
    EXPECT_FALSE(list.Exists(QStringLiteral("A")));
    EXPECT_FALSE(list.GetValue(QStringLiteral("A")).IsValid());
}

} // namespace

} // namespace parameter_value_test_file
