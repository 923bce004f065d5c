/*
 * Keeps an instant as a date-time at a whole second plus a fraction of 0 to 10^12 - 1 picoseconds.
 * Comparison, addition and the ISO text all rely on that split, so code that sets the two members
 * directly calls CheckIntegrity afterwards or derives both from one date-time. AddTimeSpan carries
 * between the two parts, and subtraction uses it to prove its own result. The ISO functions let Qt
 * handle the whole seconds and move the fraction in or out of the text themselves.
 */
#include "Keel/TimeStamp.h"

#include "Keel/Exception.h"
#include "Keel/StringLatin1.h"

namespace RTE {

namespace {

constexpr std::int64_t psPerSecond = 1000000000000;
constexpr std::int64_t psPerMillisecond = 1000000000;
// One second is 10^12 ps, so twelve decimal digits hold a fraction exactly.
constexpr qsizetype fractionDigits = 12;

const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);

// Position of the zone designator: the first "Z", else the first "+", else the
// last "-"; a position before the "T" does not count.
qsizetype DesignatorPosition(const QString& text)
{
    // The last "-" is taken because the date has dashes too. In "2024-05-01T10:00:00" it is at 7,
    // before the "T" at 10, so there is no designator; with "-05:00" appended it is at 19.
    qsizetype position = text.indexOf(QLatin1Char('Z'));
    if (position < 0)
        position = text.indexOf(QLatin1Char('+'));
    if (position < 0)
        position = text.lastIndexOf(QLatin1Char('-'));
    if (position >= 0 && position < text.indexOf(QLatin1Char('T')))
        return -1;
    return position;
}

TimeSpan Difference(const TimeStamp& b, const TimeStamp& a, const QDateTime& bTime, const QDateTime& aTime)
{
    // Not negative, since the caller passes the later stamp as b. From 8 s + 9e11 ps to 10 s +
    // 2e11 ps the sum is 2e11 + 2e12 - 9e11 = 1.3e12 ps.
    const auto seconds = static_cast<std::uint64_t>(aTime.secsTo(bTime));
    // Wrapping arithmetic: an overflow is caught by the round trip below.
    const auto ps = static_cast<std::int64_t>(b.GetSecondsFraction() + seconds * static_cast<std::uint64_t>(psPerSecond) -
                                              a.GetSecondsFraction());
    const TimeSpan span(ps);
    // A count that wrapped would lead from a to some other instant, so adding it back exposes the
    // overflow.
    const TimeStamp back = a + span;
    RTE_VERIFY(back == b, QStringLiteral("time span overflow"));
    return span;
}

} // namespace

TimeStamp::TimeStamp() : m_dateTime(epoch) {}

TimeStamp::TimeStamp(const QDateTime& dateTime) : m_dateTime(dateTime)
{
    // An invalid date-time has no usable millisecond field, so it counts as zero.
    const int milliseconds = dateTime.isValid() ? dateTime.time().msec() : 0;
    m_dateTime = dateTime.addMSecs(-milliseconds);
    m_fraction = static_cast<std::uint64_t>(milliseconds) * psPerMillisecond;
}

TimeStamp::TimeStamp(std::int64_t secondsSinceEpoch, std::uint64_t fraction)
    : m_dateTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)), m_fraction(fraction)
{
    CheckIntegrity();
}

TimeStamp TimeStamp::Now()
{
    return TimeStamp(QDateTime::currentDateTime());
}

std::int64_t TimeStamp::GetSecondsSinceEpoch() const
{
    return m_dateTime.toSecsSinceEpoch();
}

QDateTime TimeStamp::GetAsQDateTimeWithMsPrecision() const
{
    // Truncates below a millisecond; as the fraction stays under one second, this adds at most 999
    // ms and never reaches the next second.
    return m_dateTime.addMSecs(static_cast<qint64>(m_fraction / psPerMillisecond));
}

QString TimeStamp::toString(const QString& format) const
{
    return GetAsQDateTimeWithMsPrecision().toString(format);
}

QString TimeStamp::toString(Qt::DateFormat format) const
{
    return GetAsQDateTimeWithMsPrecision().toString(format);
}

TimeStamp TimeStamp::operator+(const TimeSpan& span) const
{
    TimeStamp result(*this);
    result.AddTimeSpan(span);
    return result;
}

TimeStamp& TimeStamp::operator+=(const TimeSpan& span)
{
    AddTimeSpan(span);
    return *this;
}

