/*
 * Compares the text that the formatting classes and free functions produce with exact expected
 * strings, so a change in rounding, in trailing zeros or in the switch to exponent form shows up
 * as a failed case. The larger sets are tables: a case struct holds the input and the expected
 * text, a parameterized test runs the conversion, and a PrintTo overload lets a failure name the
 * input. The formats are also asked how legible they find a value and whether they would round it.
 * The tests share no mutable state and can run in any order.
 */
#include "Keel/FixedNumericFormat.h"
#include "Keel/NumberFormat.h"
#include "Keel/NumberFormatter.h"
#include "Keel/ScientificFormat.h"

#include "Trellis/LinearScale.h"
#include "Trellis/Unicode.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace number_formatter_test_file {

namespace {

// NaN compares unequal even to itself, so the checks below compare the text or score it yields,
// not the value.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The text is read as Latin-1 when it is compared, so expected strings here must stay within that
// character set.
struct TextCase
{
    double value;
    const char* text;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct. Without it a failed case would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.value;
}

class DefaultFormatter : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DefaultFormatter, PicksTheMoreLegibleForm)
{
    EXPECT_EQ(Common::NumberFormatter::DefaultFormatter().NumberToString(GetParam().value),
              QString::fromLatin1(GetParam().text));
}

// Values from 0.001 up to but not including 100000 in magnitude stay plain, others get an
// exponent: 0.001 is plain while 0.00099 becomes 9.9e-4, and 99999 is plain while 100000 becomes
// 1e5. Four significant digits are kept, so 234.56 gives 234.6, but digits before the point are
// not sacrificed: 99999 keeps its five.
INSTANTIATE_TEST_SUITE_P(Table, DefaultFormatter,
                         ::testing::Values(TextCase{0, "0"}, TextCase{12.345, "12.35"}, TextCase{234.56, "234.6"},
                                           TextCase{123456, "1.235e5"}, TextCase{100000, "1e5"},
                                           TextCase{99999, "99999"}, TextCase{0.0001234, "1.234e-4"},
                                           TextCase{0.001, "0.001"}, TextCase{0.00099, "9.9e-4"},
                                           TextCase{20, "20"}, TextCase{-12.5, "-12.5"},
                                           TextCase{2.5e-7, "2.5e-7"}, TextCase{-123456, "-1.235e5"},
                                           TextCase{1.5e200, "1.5e200"}, TextCase{NaN, "nan"},
                                           TextCase{Inf, "inf"}, TextCase{-Inf, "-inf"}));

TEST(NumberFormatter, ExtendedDecimalsKeepTrailingZeros)
{
    // With the last argument true, trailing zeros stay: 1 gets four decimals in plain form, while
    // the mantissa of 100000 gets three, four digits in total. Zero is still a bare "0".
    const Common::NumberFormatter formatter(4, -3, 5, true);
    EXPECT_EQ(formatter.NumberToString(1), QStringLiteral("1.0000"));
    EXPECT_EQ(formatter.NumberToString(100000), QStringLiteral("1.000e5"));
    EXPECT_EQ(formatter.NumberToString(0), QStringLiteral("0"));
}

TEST(NumberFormatter, OtherRangeAndPrecision)
{
    // Precision 3 limits the decimals but not the integral digits: 1234.5678 rounds to 1235, not
    // to 1230, while 0.012345 is cut to three significant digits.
    const Common::NumberFormatter formatter(3, -3, 5, false);
    EXPECT_EQ(formatter.NumberToString(1234.5678), QStringLiteral("1235"));
    EXPECT_EQ(formatter.NumberToString(0.012345), QStringLiteral("0.0123"));
    EXPECT_EQ(formatter.NumberToString(1e-4), QStringLiteral("1e-4"));
    // The second and third arguments are the decimal exponents that bound the plain form. With -6
    // and 8, both values stay plain, whereas the default formatter would write an exponent for
    // them.
    const Common::NumberFormatter wide(4, -6, 8, false);
    EXPECT_EQ(wide.NumberToString(123456), QStringLiteral("123456"));
    EXPECT_EQ(wide.NumberToString(0.0001234), QStringLiteral("0.0001234"));
}

