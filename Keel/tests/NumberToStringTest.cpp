/*
 * Checks number-to-text conversion in three styles: the shortest text that reads back, a given
 * count of significant digits, and fixed point with a limit on the decimals. The same
 * significant-digit cases go through the free functions, the appending form and FloatConverter, so
 * these must agree character for character. Fixed-point texts are also read back and compared with
 * those of snprintf over a wide range of values and precisions. One test swaps the process locale,
 * since the output must not depend on it.
 */
#include "Keel/FloatConverter.h"
#include "Keel/NumberToString.h"
#include "Keel/StringHelpers.h"
#include "ProcessLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace number_to_string_test_file {

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

TEST(NumberToString, ShortestFormOfEveryType)
{
    EXPECT_EQ(RTE::toString(0.1), "0.1");
    EXPECT_EQ(RTE::toString(100.0), "100");
    // The plain form ends between these two values: 1e15 is written out, 1e16 gets an exponent. On
    // the small side the change lies between 0.0001 and 1.5e-5.
    EXPECT_EQ(RTE::toString(1e15), "1000000000000000");
    EXPECT_EQ(RTE::toString(1e16), "1e+16");
    EXPECT_EQ(RTE::toString(0.0001), "0.0001");
    EXPECT_EQ(RTE::toString(1.5e-5), "1.5e-05");
    EXPECT_EQ(RTE::toString(1.0 / 3.0), "0.3333333333333333");
    // The float has to be converted as a float. Widened to double first, its shortest text would
    // be 0.10000000149011612.
    EXPECT_EQ(RTE::toString(0.1f), "0.1");
    // The sign of zero is kept here, whereas ConvertToStringFix drops it.
    EXPECT_EQ(RTE::toString(-0.0), "-0");
    EXPECT_EQ(RTE::toString(-Inf), "-inf");
    // The sign has to come from the sign bit, because NaN < 0 is false.
    EXPECT_EQ(RTE::toString(-NaN), "-nan");
    // The character types must print as numbers, not as the characters they encode.
    EXPECT_EQ(RTE::toString(static_cast<signed char>(-128)), "-128");
    EXPECT_EQ(RTE::toString(static_cast<unsigned char>(200)), "200");
    EXPECT_EQ(RTE::toString(static_cast<short>(-32768)), "-32768");
    EXPECT_EQ(RTE::toString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(RTE::toString(-7), "-7");
    EXPECT_EQ(RTE::toString(4294967295u), "4294967295");
    // This and the next line assume a 64-bit long.
    EXPECT_EQ(RTE::toString(-9223372036854775807L - 1), "-9223372036854775808");
    EXPECT_EQ(RTE::toString(std::numeric_limits<unsigned long>::max()), "18446744073709551615");
    EXPECT_EQ(RTE::toString(-5LL), "-5");
    EXPECT_EQ(RTE::toString(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
}

TEST(NumberToString, ShortestFormReadsBack)
{
    // Exact comparison is intended: the shortest text must identify the very same double. The list
    // includes both ends of the positive range, the smallest subnormal and the largest finite
    // value.
    for (double v : {0.1, 1.0 / 3.0, 2.675, 6.02214076e23, 1.602176634e-19, 5e-324, 1.7976931348623157e308}) {
        const std::string text = RTE::toString(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

TEST(NumberToString, AppendKeepsEarlierText)
{
    std::string text = "x=";
    // Comparing addresses proves that the function returns the string it was given and not a copy,
    // so calls can be chained.
    EXPECT_EQ(&RTE::appendDoubleToString(text, 1.5, 3), &text);
    EXPECT_EQ(text, "x=1.5");
    RTE::appendDoubleToString(text, 42u);
    // No separator is put between appended numbers, so 1.5 followed by 42 reads as 1.542.
    EXPECT_EQ(text, "x=1.542");
    RTE::appendDoubleToString(text, -0.25f);
    EXPECT_EQ(text, "x=1.542-0.25");
}

struct SignificantCase
{
    double value;
    // Counts significant digits, not decimals.
    unsigned int precision;
    const char* text;
};

void PrintTo(const SignificantCase& c, std::ostream* os)
{
    *os << RTE::toString(c.value) << " p" << c.precision;
}

class SignificantDigits : public ::testing::TestWithParam<SignificantCase>
{
};

TEST_P(SignificantDigits, MatchesGeneralFormat)
{
    const auto& c = GetParam();
    EXPECT_EQ(RTE::toString(c.value, c.precision), c.text);
    // The leading character shows that appending adds to existing text instead of replacing it.
    std::string appended = "#";
    RTE::appendDoubleToString(appended, c.value, c.precision);
    EXPECT_EQ(appended, std::string("#") + c.text);
    // Naming '.' explicitly must give the same text as leaving the decimal point out, here and in
    // FloatConverter.
    EXPECT_EQ(RTE::toString(c.value, c.precision, '.'), c.text);
    EXPECT_EQ(RTE::FloatConverter(c.precision).toString(c.value), c.text);
    EXPECT_EQ(RTE::FloatConverter(c.precision, '.').toString(c.value), c.text);
}

// The form is chosen after rounding. 999.96 at precision 4 becomes 1000, whose exponent 3 is below
// the precision, so it stays plain; 99999.6 at precision 5 becomes 100000 with exponent 5 and is
// written 1e+05. On the small side, exponent -4 is still plain and -5 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, SignificantDigits,
    ::testing::Values(SignificantCase{3.14159265, 6, "3.14159"}, SignificantCase{1234567, 6, "1.23457e+06"},
                      SignificantCase{100, 6, "100"}, SignificantCase{0.00001, 6, "1e-05"},
                      SignificantCase{123456, 3, "1.23e+05"}, SignificantCase{0.000123456, 3, "0.000123"},
                      SignificantCase{999.96, 4, "1000"}, SignificantCase{99999.6, 5, "1e+05"},
                      SignificantCase{-0.0, 6, "-0"}, SignificantCase{-Inf, 3, "-inf"},
                      SignificantCase{NaN, 3, "nan"},
                      // Precision 0 rounds to one digit and keeps the plain form below 1e16.
                      SignificantCase{123456, 0, "100000"}, SignificantCase{-0.00071, 0, "-0.0007"},
                      SignificantCase{0.000071, 0, "7e-05"}, SignificantCase{9.6e15, 0, "1e+16"},
                      SignificantCase{0.0, 0, "0"}));

TEST(NumberToString, DecimalPointOfChoice)
{
    EXPECT_EQ(RTE::toString(0.5, 3, ','), "0,5");
    EXPECT_EQ(RTE::toString(3.14159265, 6, ','), "3,14159");
    // Neither a decimal point nor digit grouping may appear in a whole number, whatever point is
    // asked for.
    EXPECT_EQ(RTE::toString(12345678.0, 10, ','), "12345678");
    EXPECT_EQ(RTE::toString(-0.00071, 0, ','), "-0,0007");
    const RTE::FloatConverter comma(3, ',');
    EXPECT_EQ(comma.toString(2.5e3), "2,5e+03");
    std::string text = "v: ";
    comma.append(text, 0.125);
    EXPECT_EQ(text, "v: 0,125");
    // A converter made without arguments uses six digits and '.'.
    EXPECT_EQ(RTE::FloatConverter().toString(3.14159265), "3.14159");
}

TEST(NumberToString, ConverterKeepsItsLocaleWhenMoved)
{
    RTE::FloatConverter source(4, ',');
    RTE::FloatConverter moved(std::move(source));
    EXPECT_EQ(moved.toString(1.25), "1,25");
    // Built with another precision and point on purpose. After the assignment both must come from
    // the moved converter, as two digits could not show 1.25. The moved-from objects are not used
    // again.
    RTE::FloatConverter assigned(2);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.toString(1.25), "1,25");
}

// A process locale with other punctuation must not leak into the texts.
TEST(NumberToString, IndependentOfProcessLocale)
{
    // The plain new does not leak: a facet created with the default reference count belongs to the
    // locales that hold it. The guard must stay in scope to the end of the test, as the checks
    // below are meant to run under the changed locale.
    const GlobalLocaleGuard guard(std::locale(std::locale::classic(), new GermanPunctuation));
    EXPECT_EQ(RTE::toString(1234.5), "1234.5");
    // Seven digits give a locale with digit grouping something to insert, which must not happen.
    EXPECT_EQ(RTE::toString(1234567), "1234567");
    EXPECT_EQ(RTE::toString(1234.5, 6), "1234.5");
    EXPECT_EQ(RTE::toString(1234.5, 6, ';'), "1234;5");
    EXPECT_EQ(RTE::toString(1234.5, 6, '.'), "1234.5");
    EXPECT_EQ(RTE::FloatConverter(6, ';').toString(1234.5), "1234;5");
    EXPECT_EQ(RTE::ConvertToStringFix(1234.5, 2, '.'), "1234.5");
}

TEST(NumberToString, PrecisionBeyondIntIsRefusedWithoutWriting)
{
    // 3000000000 fits in unsigned int but not in int. The request has to be refused before
    // anything is written, so the string must still hold just its old text afterwards.
    std::string text = "x=";
    try {
        RTE::appendDoubleToString(text, 1.5, 3000000000u);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "number is too big");
    }
    EXPECT_EQ(text, "x=");
    EXPECT_THROW(RTE::FloatConverter(3000000000u, ',').toString(1.0), std::runtime_error);
}

struct FixCase
{
    double value;
    // An upper limit on decimals: trailing zeros are removed, so 1.5 at precision 3 stays 1.5.
    unsigned int precision;
    char point;
    const char* text;
};

void PrintTo(const FixCase& c, std::ostream* os)
{
    *os << RTE::toString(c.value) << " p" << c.precision << " '" << c.point << "'";
}

// printf's exact fixed-point text without trailing zeros, and without a sign on zero.
std::string CLibraryFixedText(double value, unsigned int precision)
{
    // Large enough for the longest text the tests ask for: a sign, 309 integral digits, the point,
    // 308 decimals and the terminator make 620 characters.
    std::vector<char> digits(700);
    std::snprintf(digits.data(), digits.size(), "%.*f", int(precision), value);
    std::string text = digits.data();
    // Zeros are stripped just when there is a point. At precision 0 a text such as "100" would
    // otherwise shrink to "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

class FixedPoint : public ::testing::TestWithParam<FixCase>
{
};

TEST_P(FixedPoint, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(RTE::ConvertToStringFix(c.value, c.precision, c.point), c.text);
}

// Rounding looks at the exact binary value, not at the literal: 2.675 is stored slightly below and
// gives 2.67, while 0.05 is stored slightly above and gives 0.1. True ties go away from zero, so
// -1.25 at one decimal gives -1,3. A carry can lengthen the number, as 9.9999 to 10 does, and a
// result of zero loses its sign, as with -0.001 at two decimals.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedPoint,
    ::testing::Values(FixCase{1.5, 3, '.', "1.5"}, FixCase{2.0, 3, ',', "2"}, FixCase{0.999, 2, '.', "1"},
                      FixCase{-0.001, 2, '.', "0"}, FixCase{-1.25, 1, ',', "-1,3"},
                      FixCase{1.0001, 4, '.', "1.0001"}, FixCase{0.05, 1, '.', "0.1"},
                      FixCase{1e20, 2, '.', "100000000000000000000"}, FixCase{2.5, 0, '.', "3"},
                      FixCase{-2.5, 0, '.', "-3"}, FixCase{2.675, 2, '.', "2.67"}, FixCase{-0.0, 2, '.', "0"},
                      FixCase{0.0, 0, '.', "0"}, FixCase{12.5, 3, '.', "12.5"}, FixCase{-3.05, 3, '.', "-3.05"},
                      FixCase{9.9999, 3, '.', "10"}, FixCase{0.000123, 6, '.', "0.000123"},
                      FixCase{123456789.125, 3, '.', "123456789.125"},
                      FixCase{-9223372036854775807.0, 0, '.', "-9223372036854775808"},
                      FixCase{1.7976931348623157e308, 1, '.',
                              "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
                              "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
                              "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
                              "168738177180919299881250404026184124858368"},
                      FixCase{NaN, 2, '.', "nan"}, FixCase{-NaN, 0, ',', "-nan"}, FixCase{Inf, 5, ',', "inf"},
                      FixCase{-Inf, 0, '.', "-inf"},
                      // The digits are those of the exact value, at short and long precisions alike.
                      FixCase{0.49999999999999994, 0, '.', "0"}, FixCase{0.049999999999999996, 1, '.', "0"},
                      FixCase{1e-5, 30, '.', "0.000010000000000000000818030539"}, FixCase{0.5, 25, '.', "0.5"},
                      FixCase{0.1, 30, ',', "0,100000000000000005551115123126"},
                      FixCase{0.1, 308, '.', "0.1000000000000000055511151231257827021181583404541015625"},
                      FixCase{1.0 / 3.0, 50, '.', "0.33333333333333331482961625624739099293947219848633"},
                      FixCase{1e23, 0, '.', "99999999999999991611392"},
                      FixCase{9223372036854775808.0, 25, '.', "9223372036854775808"},
                      FixCase{9223372036854777856.0, 25, '.', "9223372036854777856"},
                      FixCase{std::ldexp(1.0, -1074), 308, '.', "0"}, FixCase{-std::ldexp(1.0, -1074), 308, '.', "0"},
                      // Half-way values round away from zero, with the carry running into the integral part.
                      FixCase{std::ldexp(1.0, -26), 25, '.', "0.0000000149011611938476563"},
                      FixCase{-std::ldexp(1.0, -26), 25, '.', "-0.0000000149011611938476563"},
                      FixCase{0.375, 2, '.', "0.38"}, FixCase{-0.375, 2, '.', "-0.38"}, FixCase{0.96875, 4, '.', "0.9688"},
                      FixCase{9.5, 0, '.', "10"}, FixCase{99.5, 0, '.', "100"}, FixCase{-0.5, 0, '.', "-1"},
                      FixCase{4503599627370495.5, 0, '.', "4503599627370496"}));

// The text reads back to the same double wherever the precision can tell it from its neighbours,
// and holds the digits of the C library's exact fixed-point form (which only settles half-way
// values differently).
TEST(FixedPoint, TextsReadBackWhereThePrecisionReachesThem)
{
    // Besides everyday fractions the list holds the smallest subnormal and smallest normal double,
    // 2^53 with its upper neighbour, and 2^63, the first value beyond a signed 64-bit integer,
    // with the double that follows it.
    const double values[] = {0.5,
                             1.5,
                             2.5,
                             0.25,
                             0.125,
                             1e-5,
                             0.1,
                             0.3,
                             2.0 / 3.0,
                             123.456,
                             1e-20,
                             std::ldexp(1.0, -1074),
                             std::ldexp(1.0, -1022),
                             1e300,
                             9007199254740992.0,
                             9007199254740994.0,
                             9223372036854775808.0,
                             9223372036854777856.0,
                             std::numeric_limits<double>::max()};
    for (const double magnitude : values) {
        for (const double value : {magnitude, -magnitude}) {
            // The distance to the nearer neighbour. The two sides differ at powers of two, where
            // the lower gap is half the upper one. For the largest double the upper distance is
            // infinite, so the minimum picks the lower.
            const double gap = std::min(std::fabs(value) - std::nextafter(std::fabs(value), 0.0),
                                        std::nextafter(std::fabs(value), Inf) - std::fabs(value));
            for (unsigned int p = 0; p <= 308; ++p) {
                const std::string text = RTE::ConvertToStringFix(value, p, '.');
                // A binary fraction has at most p decimals exactly when multiplying it by 2^p
                // leaves a whole number. For 0.125, p = 3 gives 1, so it is exact, while p = 2
                // gives 0.5. A product that overflows to infinity also counts as exact, which is
                // right because such values are whole numbers.
                const bool exact = std::ldexp(value, int(p)) == std::trunc(std::ldexp(value, int(p)));
                // Rounding moves the value by at most half of 10^-p. If 10^-p is below the gap,
                // the text stays nearest to the original double and must read back to it.
                if (exact || std::pow(10.0, -double(p)) < gap) {
                    EXPECT_EQ(RTE::toDouble(text), value) << text << " p" << p;
                }
                // One more doubling gives a whole number just when the value lies midway between
                // two texts: 0.125 at p = 2 is midway between 0.12 and 0.13. Those cases are left
                // out, since snprintf may settle them the other way.
                const bool halfWay = !exact && std::ldexp(value, int(p) + 1) == std::trunc(std::ldexp(value, int(p) + 1));
                if (!halfWay) {
                    EXPECT_EQ(text, CLibraryFixedText(value, p)) << RTE::toString(value) << " p" << p;
                }
            }
        }
    }
}

TEST(FixedPoint, PrecisionBeyondThePowerTableActsAsItsEnd)
{
    EXPECT_EQ(RTE::ConvertToStringFix(0.5, 400, '.'), RTE::ConvertToStringFix(0.5, 308, '.'));
    // Unlike appendDoubleToString, which throws when the precision exceeds int, this function
    // accepts such a value.
    EXPECT_EQ(RTE::ConvertToStringFix(-7.0, 4000000000u, ','), "-7");
}

} // namespace

} // namespace number_to_string_test_file
