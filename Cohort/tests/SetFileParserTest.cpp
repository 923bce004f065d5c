/*
 * Checks how set files are read, classified and written back, on texts in memory and on files in a
 * temporary folder. The fixture pins the locale and the time zone, turns bytes into a parser and a
 * parser back into bytes. The value tests send texts through classification and through a whole
 * file, while the file tests cover groups, comments, repeated names and exact bytes. The last
 * tests cover the modified flag: it decides whether the destructor touches the disk, and it has to
 * survive a failed write.
 */
#include "Cohort/ParameterValue.h"
#include "Cohort/SetFileParser.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/ProcessLocale.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <locale>

namespace set_file_parser_test_file {

namespace {

using SetApi::ParameterValue;
using SetApi::SetFileParser;

// The texts must not hang on the process locale or time zone.
class SetFileParserTest : public ::testing::Test
{
protected:
    // The member initializers below run before this body, so the old TZ is already saved when UTC
    // replaces it.
    SetFileParserTest() : locale(std::locale::classic()) { qputenv("TZ", "UTC"); }
    ~SetFileParserTest() override { restoreTimeZone(); }

    // An unset TZ and an empty TZ both read as an empty byte array, so the separate flag decides
    // between putting the value back and removing the variable.
    void restoreTimeZone()
    {
        if (hadTimeZone)
            qputenv("TZ", savedTimeZone);
        else
            qunsetenv("TZ");
    }

    static SetFileParser parse(const QByteArray& bytes)
    {
        // The stream wants a pointer to a byte array it may change, so it gets a copy and the
        // caller's bytes stay constant. Copy and stream both end with this function; the returned
        // parser has to hold all it needs by then.
        QByteArray copy = bytes;
        QTextStream stream(&copy, QIODevice::ReadOnly);
        return SetFileParser(stream);
    }

    static QByteArray written(SetFileParser& parser)
    {
        QByteArray bytes;
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        parser.Write(stream);
        return bytes;
    }

    // The text written for one parameter line "V = <text>;" read from a file.
    static QByteArray rewrittenValue(const QByteArray& text)
    {
        // The value sits in a minimal file with a comment, an empty line and one group, because
        // parameters ahead of the first group are dropped.
        SetFileParser parser = parse("// c\n\n#GROUP G\nV = " + text + ";\n");
        const QByteArray bytes = written(parser);
        // Skips the four characters of "V = " and cuts at the first ";" that ends a line. For the
        // text 2.0 the file holds "V = 2;" and the result is "2". A value with a raw ";" before a
        // line break would be cut short.
        const qsizetype start = bytes.indexOf("V = ") + 4;
        return bytes.mid(start, bytes.indexOf(";\n", start) - start);
    }

