/*
 * Checks RTE::TimeStamp, which holds whole seconds since 1970 in UTC and a fraction counted in
 * picoseconds, from 0 to 999999999999. The tests cover construction, arithmetic with
 * RTE::TimeSpan, ordering, and ISO 8601 text in both directions. The fixture pins the process-wide
 * time zone and the default locale, and its Utc() helper builds stamps from calendar fields.
 * Parameterized suites derive from it too, so their cases run under the same settings.
 */
#include "Keel/TimeStamp.h"

#include "Keel/Exception.h"

#include <QLocale>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>

namespace time_stamp_test_file {

namespace {

constexpr std::int64_t s = 1000000000000;

// Local-time results depend on the zone: pin one with a daylight-saving change.
class TimeStampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* tz = std::getenv("TZ"))
            m_savedZone = tz;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the changed TZ; TearDown needs the same call after putting
        // the old value back.
        tzset();
        QLocale::setDefault(QLocale::c());
    }

    void TearDown() override
    {
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static RTE::TimeStamp Utc(int y, int mo, int d, int h, int mi, int sec, std::uint64_t fraction = 0)
    {
        const QDateTime time(QDate(y, mo, d), QTime(h, mi, sec), Qt::UTC);
        // The date-time supplies whole seconds; the fraction is passed on in picoseconds, so s / 4
        // means a quarter of a second.
        return RTE::TimeStamp(time.toSecsSinceEpoch(), fraction);
    }

private:
    // Empty when TZ was not set, in which case TearDown removes the variable.
    std::optional<std::string> m_savedZone;
};

TEST_F(TimeStampTest, DefaultIsTheEpoch)
{
    const RTE::TimeStamp epoch;
    EXPECT_EQ(epoch.GetSecondsSinceEpoch(), 0);
    EXPECT_EQ(epoch.GetSecondsFraction(), 0u);
    EXPECT_EQ(epoch.ToISO8601String(RTE::TimeStamp::UTC), "1970-01-01T00:00:00Z");
}

TEST_F(TimeStampTest, MillisecondsOfADateTimeMoveIntoTheFraction)
{
    const QDateTime time(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC);
    const RTE::TimeStamp stamp(time);
    EXPECT_EQ(stamp.GetSecondsSinceEpoch(), time.toSecsSinceEpoch());
    // 123 ms are 123 * 10^9 ps.
    EXPECT_EQ(stamp.GetSecondsFraction(), 123000000000u);
    EXPECT_EQ(stamp.GetAsQDateTimeWithMsPrecision(), time);
    // Asks for seconds and milliseconds alone, which Berlin's whole-hour offset does not change.
    EXPECT_EQ(stamp.toString(QStringLiteral("ss.zzz")), "00.123");
}

TEST_F(TimeStampTest, ConstructionRefusesAFractionOfASecondOrMore)
{
    try {
        // 10^12 ps is a full second and thus the first value refused; it is not carried into the
        // seconds.
        RTE::TimeStamp(0, 1000000000000u);
        ADD_FAILURE();
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), "fraction value invalid: 1000000000000");
    }
}

struct AddCase
{
    std::uint64_t fraction;
    std::int64_t span;
    // The expected change against the start, not an absolute time.
    std::int64_t seconds;
    std::uint64_t resultFraction;
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.fraction << " + " << c.span;
}

class TimeStampAdd : public TimeStampTest, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(TimeStampAdd, CarriesBetweenFractionAndSeconds)
{
    const std::int64_t start = 1714557600;
    RTE::TimeStamp stamp(start, GetParam().fraction);
    // The sum is formed first and must leave stamp as it was; otherwise += would apply the span a
    // second time.
    const RTE::TimeStamp sum = stamp + RTE::TimeSpan(GetParam().span);
    stamp += RTE::TimeSpan(GetParam().span);
    for (const RTE::TimeStamp& result : {sum, stamp}) {
        EXPECT_EQ(result.GetSecondsSinceEpoch() - start, GetParam().seconds);
        EXPECT_EQ(result.GetSecondsFraction(), GetParam().resultFraction);
    }
}

