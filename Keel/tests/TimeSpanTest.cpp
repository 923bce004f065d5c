/*
 * Checks RTE::TimeSpan, a signed 64-bit count of picoseconds, through its text forms, arithmetic,
 * QVariant use and stored settings. The tables give the expected counts in picoseconds, built from
 * the constants below. Much of the checking is about the ends of the 64-bit range, where parsing
 * and the double operators stop at the limit while integer addition wraps around. Settings are
 * written to a document held in memory and read back from it.
 */
#include "Keel/TimeSpan.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QMetaType>
#include <QTextStream>
#include <QVariant>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace time_span_test_file {

namespace {

// Picoseconds per unit; the larger units are built from s.
constexpr std::int64_t ns = 1000;
constexpr std::int64_t s = 1000000000000;
constexpr std::int64_t minute = 60 * s;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;

// Built from the code point U+00B5, so it does not depend on the encoding of the source text.
const QString micro = QString(QChar(0xB5));

struct TextCase
{
    std::int64_t ps;
    // Significant digits: with 3, 1.234 ns becomes "1.23 ns". The cases with -1 show up to six, as
    // in "-106.752 days".
    int precision;
    QString text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.ps << " ps -> \"" << c.text.toStdString() << '"';
}

class TimeSpanText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TimeSpanText, PicksTheUnitFromTheMagnitude)
{
    EXPECT_EQ(RTE::TimeSpan(GetParam().ps).ToString(GetParam().precision), GetParam().text);
}

// The unit is chosen before rounding: 999999999999 ps is one short of a second, so it stays in
// milliseconds and rounds to "1000 ms". The sign plays no part in the choice, and both 1 and -1
// take the singular. INT64_MIN is included because its magnitude does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TimeSpanText,
    ::testing::Values(TextCase{0, -1, "0 s"}, TextCase{999, -1, "999 ps"}, TextCase{-999, -1, "-999 ps"},
                      TextCase{1000, -1, "1 ns"}, TextCase{1234, 3, "1.23 ns"},
                      TextCase{2500000, -1, "2.5 " + micro + "s"}, TextCase{999999999999, -1, "1000 ms"},
                      TextCase{59 * s, -1, "59 s"}, TextCase{minute, -1, "1 minute"},
                      TextCase{90 * s, -1, "1.5 minutes"}, TextCase{-minute, -1, "-1 minute"},
                      TextCase{-2 * minute, -1, "-2 minutes"}, TextCase{hour, -1, "1 hour"},
                      TextCase{36 * hour, -1, "1.5 days"}, TextCase{day, -1, "1 day"},
                      TextCase{INT64_MIN, -1, "-106.752 days"}));

TEST(TimeSpan, ZeroIsWrittenInMicrosecondsOnStreams)
{
    std::ostringstream out;
    out << RTE::TimeSpan() << '|' << RTE::TimeSpan(90 * s);
    // A std stream gets the micro sign as the single byte 0xB5, not as UTF-8. A zero span reads "0
    // s" from ToString but is in microseconds on streams.
    EXPECT_EQ(out.str(), std::string("0 \xb5s|1.5 minutes"));

    QString text;
    QTextStream stream(&text);
    stream << RTE::TimeSpan() << '|' << RTE::TimeSpan(1000);
    // QTextStream buffers its output, so the string may be incomplete before the flush.
    stream.flush();
    EXPECT_EQ(text, "0 " + micro + "s|1 ns");
}