    // Both members must stay initialized here rather than in the constructor body, which already
    // overwrites the variable.
    const QByteArray savedTimeZone = qgetenv("TZ");
    const bool hadTimeZone = qEnvironmentVariableIsSet("TZ");
    GlobalLocaleGuard locale;
    QTemporaryDir dir;
};

// One case of the value table: the text as found in a file, the value it must classify to, and the
// text the writer must produce, which differs from the input where the spelling is normalized.
struct ValueRow
{
    const char* text;
    ParameterValue expected;
    const char* writtenBack;
};

// Decodes the literals as UTF-8 and keeps their order. The vector it returns is what the string
// list values are built from.
std::vector<QString> Texts(std::initializer_list<const char*> texts)
{
    std::vector<QString> result;
    for (const char* text : texts)
        result.push_back(QString::fromUtf8(text));
    return result;
}

// Compares kind and validity first, then the result of every getter used here, including those
// that don't belong to the kind, so a difference in a conversion shows up too.
bool SameValue(const ParameterValue& a, const ParameterValue& b)
{
    if (a.GetType() != b.GetType() || a.IsValid() != b.IsValid())
        return false;
    // NaN is unequal to itself, so without the second half the "nan" rows could never match. Zero
    // and minus zero count as the same here.
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    // The vectors need names because the comparison below takes iterators from them. Passing both
    // end iterators makes vectors of different length unequal instead of reading past the shorter
    // one.
    const std::vector<double> x = a.GetDoubleVector(), y = b.GetDoubleVector();
    return a.GetInt() == b.GetInt() && same(a.GetDouble(), b.GetDouble()) && a.GetString() == b.GetString() &&
           a.GetIntVector() == b.GetIntVector() && std::equal(x.begin(), x.end(), y.begin(), y.end(), same) &&
           a.GetStringList() == b.GetStringList() && a.GetUnclassifiedText() == b.GetUnclassifiedText();
}

// Runs each row three ways: direct classification, a trip through a whole file, and a second
// reading of the written text, which must be stable. So 1000000.0 may turn into 1e+06, but 1e+06
// has to stay 1e+06.
TEST_F(SetFileParserTest, ValueTextsReadAsTheirKindAndAreWrittenBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Integers beyond the int range become doubles, so 99999999999 is a double that is still
    // written without exponent, and 1e999 overflows to inf. One fractional or oversized element
    // turns a whole list into doubles. Spacing matters in lists: "{1,2}" stays unclassified and is
    // written unchanged, and {"a","b"} without a space after the comma is one string holding a
    // quote, a comma and a quote. An unknown escape vanishes with its letter, as does a lone
    // backslash at the end, which leaves xy. Unescaped inner quotes are accepted on reading and
    // escaped on writing.
    const ValueRow rows[] = {
        {"4352", ParameterValue(4352), "4352"},
        {"-17", ParameterValue(-17), "-17"},
        {"2147483647", ParameterValue(2147483647), "2147483647"},
        {"99999999999", ParameterValue(99999999999.0), "99999999999"},
        {"-99999999999", ParameterValue(-99999999999.0), "-99999999999"},
        {"0.25", ParameterValue(0.25), "0.25"},
        {"2.0", ParameterValue(2.0), "2"},
        {"1e+06", ParameterValue(1e6), "1e+06"},
        {"1000000.0", ParameterValue(1e6), "1e+06"},
        {"0.1", ParameterValue(0.1), "0.1"},
        {"3.14159265", ParameterValue(3.14159265), "3.14159265"},
        {"+.5E-3", ParameterValue(0.0005), "0.0005"},
        {"1e999", ParameterValue(inf), "inf"},
        {"inf", ParameterValue(inf), "inf"},
        {"-inf", ParameterValue(-inf), "-inf"},
        {"nan", ParameterValue(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {"\"StreamSet\"", ParameterValue(QStringLiteral("StreamSet")), "\"StreamSet\""},
        {"\"\"", ParameterValue(QString()), "\"\""},
        {"\"say \"hi\"\"", ParameterValue(QStringLiteral("say \"hi\"")), "\"say \\\"hi\\\"\""},
        {"\"a\\\\b\\r\\n\\t\\f\"", ParameterValue(QStringLiteral("a\\b\r\n\t\f")), "\"a\\\\b\\r\\n\\t\\f\""},
        {"\"x\\qy\\\"", ParameterValue(QStringLiteral("xy")), "\"xy\""},
        {"\"Grüße\"", ParameterValue(QStringLiteral("Grüße")), "\"Grüße\""},
        {"{ 7 }", ParameterValue(std::vector<int>{7}), "{ 7 }"},
        {"{ 1, 2, 3 }", ParameterValue(std::vector<int>{1, 2, 3}), "{ 1, 2, 3 }"},
        {"{  }", ParameterValue(std::vector<int>()), "{  }"},
        {"{}", ParameterValue(std::vector<int>()), "{  }"},
        {"{ 1.5 }", ParameterValue(std::vector<double>{1.5}), "{ 1.5 }"},
        {"{ 1, 2.5, -3e-07 }", ParameterValue(std::vector<double>{1, 2.5, -3e-7}), "{ 1, 2.5, -3e-07 }"},
        {"{ 1, 99999999999 }", ParameterValue(std::vector<double>{1, 99999999999.0}), "{ 1, 99999999999 }"},
        {"{ nan, inf }", ParameterValue(std::vector<double>{std::nan(""), inf}), "{ nan, inf }"},
        {"{ \"a\" }", ParameterValue(Texts({"a"})), "{ \"a\" }"},
        {"{ \"a\", \"b\" }", ParameterValue(Texts({"a", "b"})), "{ \"a\", \"b\" }"},
        {"{ \"a\", \"\", \"c d\" }", ParameterValue(Texts({"a", "", "c d"})), "{ \"a\", \"\", \"c d\" }"},
        {"{ \"x\\\", \\\"y\", \"z\" }", ParameterValue(Texts({"x\", \"y", "z"})), "{ \"x\\\", \\\"y\", \"z\" }"},
        {"{ \"e\\\\\", \"f\" }", ParameterValue(Texts({"e\\", "f"})), "{ \"e\\\\\", \"f\" }"},
        {"{\"a\",\"b\"}", ParameterValue(Texts({"a\",\"b"})), "{ \"a\\\",\\\"b\" }"},
        {"{1,2}", ParameterValue::Unclassified(QStringLiteral("{1,2}")), "{1,2}"},
        {"5 ", ParameterValue::Unclassified(QStringLiteral("5 ")), "5 "},
        {"1.", ParameterValue::Unclassified(QStringLiteral("1.")), "1."},
        {"abc", ParameterValue::Unclassified(QStringLiteral("abc")), "abc"},
        {"", ParameterValue::Unclassified(QString()), ""},
    };
    for (const ValueRow& row : rows) {
        // Puts the input text into the failure message, as the rows share the same assertions.
        SCOPED_TRACE(row.text);
        const ParameterValue value = SetFileParser::ClassifyValue(QString::fromUtf8(row.text));
        EXPECT_TRUE(SameValue(value, row.expected)) << "kind " << value.GetType() << ", text " << value.ToString().toStdString();
        EXPECT_EQ(rewrittenValue(row.text), QByteArray(row.writtenBack));
        // What was written reads back to the same text.
        EXPECT_EQ(SetFileParser::ValueText(SetFileParser::ClassifyValue(QString::fromUtf8(row.writtenBack))),
                  QString::fromUtf8(row.writtenBack));
    }
}

// Builds a file from nothing through the setters, compares it byte for byte and reads it back with
// a second parser. It covers five kinds of value, one parameter for each.
TEST_F(SetFileParserTest, WorkedExampleWritesNineLinesAndReadsBack)
{
    // The file does not exist yet, which is no error: the parser starts empty and keeps the path
    // for Write.
    SetFileParser parser(dir.filePath(QStringLiteral("new.set")));
    parser.SetComment(QStringLiteral("My run"));
    // The group "Sets" is not there yet; the first append creates it and the following ones add to
    // it in call order, which is also the order in the file.
    parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("SetType"), 4352);
    parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("Scale"), 0.25);
    parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("SetTitle"), QStringLiteral("StreamSet"));
    parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("Ids"), std::vector<int>{1, 2, 3});
    parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("Names"), Texts({"a", "b"}));
    ASSERT_TRUE(parser.Write());
    // A successful write clears the flag, so the destructor has nothing left to save.
    EXPECT_FALSE(parser.IsModified());

    // The empty line after the comment and the one after the group's last parameter are part of
    // the format and count among the nine lines.
    const QByteArray expected = "// My run\n"
                                "\n"
                                "#GROUP Sets\n"
                                "SetType = 4352;\n"
                                "Scale = 0.25;\n"
                                "SetTitle = \"StreamSet\";\n"
                                "Ids = { 1, 2, 3 };\n"
                                "Names = { \"a\", \"b\" };\n"
                                "\n";
    EXPECT_EQ(FileTest::read(dir.filePath(QStringLiteral("new.set"))), expected);

    const SetFileParser back(dir.filePath(QStringLiteral("new.set")));
    EXPECT_EQ(back.GetComment(), QStringLiteral("My run"));
    EXPECT_EQ(back.GetGroupNames(), std::vector<QString>{QStringLiteral("Sets")});
    // Runs parallel to the names below: entry i is the kind of parameter i. The loop bound of 5
    // has to change along with both arrays.
    const ParameterValue::Type kinds[] = {ParameterValue::Int, ParameterValue::Double, ParameterValue::String,
                                          ParameterValue::IntVector, ParameterValue::StringList};
    const char* names[] = {"SetType", "Scale", "SetTitle", "Ids", "Names"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.GetValue(QString::fromLatin1(names[i])).GetType(), kinds[i]) << names[i];
    EXPECT_EQ(back.GetValue(QStringLiteral("Names")).GetStringList(), (QList<QString>{"a", "b"}));

    // A double without a fraction is written as an integer and reads back as one.
    SetFileParser two = parse("// c\n\n#GROUP Sets\n");
    two.AppendParameter(QStringLiteral("Sets"), QStringLiteral("Scale"), 2.0);
    const SetFileParser twoBack = parse(written(two));
    EXPECT_EQ(twoBack.GetValue(QStringLiteral("Scale")).GetType(), ParameterValue::Int);
    EXPECT_EQ(twoBack.GetValue(QStringLiteral("Scale")).GetInt(), 2);
}

