/*
 * Checks the free functions that keep acquisition times as attributes: time lists under
 * "Acq.Time", "AcqTimeList" or "AcqTime", a series time stored as text in "AcqTimeSeries", and the
 * frame interval in "FrameDt". Each test fills an attribute set, partly through the writers and
 * partly with raw values in older forms, and then asks the readers what they make of it. The
 * readers combine the entries: the absolute time is the first stored time plus the series time, in
 * microseconds. The later tests cover intervals between two sets, removal, time stamps, and the
 * frame interval in differential mode.
 */
#include "Tessera/AcquisitionTimes.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/GetTimeValueFromAttributes.h"

#include "Keel/Exception.h"
#include "Keel/tests/ProcessLocale.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace acquisition_times_test_file {

using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;

namespace {

// Reads the series as std::string so that the comparison sees the stored bytes, among them 0xB5
// for the micro sign, and not a decoded QString.
std::string seriesText(const AttributesContainer& set)
{
    return set.attributeValue("AcqTimeSeries").value<std::string>();
}

// Builds a set through the writers. An empty list still creates "Acq.Time", which the interval
// tests use to tell an empty list from an absent one.
AttributesContainer acquired(std::vector<double> times, double series)
{
    AttributesContainer set;
    DataObjects::SetMultiAcqTimes(set, std::move(times));
    DataObjects::SetAcqTimeSeries(set, series);
    return set;
}

TEST(AcqTimes, FirstStoredTimeAndTheSeriesGiveTheAbsoluteTime)
{
    AttributesContainer set;
    // The list is out of order on purpose: GetAcqTime returns the first stored element, 5, while
    // GetMultiAcqTimes returns the sorted list {3, 5}.
    set.setAttributeValue("Acq.Time", std::vector<double>{5, 3});
    // The hex escape ends before the "s", which is no hex digit, so this is the byte 0xB5 followed
    // by a letter.
    set.setAttributeValue("AcqTimeSeries", std::string("100.000 \xb5s"));
    EXPECT_EQ(DataObjects::GetAcqTime(set), 5.0);
    EXPECT_EQ(DataObjects::GetAcqTimeSeries(set), 100.0);
    // 5 + 100 = 105 microseconds, which the next two readers scale by 1e6 to picoseconds and by
    // 1e-6 to seconds.
    EXPECT_EQ(DataObjects::GetAbsoluteTime(set), 105.0);
    EXPECT_DOUBLE_EQ(DataObjects::getAbsoluteTime_picoSec(set), 105e6);
    EXPECT_DOUBLE_EQ(DataObjects::getAbsoluteTime_sec(set), 0.000105);
    EXPECT_EQ(DataObjects::GetMultiAcqTimes(set), (std::vector<double>{3, 5}));
    EXPECT_TRUE(DataObjects::HasAbsoluteTime(set));
}

TEST(AcqTimes, SeriesTextBytesAreFixedWhateverTheLocale)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        // Declared outside the "if" so that the comma locale stays in force for the writes and the
        // reads of this pass and ends with it.
        std::unique_ptr<GlobalLocaleGuard> locale;
        // std::locale counts the references to a facet, so the plain new has no matching delete
        // here.
        if (comma)
            locale = std::make_unique<GlobalLocaleGuard>(std::locale(std::locale::classic(), new GermanPunctuation));
        AttributesContainer set;
        DataObjects::SetAcqTimeSeries(set, 12.5);
        EXPECT_EQ(set.attributeValue("AcqTimeSeries").GetType(), AttributeValue::String);
        // Spelled byte by byte, the expected text does not depend on the encoding of this source
        // file: "12.500 ", then 0xB5 and "s".
        EXPECT_EQ(seriesText(set), std::string("\x31\x32\x2e\x35\x30\x30\x20\xb5\x73"));
        EXPECT_EQ(set.attributeValue("AcqTimeSeries").value<QString>(), QStringLiteral("12.500 \u00b5s"));
        EXPECT_EQ(DataObjects::GetAcqTimeSeries(set), 12.5);
        // A value above 1000 would show a digit grouping taken from the locale; the text must stay
        // "1234.500" with three decimals.
        DataObjects::SetAcqTimeSeries(set, 1234.5);
        EXPECT_EQ(seriesText(set), "1234.500 \xb5s");

        // Numbers parted by colons are read with a decimal point under both locales, and the
        // leading blank is skipped.
        set.setAttributeValue("AcqTime", std::string(" 1.5:2.25"));
        EXPECT_EQ(DataObjects::GetMultiAcqTimes(set), (std::vector<double>{1.5, 2.25}));