TEST(NumericFormat, ScoresInsideAndOutsideTheRange)
{
    // Inside its range a format scores 1. Outside, the score is the distance past the bound
    // relative to that bound: 200000 gives (100000 - 200000) / 100000 = -1, and 0.0005 gives
    // (0.0005 - 0.001) / 0.001 = -0.5. The upper bound itself is already outside and scores 0.
    const Common::NumericFormat plain;
    EXPECT_EQ(plain.LegibilityScore(0), 1.0);
    EXPECT_EQ(plain.LegibilityScore(-50), 1.0);
    EXPECT_EQ(plain.LegibilityScore(0.001), 1.0);
    EXPECT_EQ(plain.LegibilityScore(100000), 0.0);
    EXPECT_DOUBLE_EQ(plain.LegibilityScore(200000), -1.0);
    EXPECT_DOUBLE_EQ(plain.LegibilityScore(0.0005), -0.5);
    // NaN scores 0 here and in the scientific format, so the score alone favours neither.
    EXPECT_EQ(plain.LegibilityScore(NaN), 0.0);
    // The scientific format prefers what the plain one rejects: 100000 and 0.0005 score 1 here.
    const Common::ScientificFormat scientific;
    EXPECT_EQ(scientific.LegibilityScore(100000), 1.0);
    EXPECT_EQ(scientific.LegibilityScore(0.0005), 1.0);
    EXPECT_DOUBLE_EQ(scientific.LegibilityScore(50000), -0.5);
    // Between the bounds the distance below the upper bound counts.
    EXPECT_DOUBLE_EQ(scientific.LegibilityScore(-0.002), (0.002 - 1e5) / 1e5);
    EXPECT_EQ(scientific.LegibilityScore(NaN), 0.0);
}

TEST(NumericFormat, ScientificMantissaCanRoundToTen)
{
    const Common::ScientificFormat scientific;
    // The exponent is fixed before the mantissa is rounded. 9.99996 rounds to 10.000 at three
    // decimals, the zeros are dropped, and the exponent stays 4 instead of moving to 1e5.
    EXPECT_EQ(scientific.NumberToString(9.99996e4), QStringLiteral("10e4"));
    EXPECT_EQ(scientific.NumberToString(0), QStringLiteral("0"));
    EXPECT_EQ(scientific.NumberToString(-0.000123456), QStringLiteral("-1.235e-4"));
    EXPECT_EQ(scientific.NumberToString(1), QStringLiteral("1e0"));
    // The argument order differs from the other formats: here 5 comes before -3. The final true
    // keeps the zeros of the mantissa.
    EXPECT_EQ(Common::ScientificFormat(4, 5, -3, true).NumberToString(2), QStringLiteral("2.000e0"));
}

TEST(NumericFormat, FixedFormatAlwaysWritesItsDecimals)
{
    // In this format the 4 counts decimals, not significant digits, and the range does not limit
    // the plain form: 123456.5 lies above 1e5 and is still written out. The last argument, 0.25,
    // is the score returned for the values tried below, NaN included.
    const Common::FixedNumericFormat fixed(4, -3, 5, false, false, 0.25);
    EXPECT_EQ(fixed.NumberToString(2.5), QStringLiteral("2.5000"));
    EXPECT_EQ(fixed.NumberToString(0), QStringLiteral("0.0000"));
    EXPECT_EQ(fixed.NumberToString(123456.5), QStringLiteral("123456.5000"));
    for (double x : {0.0, 1e-9, 1.0, 1e12, NaN})
        EXPECT_EQ(fixed.LegibilityScore(x), 0.25);
    // The flag is reported as it was passed in, even though this format writes its trailing zeros
    // with the flag off as well.
    EXPECT_FALSE(fixed.ExtendDecimals());
    EXPECT_TRUE(Common::FixedNumericFormat(2, 0, 1, true).ExtendDecimals());
}

TEST(NumericFormat, WillBeRounded)
{
    // A value counts as rounded when four significant digits cannot show it: 12.5 fits, 12.345
    // does not. 0.1 has no exact binary form yet counts as unrounded, so a comparison with the
    // exact binary expansion would fail here.
    const Common::NumericFormat plain;
    EXPECT_FALSE(plain.WillBeRounded(0));
    EXPECT_FALSE(plain.WillBeRounded(12.5));
    EXPECT_FALSE(plain.WillBeRounded(0.1));
    EXPECT_TRUE(plain.WillBeRounded(12.345));
    EXPECT_TRUE(plain.WillBeRounded(1.0 / 3.0));
    EXPECT_FALSE(plain.WillBeRounded(NaN));
    // The mantissa decides: 123400 is 1.234e5 and fits in four digits, 123456 does not. Infinity,
    // like NaN above, is reported as not rounded.
    const Common::ScientificFormat scientific;
    EXPECT_FALSE(scientific.WillBeRounded(0));
    EXPECT_FALSE(scientific.WillBeRounded(123400));
    EXPECT_TRUE(scientific.WillBeRounded(123456));
    EXPECT_FALSE(scientific.WillBeRounded(2.5e-7));
    EXPECT_FALSE(scientific.WillBeRounded(Inf));
}

