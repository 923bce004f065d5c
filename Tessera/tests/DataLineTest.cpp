/*
 * These tests pin how DataLine stores a series of values with one valid flag per entry and,
 * optionally, one error per entry. The numbers are held raw, and a linear scale converts them when
 * they are read or written in scaled form, with a second scale derived for the errors. The first
 * tests cover construction and scaling, then come refused calls, the bookkeeping of appends,
 * switching errors off and on, tag lookup and copying. The refusal table compares message texts,
 * so rewording a message in DataLine breaks it.
 */
#include "Tessera/DataLine.h"

#include "PixelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace data_line_test_file {

using DataObjects::DataLine;

namespace {

// NaN compares false with everything, so a plain test for error < 0 would let it through. The
// refusal table uses it to demand that the calls taking a single error turn it away as well.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a line with no entries whose scaled value is raw * factor + offset. Tests append their
// own entries, so index 0 is the first one they add.
DataLine LineOfFactor(double factor, double offset = 0.0, bool hasErrors = true)
{
    return DataLine(Mv::LinearScale(factor, offset, QStringLiteral("mm"), QStringLiteral("Height")), {}, 0,
                    hasErrors);
}

} // namespace

TEST(DataLine, TagConstantsAfterLoad)
{
    EXPECT_EQ(DataLine::TYPE_TAG, QStringLiteral("Type"));
    EXPECT_EQ(DataLine::SOURCE_TAG, QStringLiteral("Source"));
}

TEST(DataLine, ConstructionStartsWithInvalidZeroEntries)
{
    // A default line has errors switched on although it holds no entries, and its error
    // description stays empty because there is no description to derive one from.
    const DataLine empty;
    EXPECT_TRUE(empty.HasErrors());
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_TRUE(empty.GetTagList().isEmpty());
    EXPECT_TRUE(empty.GetContent().isEmpty());
    EXPECT_TRUE(empty.GetUnit().isEmpty());
    EXPECT_TRUE(empty.GetErrorScale().getDescription().isEmpty());
    EXPECT_FALSE(empty.HasMismatchingScales());

    // Given a length, the constructor fills every entry with value 0 and error 0 but marks it
    // invalid, so placeholders cannot pass for measurements. Content and unit turn into a scale of
    // factor 1 and offset 0.
    const DataLine line(QStringLiteral("Force"), QStringLiteral("N"), {QStringLiteral("a=b")}, 3, true);
    EXPECT_EQ(line.GetUnscaledValues(), (QList<double>{0, 0, 0}));
    EXPECT_EQ(line.GetValidFlags(), (QList<bool>{false, false, false}));
    EXPECT_EQ(line.GetUnscaledErrors(), (QList<double>{0, 0, 0}));
    EXPECT_EQ(line.GetScale(), Mv::LinearScale(1, 0, QStringLiteral("N"), QStringLiteral("Force")));

    const DataLine scaled(Mv::LinearScale(2, 1, QStringLiteral("mm"), QStringLiteral("Height")), {}, 2, false);
    EXPECT_FALSE(scaled.HasErrors());
    EXPECT_EQ(scaled.GetScale(), Mv::LinearScale(2, 1, QStringLiteral("mm"), QStringLiteral("Height")));
    // The error scale can be queried even though this line was built without errors; it is reading
    // the errors themselves that is refused.
    EXPECT_EQ(scaled.GetErrorScale().getDescription(), QStringLiteral("Uncertainty of Height"));
}

