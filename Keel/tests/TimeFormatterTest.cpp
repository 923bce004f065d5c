/*
 * Checks the conversion between date-times and text, and the wording of durations given in
 * milliseconds. Reading goes through fromAny, which signals failure by an invalid date-time; the
 * writing functions take either a date-time or a text. Results in local time depend on the TZ
 * variable, which is shared by the whole process, so tests that need a certain zone hold a
 * ScopedTimeZone while they run.
 */
#include "QStringPrinter.h"

#include "Keel/NumberFormatter.h"
#include "Keel/TimeFormatter.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace time_formatter_test_file {

namespace {

using Common::TimeFormatter;

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A time zone given by its POSIX rule, so the tests need no zone database; the zone the tests
// run in comes back afterwards.
class ScopedTimeZone
{
public:
    // The old value is saved before TZ is overwritten. m_wasSet is kept as well, so that the
    // destructor can remove a variable that did not exist instead of leaving it set to nothing.
    explicit ScopedTimeZone(const char* rule) : m_saved(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", rule);
        // The C library keeps the zone it has worked out; tzset() makes it read TZ again, here and
        // after the restore.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_wasSet;
};

// No zone is given, so this is ten o'clock local time.
const QDateTime mayDay(QDate(2024, 5, 1), QTime(10, 0, 0));

TEST(TimeFormatter, ReadsTheAcceptedForms)
{
    // Long forms end in the zone's abbreviation, which Qt reads back for UTC only.
    const ScopedTimeZone zone("UTC0");
    const QLocale english(QLocale::English, QLocale::Germany);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    struct Case
    {
        QString text;
        QDateTime expected;
    };
    // The second case has an offset of 7200 s: 10:00:00.250 at +02:00 is 08:00:00.250 UTC. Texts
    // without a zone are taken as local time.
    const Case cases[] = {
        {q("2024-05-01T10:00:00Z"), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)},
        {q("2024-05-01T10:00:00.250+02:00"),
         QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::OffsetFromUTC, 7200)},
        {q("2024-05-01T10:00:00"), mayDay},
        {q("01.05.2024 10:00:00"), mayDay},
        {english.toString(mayDay, q("ddd MMM dd, yyyy HH:mm:ss")), mayDay},
        {german.toString(mayDay, q("ddd MMM dd, yyyy HH:mm:ss")), mayDay},
        {english.toString(mayDay, q("ddd MMM dd HH:mm:ss yyyy")), mayDay},
        {german.toString(mayDay, q("ddd MMM dd HH:mm:ss yyyy")), mayDay},
        {q("Wed May 1 10:00:00 2024"), mayDay},
        {mayDay.toString(Qt::TextDate), mayDay},
        {QLocale::system().toString(mayDay, QLocale::LongFormat), mayDay},
        {french.toString(mayDay, QLocale::LongFormat), mayDay},
    };
    for (const Case& c : cases) {
        const QDateTime read = TimeFormatter::fromAny(c.text);
        EXPECT_TRUE(read.isValid()) << c.text.toStdString();
        // QDateTime compares instants, so this does not check whether the result is held as UTC,
        // local time or an offset.
        EXPECT_EQ(read, c.expected) << c.text.toStdString() << " read as " << read.toString(Qt::ISODateWithMs).toStdString();
    }
    for (const char* unreadable : {"", "garbage", "32.13.2024 10:00:00", "2024-05-01T25:00:00"})
        EXPECT_FALSE(TimeFormatter::fromAny(q(unreadable)).isValid()) << unreadable;
}

TEST(TimeFormatter, TwoDigitYearsOfTheTextFormAreThisCentury)
{
    // 1 May was a Thursday in 1924 but a Wednesday in 2024. The weekday thus fits the older year,
    // and the result must still be 2024.
    const QDateTime read = TimeFormatter::fromAny(q("Thu May 1 10:00:00 24"));
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.date().year(), 2024);
}