void TimeStamp::AddTimeSpan(const TimeSpan& span)
{
    // Division and remainder both truncate toward zero, so a negative span leaves a negative
    // remainder. Adding -1.5 s to a fraction of 2e11 moves the date-time by -1 s and gives r =
    // -5e11 + 2e11 = -3e11; the borrow below takes another second and leaves 7e11.
    const std::int64_t p = span.ToPicoSeconds();
    m_dateTime = m_dateTime.addSecs(p / psPerSecond);
    std::int64_t r = p % psPerSecond + static_cast<std::int64_t>(m_fraction);
    // Only a positive sum can carry here: r lies above -10^12 and below 2 * 10^12.
    if (r / psPerSecond != 0) {
        m_dateTime = m_dateTime.addSecs(r / psPerSecond);
        r %= psPerSecond;
    }
    if (r < 0) {
        m_dateTime = m_dateTime.addSecs(-1);
        r += psPerSecond;
    }
    m_fraction = static_cast<std::uint64_t>(r);
    CheckIntegrity();
}

TimeSpan TimeStamp::operator-(const TimeStamp& other) const
{
    // Difference needs the later stamp first, so the operands are swapped and the result is
    // negated.
    if (*this < other)
        return TimeSpan() - Difference(other, *this, other.m_dateTime, m_dateTime);
    return Difference(*this, other, m_dateTime, other.m_dateTime);
}

TimeSpan TimeStamp::GetTimeSpanTo(const TimeStamp& other) const
{
    return other - *this;
}

bool TimeStamp::operator==(const TimeStamp& other) const
{
    return m_dateTime == other.m_dateTime && m_fraction == other.m_fraction;
}

bool TimeStamp::operator<(const TimeStamp& other) const
{
    // The fractions decide only within the same second, which is valid because a fraction never
    // amounts to a full second.
    if (m_dateTime != other.m_dateTime)
        return m_dateTime < other.m_dateTime;
    return m_fraction < other.m_fraction;
}

bool TimeStamp::operator>(const TimeStamp& other) const
{
    if (m_dateTime != other.m_dateTime)
        return m_dateTime > other.m_dateTime;
    return m_fraction > other.m_fraction;
}

QString TimeStamp::ToISO8601String(const E_Timezone& zone) const
{
    QString text;
    if (zone == UTC) {
        text = m_dateTime.toUTC().toString(Qt::ISODate);
    } else {
        // The offset in force at this very instant, so the text names the same instant.
        const QDateTime local = m_dateTime.toLocalTime();
        // Qt writes no offset for a date-time in plain local time; the fixed-offset form makes it
        // part of the text.
        text = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    }
    if (m_fraction == 0)
        return text;

    // The leading zeros give each digit its decimal place: 5000 ps becomes "000000005000" and then
    // "000000005". The fraction is not zero here, so the loop leaves at least one digit.
    QString digits = (QString(fractionDigits, QLatin1Char('0')) + QString::number(m_fraction)).right(fractionDigits);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const qsizetype position = DesignatorPosition(text);
    if (position < 0)
        return text + QLatin1Char(',') + digits;
    return text.left(position) + QLatin1Char(',') + digits + text.mid(position);
}

TimeStamp TimeStamp::FromISO8601String(const QString& text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return TimeStamp(QDateTime::fromString(text, Qt::ISODate));

    const qsizetype designator = DesignatorPosition(text);
    // The digits run up to a designator behind the comma, or to the end of the text. What is left
    // for Qt is the text with comma and digits cut out.
    const qsizetype end = designator > comma ? designator : text.size();
    QString digits = text.mid(comma + 1, end - comma - 1);
    const QString withoutFraction = text.left(comma) + text.mid(end);
    // Padding on the right turns decimals into picoseconds: "25" becomes 250000000000. An empty
    // fraction becomes twelve zeros and reads as 0.
    if (digits.size() < fractionDigits)
        digits += QString(fractionDigits - digits.size(), QLatin1Char('0'));

    bool ok = false;
    const qulonglong fraction = digits.toULongLong(&ok);
    RTE_VERIFY(ok, QStringLiteral("fraction extraction failed."));

    TimeStamp stamp;
    stamp.m_dateTime = QDateTime::fromString(withoutFraction, Qt::ISODate);
    stamp.m_fraction = fraction;
    // Also refuses a date that Qt could not read, since an invalid date-time formats as an empty
    // text and not as "0".
    stamp.CheckIntegrity();
    return stamp;
}

void TimeStamp::CheckIntegrity() const
{
    const QString milliseconds = m_dateTime.toString(QStringLiteral("z"));
    RTE_VERIFY(milliseconds == u"0", QStringLiteral("fractional part of the second: ") + milliseconds);
    RTE_VERIFY(m_fraction < static_cast<std::uint64_t>(psPerSecond),
               QStringLiteral("fraction value invalid: ") + QString::number(m_fraction));
}

std::ostream& operator<<(std::ostream& stream, const TimeStamp& stamp)
{
    return stream << String::ToLatin1String(stamp.ToISO8601String(TimeStamp::UTC));
}

} // namespace RTE
