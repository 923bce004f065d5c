/*
 * Checks how durations become text and how text becomes a duration again. Tables pair a call or a
 * value with its expected result, first for the readable hour, minute and best-unit forms, then
 * for the fixed three-decimal forms, the reader and the choice of a unit. The functions answer a
 * bad unit differently: the readable forms return an empty string, while convertZero and the unit
 * choice throw. The reader returns NaN for a text it cannot take.
 */
#include "QStringPrinter.h"

#include "Keel/DefaultStringToTimeConverter.h"
#include "Keel/DefaultTimeToStringConverter.h"
#include "Keel/Exception.h"
#include "Keel/FrequencyUnits.h"
#include "Keel/NumberFormat.h"
#include "Keel/OptimalTimeUnit.h"
#include "Keel/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace time_texts_test_file {

namespace {

using RTE::DefaultStringToTimeConverter;
using RTE::DefaultTimeToStringConverter;
using RTE::TimeUnits;

// The literals hold signs such as µ that take two bytes in UTF-8, so a Latin-1 conversion would
// turn each into two characters and no unit would compare equal.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The expected digits come from the shared number formatter, so these rows check the chosen unit
// and the scaling, not how the number itself is written.
QString formatted(double value)
{
    return Common::FormatWithoutTrailingZeros(value);
}

struct TextCase
{
    // The call is stored rather than its result, so that it runs inside the comparison loop.
    std::function<QString()> call;
    QString expected;
};

void expectTexts(std::initializer_list<TextCase> cases)
{
    int row = 0;
    for (const TextCase& c : cases)
        EXPECT_EQ(c.call(), c.expected) << "row " << row++;
}

TEST(ReadableTimeTexts, HourMinuteAndNiceForms)
{
    // 3723.5 s is 1 h, 2 min and 3.5 s, hence 1:02:03.5. The minute form pads its minutes to two
    // digits, the hour form leaves its hours unpadded. The nice form goes by the signed value, so
    // zero and negative durations end in the smallest unit: -5 s becomes -5e12 ps. A unit of
    // another quantity gives an empty string, and so does "us", because the id of the microsecond
    // is spelled with the micro sign.
    expectTexts({
        {[] { return TimeUnits::toHourString(3723.5, q("s")); }, q("1:02:03.5 h")},
        {[] { return TimeUnits::toHourString(3605, q("s")); }, q("1:00:05 h")},
        {[] { return TimeUnits::toHourString(2, q("h")); }, q("2:00:00 h")},
        {[] { return TimeUnits::toHourString(36000000, q("ms")); }, q("10:00:00 h")},
        {[] { return TimeUnits::toMinuteString(305, q("s")); }, q("05:05 min")},
        {[] { return TimeUnits::toMinuteString(750, q("s")); }, q("12:30 min")},
        {[] { return TimeUnits::toMinuteString(0.5, q("min")); }, q("00:30 min")},
        // The minutes run on past one hour.
        {[] { return TimeUnits::toMinuteString(3725, q("s")); }, q("62:05 min")},
        {[] { return TimeUnits::toMinuteString(2, q("h")); }, q("120:00 min")},
        {[] { return TimeUnits::toNiceString(90, q("s")); }, q("01:30 min")},
        {[] { return TimeUnits::toNiceString(1.5, q("min")); }, q("01:30 min")},
        {[] { return TimeUnits::toNiceString(7200, q("s")); }, q("2:00:00 h")},
        {[] { return TimeUnits::toNiceString(1.5, q("s")); }, formatted(1.5) + q(" s")},
        {[] { return TimeUnits::toNiceString(0.25, q("s")); }, formatted(250) + q(" ms")},
        {[] { return TimeUnits::toNiceString(2, q("µs")); }, formatted(2) + q(" µs")},
        {[] { return TimeUnits::toNiceString(2, q("ns")); }, formatted(2) + q(" ns")},
        {[] { return TimeUnits::toNiceString(0, q("s")); }, formatted(0) + q(" ps")},
        {[] { return TimeUnits::toNiceString(-5, q("s")); }, formatted(-5e12) + q(" ps")},
        {[] { return TimeUnits::toNiceString(5, q("Hz")); }, QString()},
        {[] { return TimeUnits::toHourString(5, q("m")); }, QString()},
        {[] { return TimeUnits::toMinuteString(5, q("us")); }, QString()},
        {[] { return RTE::FrequencyUnits::toNiceString(2.5, q("GHz")); }, formatted(2.5) + q(" GHz")},
        {[] { return RTE::FrequencyUnits::toNiceString(2.5, q("MHz")); }, formatted(2.5) + q(" MHz")},
        {[] { return RTE::FrequencyUnits::toNiceString(1, q("kHz")); }, formatted(1) + q(" kHz")},
        {[] { return RTE::FrequencyUnits::toNiceString(999, q("Hz")); }, formatted(999) + q(" Hz")},
        {[] { return RTE::FrequencyUnits::toNiceString(1, q("s")); }, QString()},
    });
    // Pins the character to the micro sign U+00B5. The Greek letter mu, U+03BC, looks the same but
    // would not compare equal.
    EXPECT_EQ(TimeUnits::toNiceString(2, q("µs")).right(2), QString(QChar(0x00B5)) + QLatin1Char('s'));
}

// The seconds are rounded to their six digits before the leading zero is chosen, and a field that
// rounds to a whole minute carries into the minutes, and on into the hours.
TEST(ReadableTimeTexts, RoundedSecondsCarry)
{
    // 59.9999999 s rounds to 60 at six digits, so it must appear as 01:00 and not as 00:60.
    // Likewise 9.9999999 s becomes 10 before padding; choosing the zero first would give 00:010.
    // In the hour form 3599.9999999 s carries twice, through the minutes into 1:00:00, and the
    // negative row shows that the sign survives the carry.
    expectTexts({
        {[] { return TimeUnits::toMinuteString(9.9999999, q("s")); }, q("00:10 min")},
        {[] { return TimeUnits::toMinuteString(59.9999999, q("s")); }, q("01:00 min")},
        {[] { return TimeUnits::toMinuteString(69.9999999, q("s")); }, q("01:10 min")},
        {[] { return TimeUnits::toMinuteString(599.9999999, q("s")); }, q("10:00 min")},
        {[] { return TimeUnits::toMinuteString(3599.9999999, q("s")); }, q("60:00 min")},
        {[] { return TimeUnits::toMinuteString(0.999999999, q("min")); }, q("01:00 min")},
        {[] { return TimeUnits::toHourString(3609.9999999, q("s")); }, q("1:00:10 h")},
        {[] { return TimeUnits::toHourString(3659.9999999, q("s")); }, q("1:01:00 h")},
        {[] { return TimeUnits::toHourString(4199.9999999, q("s")); }, q("1:10:00 h")},
        {[] { return TimeUnits::toHourString(3599.9999999, q("s")); }, q("1:00:00 h")},
        {[] { return TimeUnits::toHourString(7199.9999999, q("s")); }, q("2:00:00 h")},
        {[] { return TimeUnits::toHourString(-3599.9999999, q("s")); }, q("-1:00:00 h")},
        {[] { return TimeUnits::toNiceString(69.9999999, q("s")); }, q("01:10 min")},
        {[] { return TimeUnits::toNiceString(3609.9999999, q("s")); }, q("1:00:10 h")},
        // Short of the carry the six digits stay.
        {[] { return TimeUnits::toMinuteString(9.99999, q("s")); }, q("00:09.99999 min")},
        {[] { return TimeUnits::toMinuteString(119.9999, q("s")); }, q("01:59.9999 min")},
        {[] { return TimeUnits::toHourString(3659.9999, q("s")); }, q("1:00:59.9999 h")},
    });
}

// Durations beyond any clock and NaN give texts, never undefined conversions.
TEST(ReadableTimeTexts, ExtremeDurations)
{
    // 3e9 s no longer fits a signed 32-bit integer. It splits into 833333 whole hours, which are
    // 2999998800 s, and a rest of 1200 s or 20 minutes. The nice form gives NaN the same unit as
    // zero, ps.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(TimeUnits::toHourString(1e300, q("s")).isEmpty());
    EXPECT_FALSE(TimeUnits::toMinuteString(-1e300, q("s")).isEmpty());
    EXPECT_FALSE(TimeUnits::toHourString(nan, q("s")).isEmpty());
    EXPECT_EQ(TimeUnits::toHourString(3e9, q("s")), q("833333:20:00 h"));
    EXPECT_EQ(TimeUnits::toNiceString(nan, q("s")), formatted(nan) + q(" ps"));
}

TEST(DurationTexts, WrittenInOneUnit)
{
    // The flag alone puts the minus sign in front, even before a zero, so callers pass the
    // magnitude and the sign apart. 1.0875 min is one minute and 0.0875 * 60 = 5.25 s. 1.0842361 h
    // leaves 5.054166 min, whose fraction is 3.24996 s and rounds to 3.250. Two million minutes
    // show that the leading field switches to exponent form when it grows large.
    expectTexts({
        {[] { return DefaultTimeToStringConverter::toPicosecond(1.5, false); }, q("1.500 ps")},
        {[] { return DefaultTimeToStringConverter::toNanosecond(2, true); }, q("-2.000 ns")},
        {[] { return DefaultTimeToStringConverter::toMicrosecond(0.0005, false); }, q("0.001 µs")},
        {[] { return DefaultTimeToStringConverter::toMillisecond(1234.5678, false); }, q("1234.568 ms")},
        {[] { return DefaultTimeToStringConverter::toSecond(0, true); }, q("-0.000 s")},
        {[] { return DefaultTimeToStringConverter::toMinute(1.0875, false); }, q("1:05.250 min")},
        {[] { return DefaultTimeToStringConverter::toMinute(12.5, true); }, q("-12:30.000 min")},
        {[] { return DefaultTimeToStringConverter::toMinute(2000000, false); }, q("2e+06:00.000 min")},
        {[] { return DefaultTimeToStringConverter::toHour(1.0842361, false); }, q("1:05:03.250 h")},
        {[] { return DefaultTimeToStringConverter::toHour(25.5, true); }, q("-25:30:00.000 h")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("h")); }, q("0:00:00.000 h")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("min")); }, q("0:00.000 min")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("s")); }, q("0.000 s")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("ms")); }, q("0.000 ms")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("µs")); }, q("0.000 µs")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("ns")); }, q("0.000 ns")},
        {[] { return DefaultTimeToStringConverter::convertZero(q("ps")); }, q("0.000 ps")},
    });
    // The ASCII spelling "us", the metre and an empty id are all refused, by an exception whose
    // message is empty.
    for (const char* id : {"us", "m", ""}) {
        try {
            DefaultTimeToStringConverter::convertZero(q(id));
            ADD_FAILURE() << id;
        } catch (const RTE::InvalidArgumentError& e) {
            EXPECT_TRUE(e.message().isEmpty());
        }
    }
}

