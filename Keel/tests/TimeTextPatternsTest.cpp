/*
 * Runs the duration patterns over short texts and compares what their capture groups yield. A
 * table row names a pattern, a text and the expected groups, and one parameterised test body takes
 * matching and refused texts alike. The rows show that a minutes field of 60 or a seconds field of
 * 61 is refused, while sign, fraction and unit may be absent.
 */
#include "Keel/TimeTextPatterns.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace time_text_patterns_test_file {

namespace {

struct PatternCase
{
    const QRegularExpression* pattern;
    const char* text;
    QStringList groups; // empty: no match
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TimeTextPattern : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(TimeTextPattern, MatchesWholeTextsOnly)
{
    const QRegularExpressionMatch match = GetParam().pattern->match(QString::fromLatin1(GetParam().text));
    ASSERT_EQ(match.hasMatch(), !GetParam().groups.isEmpty());
    QStringList groups;
    // Group 0 is the whole match, so counting starts at 1. An optional group that took no part
    // gives a null string, which compares equal to the expected empty one.
    for (qsizetype i = 1; i <= GetParam().groups.size(); ++i)
        groups << match.captured(static_cast<int>(i));
    EXPECT_EQ(groups, GetParam().groups);
}

using namespace RTE::TimeTextPatterns;

INSTANTIATE_TEST_SUITE_P(
    Durations, TimeTextPattern,
    ::testing::Values(PatternCase{&hours, "1:02:03.5 h", {"", "1", "02", "03", ".5", " h"}},
                      PatternCase{&hours, "-10:59:59", {"-", "10", "59", "59", "", ""}},
                      PatternCase{&hours, "1:60:00", {}}, PatternCase{&hours, "1:02:03 min", {}},
                      PatternCase{&minutes, "-2:30", {"-", "2", "30", "", ""}},
                      PatternCase{&minutes, "12:30.25min", {"", "12", "30", ".25", "min"}},
                      PatternCase{&minutes, "2:61", {}},
                      PatternCase{&numberAndUnit, "250 us", {"", "250", "", "us"}},
                      PatternCase{&numberAndUnit, "+.5ms", {"+", "", ".5", "ms"}},
                      PatternCase{&numberAndUnit, "5 parsecs", {"", "5", "", "parsecs"}}));

TEST(TimeTextPatterns, Placeholder)
{
    EXPECT_EQ(placeholder, QStringLiteral("- - - -"));
}

} // namespace

} // namespace time_text_patterns_test_file