// The fraction stays non-negative, so a negative result borrows from the seconds: 0.2 s - 1.5 s is
// -1.3 s, held as -2 s and 0.7 s. Likewise 0 - 1 ps gives -1 s and 999999999999 ps. In the other
// direction, 999999999999 + 1 carries to exactly one second with fraction 0.
INSTANTIATE_TEST_SUITE_P(Spans, TimeStampAdd,
                         ::testing::Values(AddCase{s / 5, -3 * s / 2, -2, 7 * s / 10},
                                           AddCase{s / 5, 9 * s / 10, 1, s / 10}, AddCase{0, -1, -1, s - 1},
                                           AddCase{s - 1, 1, 1, 0}, AddCase{5, 7 * s, 7, 5}));

TEST_F(TimeStampTest, DifferenceIsSignedAndRoundTrips)
{
    const RTE::TimeStamp a = Utc(2024, 5, 1, 10, 0, 0, s / 4);
    const RTE::TimeStamp b = Utc(2024, 5, 1, 10, 0, 2, 0);
    // From 10:00:00.25 to 10:00:02 is 1.75 s, or 7 * s / 4. The later stamp has the smaller
    // fraction, so the subtraction has to borrow.
    EXPECT_EQ((b - a).ToPicoSeconds(), 7 * s / 4);
    EXPECT_EQ((a - b).ToPicoSeconds(), -7 * s / 4);
    EXPECT_EQ(a.GetTimeSpanTo(b).ToPicoSeconds(), 7 * s / 4);
    EXPECT_EQ(a + (b - a), b);
}

TEST_F(TimeStampTest, DifferenceBeyondTheSpanRangeIsRefused)
{
    const RTE::TimeStamp a = Utc(2024, 1, 1, 0, 0, 0);
    const RTE::TimeStamp b = Utc(2024, 7, 19, 0, 0, 0); // 200 days later
    // A span reaches about 106.75 days either way, so 200 days fit in neither direction. Both
    // orders are tried, one for each limit, and the result is refused rather than wrapped.
    for (const auto& [x, y] : {std::pair(a, b), std::pair(b, a)}) {
        try {
            (void)(x - y);
            ADD_FAILURE();
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), "time span overflow");
        }
    }
}

TEST_F(TimeStampTest, OrderUsesSecondsThenFraction)
{
    const RTE::TimeStamp early = Utc(2024, 5, 1, 10, 0, 0, 2);
    const RTE::TimeStamp late = Utc(2024, 5, 1, 10, 0, 0, 3);
    // Its fraction is 0, smaller than that of late, so comparing fractions before seconds would
    // put the two in the wrong order.
    const RTE::TimeStamp next = Utc(2024, 5, 1, 10, 0, 1, 0);
    EXPECT_LT(early, late);
    EXPECT_GT(next, late);
    EXPECT_LE(early, early);
    EXPECT_GE(next, early);
    EXPECT_NE(early, late);
    // The same instant in another zone is the same stamp.
    EXPECT_EQ(RTE::TimeStamp::FromISO8601String("2024-05-01T12:00:00,000000000002+02:00"), early);
}

struct ReadCase
{
    QString text;
    QString utc; // the instant at whole seconds, written in UTC
    std::uint64_t fraction;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.text.toStdString();
}

class TimeStampRead : public TimeStampTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(TimeStampRead, ReadsTheCommaFraction)
{
    const RTE::TimeStamp stamp = RTE::TimeStamp::FromISO8601String(GetParam().text);
    EXPECT_EQ(stamp.GetSecondsFraction(), GetParam().fraction);
    // The fraction is set to 0 first, since ToISO8601String would otherwise append it and the text
    // would not match the whole-second form.
    EXPECT_EQ(RTE::TimeStamp(stamp.GetSecondsSinceEpoch(), 0).ToISO8601String(RTE::TimeStamp::UTC), GetParam().utc);
}