        // Unlike the series time, the interval is not padded to three decimals: 0.1 is written as
        // "0.1", not "0.100".
        DataObjects::SetFrameDt(set, 0.1);
        EXPECT_EQ(set.attributeValue("FrameDt").value<QString>(), QStringLiteral("0.1 \u00b5s"));
        EXPECT_EQ(DataObjects::GetFrameDt(set), 0.1);
    }
}

TEST(AcqTimes, NullAndInvalidSeries)
{
    AttributesContainer set;
    // A null time is a real zero: the series counts as present and the absolute time is 0, in
    // contrast to the invalid state below.
    DataObjects::SetAcqTimeNull(set);
    EXPECT_TRUE(DataObjects::HasAcqTimeSeries(set));
    EXPECT_EQ(DataObjects::GetAbsoluteTime(set), 0.0);
    EXPECT_EQ(seriesText(set), "0.000 \xb5s");

    // Invalidating replaces the series number with a marker text but leaves the acquisition time,
    // so HasAcqTime stays true while HasAbsoluteTime turns false.
    DataObjects::SetAcqTimeInvalid(set);
    EXPECT_EQ(seriesText(set), "no acquisition time series value");
    EXPECT_FALSE(DataObjects::HasAcqTimeSeries(set));
    EXPECT_FALSE(DataObjects::HasAbsoluteTime(set));
    EXPECT_TRUE(DataObjects::HasAcqTime(set));
    // The marker reads as 0 without an exception, so a caller must ask HasAcqTimeSeries to tell it
    // from a true zero.
    EXPECT_EQ(DataObjects::GetAcqTimeSeries(set), 0.0);

    // The marker is compared as a text value, whichever string type wrote it.
    set.setAttributeValue("AcqTimeSeries", QStringLiteral("no acquisition time series value"));
    EXPECT_FALSE(DataObjects::HasAcqTimeSeries(set));
    // One trailing blank is enough to make this an ordinary text: the marker is matched exactly,
    // without trimming.
    set.setAttributeValue("AcqTimeSeries", QStringLiteral("no acquisition time series value "));
    EXPECT_TRUE(DataObjects::HasAcqTimeSeries(set));
}

struct MultiCase
{
    const char* label;
    // Attributes to store before the call, as name and value; an empty list stands for a set
    // without times.
    std::vector<std::pair<std::string, AttributeValue>> attributes;
    std::vector<double> times;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of a raw dump
// of the struct.
void PrintTo(const MultiCase& c, std::ostream* os)
{
    *os << c.label;
}

class MultiAcqTimes : public ::testing::TestWithParam<MultiCase>
{
};

// Compares the whole vector, so the order and the dropping of repeats are checked together with
// the choice of source.
TEST_P(MultiAcqTimes, SourcesInOrder)
{
    AttributesContainer set;
    for (const auto& [name, value] : GetParam().attributes)
        set.setAttributeValue(name, value);
    EXPECT_EQ(DataObjects::GetMultiAcqTimes(set), GetParam().times);
}

// A usable "Acq.Time" wins over "AcqTime", and an empty list of doubles there ends the search with
// no times. A list of int is passed over in favour of the next source. Results come sorted without
// repeats: "10:20:10" gives {10, 20}. In "3 us:x:1e1" the unit is dropped, "x" reads as 0 and 1e1
// as 10, hence {0, 3, 10}. An empty piece before a colon reads as 0, but nothing is added after a
// trailing colon.
const std::vector<MultiCase> multiCases = {
    {"Nothing", {}, {}},
    {"OldestTextSortedWithoutRepeats", {{"AcqTime", "10:20:10"}}, {10, 20}},
    {"OldestTextOnePiece", {{"AcqTime", "7.5"}}, {7.5}},
    {"OldestTextLeadingColon", {{"AcqTime", ":4"}}, {0, 4}},
    {"OldestTextTrailingColon", {{"AcqTime", "4:"}}, {4}},
    {"OldestTextEmpty", {{"AcqTime", ""}}, {}},
    {"OldestTextWithUnits", {{"AcqTime", "3 us:x:1e1"}}, {0, 3, 10}},
    {"OldestNumber", {{"AcqTime", 2.5}}, {2.5}},
    {"ScalarAcqTime", {{"Acq.Time", "6"}, {"AcqTime", "1"}}, {6}},
    {"EmptyListStops", {{"Acq.Time", std::vector<double>{}}, {"AcqTime", "1"}}, {}},
    {"OtherListKindFallsThrough", {{"Acq.Time", std::vector<int>{9}}, {"AcqTimeList", std::vector<float>{2.5f, 1.5f}}}, {1.5, 2.5}},
    {"DoubleTimeList", {{"AcqTimeList", std::vector<double>{4, 4}}}, {4}},
    {"IntTimeListFallsToOldest", {{"AcqTimeList", std::vector<int>{4}}, {"AcqTime", "8"}}, {8}},
};

// The labels become test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MultiAcqTimes, ::testing::ValuesIn(multiCases),
                         [](const ::testing::TestParamInfo<MultiCase>& info) { return info.param.label; });