TEST(DataLine, ErrorsScaleByTheMagnitudeOfTheFactorWithoutOffset)
{
    // With factor -2 and offset 7, the raw value 3 reads as 3 * -2 + 7 = 1. Its error 0.25 reads
    // as 0.25 * 2 = 0.5: an error is a width, so the offset does not apply and the sign of the
    // factor must not make it negative.
    DataLine line = LineOfFactor(-2.0, 7.0);
    line.AppendUnscaled(3.0, 0.25, true);
    EXPECT_EQ(line.GetScaledValue(0), -6.0 + 7.0);
    EXPECT_EQ(line.GetScaledError(0), 0.5);
    EXPECT_EQ(line.GetScaledErrors(), (QList<double>{0.5}));
    EXPECT_EQ(line.GetErrorScale(), Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QStringLiteral("Uncertainty of Height")));

    // A negative scaled error arrives as its magnitude.
    line.AppendScaled(QList<double>{5.0}, QList<double>{-1.0});
    // Under factor -2 the scaled error -1 is stored as 0.5, and the scaled value 5 as (5 - 7) / -2
    // = 1. The refusal table below uses factor 2, where single and three-list scaled appends
    // reject an error of -1.
    EXPECT_EQ(line.GetUnscaledError(1), 0.5);
    EXPECT_EQ(line.GetUnscaledValue(1), (5.0 - 7.0) / -2.0);
    EXPECT_TRUE(line.IsValid(1));

    // SetScaled replaces value, error and flag together: (9 - 7) / -2 = -1 for the value and 4 / 2
    // = 2 for the error.
    line.SetScaled(0, 9.0, -4.0, false);
    EXPECT_EQ(line.GetUnscaledValue(0), -1.0);
    EXPECT_EQ(line.GetUnscaledError(0), 2.0);
    EXPECT_FALSE(line.IsValid(0));
}

TEST(DataLine, SetScaleKeepsAnErrorDescriptionAlreadySet)
{
    // No error description has been set explicitly yet, so SetScale derives one from the new
    // scale's description. It also replaces the unit, here m by s.
    DataLine plain(QStringLiteral("a"), QStringLiteral("m"));
    plain.SetScale(Mv::LinearScale(3, 0, QStringLiteral("s"), QStringLiteral("Time")));
    EXPECT_EQ(plain.GetErrorScale().getDescription(), QStringLiteral("Uncertainty of Time"));
    EXPECT_EQ(plain.GetUnit(), QStringLiteral("s"));

    // From here on the text belongs to the caller: a later SetScale still changes the content to
    // Other but must leave Spread alone.
    plain.SetErrorDescription(QStringLiteral("Spread"));
    plain.SetScale(Mv::LinearScale(3, 0, QStringLiteral("s"), QStringLiteral("Other")));
    EXPECT_EQ(plain.GetErrorScale().getDescription(), QStringLiteral("Spread"));
    EXPECT_EQ(plain.GetContent(), QStringLiteral("Other"));
}