// Digits after the comma are decimal places, not a count: ",25" is filled up to twelve digits and
// gives 250000000000. A point works as well, and a comma without digits reads as 0. The offset
// behind the fraction still applies, so 10:00:00,5-03:30 is 13:30 UTC. The largest fraction must
// not round up into the next second.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeStampRead,
    ::testing::Values(ReadCase{"2024-05-01T10:00:00,25Z", "2024-05-01T10:00:00Z", 250000000000},
                      ReadCase{"2024-05-01T10:00:00,25+02:00", "2024-05-01T08:00:00Z", 250000000000},
                      ReadCase{"2024-05-01T10:00:00,5-03:30", "2024-05-01T13:30:00Z", 500000000000},
                      ReadCase{"2024-05-01T10:00:00.250Z", "2024-05-01T10:00:00Z", 250000000000},
                      ReadCase{"2024-05-01T10:00:00,000000000001Z", "2024-05-01T10:00:00Z", 1},
                      ReadCase{"2024-05-01T10:00:00,1Z", "2024-05-01T10:00:00Z", 100000000000},
                      ReadCase{"2024-05-01T10:00:00,999999999999Z", "2024-05-01T10:00:00Z", 999999999999},
                      ReadCase{"2024-05-01T10:00:00,Z", "2024-05-01T10:00:00Z", 0}));

TEST_F(TimeStampTest, UnreadableFractionsAreRefused)
{
    // The three texts fail for different reasons, told apart by the message: a character that is
    // no digit, thirteen digits where twelve is the finest resolution, and a fraction without a
    // readable date.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"2024-05-01T10:00:00,2x5Z", "fraction extraction failed."},
        {"2024-05-01T10:00:00,1234567890123Z", "fraction value invalid: 1234567890123"},
        {"no date,5", "fractional part of the second: "},
    };
    for (const auto& c : cases) {
        try {
            RTE::TimeStamp::FromISO8601String(QString::fromLatin1(c.text));
            ADD_FAILURE() << c.text;
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.text;
        }
    }
}

// Stamps are made inside the test: a local date-time follows the zone in force.
struct WriteCase
{
    std::int64_t seconds;
    std::uint64_t fraction;
    RTE::TimeStamp::E_Timezone zone;
    QString text;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.text.toStdString();
}

class TimeStampWrite : public TimeStampTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(TimeStampWrite, WritesAndReadsBack)
{
    const RTE::TimeStamp stamp(GetParam().seconds, GetParam().fraction);
    // Trailing zeros are dropped and leading ones kept: 250000000000 is written ",25", while 1
    // needs all twelve places. With a fraction of 0 the comma goes too.
    EXPECT_EQ(stamp.ToISO8601String(GetParam().zone), GetParam().text);
    // In Berlin, 02:30 on 27 October 2024 happens twice. The offset in the text picks the second
    // one, so even that case reads back to the same stamp.
    EXPECT_EQ(RTE::TimeStamp::FromISO8601String(GetParam().text), stamp);
}

// 1714557600 is 2024-05-01T10:00:00Z; 1729992600 is 2024-10-27T01:30:00Z, half an hour
// after Berlin went back from +02:00 to +01:00.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeStampWrite,
    ::testing::Values(WriteCase{1714557600, 0, RTE::TimeStamp::UTC, "2024-05-01T10:00:00Z"},
                      WriteCase{1714557600, 1, RTE::TimeStamp::UTC,
                                "2024-05-01T10:00:00,000000000001Z"},
                      WriteCase{1714557600, 250000000000, RTE::TimeStamp::UTC,
                                "2024-05-01T10:00:00,25Z"},
                      WriteCase{1714557600, 250000000000, RTE::TimeStamp::Local,
                                "2024-05-01T12:00:00,25+02:00"},
                      WriteCase{1729992600, 0, RTE::TimeStamp::Local, "2024-10-27T02:30:00+01:00"},
                      WriteCase{1729992600, 5, RTE::TimeStamp::Local,
                                "2024-10-27T02:30:00,000000000005+01:00"}));

TEST_F(TimeStampTest, StreamWritesUtc)
{
    std::ostringstream out;
    out << Utc(2024, 5, 1, 10, 0, 0, s / 2);
    // The stream takes no zone; local time would show 12:00:00 with +02:00 under the fixture's
    // zone.
    EXPECT_EQ(out.str(), "2024-05-01T10:00:00,5Z");
}

} // namespace

} // namespace time_stamp_test_file
