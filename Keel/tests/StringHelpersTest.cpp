/*
 * Checks, mostly through tables of inputs and expected results, how texts are read as numbers,
 * split, joined, trimmed, searched and expanded, and how Qt geometry values print. The two
 * parameterised suites take one row per test, while the other tests hold their cases in the body.
 * Where a function takes both std::string and QString, several tests run the same text through
 * both forms, so a change to one shows up against the other. The global locale and the environment
 * belong to the whole process, so the tests that touch them set them up for their own run.
 */
#include "Keel/NumberToString.h"
#include "Keel/QtGeometryStreams.h"
#include "Keel/StringHelpers.h"

#include "EnvironmentTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace string_helpers_test_file {

namespace {

using Pieces = std::vector<std::string>;

// A row of the reading table. NaN compares unequal even to itself, so a NaN value serves as a mark
// that is checked with isnan instead of by equality.
struct NumberCase
{
    const char* text;
    double value; // NaN: expect NaN
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase; without it a failing row is shown as the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ReadNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(ReadNumber, Value)
{
    const auto& c = GetParam();
    const double value = RTE::toDouble(std::string(c.text));
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(value)) << value;
    } else {
        EXPECT_EQ(value, c.value);
        // Zero and minus zero compare equal, so the sign is checked apart: otherwise the row "-0"
        // would pass with a reading of +0.0.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
    const double fromQt = RTE::toDouble(QString::fromLatin1(c.text));
    EXPECT_TRUE(fromQt == value || (std::isnan(fromQt) && std::isnan(value)));
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Blanks and tabs before the number are skipped but a line feed is not, so "\n3" reads as NaN.
// Reading stops at the first character that no longer fits: "1.2.3" gives 1.2, "0x1A" gives 0, and
// "7e+" gives 7 because an exponent without digits is left out. Empty and blank texts and those
// that start with a letter give NaN instead of an error. The last two rows are the smallest
// subnormal and the largest finite double.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumber,
    ::testing::Values(NumberCase{"  3.25", 3.25}, NumberCase{"\t-0.5V", -0.5}, NumberCase{"12.5abc", 12.5},
                      NumberCase{"1.2.3", 1.2}, NumberCase{"abc", NaN}, NumberCase{"", NaN},
                      NumberCase{"   ", NaN}, NumberCase{"e5", NaN}, NumberCase{"\n3", NaN},
                      NumberCase{"1.5e3", 1500}, NumberCase{"1e-05", 1e-05}, NumberCase{"2.5E+03", 2500},
                      NumberCase{"+5", 5}, NumberCase{"-.5", -0.5}, NumberCase{"5.", 5},
                      NumberCase{"-0", -0.0}, NumberCase{"7e", 7}, NumberCase{"7e+", 7}, NumberCase{"7e-x", 7},
                      NumberCase{"0x1A", 0}, NumberCase{"4.9406564584124654e-324", 4.9406564584124654e-324},
                      NumberCase{"1.7976931348623157e+308", 1.7976931348623157e308}));

// Texts this library writes, in exponent form too, read back to the same value.
TEST(ReadNumber, ReadsBackWhatTheLibraryWrites)
{
    // Equality is exact here. Values such as 1/3 and 0.1 have no finite binary form, so a text
    // with too few digits would read back as a neighbouring double.
    for (double v : {1.5e-5, 1e16, -2.5e100, 6.02214076e23, 1.0 / 3.0, 0.1}) {
        EXPECT_EQ(RTE::toDouble(RTE::toString(v)), v);
        EXPECT_EQ(RTE::toDouble(RTE::toString(v, 17)), v);
    }
    EXPECT_EQ(RTE::toFloat(RTE::toString(0.1f)), 0.1f);
}

// Runs the reading and expects an exception of the type that `range` selects, with exactly this
// message. The two types are siblings under std::logic_error, so neither handler can catch the
// other's exception; one of a third type leaves the function and fails the test.
void ExpectError(const std::function<void()>& read, bool range, const char* message)
{
    try {
        read();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::out_of_range& e) {
        EXPECT_TRUE(range);
        EXPECT_STREQ(e.what(), message);
    } catch (const std::invalid_argument& e) {
        EXPECT_FALSE(range);
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(ReadNumber, Errors)
{
    // A sign or a point with no digit after it is an error, unlike "abc" in the table above, which
    // quietly reads as NaN.
    for (const char* text : {"-", ".", "+", " -.e5", "--5", "-abc"}) {
        SCOPED_TRACE(text);
        ExpectError([&] { RTE::toDouble(std::string(text)); }, false, "invalid stod argument");
        ExpectError([&] { RTE::toFloat(std::string(text)); }, false, "invalid stof argument");
    }
    for (const char* text : {"1e400", "-1e400"}) {
        SCOPED_TRACE(text);
        ExpectError([&] { RTE::toDouble(std::string(text)); }, true, "stod argument out of range");
    }
    // The value 1e50 lies beyond the largest float, about 3.4e38, but well within a double, so the
    // same text must throw for one type and read normally for the other.
    const std::string fiftyZeros = "1" + std::string(50, '0');
    ExpectError([&] { RTE::toFloat(fiftyZeros); }, true, "stof argument out of range");
    ExpectError([&] { RTE::toFloat(QString::fromLatin1("3e39")); }, true, "stof argument out of range");
    EXPECT_EQ(RTE::toDouble(fiftyZeros), 1e50);
}

// A number too small for the type reads as its nearest value, a subnormal or a zero of its sign,
// whichever way it is written and whichever type it is read into.
TEST(ReadNumber, TooSmallNumbersReadAsTheirNearestValue)
{
    // Writes a small number without an exponent: zeros(49, "1") is "0.", 49 zeros and a 1, which
    // is 1e-50.
    const auto zeros = [](int count, const char* tail) { return "0." + std::string(std::size_t(count), '0') + tail; };
    struct Case
    {
        std::string text;
        float single;
        double value;
    };
    // The close pairs sit on either side of a rounding limit. The smallest float is 2^-149, about
    // 1.4e-45, and half of it is about 7.006e-46: so 7.1e-46 rounds up to it and 7.0e-46 down to
    // zero. The two texts near 2.47e-324 do the same around half of 2^-1074 for double. In
    // between, 1e-40 is 71362 (0x116c2) steps of 2^-149.
    const Case cases[] = {
        {"1e-50", 0.0f, 1e-50},
        {zeros(49, "1"), 0.0f, 1e-50},
        {"0.00001e-45", 0.0f, 1e-50},
        {"-1e-50", -0.0f, -1e-50},
        {"1e-40", 0x1.16c2p-133f, 1e-40},
        {zeros(39, "1"), 0x1.16c2p-133f, 1e-40},
        {"10e-41", 0x1.16c2p-133f, 1e-40},
        {"7.1e-46", 0x1p-149f, 7.1e-46},
        {"7.0e-46", 0.0f, 7e-46},
        {"1e-320", 0.0f, 0x0.00000000007e8p-1022},
        {zeros(319, "1"), 0.0f, 0x0.00000000007e8p-1022},
        {"0.001e-317", 0.0f, 0x0.00000000007e8p-1022},
        {"2.4703282292062328e-324", 0.0f, 0x1p-1074},
        {"2.4703282292062327e-324", 0.0f, 0.0},
        {"1e-400", 0.0f, 0.0},
        {zeros(400, "1"), 0.0f, 0.0},
        {"-" + zeros(400, "1"), -0.0f, -0.0},
        {"-1e-99999999999999999999", -0.0f, -0.0},
    };
    for (const Case& c : cases) {
        // Some texts are over 400 characters long, so the trace shows just their beginning.
        SCOPED_TRACE(c.text.substr(0, 40));
        for (const float single : {RTE::toFloat(c.text), RTE::toFloat(QString::fromStdString(c.text))}) {
            EXPECT_EQ(single, c.single);
            EXPECT_EQ(std::signbit(single), std::signbit(c.single));
        }
        for (const double value : {RTE::toDouble(c.text), RTE::toDouble(QString::fromStdString(c.text))}) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        }
    }
}

// A process locale with a decimal comma does not change how numbers are read.
TEST(ReadNumber, PointIsTheDecimalSeparatorInAnyLocale)
{
    class Comma : public std::numpunct<char>
    {
    protected:
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes over the facet and deletes it with its last user, so the `new` needs no
    // delete. The call returns the former global locale, which is kept for putting back.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const double value = RTE::toDouble(std::string("3.25"));
    const float single = RTE::toFloat(std::string("-1.5e2"));
    // Put back before the checks: streams made while the comma locale is global would write 1.5 as
    // "1,5", which later tests that compare stream output would see.
    std::locale::global(before);
    EXPECT_EQ(value, 3.25);
    EXPECT_EQ(single, -150.0f);
}

TEST(StringHelpers, TruthAndHexTexts)
{
    EXPECT_EQ(RTE::String::ToString(true), "true");
    EXPECT_EQ(RTE::String::ToString(false), "false");
    // The number is the least count of digits and leaves out the prefix: 10 at width 4 becomes
    // "0x000a", and width 0 still writes 255 in full.
    EXPECT_EQ(RTE::String::ToHexString(static_cast<unsigned char>(171), 2, ""), "ab");
    EXPECT_EQ(RTE::String::ToHexString(static_cast<unsigned char>(255), 0, "0x"), "0xff");
    EXPECT_EQ(RTE::String::ToHexString(static_cast<unsigned char>(10), 4, "0x"), "0x000a");
    // A negative plain char is widened with its sign to 64 bits, so -85 gives 16 digits ending in
    // "ab", where the unsigned char 171 with the same bits gives "ab" alone.
    EXPECT_EQ(RTE::String::ToHexString(static_cast<char>(-85), 2, ""), "ffffffffffffffab");
    EXPECT_EQ(RTE::String::ToHexString(static_cast<char>(-1), 2, "#"), "#ffffffffffffffff");
    EXPECT_EQ(RTE::String::ToHexString(static_cast<char>(10), 4, "0x"), "0x000a");
}

TEST(StringHelpers, CaseAndSearch)
{
    std::string text = "Hello, World 42";
    RTE::String::ToUpper(text);
    EXPECT_EQ(text, "HELLO, WORLD 42");
    RTE::String::ToLower(text);
    EXPECT_EQ(text, "hello, world 42");

    using RTE::String::CompareMode;
    EXPECT_TRUE(RTE::String::Contains("Hello", "ELL", CompareMode::CaseInsensitive));
    EXPECT_FALSE(RTE::String::Contains("Hello", "ELL", CompareMode::CaseSensitive));
    EXPECT_TRUE(RTE::String::Contains("Hello", "ell", CompareMode::CaseSensitive));
    // The two modes differ for an empty search text: ignoring case it is not found, while with
    // case it is found.
    EXPECT_FALSE(RTE::String::Contains("Hello", "", CompareMode::CaseInsensitive));
    EXPECT_TRUE(RTE::String::Contains("Hello", "", CompareMode::CaseSensitive));
    EXPECT_TRUE(RTE::String::Contains("xxHELLO", "llo", CompareMode::CaseInsensitive));
    EXPECT_FALSE(RTE::String::Contains("Hel", "hello", CompareMode::CaseInsensitive));
}

TEST(StringHelpers, Replace)
{
    // The search goes on behind the text it has inserted, so "aaa" becomes six letters instead of
    // growing without end. An empty search text changes nothing.
    EXPECT_EQ(RTE::String::Replace("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(RTE::String::Replace("abc", "", "x"), "abc");
    EXPECT_EQ(RTE::String::Replace("", "a", "x"), "");
    EXPECT_EQ(RTE::String::Replace("a-b-c", "-", ""), "abc");
    EXPECT_EQ(RTE::String::Replace("abab", "ab", "b"), "bb");
    EXPECT_EQ(RTE::String::Replace("xyz", "yz", "yzyz"), "xyzyz");
}

struct SplitCase
{
    const char* text;
    const char* delimiters;
    Pieces pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" by \"" << c.delimiters << '"';
}

class SplitAtCharacters : public ::testing::TestWithParam<SplitCase>
{
};

// Split returns fresh pieces, while Tokenize appends to the list it is given, which the entry
// "kept" shows.
TEST_P(SplitAtCharacters, Pieces)
{
    const auto& c = GetParam();
    EXPECT_EQ(RTE::String::Split(c.text, c.delimiters), c.pieces);
    Pieces tokens{"kept"};
    RTE::String::Tokenize(c.text, tokens, c.delimiters);
    Pieces expected{"kept"};
    // The two differ for an empty text: Split gives no piece at all, Tokenize adds one empty
    // piece.
    if (std::string(c.text).empty())
        expected.push_back("");
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(tokens, expected);
}

// Each character of the set separates by itself, and n separators give n + 1 pieces, empty ones
// included: "," gives two. An empty set leaves the text in one piece.
INSTANTIATE_TEST_SUITE_P(Table, SplitAtCharacters,
                         ::testing::Values(SplitCase{"a,b,,c", ",", {"a", "b", "", "c"}},
                                           SplitCase{"a,", ",", {"a", ""}}, SplitCase{",a", ",", {"", "a"}},
                                           SplitCase{"a;b,c", ",;", {"a", "b", "c"}},
                                           SplitCase{"abc", "", {"abc"}}, SplitCase{",", ",", {"", ""}},
                                           SplitCase{"", ",", {}}));

// This split takes the separator as one string, so a single ":" does not cut. Unlike Split above
// it drops an empty piece at the end: "a::" gives just "a", while empty pieces at the start or in
// the middle stay.
TEST(StringHelpers, SplitAtWholeSeparator)
{
    const std::pair<const char*, Pieces> cases[] = {{"a::b::::c", {"a", "b", "", "c"}},
                                                    {"::a", {"", "a"}},
                                                    {"a::", {"a"}},
                                                    {"::", {""}},
                                                    {"", {}},
                                                    {"a:b", {"a:b"}},
                                                    {":", {":"}}};
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(RTE::String::split(text, "::"), pieces) << text;
    EXPECT_EQ(RTE::String::split("a::b", ""), Pieces{"a::b"});
    EXPECT_EQ(RTE::String::split("", ""), Pieces{});
}

TEST(StringHelpers, Implode)
{
    std::string out = "old";
    RTE::String::Implode({"a", "", "c"}, ", ", out);
    EXPECT_EQ(out, "a, , c");
    // The output is replaced, not added to, so an empty list must clear the "a, , c" of the call
    // before.
    RTE::String::Implode({}, ", ", out);
    EXPECT_EQ(out, "");
    RTE::String::Implode({"x"}, "-", out);
    EXPECT_EQ(out, "x");
}

TEST(StringHelpers, TrimWhiteSpace)
{
    std::string text = " \t a b \r\n";
    // With true the trimmed text is returned and the argument stays as it was; with false the
    // argument itself is trimmed too. The calls below build on each other: the right side is cut
    // in place first, so the later TrimLeft yields "a b".
    EXPECT_EQ(RTE::String::Trim(text, true), "a b");
    EXPECT_EQ(text, " \t a b \r\n");
    EXPECT_EQ(RTE::String::TrimLeft(text, true), "a b \r\n");
    EXPECT_EQ(RTE::String::TrimRight(text, true), " \t a b");
    EXPECT_EQ(RTE::String::TrimRight(text, false), " \t a b");
    EXPECT_EQ(text, " \t a b");
    EXPECT_EQ(RTE::String::TrimLeft(text, false), "a b");
    EXPECT_EQ(text, "a b");

    std::string blanks = " \v\f ";
    EXPECT_EQ(RTE::String::Trim(blanks, false), "");
    EXPECT_EQ(blanks, "");
    std::string s = " a ";
    EXPECT_EQ(RTE::String::Trim(s, false), "a");
    EXPECT_EQ(s, "a");
}

TEST(StringHelpers, TrimCharacterSets)
{
    EXPECT_EQ(RTE::String::TrimString(std::string("xxaxx"), std::vector<char>{'x'}), "a");
    EXPECT_EQ(RTE::String::TrimString(std::string("xxx"), std::vector<char>{'x'}), "");
    // An empty vector stands for a built-in set that includes blanks, angle brackets and points;
    // characters inside the text, like the point in "a.b", stay.
    EXPECT_EQ(RTE::String::TrimString(std::string(" <a.b> "), std::vector<char>{}), "a.b");
    EXPECT_EQ(RTE::String::TrimString(std::string("\\\\server/x.*?|\r\n"), std::vector<char>{}), "server/x");
    EXPECT_EQ(RTE::String::TrimString(QStringLiteral(" <a.b> "), {}), QStringLiteral("a.b"));
    EXPECT_EQ(RTE::String::TrimString(QStringLiteral("yyaxy"), {'x', 'y'}), QStringLiteral("a"));
    // A character outside Latin-1 tests as 0.
    EXPECT_EQ(RTE::String::TrimString(QStringLiteral("\u20ACa\u20AC"), {'x'}), QStringLiteral("\u20ACa\u20AC"));
    EXPECT_EQ(RTE::String::TrimString(QStringLiteral("\u20ACa\u20AC"), {'\0'}), QStringLiteral("a"));

    // An empty std::string as the set leaves a std::string untouched, but the QString form further
    // down still trims blanks for it.
    std::string inPlace = " a ";
    RTE::String::TrimString(inPlace, std::string());
    EXPECT_EQ(inPlace, " a ");
    RTE::String::TrimString(inPlace, std::string(" "));
    EXPECT_EQ(inPlace, "a");
    std::string only = "--";
    RTE::String::TrimString(only, std::string("-"));
    EXPECT_EQ(only, "");
    QString qtInPlace = QStringLiteral(" a ");
    RTE::String::TrimString(qtInPlace, std::string());
    EXPECT_EQ(qtInPlace, QStringLiteral("a"));
    QString qtSet = QStringLiteral("-a. ");
    RTE::String::TrimString(qtSet, std::string("- "));
    EXPECT_EQ(qtSet, QStringLiteral("a."));
}

TEST(StringHelpers, EndsWithDigit)
{
    // White space at the end is passed over before the last character is tested, so "Trace 7 "
    // counts and "7a" does not.
    const std::pair<const char*, bool> cases[] = {{"Trace 7 ", true}, {"Trace", false}, {"", false},
                                                  {" \t", false},     {"7a", false},    {"x\n9\r\n", true}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(RTE::String::endsWithDigit(std::string(text)), expected) << text;
        EXPECT_EQ(RTE::String::endsWithDigit(QString::fromLatin1(text)), expected) << text;
    }
    EXPECT_TRUE(RTE::String::endsWithDigit(QStringLiteral("x\u0663"))); // Arabic-Indic three
}

TEST(StringHelpers, ReplaceEnvironmentVariables)
{
    const ScopedVariable home("BRINDLEHOME", std::string("/home/u"));
    const ScopedVariable homePath("BRINDLEHOMEPATH", std::nullopt);
    const ScopedVariable empty("BRINDLEEMPTY", std::string());
    const ScopedVariable dollarLoop("BRINDLELOOP", std::string("x$BRINDLELOOP"));
    const ScopedVariable percentLoop("BRINDLEPCT", std::string("y%BRINDLEPCT%"));
    const ScopedVariable reference("BRINDLEREF", std::string("%BRINDLEHOME%"));

    // A reference to an empty or unset variable stays in the text as written. A percent sign that
    // closes no known name may open the next one, so "%X%BRINDLEHOME%" keeps "%X" and expands the
    // rest. A dollar name ends before an underscore, which is why "$BRINDLEHOME_1" gives
    // "/home/u_1".
    const std::pair<const char*, const char*> cases[] = {
        {"%BRINDLEHOME%/x", "/home/u/x"},
        {"$BRINDLEHOME/x", "/home/u/x"},
        {"$BRINDLEHOME_1", "/home/u_1"},
        {"$BRINDLEHOME$BRINDLEHOME", "/home/u/home/u"},
        {"a %BRINDLEHOME% b %BRINDLEHOME%", "a /home/u b /home/u"},
        {"%BRINDLEHOME", "%BRINDLEHOME"},
        {"$1", "$1"},
        {"$", "$"},
        {"%%", "%%"},
        {"$BRINDLEEMPTY/x", "$BRINDLEEMPTY/x"},
        {"%BRINDLEEMPTY%", "%BRINDLEEMPTY%"},
        {"%X%BRINDLEHOME%", "%X/home/u"},
        // Whole names only: an unset longer name stays as it is.
        {"$BRINDLEHOMEPATH/$BRINDLEHOME", "$BRINDLEHOMEPATH//home/u"},
        // A value is inserted as it is, never expanded again.
        {"$BRINDLELOOP.", "x$BRINDLELOOP."},
        {"%BRINDLEPCT%%BRINDLEPCT%", "y%BRINDLEPCT%y%BRINDLEPCT%"},
        // The percent form is expanded after the dollar form.
        {"$BRINDLEREF", "/home/u"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RTE::String::replaceEnvironmentVariables(QString::fromLatin1(text)), QString::fromLatin1(expected))
            << text;
}

// A new stream for each value starts with the default six significant digits, which is why 1/3 is
// expected as 0.333333 and 1e7 as 1e+07.
template <class T>
std::string Text(const T& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

TEST(StringHelpers, QtGeometryTexts)
{
    EXPECT_EQ(Text(QPoint(-1, 2)), "QPoint(-1, 2)");
    EXPECT_EQ(Text(QPointF(1.5, 2)), "QPointF(1.5, 2)");
    EXPECT_EQ(Text(QPointF(1.0 / 3.0, 1e7)), "QPointF(0.333333, 1e+07)");
    EXPECT_EQ(Text(QSize(3, 4)), "QSize(3, 4)");
    // The integer rectangle's last point is left + width - 1, so 0 and 10 give 9; the floating one
    // below ends at the plain sum, 0.5 + 2 = 2.5.
    EXPECT_EQ(Text(QRect(0, 0, 10, 10)), "QRect(QPoint(0, 0), QPoint(9, 9))");
    EXPECT_EQ(Text(QRectF(0.5, 1, 2, 3)), "QRectF(QPointF(0.5, 1), QPointF(2.5, 4))");
}

} // namespace

} // namespace string_helpers_test_file
