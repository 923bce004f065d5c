/*
 * Checks how frequencies, engine speeds and percentages are built, compared, converted, written as
 * text and stored in settings. A frequency is judged by its period in picoseconds, so many
 * expectations are integers: a period of 0 is the infinite frequency, and the largest 64-bit value
 * is the zero frequency. Tables of cases feed parameterized tests, while single tests cover
 * exceptions, limits and settings nodes. The settings tests read into an object that already holds
 * another value where it matters whether reading replaces or keeps it.
 */
#include "Keel/Frequency.h"
#include "Keel/Percentage.h"
#include "Keel/Rpm.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"

#include "QStringPrinter.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace frequency_test_file {

namespace {

// The period of 2^64 - 1 that stands for 0 Hz. A real quotient such as 1e12 / 0 has no integer
// form, so the largest value takes its place.
constexpr std::uint64_t zeroFrequency = std::numeric_limits<std::uint64_t>::max();
const QString zeroPeriodMessage = "Division by zero when trying to calculate a frequency from a zero period.";

// Reads the period back as an unsigned count, so that results can be held against zeroFrequency.
// The conversion is modulo 2^64: a signed count of -1 would come out as 2^64 - 1.
std::uint64_t PeriodOf(const RTE::Frequency& frequency)
{
    return static_cast<std::uint64_t>(frequency.ToPeriod().ToPicoSeconds());
}

struct PeriodCase
{
    const char* name;
    // Builds the frequency inside the running test and not while the table is set up, so an
    // exception from a factory fails that one case.
    std::function<RTE::Frequency()> make;
    // Expected period in picoseconds, after the fraction is cut off: 3 Hz gives 1e12 / 3 =
    // 333333333333.
    std::uint64_t period;
};

// GoogleTest finds this overload through the namespace of PeriodCase, so it has to stay beside the
// type. The instantiation gives no name generator, so the tests are numbered and this name is what
// tells a failing case apart.
void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrequencyPeriod : public ::testing::TestWithParam<PeriodCase>
{
};

// Covers factories and arithmetic alike. At 1200 RPM with a 720 degree cycle there are 20
// revolutions and so 10 cycles a second, a period of 1e11 ps; a 360 degree cycle halves it. -1e13
// Hz gives -0.1, which must end as the zero frequency although cutting off its fraction would
// leave 0, the infinite one. Multiplying by NaN gives the zero frequency, dividing by NaN the
// infinite one.
TEST_P(FrequencyPeriod, IsTheTruncatedQuotient)
{
    EXPECT_EQ(PeriodOf(GetParam().make()), GetParam().period);
}

// These constants have static storage, so the lambdas in the table below can use them without
// capturing them.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Quotients that are negative, NaN or 2^64 and more end as the zero frequency, never in a plain cast.
INSTANTIATE_TEST_SUITE_P(
    Factories, FrequencyPeriod,
    ::testing::Values(
        PeriodCase{"Hz1000", [] { return RTE::Frequency::FromHertz(1000); }, 1000000000},
        PeriodCase{"Hz3", [] { return RTE::Hertz(3); }, 333333333333},
        PeriodCase{"Hz0", [] { return RTE::Frequency::FromHertz(0); }, zeroFrequency},
        PeriodCase{"HzNegative", [] { return RTE::Frequency::FromHertz(-5); }, zeroFrequency},
        PeriodCase{"HzTinyNegative", [] { return RTE::Frequency::FromHertz(-1e13); }, zeroFrequency},
        PeriodCase{"HzMinusInfinity", [] { return RTE::Frequency::FromHertz(-inf); }, zeroFrequency},
        PeriodCase{"HzNaN", [] { return RTE::Frequency::FromHertz(nan); }, zeroFrequency},
        PeriodCase{"HzBeyond64Bits", [] { return RTE::Frequency::FromHertz(1e-8); }, zeroFrequency},
        PeriodCase{"HzAbove1THz", [] { return RTE::Frequency::FromHertz(2e12); }, 0},
        PeriodCase{"HzInfinity", [] { return RTE::Frequency::FromHertz(inf); }, 0},
        PeriodCase{"MilliHertz", [] { return RTE::Frequency::FromMilliHertz(1); }, 1000000000000000},
        PeriodCase{"kiloHertz", [] { return RTE::kiloHertz(1); }, 1000000000},
        PeriodCase{"Rpm720", [] { return RTE::Frequency::FromRPM(1200, 720); }, 100000000000},
        PeriodCase{"Rpm360", [] { return RTE::Frequency::FromRPM(1200, 360); }, 50000000000},
        PeriodCase{"NegativeSpan", [] { return RTE::Frequency(RTE::TimeSpan(-1)); }, zeroFrequency},
        PeriodCase{"TimesTwo", [] { return RTE::Frequency::FromHertz(100) * 2; }, 5000000000},
        PeriodCase{"TimesZero", [] { return RTE::Frequency::FromHertz(100) * 0; }, zeroFrequency},
        PeriodCase{"TimesNaN", [] { return RTE::Frequency::FromHertz(100) * nan; }, zeroFrequency},
        PeriodCase{"MaximumTimesTwo", [] { return RTE::Frequency::Maximum() * 2; }, 0},
        PeriodCase{"DividedByTwo", [] { return RTE::Frequency::FromHertz(100) / 2; }, 20000000000},
        PeriodCase{"DividedByZero", [] { return RTE::Frequency::FromHertz(100) / 0; }, 0},
        PeriodCase{"DividedByNaN", [] { return RTE::Frequency::FromHertz(100) / nan; }, 0},
        PeriodCase{"ZeroDividedByTwo", [] { return RTE::Frequency::Zero() / 2; }, zeroFrequency}));

// The default frequency has period 0 and counts as infinite, not as valid. Maximum() is still
// valid, so its period is not 0.
TEST(Frequency, KindsFollowThePeriod)
{
    EXPECT_TRUE(RTE::Frequency().isInfinite());
    EXPECT_FALSE(RTE::Frequency().isValid());
    EXPECT_TRUE(RTE::Frequency::Maximum().isValid());
    EXPECT_EQ(RTE::Frequency::FromHertz(0), RTE::Frequency::Zero());
    EXPECT_TRUE(RTE::Frequency::Zero().IsZeroFrequency());

    // The zero frequency begins at a period of INT64_MAX, not just at the 2^64 - 1 that
    // FromHertz(0) yields; one picosecond less is still a valid frequency.
    const RTE::Frequency lastValid(RTE::TimeSpan(INT64_MAX - 1));
    const RTE::Frequency firstZero(RTE::TimeSpan(INT64_MAX));
    EXPECT_TRUE(lastValid.isValid());
    EXPECT_FALSE(lastValid.IsZeroFrequency());
    EXPECT_FALSE(firstZero.isValid());
    EXPECT_TRUE(firstZero.IsZeroFrequency());

    // Starts from 5 Hz, so that the comparison with Zero() shows the setter replaced a real value.
    RTE::Frequency set = RTE::Hertz(5);
    set.SetZeroFrequency();
    EXPECT_EQ(set, RTE::Frequency::Zero());
}

// Values are recomputed from the truncated period. 3 Hz is held as 333333333333 ps, which is
// slightly more than 3000 mHz when inverted, and the integer result is 3000. The cycle length
// matters on the way back too: 10 Hz is 1200 RPM over 720 degrees but 600 RPM over 360.
TEST(Frequency, ReadsBackInEveryUnit)
{
    const RTE::Frequency f = RTE::Frequency::FromHertz(1000);
    EXPECT_DOUBLE_EQ(f.ToHertz(), 1000);
    EXPECT_DOUBLE_EQ(f.ToKiloHertz(), 1);
    EXPECT_EQ(f.ToMilliHertz(), 1000000u);
    EXPECT_EQ(RTE::Hertz(3).ToMilliHertz(), 3000u);
    EXPECT_DOUBLE_EQ(RTE::Frequency::FromRPM(1200, 720).ToRPM(720), 1200);
    EXPECT_DOUBLE_EQ(RTE::Frequency::FromRPM(1200, 720).ToRPM(360), 600);
    // An exact 0.0 is expected. Inverting the stored period of 2^64 - 1 ps would give about 5.4e-8
    // Hz instead.
    EXPECT_EQ(RTE::Frequency::Zero().ToHertz(), 0.0);
    EXPECT_EQ(RTE::Frequency::Zero().ToMilliHertz(), 0u);
    EXPECT_DOUBLE_EQ(RTE::Hertz(200) / RTE::Hertz(100), 2.0);
}

TEST(Frequency, TheInfiniteFrequencyHasNoValue)
{
    // 1e12 / 2e12 is 0.5, cut off to a period of 0, so each conversion below would have to divide
    // by zero.
    const RTE::Frequency infinite = RTE::Frequency::FromHertz(2e12);
    // The infinite frequency is refused on either side of a quotient. The Rpm is made with braces
    // because RTE::Rpm(infinite); would declare a new variable called infinite instead of
    // converting this one.
    const std::function<void()> reads[] = {
        [&] { infinite.ToHertz(); },
        [&] { infinite.ToKiloHertz(); },
        [&] { infinite.ToMilliHertz(); },
        [&] { infinite.ToRPM(720); },
        [&] { (void)(infinite / RTE::Hertz(1)); },
        [&] { (void)(RTE::Hertz(1) / infinite); },
        [&] { RTE::Rpm{infinite}; },
    };
    for (const auto& read : reads) {
        try {
            read();
            // Records the failure and lets the loop go on, so the remaining reads are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), zeroPeriodMessage);
        }
    }
}

// A cycle shorter than 360 degrees is an invalid argument in both directions, 180 when building
// from RPM and 0 when converting to it; 360 itself is accepted by the cases above.
TEST(Frequency, CycleLengthsBelowOneRevolutionAreRefused)
{
    EXPECT_THROW(RTE::Frequency::FromRPM(1200, 180), RTE::InvalidArgumentError);
    EXPECT_THROW(RTE::Hertz(10).ToRPM(0), RTE::InvalidArgumentError);
}

// The order runs against that of the periods: 200 Hz has 5e9 ps and 100 Hz has 1e10 ps, yet 200 Hz
// must be the greater. Comparing the stored periods directly would turn these results round.
TEST(Frequency, ComparesHigherFrequenciesAsGreater)
{
    EXPECT_LT(RTE::Hertz(100), RTE::Hertz(200));
    EXPECT_GT(RTE::Hertz(200), RTE::Hertz(100));
    EXPECT_LE(RTE::Hertz(100), RTE::Hertz(100));
    EXPECT_EQ(RTE::Hertz(100) * 2, RTE::Hertz(200));
    EXPECT_NE(RTE::Hertz(100), RTE::Hertz(200));

    // The tolerance is in picoseconds and inclusive: the periods differ by 3, so 3 is close and 2
    // is not. Both orders are tried because 1000 - 1003 would wrap round in unsigned arithmetic.
    const RTE::Frequency a(RTE::TimeSpan(1000));
    const RTE::Frequency b(RTE::TimeSpan(1003));
    EXPECT_TRUE(a.IsCloseTo(b, 3));
    EXPECT_TRUE(b.IsCloseTo(a, 3));
    EXPECT_FALSE(a.IsCloseTo(b, 2));
}

struct TextCase
{
    RTE::Frequency frequency;
    // Number of decimals, so 2 gives "1.50 kHz" and 0 gives "5000 MHz"; with -1 no trailing zeros
    // appear, as in "1 kHz".
    int precision;
    QString text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class FrequencyText : public ::testing::TestWithParam<TextCase>
{
};

// The unit changes at 1000 Hz and again in the megahertz range, and 5e9 Hz stays in MHz. 999 Hz is
// held as 1001001001 ps and reads back as roughly 999.000000001, so the text must round that
// residue away. A zero period yields a message here and no exception, unlike the numeric
// conversions.
TEST_P(FrequencyText, PicksHzKHzOrMHz)
{
    EXPECT_EQ(GetParam().frequency.ToString(GetParam().precision), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FrequencyText,
                         ::testing::Values(TextCase{RTE::Hertz(1000), -1, "1 kHz"},
                                           TextCase{RTE::Hertz(1500), 2, "1.50 kHz"},
                                           TextCase{RTE::Hertz(999), -1, "999 Hz"},
                                           TextCase{RTE::Hertz(2.5e6), -1, "2.5 MHz"},
                                           TextCase{RTE::Hertz(5e9), 0, "5000 MHz"},
                                           TextCase{RTE::Frequency::Zero(), -1, "0 Hz"},
                                           TextCase{RTE::Frequency(), -1, "invalid frequency, zero period"}));

TEST(Frequency, StreamsWriteTheShortText)
{
    std::ostringstream out;
    out << RTE::Hertz(1000) << '|' << RTE::Rpm(600);
    EXPECT_EQ(out.str(), "1 kHz|600 RPM");

    QString text;
    QTextStream stream(&text);
    stream << RTE::Hertz(2e6);
    stream.flush();
    EXPECT_EQ(text, "2 MHz");
}

struct ParseCase
{
    QString text;
    // Expected value in hertz; the test turns it into a Frequency, so the comparison is between
    // periods and not between doubles.
    double hz;
};

class FrequencyParse : public ::testing::TestWithParam<ParseCase>
{
};

// Unit letters match in either case. "-3 Hz" is accepted by the parser and then treated like
// Hertz(-3), which is the zero frequency, so this case shows that a sign raises no error.
TEST_P(FrequencyParse, ReadsNumberAndUnit)
{
    EXPECT_EQ(RTE::Frequency::FromString(GetParam().text), RTE::Hertz(GetParam().hz)) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Units, FrequencyParse,
                         ::testing::Values(ParseCase{"25 khz", 25000}, ParseCase{"25 kHz", 25000},
                                           ParseCase{"1.5 MHZ", 1.5e6}, ParseCase{"-3 Hz", -3},
                                           ParseCase{"0 hz", 0}));

struct ParseErrorCase
{
    QString text;
    QString message;
};

class FrequencyParseError : public ::testing::TestWithParam<ParseErrorCase>
{
};

// Number and unit must be separated by exactly one space: "25kHz" gives one part, and the double
// space in "25  kHz" adds an empty third one. The base class is caught here because the cases
// raise different exception types.
TEST_P(FrequencyParseError, NamesWhatIsWrong)
{
    try {
        RTE::Frequency::FromString(GetParam().text);
        ADD_FAILURE() << "no exception for " << GetParam().text.toStdString();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FrequencyParseError,
    ::testing::Values(ParseErrorCase{"25kHz", "Postcondition failed: parts.size() == 2"},
                      ParseErrorCase{"25  kHz", "Postcondition failed: parts.size() == 2"},
                      ParseErrorCase{"ten kHz", "Cannot convert ten into a frequency!"},
                      ParseErrorCase{"1 GHz", "Unknown unit - Don't know how to convert the given string '1 GHz' "
                                              "into a frequency."}));

// Pins the concrete types that the message test leaves open. It can share the suite name because
// the parameterized tests are registered under the prefix Texts/.
TEST(FrequencyParseError, ThrowsTheNamedClasses)
{
    EXPECT_THROW(RTE::Frequency::FromString("25kHz"), RTE::PostconditionFailed);
    EXPECT_THROW(RTE::Frequency::FromString("ten kHz"), RTE::VerificationFailed);
}

// Filled by the three-argument QString::arg, which replaces all markers in one pass, so a percent
// sign within an inserted text is not taken for a marker.
const char* const frequencyNode = "<?xml version=\"1.0\"?><root><F class=\"%1\" version=\"%2\">%3</F></root>";

// The whole text is compared, so a change of class name, version number, element or indentation
// breaks this test. The zero frequency is stored as its raw period of 2^64 - 1 and must come back
// as such, without a report.
TEST(FrequencySettings, WritesClassVersionAndPeriod)
{
    Storage::SettingsStringBasedDocument document;
    RTE::Frequency::Zero().SerializeTo(*document.CreateNode("F"));
    EXPECT_EQ(document.GetContent(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<root>\n"
                                     "\t<F class=\"RTE::Frequency\" version=\"1\">\n"
                                     "\t\t<period class=\"uint64\" value=\"18446744073709551615\" />\n"
                                     "\t</F>\n"
                                     "</root>");
    RTE::Frequency read = RTE::Hertz(5);
    read.DeserializeFrom(*document.GetNode("F"));
    EXPECT_EQ(read, RTE::Frequency::Zero());
    EXPECT_FALSE(document.HasReports());
}

// A node that does not fit still overwrites the 5 Hz, leaving the infinite frequency. Version 3 is
// reported, whereas the class name without its namespace and a missing period are accepted
// silently. The period of 7 would make the result finite if it were taken over.
TEST(FrequencySettings, OtherFormsReadAsPeriodZero)
{
    const QString period = "<period class=\"uint64\" value=\"7\"/>";
    struct Case
    {
        QString className;
        QString version;
        QString content;
        bool reported;
    };
    for (const Case& c : {Case{"RTE::Frequency", "3", period, true}, Case{"Frequency", "1", period, false},
                          Case{"RTE::Frequency", "1", "", false}}) {
        Storage::SettingsStringBasedDocument document(QString(frequencyNode).arg(c.className, c.version, c.content));
        RTE::Frequency read = RTE::Hertz(5);
        read.DeserializeFrom(*document.GetNode("F"));
        EXPECT_TRUE(read.isInfinite()) << c.className.toStdString() << ' ' << c.version.toStdString();
        EXPECT_EQ(document.HasReports(), c.reported) << c.className.toStdString() << ' ' << c.version.toStdString();
    }
}

TEST(Rpm, RefusesNegativeSpeedsAndKeepsTheOldValue)
{
    try {
        RTE::Rpm(-1);
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid RPM value");
    }
    // A refused assignment must leave the speed at 10. NaN is not below zero and is stored, so
    // callers can meet it in get().
    RTE::Rpm speed(10);
    EXPECT_THROW(speed = -0.5, RTE::InvalidArgumentError);
    EXPECT_EQ(speed.get(), 10.0);
    speed = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(speed.get()));
}

// One cycle is one revolution here: 10 Hz is 600 RPM, and back again 60e12 / 600 = 1e11 ps. The
// zero frequency becomes 0 RPM, while the infinite one throws.
TEST(Rpm, ConvertsToAndFromFrequencies)
{
    const RTE::Rpm speed(RTE::Hertz(10));
    EXPECT_DOUBLE_EQ(speed.get(), 600);
    EXPECT_EQ(PeriodOf(speed.toFrequency()), 100000000000u);
    EXPECT_EQ(static_cast<RTE::Frequency>(speed), RTE::Hertz(10));
    EXPECT_EQ(RTE::Rpm(RTE::Frequency::Zero()), RTE::Rpm(0));
}

// Out-of-range values are clamped, not refused as for Rpm, by the constructor and by assignment
// alike. NaN passes through unchanged.
TEST(Percentage, StaysBetweenZeroAndHundred)
{
    EXPECT_EQ(RTE::Percentage(150).get(), 100.0);
    EXPECT_EQ(RTE::Percentage(-3).get(), 0.0);
    EXPECT_EQ(RTE::Percentage(42.5).get(), 42.5);
    RTE::Percentage p;
    p = 101;
    EXPECT_EQ(p, RTE::Percentage(100));
    EXPECT_TRUE(std::isnan(RTE::Percentage(std::numeric_limits<double>::quiet_NaN()).get()));
}

TEST(PercentageSettings, RoundTripsAndClampsWhatItReads)
{
    Storage::SettingsStringBasedDocument document;
    // 12.5 has an exact binary form, so the value can be compared without a tolerance.
    RTE::Percentage(12.5).SerializeTo(*document.CreateNode("P"));
    RTE::Percentage read;
    read.DeserializeFrom(*document.GetNode("P"));
    EXPECT_EQ(read.get(), 12.5);

    const char* const node = "<?xml version=\"1.0\"?><root><P class=\"%1\" version=\"%2\">%3</P></root>";
    struct Case
    {
        QString className;
        QString version;
        QString content;
        // Expected value after reading into a percentage of 7. A stored 250 is clamped to 100, and
        // a stored nan or an absent value gives 0, while 7 means the node was left unread.
        double value;
        // True for the unknown version and the foreign class name. These keep the old value,
        // unlike a Frequency, which falls back to period zero.
        bool reported;
    };
    for (const Case& c : {Case{"Percentage", "1", "<value class=\"double\" value=\"250\"/>", 100, false},
                          Case{"Percentage", "1", "<value class=\"double\" value=\"-1\"/>", 0, false},
                          Case{"Percentage", "1", "<value class=\"double\" value=\"nan\"/>", 0, false},
                          Case{"Percentage", "1", "", 0, false},
                          Case{"Percentage", "2", "<value class=\"double\" value=\"50\"/>", 7, true},
                          Case{"Other", "1", "<value class=\"double\" value=\"50\"/>", 7, true}}) {
        Storage::SettingsStringBasedDocument doc(QString(node).arg(c.className, c.version, c.content));
        RTE::Percentage value(7);
        value.DeserializeFrom(*doc.GetNode("P"));
        EXPECT_EQ(value.get(), c.value) << c.className.toStdString() << ' ' << c.content.toStdString();
        EXPECT_EQ(doc.HasReports(), c.reported) << c.className.toStdString() << ' ' << c.version.toStdString();
    }
}

} // namespace

} // namespace frequency_test_file