// Reads files that are irregular but accepted, then edits one with a repeated group and a repeated
// parameter name to show which of the copies each call reaches.
TEST_F(SetFileParserTest, WholeFilesReadAsGroupsAndParameters)
{
    // No group: nothing; the parameter before it is dropped.
    const SetFileParser none = parse("// c\nA = 1;\n");
    EXPECT_TRUE(none.GetGroupNames().empty());
    EXPECT_FALSE(none.ParameterExists(QStringLiteral("A")));

    // One group, CRLF line ends, a byte-order mark, a second comment line taken for a parameter.
    const SetFileParser one = parse("\xEF\xBB\xBF// first\r\n\r\n#GROUP Sets\r\nA = 1;\r\n// B = 2;\r\n");
    // Neither the byte-order mark nor the carriage return may end up in the comment; with the mark
    // kept, the line would not even start with the slashes.
    EXPECT_EQ(one.GetComment(), QStringLiteral("first"));
    EXPECT_EQ(one.GetValue(QStringLiteral("A")).GetInt(), 1);
    // Reading takes everything before " = " as the name, even with a space inside, although
    // appending such a name is refused.
    EXPECT_EQ(one.GetValue(QStringLiteral("// B")).GetInt(), 2);

    // Several groups, one name twice, "#GROUPX" and a bare "#GROUP".
    SetFileParser several = parse("//\n#GROUP Sets\nA = 1;\nB = 2;\n#GROUPX\nC = 3;\n#GROUP Sets\nA = 4;\n#GROUP\n");
    EXPECT_EQ(several.GetComment(), QString());
    // The text right after "#GROUP" is the name even without a space, and an empty name is allowed
    // when reading. Equal names stay separate groups.
    EXPECT_EQ(several.GetGroupNames(), (std::vector<QString>{"Sets", "X", "Sets", ""}));
    EXPECT_EQ(several.GetParameterCount(), 4u);
    // The lookup by name yields the first "Sets" with A and B, not the later one that holds a
    // single parameter. In the same way GetValue finds 1 and not 4.
    EXPECT_EQ(several.GetParameters(QStringLiteral("Sets")).parameters.size(), 2u);
    EXPECT_EQ(several.GetValue(QStringLiteral("A")).GetInt(), 1);
    // Unlike reading, setting reaches both parameters named A, as the two 9s in the written text
    // show. The writer also normalizes "#GROUPX" to "#GROUP X".
    several.SetValue(QStringLiteral("A"), 9);
    EXPECT_EQ(written(several), QByteArray("// \n\n#GROUP Sets\nA = 9;\nB = 2;\n\n#GROUP X\nC = 3;\n\n"
                                           "#GROUP Sets\nA = 9;\n\n#GROUP \n\n"));
    // Removal takes both as well; if only the first went, the A in the later group would still be
    // found.
    several.RemoveParameter(QStringLiteral("A"));
    EXPECT_FALSE(several.ParameterExists(QStringLiteral("A")));
    several.AppendParameter(QStringLiteral("Sets"), QStringLiteral("D"), 5);
    // The new parameter lands in the first "Sets", the one this lookup returns. The second is
    // empty by now but still counts among the four groups.
    EXPECT_EQ(several.GetParameters(QStringLiteral("Sets")).parameters.back().name, QStringLiteral("D"));
    EXPECT_EQ(several.GetGroupNames().size(), 4u);
}