TEST(DurationTexts, ReadIntoSeconds)
{
    // Expected values are in seconds whatever unit the text uses: "+.5h" is 0.5 * 3600 = 1800, and
    // "-2:30" without a unit reads as minutes and seconds, -150. Unlike the writing side, the
    // reader takes "us" as well as "µs". A plain number without colon or unit is refused, and so
    // is a trailing blank.
    struct Case
    {
        const char* text;
        double seconds; // NaN: not a duration
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"1:02:03.5 h", 3723.5},
        {"-1:00:00", -3600},
        {":00:05", 5},
        {"-2:30", -150},
        {"2:30.25 min", 150.25},
        {"250 ms", 0.25},
        {"250 us", 0.00025},
        {"250 µs", 0.00025},
        {"+.5h", 1800},
        {"-3.s", -3},
        {"1.5min", 90},
        {"5 parsecs", nan},
        {"5", nan},
        {"", nan},
        // The number needs a digit: a bare unit is no duration.
        {"ms", nan},
        {".ms", nan},
        {"- s", nan},
        {"1:60:00", nan},
        {"250 ms ", nan},
    };
    for (const Case& c : cases) {
        const double seconds = DefaultStringToTimeConverter::toSeconds(q(c.text));
        // NaN compares unequal even to itself, so the refused rows need isnan instead of an
        // equality check. Both branches also hold canConvert to the same answer as toSeconds,
        // since callers may ask one before the other.
        if (std::isnan(c.seconds)) {
            EXPECT_TRUE(std::isnan(seconds)) << c.text << " read as " << seconds;
            EXPECT_FALSE(DefaultStringToTimeConverter::canConvert(q(c.text))) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
            EXPECT_TRUE(DefaultStringToTimeConverter::canConvert(q(c.text))) << c.text;
        }
    }
}

TEST(DurationTexts, OptimalUnit)
{
    struct Case
    {
        double value;
        const char* unit;
        const char* optimal;
    };
    // A unit is chosen when the magnitude is greater than one of it, so exactly 1 h gives min and
    // 60 s stays s, while 1.5 h keeps h. The sign does not count here: -7200 s gives h. 1e-5 ms is
    // 10 ns and gives ns. Zero, NaN and values under a picosecond end at ps, the smallest unit in
    // the table.
    const Case cases[] = {
        {1, "h", "min"},   {1.5, "h", "h"},       {-7200, "s", "h"},    {90, "s", "min"}, {60, "s", "s"},
        {0.5, "s", "ms"},  {2, "µs", "µs"},       {1, "µs", "ns"},      {0, "s", "ps"},   {1e-5, "ms", "ns"},
        {1e-13, "s", "ps"}, {std::numeric_limits<double>::quiet_NaN(), "s", "ps"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RTE::GetOptimalUnitIdForTime(c.value, q(c.unit)), q(c.optimal)) << c.value << " " << c.unit;
    EXPECT_THROW(RTE::GetOptimalUnitIdForTime(1, q("us")), RTE::InvalidArgumentError);
}

} // namespace

} // namespace time_texts_test_file