TEST(NumberFormat, ExponentOf)
{
    // The results are not simply the floor of log10: 20 gives 2 just as 100 does, and 1 gives -1
    // just as 0.5 does. Zero and NaN have no finite logarithm but still return fixed values.
    const std::pair<double, int> cases[] = {{0, 1},   {1, -1},    {20, 2},   {100, 2},  {0.5, -1},
                                            {0.25, -1}, {5, 0},   {-7, 0},   {123, 2},  {NaN, 0}};
    for (const auto& [x, exponent] : cases)
        EXPECT_EQ(Common::ExponentOf(x), exponent) << x;
}

TEST(NumberFormat, PrecisionNeeded)
{
    EXPECT_EQ(Common::PrecisionNeeded(2, 3), 0);
    EXPECT_EQ(Common::PrecisionNeeded(1.5, 1.75), 4);
    // Swapping the arguments must not change the result.
    EXPECT_EQ(Common::PrecisionNeeded(1.75, 1.5), 4);
    // Equal arguments need no decimals to tell them apart, so the result is 0 although 0.5 itself
    // has one.
    EXPECT_EQ(Common::PrecisionNeeded(0.5, 0.5), 0);
    EXPECT_EQ(Common::PrecisionNeeded(100.5, 400), 1);
    EXPECT_EQ(Common::PrecisionNeeded(0.001, 0.002), 7);
}

TEST(NumberFormat, UnitSuperscripts)
{
    EXPECT_EQ(Common::ReplaceSpecialCharsInUnit(QStringLiteral("mm^2/s^3")),
              QStringLiteral("mm") + Mv::Unicode::square + QStringLiteral("/s") + Mv::Unicode::cube);
    EXPECT_EQ(Common::ReplaceSpecialCharsInUnit(QStringLiteral("1/m^4")),
              QStringLiteral("1/m") + Mv::Unicode::superscriptFour);
    EXPECT_EQ(Common::ReplaceSpecialCharsInUnit(QStringLiteral("m/s")), QStringLiteral("m/s"));
    // An exponent of 5 and a caret with nothing after it are left as they are.
    EXPECT_EQ(Common::ReplaceSpecialCharsInUnit(QStringLiteral("x^5 ^")), QStringLiteral("x^5 ^"));
}

TEST(NumberFormat, ValueWithUnit)
{
    // The scale is applied before formatting: 12.5 * 2 + 0 = 25. The unit then gets its
    // superscript.
    const Mv::LinearScale area(2.0, 0.0, QStringLiteral("m^2"));
    EXPECT_EQ(Common::AutoFormatValueWithUnit(12.5, area), QStringLiteral("25 m") + Mv::Unicode::square);
    // The factor comes before the offset: 123.4565 * 1000 + 0.5 = 123457, hence 1.235e5. The "%1"
    // in the unit must come through literally, which would fail if the unit were used as a
    // QString::arg pattern.
    const Mv::LinearScale shifted(1000.0, 0.5, QStringLiteral("%1 mm"));
    EXPECT_EQ(Common::AutoFormatValueWithUnit(123.4565, shifted), QStringLiteral("1.235e5 %1 mm"));
    // With an empty unit the separating space remains, so the expected text ends in a blank.
    const Mv::LinearScale unitless(1.0, -1.0);
    EXPECT_EQ(Common::AutoFormatValueWithUnit(1.0, unitless), QStringLiteral("0 "));
}

struct FormatCase
{
    double value;
    const char* text;
    // Expected from FormatWithoutTrailingZeros, while text is expected from Format for the same
    // value.
    const char* trimmed;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value;
}

class FormatTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, ByDecimalExponent)
{
    EXPECT_EQ(Common::Format(GetParam().value), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(Common::FormatWithoutTrailingZeros(GetParam().value), QString::fromLatin1(GetParam().trimmed));
}

// Format keeps five significant digits, zeros included: 12.5 gives 12.500 and 0.05 gives 0.050000.
// An exponent appears from 100000 upwards and for 0.001234. At 1e19 and 5e-19 another form takes
// over, with six decimals and a signed exponent, and there the trimming variant leaves the zeros
// alone. NaN is spelled "NaN" here but "nan" by the default formatter.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTable,
    ::testing::Values(FormatCase{234.5678, "234.57", "234.57"}, FormatCase{12.5, "12.500", "12.5"},
                      FormatCase{5, "5.0000", "5"}, FormatCase{0.5, "0.50000", "0.5"},
                      FormatCase{0.05, "0.050000", "0.05"}, FormatCase{12345, "12345", "12345"},
                      FormatCase{1234.5, "1234.5", "1234.5"}, FormatCase{-1234, "-1234.0", "-1234"},
                      FormatCase{123456, "1.2346e5", "1.2346e5"}, FormatCase{100000, "1.0000e5", "1e5"},
                      FormatCase{0.001234, "1.2340e-3", "1.234e-3"}, FormatCase{2.5e18, "2.5000e18", "2.5e18"},
                      FormatCase{2.5e-18, "2.5000e-18", "2.5e-18"}, FormatCase{1e19, "1.000000e+19", "1.000000e+19"},
                      FormatCase{5e-19, "5.000000e-19", "5.000000e-19"}, FormatCase{0, "0.0000", "0"},
                      FormatCase{NaN, "NaN", "NaN"}, FormatCase{Inf, "inf", "inf"},
                      FormatCase{-Inf, "-inf", "-inf"}));