// These files are already in the form the writer produces, so reading and writing must not change
// a byte.
TEST_F(SetFileParserTest, WrittenFilesRewriteByteForByte)
{
    // Minus zero keeps its fraction, although 2.0 is written as 2: a bare "-0" would read as an
    // integer and lose the sign. The last file has a parameter named "#", which must not pass for
    // a group line, and a quoted value that contains both "=" and ";".
    const QByteArray files[] = {
        "// \n\n",
        "// \n\n#GROUP Sets\nA = 1;\n\n#GROUP Sets\nB = 2;\n\n",
        "// run\n\n#GROUP G\nS = \"q\\\"uote\\\\ \\r\\n\\t\\f\";\nL = { \"x\\\", \\\"y\", \"\" };\nE = {  };\n"
        "M = 1e+06;\nP = 3.14159265;\nI = inf;\nN = nan;\nW = 99999999999;\nZ = -0.0;\n\n",
        "// odd lines\n\n#GROUP G\nX = {1,2};\nY = 5 ;\n# = \"x=;\";\n\n",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        SetFileParser parser = parse(file);
        EXPECT_EQ(written(parser), file);
    }
}

TEST_F(SetFileParserTest, RefusalsLeaveTheParserAlone)
{
    SetFileParser parser = parse("// c\n\n#GROUP Sets\nA = 1;\n");
    using E = RTE::VerificationFailed;
    // Returns the message of the expected exception, so that each refusal is told apart by its
    // reason and not just by its type.
    const auto append = [&](const QString& group, const QString& name) {
        return thrownMessage<E>([&] { parser.AppendParameter(group, name, 1); });
    };
    EXPECT_EQ(append(QString(), QStringLiteral("B")), QStringLiteral("group name must not be empty"));
    EXPECT_EQ(append(QStringLiteral("Sets"), QString()), QStringLiteral("parameter name must not be empty"));
    EXPECT_EQ(append(QStringLiteral("Sets"), QStringLiteral("a b")),
              QStringLiteral("parameter name must not contain whitespace characters"));
    // Parameter names are unique over the whole file: A exists in "Sets", so it can't be added to
    // another group either. The check must come before "Other" is created, or the group count
    // below would be 2.
    EXPECT_EQ(append(QStringLiteral("Other"), QStringLiteral("A")), QStringLiteral("Parameter already exists"));
    EXPECT_EQ(thrownMessage<E>([&] { parser.SetValue(QStringLiteral("Missing"), 1); }),
              QStringLiteral("Parameter does not exist. Append a new one instead"));
    // The name is checked for whitespace before it is looked up, otherwise this would report a
    // missing parameter.
    EXPECT_EQ(thrownMessage<E>([&] { parser.SetValue(QStringLiteral("A\tB"), 1); }),
              QStringLiteral("parameter name must not contain whitespace characters"));
    EXPECT_FALSE(parser.IsModified());
    EXPECT_EQ(parser.GetGroupNames().size(), 1u);

    QByteArray empty;
    QTextStream stream(&empty, QIODevice::ReadOnly);
    // The braces matter: with parentheses the statement would declare a new variable called stream
    // instead of constructing a parser from the existing one.
    EXPECT_EQ(thrownMessage<E>([&] { SetFileParser{stream}; }),
              QStringLiteral("Cannot read from stream: no more data available."));
}