TEST(TimeFormatter, IsoTextCarriesTheLocalOffset)
{
    // POSIX rules count the offset westward, so CET-1 is one hour ahead of UTC. Summer time runs
    // from the last Sunday in March to the last Sunday in October, hence +02:00 for May and +01:00
    // for January below.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(TimeFormatter::toISOFormat(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)),
              q("2024-05-01T10:00:00+02:00"));
    EXPECT_EQ(TimeFormatter::toISOFormat(QDateTime(QDate(2024, 1, 15), QTime(8, 0), Qt::UTC)),
              q("2024-01-15T09:00:00+01:00"));
    EXPECT_EQ(TimeFormatter::toISOFormat(q("01.05.2024 10:00:00")), q("2024-05-01T10:00:00+02:00"));
    // 10:00 at -04:00 is 14:00 UTC, which is 16:00 in the pinned summer time.
    EXPECT_EQ(TimeFormatter::toISOFormat(q("2024-05-01T10:00:00-04:00")), q("2024-05-01T16:00:00+02:00"));
    EXPECT_EQ(TimeFormatter::toISOFormat(QDateTime()), QString());
    EXPECT_EQ(TimeFormatter::toISOFormat(q("garbage")), QString());
}

TEST(TimeFormatter, SystemText)
{
    const QDateTime utc(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    // No zone or locale is pinned here; the expected text is built from the same system settings
    // and so holds on any machine.
    EXPECT_EQ(TimeFormatter::toSysFormat(utc), QLocale::system().toString(utc.toLocalTime(), QLocale::ShortFormat));
    EXPECT_EQ(TimeFormatter::toSysFormat(q("2024-05-01T08:00:00Z")), TimeFormatter::toSysFormat(utc));
    EXPECT_EQ(TimeFormatter::toSysFormat(QDateTime()), q("N/A"));
    EXPECT_EQ(TimeFormatter::toSysFormat(QString()), q("N/A"));
    // Unreadable text comes back unchanged, whereas toISOFormat gives an empty string for it.
    EXPECT_EQ(TimeFormatter::toSysFormat(q("not a time")), q("not a time"));
}

TEST(TimeFormatter, DurationScales)
{
    struct Case
    {
        double ms;
        bool withUnit;
        QString text;
        const char* label;
    };
    // 90061001 ms is 86400000 + 3600000 + 60000 + 1001, one day and 01:01:01.001. The word for
    // days stays even without the unit flag. 59999.9 is cut, not rounded, or it would show sixty
    // seconds. Negative values fall into the millisecond scale whatever their size here.
    const Case cases[] = {
        {90061001, true, q("1 day, 01:01:01.001"), "day"},
        {2 * 86400000.0 + 5, false, q("2 days, 00:00:00.005"), "day"},
        {3661001, true, q("01:01:01.001 hours"), "h"},
        {3661001, false, q("01:01:01.001"), "h"},
        {61500, true, q("01:01.500 minutes"), "min"},
        {60000, false, q("01:00.000"), "min"},
        {59999.9, true, q("59.999 seconds"), "s"},
        {1500, true, q("1.500 seconds"), "s"},
        {250, false, Common::NumberFormatter(3, -3, 5, false).NumberToString(250), "ms"},
        {250, true, Common::NumberFormatter(3, -3, 5, false).NumberToString(250) + q(" milliseconds"), "ms"},
        {-5, false, Common::NumberFormatter(3, -3, 5, false).NumberToString(-5), "ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeFormatter::timeFormatted(c.ms, c.withUnit), c.text) << c.ms;
        EXPECT_EQ(TimeFormatter::labelForTime(c.ms), c.label) << c.ms;
    }
    // Durations beyond any count of days still give a text.
    EXPECT_TRUE(TimeFormatter::timeFormatted(1e300, true).contains(q(" days, ")));
    // An infinite duration shows in the day count, while the clock part must be plain zeros.
    EXPECT_EQ(TimeFormatter::timeFormatted(std::numeric_limits<double>::infinity(), false), q("inf days, 00:00:00.000"));
}

} // namespace

} // namespace time_formatter_test_file