struct ParseCase
{
    QString text;
    std::int64_t ps;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class TimeSpanParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(TimeSpanParse, ReadsNumberAndUnit)
{
    EXPECT_EQ(RTE::TimeSpan::FromString(GetParam().text).ToPicoSeconds(), GetParam().ps);
}

// Values beyond the range stop at its ends: 200 days are 1.728e19 ps, while INT64_MAX is about
// 9.22e18, or 106.75 days. 9223372036854775807 would round up to 2^63 as a double, one past the
// limit, and must still give INT64_MAX. Singular and plural are accepted regardless of the number.
INSTANTIATE_TEST_SUITE_P(
    Units, TimeSpanParse,
    ::testing::Values(ParseCase{"2 days", 172800 * s}, ParseCase{"1 day", day}, ParseCase{"1.5 hours", 5400 * s},
                      ParseCase{"10 minute", 600 * s}, ParseCase{"-0.25 s", -s / 4}, ParseCase{"3 ms", 3000000000},
                      ParseCase{"7 " + micro + "s", 7000000}, ParseCase{"-1.5 ns", -1500}, ParseCase{"42 ps", 42},
                      ParseCase{"200 days", INT64_MAX}, ParseCase{"-200 days", INT64_MIN},
                      ParseCase{"9223372.036854776 s", INT64_MAX}, ParseCase{"1e300 ms", INT64_MAX},
                      ParseCase{"-1e30 ps", INT64_MIN}, ParseCase{"9223372036854775807 ps", INT64_MAX},
                      ParseCase{"inf ns", INT64_MAX}));

TEST(TimeSpan, FromStringRefusesMalformedText)
{
    // The text must split at blanks into exactly two parts. "2s" gives one; a doubled, leading or
    // trailing blank gives three, as the empty part counts.
    for (const char* text : {"2  s", "2s", " 2 s", "2 s "}) {
        try {
            RTE::TimeSpan::FromString(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const RTE::PostconditionFailed& e) {
            EXPECT_EQ(e.message(), "Postcondition failed: parts.size() == 2") << text;
        }
    }
    try {
        // Unit names are case-sensitive. This text has its two parts and so gets as far as the
        // look-up of the unit.
        RTE::TimeSpan::FromString("1 Hour");
        ADD_FAILURE();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), "Unknown unit - Don't know how to convert the given string '1 Hour' into a TimeSpan.");
    }
    // A number that does not read must not pass as zero.
    for (const char* text : {"x s", " s", "nan s", "1,5 s"})
        EXPECT_THROW(RTE::TimeSpan::FromString(QString::fromLatin1(text)), RTE::InvalidArgumentError) << text;
}

TEST(TimeSpan, ConversionsTruncateTowardZero)
{
    const RTE::TimeSpan span(-1500);
    // -1500 ps is -1.5 ns; rounding down would give -2.
    EXPECT_EQ(span.ToNanoSeconds(), -1);
    EXPECT_DOUBLE_EQ(span.ToNanoSecondsAsDouble(), -1.5);
    EXPECT_EQ(RTE::TimeSpan(-1999999999999).ToSeconds(), -1);
    EXPECT_DOUBLE_EQ(RTE::TimeSpan(2500 * ns).ToMicroSecondsAsDouble(), 2.5);

    RTE::TimeSpan set;
    set.SetMilliSeconds(-3);
    EXPECT_EQ(set.ToPicoSeconds(), -3000000000);
    // A setter replaces the count, so nothing of the -3 ms is left.
    set.SetSeconds(2);
    EXPECT_EQ(set, RTE::PicoSeconds(2 * s));
}

TEST(TimeSpan, Arithmetic)
{
    const RTE::TimeSpan ten(10);
    // 10 * 0.25 is 2.5 and becomes 2; the negative case becomes -2, so the fraction is dropped on
    // both sides of zero.
    EXPECT_EQ((ten * 0.25).ToPicoSeconds(), 2);
    EXPECT_EQ((RTE::TimeSpan(-10) * 0.25).ToPicoSeconds(), -2);
    EXPECT_EQ((ten / 4.0).ToPicoSeconds(), 2);
    EXPECT_DOUBLE_EQ(ten / RTE::TimeSpan(4), 2.5);
    // The remainder takes the sign of the left operand: -7 is -2 * 3 - 1, and 7 is -2 * -3 + 1.
    EXPECT_EQ((RTE::TimeSpan(-7) % RTE::TimeSpan(3)).ToPicoSeconds(), -1);
    EXPECT_EQ((RTE::TimeSpan(7) % RTE::TimeSpan(-3)).ToPicoSeconds(), 1);
    // A plain INT64_MIN % -1 is undefined in C++, because the matching quotient does not fit. The
    // operator has to yield 0 here.
    EXPECT_EQ((RTE::TimeSpan::Minimum() % RTE::TimeSpan(-1)).ToPicoSeconds(), 0);
    EXPECT_THROW(ten % RTE::TimeSpan(), RTE::PreconditionFailed);
    EXPECT_EQ(RTE::TimeSpan(-5).Abs().ToPicoSeconds(), 5);
    EXPECT_LT(RTE::TimeSpan(-5), RTE::TimeSpan(3));

    RTE::TimeSpan sum(5);
    sum += ten;
    sum -= RTE::TimeSpan(1);
    EXPECT_EQ(sum.ToPicoSeconds(), 14);
}