// The inner blocks end the parser's life before the file is read again, so what is compared is the
// state the destructor left behind.
TEST_F(SetFileParserTest, DestructorWritesOnlyAChangedParser)
{
    const QString path = dir.filePath(QStringLiteral("A.set"));
    const QByteArray original = "// c\n\n#GROUP Sets\nA = 1;\n\n";
    FileTest::write(path, original);
    {
        SetFileParser parser(path);
        // A changed comment alone does not count as a modification, so the file keeps its old
        // comment.
        parser.SetComment(QStringLiteral("other"));
    }
    EXPECT_EQ(FileTest::read(path), original);
    {
        SetFileParser parser(path);
        // Changing the value sets the flag, and the destructor saves without a call to Write. The
        // parameter also changes from an integer to a double.
        parser.SetValue(QStringLiteral("A"), 2.5);
    }
    EXPECT_EQ(FileTest::read(path), QByteArray("// c\n\n#GROUP Sets\nA = 2.5;\n\n"));

    // A path in a folder that doesn't exist gives an empty parser rather than an exception.
    SetFileParser missing(dir.filePath(QStringLiteral("none/B.set")));
    EXPECT_TRUE(missing.GetGroupNames().empty());
}

TEST_F(SetFileParserTest, FailedWriteKeepsWhatIsOnDiskAndTheFlag)
{
    // A missing folder and a folder in the file's place: neither write can start or finish.
    const QString folder = dir.filePath(QStringLiteral("Taken.set"));
    // The subfolder keeps the folder from being empty, so it can't simply be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    for (const QString& path : {dir.filePath(QStringLiteral("none/B.set")), folder}) {
        SCOPED_TRACE(path.toStdString());
        SetFileParser parser(path);
        parser.AppendParameter(QStringLiteral("Sets"), QStringLiteral("A"), 2);
        EXPECT_FALSE(parser.Write());
        // The flag has to stay set after a failure, or the change would pass for saved.
        EXPECT_TRUE(parser.IsModified());
    }
    // Checked after both parsers are destroyed, so their destructors have had their turn as well.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

} // namespace

} // namespace set_file_parser_test_file