TEST(NumberFormat, FormatInteger)
{
    // The smallest long long is written as a subtraction because its digits without the sign do
    // not fit the type. For the same reason code that negates it before formatting would overflow.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"},
        {-42, "-42"},
        {99999, "99999"},
        {123456, "1.2346e5"},
        {-123456, "-1.2346e5"},
        {9223372036854775807LL, "9.2234e18"},
        {-9223372036854775807LL - 1, "-9.2234e18"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(Common::Format(n), QString::fromLatin1(text)) << n;
}

struct ValueStringCase
{
    double value;
    // A positive width pads on the left, a negative one on the right. It is a minimum: 996000 is
    // written whole at width 3.
    int width;
    int precision;
    // Decides how ties round at a fixed number of decimals: 0.125 becomes 0.13 with step 1 but
    // 0.12 with step 0.
    double step;
    const char* text;
};

void PrintTo(const ValueStringCase& c, std::ostream* os)
{
    *os << c.value << " w" << c.width << " p" << c.precision << " s" << c.step;
}

class ValueString : public ::testing::TestWithParam<ValueStringCase>
{
};

TEST_P(ValueString, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(RTE::CreateValueString(c.value, c.width, c.precision, c.step), c.text);
}

// With precision 0 or below, a width also shortens the mantissa: 1234567 is 1.23457e6 without a
// width and 1.2e6 at width 5. For infinities and NaN the decimals are appended after padding, so
// -inf at width 6 becomes two blanks and "-inf", then ".0", eight characters in all.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueString,
    ::testing::Values(ValueStringCase{1.234, 0, 2, 0, "1.23"}, ValueStringCase{1.234, 8, 2, 0, "    1.23"},
                      ValueStringCase{1.234, -8, 2, 0, "1.23    "}, ValueStringCase{0.125, 0, 2, 1, "0.13"},
                      ValueStringCase{-0.125, 0, 2, 25, "-0.13"}, ValueStringCase{0.125, 0, 2, 0, "0.12"},
                      ValueStringCase{1234567, 0, 0, 0, "1.23457e6"}, ValueStringCase{1234567, 5, 0, 0, "1.2e6"},
                      ValueStringCase{0.00001234, 0, -1, 0, "1.234000e-5"},
                      ValueStringCase{9.996e6, 4, 0, 0, "10e6"}, ValueStringCase{-9.6e6, 5, 0, 0, "-10e6"},
                      ValueStringCase{9.96e5, 3, 0, 0, "996000"}, ValueStringCase{1.2999e5, 6, -1, 0, "1.30e5"},
                      ValueStringCase{123.456, 6, -1, 0, "1.24e2"}, ValueStringCase{1e6, 3, 0, 0, "1e6"},
                      ValueStringCase{1.5e-7, 2, 0, 0, "2e-7"}, ValueStringCase{0, 3, -1, 0, "0e0"},
                      ValueStringCase{1.0, 0, -1, 0, "1.000000e0"},
                      ValueStringCase{NaN, 0, 2, 0, "nan.00"}, ValueStringCase{-Inf, 6, 1, 0, "  -inf.0"},
                      ValueStringCase{Inf, 0, 0, 0, "inf"}));

// Texts far beyond any fixed buffer come out whole.
TEST(ValueString, LongTextsAreNotCut)
{
    // "1.50" takes four characters, which leaves 296 blanks to reach width 300.
    const std::string wide = RTE::CreateValueString(1.5, 300, 2, 0);
    EXPECT_EQ(wide, std::string(296, ' ') + "1.50");
    const std::string large = RTE::CreateValueString(1e300, 0, 2, 0);
    // 1e300 has 301 integral digits, and ".00" brings it to 304. The size is asserted, not just
    // expected, because substr(301) throws on a text that is too short. Just the two ends are
    // compared, as the nearest double is not an exact power of ten and its middle digits are not
    // all zeros.
    ASSERT_EQ(large.size(), 304u);
    EXPECT_EQ(large.substr(0, 4), "1000");
    EXPECT_EQ(large.substr(301), ".00");
    EXPECT_EQ(RTE::CreateValueString(NaN, 0, 60, 0), "nan." + std::string(60, '0'));
}

} // namespace

} // namespace number_formatter_test_file