// Every refusal with its message; the line must stay as it was.
TEST(DataLine, RefusalsLeaveTheLineUnchanged)
{
    using Action = std::function<void(DataLine&)>;
    // One refused call. The flag hasErrors decides whether the line under test keeps errors, and
    // message is compared with the whole text, not with a part of it.
    struct Case
    {
        const char* name;
        bool hasErrors;
        Action action;
        const char* message;
    };
    // Each action runs on a fresh line with two entries, so index 2 is the first one past the end.
    // The order of checks matters too: reading error 5 of a line without errors is also out of
    // range, yet the complaint has to be about the missing errors.
    const Case cases[] = {
        {"scaled one error negative", true, [](DataLine& l) { l.AppendScaled(1.0, -1.0, true); },
         "The error must not be negative."},
        {"raw one error NaN", true, [](DataLine& l) { l.AppendUnscaled(1.0, notANumber, true); },
         "The error must not be negative."},
        {"set raw error NaN", true, [](DataLine& l) { l.SetUnscaledError(0, notANumber); }, "The error must not be negative."},
        {"set raw with error NaN", true, [](DataLine& l) { l.SetUnscaled(0, 1.0, notANumber, true); },
         "The error must not be negative."},
        {"set scaled error NaN", true, [](DataLine& l) { l.SetScaledError(0, notANumber); }, "The error must not be negative."},
        {"raw list error negative", true, [](DataLine& l) { l.AppendUnscaled(QList<double>{1, 2}, QList<double>{0, -1}); },
         "Errors must not be negative."},
        {"values and errors", true, [](DataLine& l) { l.AppendUnscaled(QList<double>{1, 2}, QList<double>{0}); },
         "The values and errors do not have the same size."},
        {"values and flags", true,
         [](DataLine& l) { l.AppendUnscaled(std::vector<double>{1, 2}, std::vector<unsigned char>{1}); },
         "The values and flags do not have the same size."},
        {"three lists", true,
         [](DataLine& l) {
             // Values and flags agree at two entries and just the error list is short, so the size
             // check has to cover all three lists.
             l.AppendUnscaled(std::vector<double>{1, 2}, std::vector<unsigned char>{1, 1}, std::vector<double>{0});
         },
         "The values, flags and errors do not have the same size."},
        {"scaled three lists without errors", false,
         [](DataLine& l) {
             // The scaled and the raw overload get the same input here but check in a different
             // order. The scaled one complains about the negative error first, the raw one about
             // the line having no errors.
             l.AppendScaled(std::vector<double>{1}, std::vector<unsigned char>{1}, std::vector<double>{-1});
         },
         "Errors must not be negative."},
        {"raw three lists without errors", false,
         [](DataLine& l) {
             l.AppendUnscaled(std::vector<double>{1}, std::vector<unsigned char>{1}, std::vector<double>{-1});
         },
         "Plotline has no errors."},
        {"error read without errors", false, [](DataLine& l) { l.GetUnscaledError(5); }, "Plotline has no errors."},
        {"error list without errors", false, [](DataLine& l) { l.GetScaledErrors(); }, "Plotline has no errors."},
        {"value past the end", true, [](DataLine& l) { l.GetUnscaledValue(2); }, "data line index"},
        {"flag past the end", true, [](DataLine& l) { l.SetValid(2, true); }, "data line index"},
        {"error past the end", true, [](DataLine& l) { l.GetScaledError(2); }, "data line index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLine line = LineOfFactor(2.0, 0.0, c.hasErrors);
        // The single flag applies to both values, and as no errors are passed, a line with errors
        // records 0 for each.
        line.AppendUnscaled(std::vector<double>{1.0, 2.0}, true);
        // This snapshot is taken before the action, so an append that stored its values before
        // failing would show up as a longer list.
        const QList<double> values = line.GetUnscaledValues();
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { c.action(line); }), QString::fromUtf8(c.message));
        EXPECT_EQ(line.GetUnscaledValues(), values);
        EXPECT_EQ(line.GetValidFlags(), (QList<bool>{true, true}));
        // GetUnscaledError and GetScaledErrors refuse a line without errors, so stored errors are
        // compared just where the line keeps them.
        if (c.hasErrors) {
            EXPECT_EQ(line.GetUnscaledErrors(), (QList<double>{0, 0}));
        }
    }
    // The table accepts any RTE::Exception; these two checks fix the concrete types callers can
    // catch. A bad index gives OutOfRangeError, here already at 0 because the line is empty, and a
    // negative error gives VerificationFailed.
    DataLine line;
    EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>([&] { line.GetUnscaledValue(0); }), QStringLiteral("data line index"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { line.AppendScaled(1.0, -1.0, true); }),
              QStringLiteral("The error must not be negative."));
}

