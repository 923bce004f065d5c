/*
 * Checks how a linear scale is turned into text and back, in two forms: a byte record with parts
 * ended by NUL, and text with one part per line. Both hold factor, offset, unit and description in
 * this order. Writing is tested first with exact bytes, then parsing, which changes an existing
 * scale in place; the tests therefore start from a scale with odd values, to tell what was set
 * from what was left.
 */
#include "Stratum/ScaleForm.h"

#include <gtest/gtest.h>

#include <string>

namespace scale_form_test_file {

namespace {

TEST(ScaleForm, RecordOfTheDefaultScale)
{
    char record[32];
    // "1 0", "pixel" and the empty description, each with its NUL: 4 + 6 + 1 = 11 bytes.
    EXPECT_EQ(ScaleForm::ToRecord(ScaleForm::DefaultPixelScale(), record, sizeof record), 11);
    EXPECT_EQ(std::string(record, 11), std::string("1 0\0pixel\0\0", 11));
    // With too little room, or no buffer at all, the result is the needed size as a negative
    // number.
    EXPECT_EQ(ScaleForm::ToRecord(ScaleForm::DefaultPixelScale(), record, 10), -11);
    EXPECT_EQ(ScaleForm::ToRecord(ScaleForm::DefaultPixelScale(), nullptr, 100), -11);
    // Numbers keep six significant digits, so 1234567 is written as 1.23457e+06. The micro sign
    // takes two bytes in UTF-8 but a single byte, 0xb5, in the record.
    const Mv::LinearScale odd(1e-5, 1234567.0, QString::fromUtf8("\xc2\xb5m"), "d");
    EXPECT_EQ(ScaleForm::ToRecord(odd, record, sizeof record), 23);
    EXPECT_EQ(std::string(record, 23), std::string("1e-05 1.23457e+06\0\xb5m\0d\0", 23));
}

TEST(ScaleForm, TextOfAScale)
{
    EXPECT_EQ(ScaleForm::ToText(ScaleForm::DefaultPixelScale()), "1\n0\npixel\n");
    EXPECT_EQ(ScaleForm::ToText(Mv::LinearScale(0.125, -3, "mm", "x")), "0.125\n-3\nmm\nx");
    // Whole numbers on both sides of a million, and others, with six significant digits.
    for (const double value : {-0.0, 7.0, 999999.0, -999999.0, 1e6, -1e6, 1234567.0, 0.5, 1e-7, 2.5e6, 123456.5}) {
        // Qt's own 'g' format with precision 6 is the reference, so ToText must agree with it,
        // also for -0.0 and around the change to exponents at a million.
        const QString number = QString::number(value, 'g', 6);
        EXPECT_EQ(ScaleForm::ToText(Mv::LinearScale(value, value, "u", "")), number + "\n" + number + "\nu\n")
            << value;
    }
}

struct RecordCase
{
    const char* name;
    std::string record;
    double factor;
    double offset;
    const char* unit;
    const char* description;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScaleRecordParse : public testing::TestWithParam<RecordCase>
{
};

TEST_P(ScaleRecordParse, SetsFactorOffsetUnitAndDescription)
{
    const RecordCase& c = GetParam();
    Mv::LinearScale scale(7, 8, "before", "kept?");
    ScaleForm::ApplyRecord(c.record.data(), c.record.size(), scale);
    EXPECT_EQ(scale.getFactor(), c.factor);
    EXPECT_EQ(scale.getOffset(), c.offset);
    EXPECT_EQ(scale.getUnit(), c.unit);
    EXPECT_EQ(scale.getDescription(), c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ScaleRecordParse,
    testing::Values(RecordCase{"Record", std::string("2.5 -1\0[mm]\0length\0", 19), 2.5, -1, "mm", "length"},
                    RecordCase{"OlderLines", "0.5\n3\nm/s\nspeed", 0.5, 3, "m/s", "speed"},
                    RecordCase{"FirstByteNul", std::string("\0 1 2", 5), 7, 8, "before", "kept?"},
                    RecordCase{"NoFactor", std::string("x\0u\0d\0", 6), 0, 0, "u", "d"},
                    RecordCase{"NoOffset", std::string("4\0u\0\0", 5), 4, 0, "u", ""},
                    RecordCase{"EndsEarly", "3 4", 3, 4, "", ""}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(ScaleForm, TextParsing)
{
    Mv::LinearScale scale(7, 8, "u", "d");
    // Empty text changes nothing, so the factor stays 7.
    ScaleForm::ApplyText("", scale);
    EXPECT_EQ(scale.getFactor(), 7.0);
    // An unreadable offset becomes 0 instead of keeping the old 8, and lines after the fourth are
    // ignored.
    ScaleForm::ApplyText("2\nbad\n[px]\ndesc\nignored", scale);
    EXPECT_EQ(scale.getFactor(), 2.0);
    EXPECT_EQ(scale.getOffset(), 0.0);
    EXPECT_EQ(scale.getUnit(), "px");
    EXPECT_EQ(scale.getDescription(), "desc");
}

} // namespace

} // namespace scale_form_test_file