TEST(TimeSpan, OutOfRangeResults)
{
    // Double operators saturate; integer ones wrap like the count.
    EXPECT_EQ(RTE::TimeSpan::Maximum() * 2.0, RTE::TimeSpan::Maximum());
    // -1 / 0.0 is minus infinity and stops at the lower limit. Zero by zero is not a number and
    // has no limit to go to, so it throws.
    EXPECT_EQ(RTE::TimeSpan(-1) / 0.0, RTE::TimeSpan::Minimum());
    EXPECT_THROW(RTE::TimeSpan() / 0.0, RTE::InvalidArgumentError);
    EXPECT_EQ(RTE::TimeSpan::Maximum() + RTE::TimeSpan(1), RTE::TimeSpan::Minimum());
    // The positive counterpart of the minimum does not fit, so Abs() can return a negative span in
    // this one case.
    EXPECT_EQ(RTE::TimeSpan::Minimum().Abs(), RTE::TimeSpan::Minimum());
}

TEST(TimeSpan, TravelsInAVariantUnderItsQualifiedName)
{
    // Looked up by name before this test uses the type itself, so it is found only if it was
    // registered earlier under the qualified name.
    const QMetaType type = QMetaType::fromName("RTE::TimeSpan");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<RTE::TimeSpan>());
    const QVariant value = QVariant::fromValue(RTE::TimeSpan(77));
    EXPECT_EQ(value.value<RTE::TimeSpan>().ToPicoSeconds(), 77);
}

TEST(TimeSpanSettings, WritesClassVersionAndCount)
{
    Storage::SettingsStringBasedDocument document;
    RTE::TimeSpan(-5000000000000000000).SerializeTo(*document.CreateNode("Span"));
    // Compares the whole text, so a change to a name, the version, the tabs or the order of
    // attributes shows here.
    EXPECT_EQ(document.GetContent(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<root>\n"
                                     "\t<Span class=\"RTE::TimeSpan\" version=\"1\">\n"
                                     "\t\t<timespan class=\"int64\" value=\"-5000000000000000000\" />\n"
                                     "\t</Span>\n"
                                     "</root>");

    // Starts at 1 so that a read which leaves the span untouched is noticed.
    RTE::TimeSpan read(1);
    read.DeserializeFrom(*document.GetNode("Span"));
    EXPECT_EQ(read.ToPicoSeconds(), -5000000000000000000);
    EXPECT_FALSE(document.HasReports());
}

struct ReadCase
{
    const char* name;
    const char* node;
    bool reported;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeSpanSettingsRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(TimeSpanSettingsRead, AnyOtherFormReadsAsZero)
{
    Storage::SettingsStringBasedDocument document(QStringLiteral("<?xml version=\"1.0\"?><root>%1</root>")
                                                      .arg(QString::fromLatin1(GetParam().node)));
    // Neither 42 nor the 7 stored in some nodes may remain: a mismatch resets the span instead of
    // keeping the old value or taking the stored one.
    RTE::TimeSpan span(42);
    span.DeserializeFrom(*document.GetNode("Span"));
    EXPECT_EQ(span.ToPicoSeconds(), 0);
    EXPECT_EQ(document.HasReports(), GetParam().reported);
}

// Another version is reported in the document; a foreign class or a missing count gives zero
// without a report.
INSTANTIATE_TEST_SUITE_P(
    Forms, TimeSpanSettingsRead,
    ::testing::Values(
        ReadCase{"OtherVersion",
                 "<Span class=\"RTE::TimeSpan\" version=\"2\"><timespan class=\"int64\" value=\"7\"/></Span>", true},
        ReadCase{"OtherClass", "<Span class=\"Frequency\" version=\"1\"><timespan class=\"int64\" value=\"7\"/></Span>",
                 false},
        ReadCase{"NoCount", "<Span class=\"RTE::TimeSpan\" version=\"1\"/>", false}));

} // namespace

} // namespace time_span_test_file