TEST(DataLine, AppendsSetFlagsAndKeepErrorsInStep)
{
    DataLine line;
    // The list overload takes NaN as an error although the single-value overload refuses it.
    // Without flags, both entries count as valid.
    line.AppendUnscaled(QList<double>{1, 2}, QList<double>{0.5, notANumber});
    line.AppendUnscaled(std::vector<double>{3}, false);
    // Flags arrive as unsigned char and any nonzero value means valid, so 7 becomes true. These
    // entries bring no errors and get 0, which keeps the error list as long as the value list.
    line.AppendUnscaled(std::vector<double>{4, 5}, std::vector<unsigned char>{0, 7});
    line.AppendScaled(6.0, true);
    EXPECT_EQ(line.GetUnscaledValues(), (QList<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(line.GetValidFlags(), (QList<bool>{true, true, false, false, true, true}));
    const QList<double> errors = line.GetUnscaledErrors();
    // The asserted size guards the indexing below. The errors are then compared one by one because
    // NaN is not equal to itself, so comparing whole lists would fail.
    ASSERT_EQ(errors.size(), 6);
    EXPECT_EQ(errors[0], 0.5);
    EXPECT_TRUE(std::isnan(errors[1]));
    EXPECT_EQ(errors.mid(2), (QList<double>{0, 0, 0, 0}));

    // Setting a value without an error resets the old error, here from 0.5 to 0, so that it does
    // not stay attached to a value it was not measured for.
    line.SetUnscaled(0, 10.0, true);
    EXPECT_EQ(line.GetUnscaledError(0), 0.0);
}

// Entries added while errors are off get the error 0 when they are turned back on.
TEST(DataLine, TurningErrorsOnCoversEveryEntry)
{
    DataLine line(QString(), QString(), {}, 0, false);
    line.AppendUnscaled(QList<double>{1, 2, 3}, true);
    line.SetHasErrors(true);
    EXPECT_EQ(line.GetUnscaledErrors(), (QList<double>{0, 0, 0}));
    line.SetUnscaledError(2, 1.5);
    EXPECT_EQ(line.GetScaledError(2), 1.5);

    // Switching errors off hides them but does not discard them: 1.5 is back afterwards. The entry
    // added by Resize in between gets error 0 and is invalid like any placeholder.
    line.SetHasErrors(false);
    line.Resize(4);
    line.SetHasErrors(true);
    EXPECT_EQ(line.GetUnscaledErrors(), (QList<double>{0, 0, 1.5, 0}));
    EXPECT_EQ(line.GetValidFlags(), (QList<bool>{true, true, true, false}));
}

// The content is what follows the key and the equals sign, and a tag without such a rest is passed
// over in favour of a later one. If nothing fits, the result is an empty string.
TEST(DataLine, TagContentTakesTheFirstTagWithARestAndTheKeyLiterally)
{
    struct Case
    {
        QList<QString> tags;
        QString key;
        QString expected;
    };
    // Keys are case sensitive and must start the tag, so XType=a does not answer for Type. A
    // repeated key is stripped as well: Type=Type=X gives X. A tag with a line break in its rest
    // is skipped. The last keys hold characters special to regular expressions: the dot in A.B
    // must not match AxB, and the unbalanced bracket in A(b must still find its tag.
    const Case cases[] = {
        {{"Type=", "Type=Strain"}, "Type", "Strain"},
        {{"Type=Type=X"}, "Type", "X"},
        {{"type=X"}, "Type", ""},
        {{"XType=a", "Type=b"}, "Type", "b"},
        {{"Type=a\nb", "Type=c"}, "Type", "c"},
        {{"AxB=1", "A.B=2"}, "A.B", "2"},
        {{"Ab=1"}, "A(b", ""},
        {{"A(b=3"}, "A(b", "3"},
        {{}, "Type", ""},
    };
    for (const Case& c : cases) {
        DataLine line;
        line.SetTagList(c.tags);
        EXPECT_EQ(line.GetTagContent(c.key), c.expected) << c.key.toStdString() << " over " << c.tags.join(',').toStdString();
    }
    DataLine line;
    // Source is added first, so each shortcut has to find its tag by key and not by position.
    line.AddTag(QStringLiteral("Source=cam1"));
    line.AddTag(QStringLiteral("Type=Strain"));
    EXPECT_EQ(line.GetTypeTagContent(), QStringLiteral("Strain"));
    EXPECT_EQ(line.GetSourceTagContent(), QStringLiteral("cam1"));
}

TEST(DataLine, CopiesAreIndependent)
{
    DataLine original(QStringLiteral("a"), QString(), {QStringLiteral("t")}, 2);
    DataLine copy = original;
    // Every change goes to the copy, covering values, tags and the mismatch flag, and none of them
    // may show in the original.
    copy.SetUnscaledValue(0, 5);
    copy.AddTag(QStringLiteral("u"));
    copy.SetMismatchingScales(true);
    EXPECT_EQ(original.GetUnscaledValue(0), 0.0);
    EXPECT_EQ(original.GetTagList(), (QList<QString>{"t"}));
    EXPECT_FALSE(original.HasMismatchingScales());
}

} // namespace data_line_test_file