TEST(AcqTimes, AcqTimeFallsBackToTheOldestFormAndNamesItWhenMissing)
{
    AttributesContainer set;
    // GetAcqTime passes over an empty list and goes on to "AcqTime", where GetMultiAcqTimes would
    // stop and return nothing.
    set.setAttributeValue("Acq.Time", std::vector<double>{});
    set.setAttributeValue("AcqTime", "10:20:10");
    EXPECT_EQ(DataObjects::GetAcqTime(set), 10.0);

    set.remove("AcqTime");
    try {
        DataObjects::GetAcqTime(set);
        FAIL() << "no acquisition time, yet a value";
    } catch (const RTE::Exception& e) {
        // The message names the last source tried, although "Acq.Time" still exists here as an
        // empty list.
        EXPECT_EQ(e.message(), QStringLiteral("Attribute with the name AcqTime does not exist in the attribute set."));
    }
    // "AcqTimeList" counts for neither test nor reading.
    set.setAttributeValue("AcqTimeList", std::vector<float>{1});
    // This leaves "AcqTimeList" as the sole entry, which GetMultiAcqTimes would still read but
    // HasAcqTime ignores.
    set.remove("Acq.Time");
    EXPECT_FALSE(DataObjects::HasAcqTime(set));
}

TEST(AcqTimes, IntervalBetweenTwoSets)
{
    const AttributesContainer a = acquired({0, 50}, 1000);
    const AttributesContainer b = acquired({0}, 2000);
    // The interval runs from the end of the first set to the start of the second: (2000 + 0) -
    // (1000 + 50) = 950. Swapped, it is (1000 + 0) - (2000 + 0) = -1000, so the sign is kept.
    EXPECT_EQ(DataObjects::GetDtFromAttributesInMicroSeconds(a, b), 950.0);
    EXPECT_EQ(DataObjects::GetDtFromAttributesInMicroSeconds(b, a), -1000.0);
}

TEST(AcqTimes, IntervalRefusesSetsWithoutTimes)
{
    const AttributesContainer a = acquired({0, 50}, 1000);
    AttributesContainer noTime;
    DataObjects::SetAcqTimeSeries(noTime, 3);
    // The attribute exists but holds no element; the interval must refuse it just like a missing
    // one.
    const AttributesContainer emptyList = acquired({}, 1000);
    using Pair = std::pair<const AttributesContainer*, const AttributesContainer*>;
    // Pointers avoid copying the sets, and each defective set is tried in both positions, since
    // both arguments need a time.
    for (const auto& [first, second] : {Pair{&a, &noTime}, Pair{&noTime, &a}, Pair{&emptyList, &a}, Pair{&a, &emptyList}}) {
        try {
            DataObjects::GetDtFromAttributesInMicroSeconds(*first, *second);
            FAIL() << "an interval without acquisition times";
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Missing acq time attribute."));
        }
    }

    // With a time but no series, the check for acquisition times passes and the failure comes from
    // reading the series, hence the other message.
    AttributesContainer noSeries;
    DataObjects::SetAcqTime(noSeries, 1);
    try {
        DataObjects::GetDtFromAttributesInMicroSeconds(a, noSeries);
        FAIL() << "an interval without a series time";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Attribute with the name AcqTimeSeries does not exist in the attribute set."));
    }
}

TEST(AcqTimes, WritersAndRemoval)
{
    AttributesContainer set;
    DataObjects::SetMultiAcqTimes(set, {3, 1});
    // The writer stores the list as given, {3, 1}; sorting is left to GetMultiAcqTimes.
    EXPECT_EQ(set.attributeValue("Acq.Time").value<std::vector<double>>(), (std::vector<double>{3, 1}));
    // The two writers differ on an empty list: setAcqTimes leaves the old value in place, while
    // SetMultiAcqTimes overwrites it with an empty list of doubles.
    DataObjects::setAcqTimes(set, {});
    EXPECT_EQ(set.attributeValue("Acq.Time").value<std::vector<double>>(), (std::vector<double>{3, 1}));
    DataObjects::SetMultiAcqTimes(set, {});
    EXPECT_TRUE(set.attributeValue("Acq.Time").IsList<double>());
    EXPECT_EQ(set.attributeValue("Acq.Time").Count(), 0u);

    DataObjects::SetAcqTime(set, 4);
    set.setAttributeValue("AcqTime", "4");
    set.setAttributeValue("AcqTimeList", std::vector<double>{4});
    DataObjects::SetAcqTimeSeries(set, 1);
    // Removal takes both single names and the series but spares "AcqTimeList", so GetMultiAcqTimes
    // would still find a time afterwards.
    DataObjects::RemoveAcqTime(set);
    EXPECT_FALSE(set.contains("Acq.Time"));
    EXPECT_FALSE(set.contains("AcqTime"));
    EXPECT_FALSE(set.contains("AcqTimeSeries"));
    EXPECT_TRUE(set.contains("AcqTimeList"));
}

TEST(AcqTimes, WorkOnBufferAttributesToo)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // The view works on the buffer, which is declared first and so is destroyed after it.
    DataObjects::BufferAttributes view(*buffer);
    DataObjects::SetMultiAcqTimes(view, {5, 3});
    DataObjects::SetAcqTimeSeries(view, 100);
    EXPECT_EQ(DataObjects::GetAbsoluteTime(view), 105.0);
    EXPECT_EQ(DataObjects::GetMultiAcqTimes(view), (std::vector<double>{3, 5}));
}

TEST(TimeStamps, StampsAndIdentifiers)
{
    AttributesContainer set;
    const RTE::TimeStamp fallback = RTE::TimeStamp::FromISO8601String(QStringLiteral("2001-02-03T04:05:06Z"));
    EXPECT_FALSE(DataObjects::getTimestamp(set).has_value());
    EXPECT_EQ(DataObjects::getTimeStamp(set, fallback), fallback);
    EXPECT_TRUE(DataObjects::getTimingIdentifier(set).isEmpty());

    // Without a "Timestamp" the identifier comes from "_Time", its colons replaced by hyphens.
    // Once "Timestamp" is set, it takes precedence.
    set.setAttributeValue("_Time", QStringLiteral("12:30:00"));
    EXPECT_EQ(DataObjects::getTimingIdentifier(set), QStringLiteral("12-30-00"));

    set.setAttributeValue("Timestamp", QStringLiteral("2020-01-02T03:04:05Z"));
    EXPECT_EQ(DataObjects::getTimingIdentifier(set), QStringLiteral("2020-01-02T03-04-05Z"));

    DataObjects::setTimeStamp(set, fallback);
    EXPECT_EQ(set.attributeValue("Timestamp").GetType(), AttributeValue::String);
    // Comparing the optional with a plain value also fails if it is empty, so this checks presence
    // and content at once.
    EXPECT_EQ(DataObjects::getTimestamp(set), fallback);
    EXPECT_EQ(DataObjects::getTimeStamp(set, RTE::TimeStamp()), fallback);
}

TEST(FrameInterval, TextsAndDifferentialMode)
{
    AttributesContainer set;
    EXPECT_FALSE(DataObjects::HasFrameDt(set));
    EXPECT_THROW(DataObjects::GetFrameDt(set), RTE::Exception);
    DataObjects::SetFrameDt(set, 100);
    EXPECT_EQ(set.attributeValue("FrameDt").value<QString>(), QStringLiteral("100 \u00b5s"));
    EXPECT_EQ(DataObjects::GetFrameDt(set), 100.0);
    // The number has to lead the text; here a word comes first and the interval reads as 0.
    set.setAttributeValue("FrameDt", "about 3 us");
    EXPECT_EQ(DataObjects::GetFrameDt(set), 0.0);

    // Not differential: the interval is never read.
    set.setAttributeValue("CorrelationMode", 1);
    EXPECT_FALSE(DataObjects::isDifferential(set));
    EXPECT_FALSE(DataObjects::getValidFrameDtIfDifferentialMode(set).has_value());

    // The mode is converted to a number, so the text "2" selects differential mode as well. The
    // interval still reads as 0 from the text above, which is not accepted as valid.
    set.setAttributeValue("CorrelationMode", "2");
    EXPECT_TRUE(DataObjects::isDifferential(set));
    EXPECT_FALSE(DataObjects::getValidFrameDtIfDifferentialMode(set).has_value());
    set.setAttributeValue("FrameDt", "nan");
    EXPECT_FALSE(DataObjects::getValidFrameDtIfDifferentialMode(set).has_value());
    // A missing interval gives an empty optional here, where GetFrameDt alone would throw.
    set.remove("FrameDt");
    EXPECT_FALSE(DataObjects::getValidFrameDtIfDifferentialMode(set).has_value());
    DataObjects::SetFrameDt(set, 12.25);
    EXPECT_EQ(DataObjects::getValidFrameDtIfDifferentialMode(set), 12.25);

    // A list of two elements has no single number to give, so even asking for the mode fails; the
    // exception type is left open.
    set.setAttributeValue("CorrelationMode", std::vector<int>{2, 2});
    EXPECT_ANY_THROW(DataObjects::getValidFrameDtIfDifferentialMode(set));
}

} // namespace

} // namespace acquisition_times_test_file
