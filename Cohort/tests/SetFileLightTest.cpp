/*
 * Writes ".set" files and reads them back, comparing the bytes on disk and the values in the store
 * with hand-written fixtures. Some tests start from a store, others from raw bytes that go through
 * a fresh store, and the parameterised suites repeat one sequence over many key lines and file
 * shapes. A new store already holds eleven keys, so a size of 11 means nothing was added and 12
 * means one key was. Rewrites depend on what is already at the path, because text of the existing
 * file outside the store's own keys is carried over. The last two tests use the store without
 * files.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetFileParser.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/SettingsTestSupport.h"

#include "SetFileFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace set_file_light_test_file {

namespace {

using SetApi::C_DataSetParameter;
using SetApi::C_SetUtilities;
using namespace SetFileFixtures;

class SetFileLight : public ::testing::Test
{
protected:
    QString path(const QString& name = QStringLiteral("A.set")) const { return dir.path() + '/' + name; }
    QByteArray pathBytes(const QString& name = QStringLiteral("A.set")) const { return path(name).toUtf8(); }

    // A fresh store that has read the bytes as a file.
    C_DataSetParameter readBytes(const QByteArray& bytes)
    {
        // The input has its own name, "in.set", so that a later write to "A.set" meets no existing
        // file and gives the plain layout with nothing carried over.
        FileTest::write(path(QStringLiteral("in.set")), bytes);
        C_DataSetParameter store;
        // A fatal assertion needs a function returning void, so a failed read is only recorded
        // here and the store is returned anyway.
        EXPECT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(QStringLiteral("in.set")), store));
        return store;
    }

    QTemporaryDir dir;
};

void ExpectValue(const C_DataSetParameter& store, const KeyCase& c)
{
    SCOPED_TRACE(c.name);
    // A failure here leaves this function only; the calling test goes on.
    ASSERT_TRUE(store.Has(c.key));
    EXPECT_EQ(store.IsString(c.key), c.kind == Kind::String);
    EXPECT_EQ(store.IsDouble(c.key), c.kind == Kind::Double);
    // The start values are ones no key case expects, so an output that is left untouched fails the
    // comparison.
    int i = -1;
    double d = -1;
    QString s = QStringLiteral("?");
    switch (c.kind) {
    case Kind::Int:
        EXPECT_TRUE(store.GetValue(c.key, i));
        EXPECT_EQ(i, c.intValue);
        break;
    case Kind::Double:
        EXPECT_TRUE(store.GetValue(c.key, d));
        // The comparison is exact, so the written text must carry enough digits to give the same
        // double again.
        EXPECT_EQ(d, c.doubleValue);
        break;
    case Kind::String:
        EXPECT_TRUE(store.GetValue(c.key, s));
        EXPECT_EQ(s, c.text);
        break;
    }
}

TEST_F(SetFileLight, DefaultStoreIsWrittenAsTheLayoutSays)
{
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), ""));
    EXPECT_EQ(FileTest::read(path()), DefaultFile(pathBytes()));

    C_DataSetParameter back;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), back));
    ASSERT_EQ(back.GetSize(), 11u);
    EXPECT_EQ(back.GetName(0), "SetType");
    EXPECT_EQ(back.GetName(10), "SetLoadCallback");
    // Index 11 is one past the last key and gives an empty name instead of an error.
    EXPECT_EQ(back.GetName(11), "");
}

// Each run pairs one key case with one line end, so the 17 cases make 34 runs.
class SetFileLightKeys : public SetFileLight, public ::testing::WithParamInterface<std::tuple<KeyCase, const char*>>
{
};

// Read, write, read again: the value and its kind stay, and the written line is the fixture's,
// whether the file came with LF or CRLF line ends.
TEST_P(SetFileLightKeys, RoundTrip)
{
    const auto& [c, lineEnd] = GetParam();
    // The case's line comes after the eleven defaults. For a key that is among them, the file
    // holds it twice, as with "SetStart = 1;" and then "SetStart = 5;", and the later line must
    // win.
    const C_DataSetParameter first = readBytes(Header("in") + Lines(DefaultLines(), lineEnd) + c.line + lineEnd);
    ExpectValue(first, c);

    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), first, ""));
    const std::vector<QByteArray> defaults = DefaultLines();
    std::vector<std::pair<int, QByteArray>> replaced;
    // A new key is expected as one extra line after the defaults, unless the loop finds it among
    // them.
    std::vector<QByteArray> added{c.written};
    for (int i = 0; i < int(defaults.size()); ++i) {
        // The " = " in the pattern stops a key from matching a longer one that begins alike. For
        // "SetStart" the match is at index 4, so that line is replaced in place and no line is
        // added.
        if (defaults[std::size_t(i)].startsWith(QByteArray::fromStdString(c.key) + " = ")) {
            replaced.emplace_back(i, c.written);
            added.clear();
        }
    }
    EXPECT_EQ(FileTest::read(path()), DefaultFile(pathBytes(), replaced, added));

    C_DataSetParameter second;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), second));
    ExpectValue(second, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetFileLightKeys,
                         ::testing::Combine(::testing::ValuesIn(KeyCases()), ::testing::Values("\n", "\r\n")),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // line end is spelled out, as in "NewIntCRLF". The comparison goes
                             // through std::string to compare text and not pointers.
                             return std::string(std::get<0>(info.param).name)
                                    + (std::string(std::get<1>(info.param)) == "\n" ? "LF" : "CRLF");
                         });

TEST_F(SetFileLight, LinesThatAreNotReadLeaveTheStore)
{
    // None of these lines may change a value or add a key, yet the read as a whole still succeeds,
    // as readBytes expects.
    const C_DataSetParameter store = readBytes(Lines({
        "SetType = \"text\";",   // a quoted value for an int key
        "SetTitle = 5;",         // a plain value for a string key
        "SetMissing = 5",        // no semicolon
        "Other = 1;",            // not a set key
        "#SetGroupLike = 1;",    // a comment
        "/SetSlash = 1;",
        "SetNoEquals 5;",
    }));
    EXPECT_EQ(store.GetSize(), 11u);
    int type = -1;
    EXPECT_TRUE(store.GetValue("SetType", type));
    EXPECT_EQ(type, 0);
    QString title = QStringLiteral("?");
    EXPECT_TRUE(store.GetValue("SetTitle", title));
    EXPECT_EQ(title, QString());
}

TEST_F(SetFileLight, KeyRunsToTheFirstBlank)
{
    // With no blank in the line, the key takes in everything up to and including the semicolon,
    // while the value still comes from between the quotes. The line is read although no "#GROUP
    // Sets" stands before it.
    const C_DataSetParameter store = readBytes("SetTight=\"t\";\n");
    QString value;
    EXPECT_TRUE(store.GetValue("SetTight=\"t\";", value));
    EXPECT_EQ(value, QStringLiteral("t"));
}

TEST_F(SetFileLight, AKeyThatIsNotASetKeyIsWrittenButNotReadBack)
{
    C_DataSetParameter store;
    store.Add("Other", 1);
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), store, ""));
    // The writer puts the key after the eleven defaults; the reader passes over it, so it does not
    // return to a store.
    EXPECT_EQ(FileTest::read(path()), DefaultFile(pathBytes(), {}, {"Other = 1;"}));
    C_DataSetParameter back;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), back));
    EXPECT_FALSE(back.Has("Other"));
}

// Doubles come back exactly: a known double key and a new one with a fraction or an exponent.
TEST_F(SetFileLight, DoublesReadBackEqual)
{
    // The values cover separate risks: 0.1 + 0.2 needs 17 digits, 4294967296.0 is whole but too
    // large for an int, 3.0 looks like an int once written, and the others need many digits or an
    // exponent.
    const std::vector<double> values{0.1 + 0.2, 0.123456789, 1.0 / 3.0, 4294967296.0, -2.5e-300, 3.0, 1e300};
    C_DataSetParameter store;
    for (std::size_t i = 0; i < values.size(); ++i)
        store.Add("SetValue" + std::to_string(i), values[i]);
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), store, ""));

    // Keys added as doubles beforehand keep that kind, even where the text is just "3". The fresh
    // store below has to tell the kind from the text alone.
    C_DataSetParameter known;
    for (std::size_t i = 0; i < values.size(); ++i)
        known.Add("SetValue" + std::to_string(i), 0.0);
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), known));
    C_DataSetParameter fresh;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), fresh));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "SetValue" + std::to_string(i);
        double back = 0;
        EXPECT_TRUE(known.GetValue(key, back)) << key;
        EXPECT_EQ(back, values[i]) << key;
        int whole = 0;
        // A fresh key may have become a double or an int, and GetValue succeeds only for the
        // matching kind, so both are tried and IsDouble then picks the variable that was filled.
        if (fresh.GetValue(key, back) || fresh.GetValue(key, whole))
            EXPECT_EQ(fresh.IsDouble(key) ? back : whole, values[i]) << key;
        else
            ADD_FAILURE() << key;
    }
    // An integral value within the int range is written as digits and comes back as an int.
    EXPECT_FALSE(fresh.IsDouble("SetValue5"));
    // 4294967296 is above the int maximum of 2147483647, so it must stay a double.
    EXPECT_TRUE(fresh.IsDouble("SetValue3"));
}

TEST_F(SetFileLight, EscapesAtTheEnd)
{
    // In SetA a single backslash stands right before the closing quote; the result is "x", so it
    // neither joins the value nor hides the quote. The pair in SetB gives one backslash. The lone
    // quote in SetC cannot both open and close a text, so no string may come of it.
    const C_DataSetParameter store = readBytes(Lines({R"(SetA = "x\";)", R"(SetB = "\\";)", R"(SetC = ";)"}));
    QString a, b;
    EXPECT_TRUE(store.GetValue("SetA", a));
    EXPECT_EQ(a, QStringLiteral("x"));
    EXPECT_TRUE(store.GetValue("SetB", b));
    EXPECT_EQ(b, QStringLiteral("\\"));
    EXPECT_FALSE(store.IsString("SetC"));
}

TEST_F(SetFileLight, MissingFileLeavesTheStore)
{
    C_DataSetParameter store;
    store.Add("SetExtra", 3);
    EXPECT_FALSE(C_SetUtilities::ReadSetGroupVariables(path(QStringLiteral("none.set")), store));
    // A folder given as the file fails like a missing file, with a false result and the store
    // unchanged.
    EXPECT_FALSE(C_SetUtilities::ReadSetGroupVariables(dir.path(), store));
    EXPECT_EQ(store.GetSize(), 12u);
}

TEST_F(SetFileLight, WritingIntoAMissingFolderFails)
{
    // The writer does not create missing parent folders; it reports the failure by its result.
    EXPECT_FALSE(C_SetUtilities::WriteSettings(path(QStringLiteral("no/such/A.set")), C_DataSetParameter(), ""));
}

TEST_F(SetFileLight, AppendixFollowsAnEmptyLine)
{
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), "#GROUP Extra\nFoo = 1;"));
    // The appendix is written as given, with no line end added after it; the writer supplies only
    // the empty line in front.
    EXPECT_EQ(FileTest::read(path()), DefaultFile(pathBytes()) + "\n#GROUP Extra\nFoo = 1;");
}

// A rewrite keeps the other groups and the text after "Sets" byte for byte, in their places.
TEST_F(SetFileLight, RewriteKeepsOtherGroups)
{
    // The mixed line ends, the empty line and the missing final line end are there so that any
    // tidying of the kept text would show.
    const QByteArray extra = "#GROUP Extra\r\nFoo = 1;\r\nBar = \"x y\";\n\n#GROUP More\nList = [1, 2];";
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), extra.toStdString()));
    C_DataSetParameter store;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), store));
    ASSERT_TRUE(store.SetValue("SetTitle", QStringLiteral("New")));
    // The appendix is empty this time, so the other groups can only come from the file already on
    // disk.
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), store, ""));
    // Index 8 is the "SetTitle" line of the defaults.
    EXPECT_EQ(FileTest::read(path()), DefaultFile(pathBytes(), {{8, "SetTitle = \"New\";"}}) + "\n" + extra);

    // Groups before "Sets", as another writer may place them, move behind it unchanged.
    FileTest::write(path(), "// other\n#GROUP First\nA = 1;\n#GROUP Sets\nSetType = 0;\n#GROUP Last\nB = 2;\n");
    // The store still holds the title "New". The "// other" line is not kept, since a new header
    // takes its place, and "First" and "Last" keep their order behind "Sets".
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), store, ""));
    EXPECT_EQ(FileTest::read(path()),
              DefaultFile(pathBytes(), {{8, "SetTitle = \"New\";"}}) + "\n#GROUP First\nA = 1;\n#GROUP Last\nB = 2;\n");
}

struct KeptLines
{
    const char* name;
    QByteArray bytes; // the file before the rewrite; its title is "old"
};

// GoogleTest calls this to print a parameter; without it, a failure would show the struct's raw
// content instead of the case name.
void PrintTo(const KeptLines& c, std::ostream* os)
{
    *os << c.name;
}

class SetFileLightKeptLines : public SetFileLight, public ::testing::WithParamInterface<KeptLines>
{
};

// A rewrite keeps the text around "Sets", but a line there that the reader takes as one of the
// store's keys holds the store's value: after a change both readers read the new value.
TEST_P(SetFileLightKeptLines, ChangedKeysReadBackThroughBothReaders)
{
    FileTest::write(path(), GetParam().bytes);
    C_DataSetParameter store;
    // The old title must be found wherever the shape puts it, even under "#GROUP More", so this
    // reader does not stop at the end of "Sets".
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), store));
    QString title;
    ASSERT_TRUE(store.GetValue("SetTitle", title));
    ASSERT_EQ(title, QStringLiteral("old"));
    ASSERT_TRUE(store.SetValue("SetTitle", QStringLiteral("new")));
    ASSERT_TRUE(store.SetValue("SetType", 256));
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), store, ""));

    C_DataSetParameter light;
    ASSERT_TRUE(C_SetUtilities::ReadSetGroupVariables(path(), light));
    int type = 0;
    EXPECT_TRUE(light.GetValue("SetTitle", title));
    EXPECT_EQ(title, QStringLiteral("new"));
    EXPECT_TRUE(light.GetValue("SetType", type));
    EXPECT_EQ(type, 256);
    // The parser reads the file on its own, so a stale copy of a key that only one of the two
    // readers picks up is caught.
    const SetApi::SetFileParser full(path());
    EXPECT_EQ(full.GetValue(QStringLiteral("SetTitle")).GetString(), QStringLiteral("new"));
    EXPECT_EQ(full.GetValue(QStringLiteral("SetType")).GetInt(), 256);
    // The other groups and their other keys stay where they were.
    EXPECT_EQ(full.GetValue(QStringLiteral("Other")).GetInt(), 7);
    // A second rewrite changes nothing more.
    const QByteArray once = FileTest::read(path());
    // The store just read from this file goes back into it, so a rewrite that moved or repeated
    // lines would show as a difference.
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), light, ""));
    EXPECT_EQ(FileTest::read(path()), once);
}

// Each shape puts a title where a rewrite that keeps surrounding text could leave the old value:
// after an empty line, in another group, repeated in an appendix, or in a second "Sets" group. As
// a later line wins on reading, such a leftover would hide the new value. Each shape also carries
// "Other = 7", which the test checks.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SetFileLightKeptLines,
    ::testing::Values(
        KeptLines{"AfterAnEmptyLine", "#GROUP Sets\nSetType = 0;\n\nSetTitle = \"old\";\nOther = 7;"},
        KeptLines{"OtherGroup", "#GROUP Sets\nSetType = 0;\n#GROUP More\nSetTitle = \"old\";\r\nOther = 7;\r\n"
                                "SetType = 0; // type\n"},
        KeptLines{"Appendix", "// set file <x> created by NoRix\n\n#GROUP Sets\nSetTitle = \"old\";\n\n"
                              "#GROUP Extra\nOther = 7;\nSetTitle = \"old\";"},
        KeptLines{"TwoSetsGroups", "#GROUP Sets\nSetType = 0;\n#GROUP Sets\nSetTitle = \"old\";\n\nOther = 7;\n"
                                   "SetTitle = \"old\";\n#GROUP Sets\nSetType = 0;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetFileLight, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), "#GROUP Extra\nFoo = 1;\n"));
    const QByteArray before = FileTest::read(path());
    // A long text fails while it is written; a short one only when the last buffered bytes go out.
    for (const int length : {100000, 40}) {
        C_DataSetParameter store;
        store.Add("SetLong", QString(length, u'x'));
        {
            // With 100000 characters the limit is 4096 bytes, passed in the middle of the text.
            // With 40 it is 100 bytes, which the whole file exceeds while still small enough to
            // sit in a buffer until the end. The inner block ends the limit before the checks.
            const SettingsTest::ScopedFileSizeLimit limit(length > 4096 ? 4096 : 100);
            EXPECT_FALSE(C_SetUtilities::WriteSettings(path(), store, "")) << length;
        }
        EXPECT_EQ(FileTest::read(path()), before) << length;
        // The old file must be the only one listed, so a failed write may not leave a partial file
        // beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"A.set"}) << length;
    }
}

TEST_F(SetFileLight, ReadOnlyFileIsNotReplaced)
{
    // Permission bits do not hold root back, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), ""));
    const QByteArray before = FileTest::read(path());
    // Only the file is read-only; its folder stays writable. A writer that renames a new file over
    // the old one would get past that, so the file's own permission has to be respected.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    C_DataSetParameter store;
    store.SetValue("SetType", 256);
    EXPECT_FALSE(C_SetUtilities::WriteSettings(path(), store, ""));
    EXPECT_EQ(FileTest::read(path()), before);
}

TEST_F(SetFileLight, RewriteKeepsThePermissions)
{
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), ""));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(), mode));
    ASSERT_TRUE(C_SetUtilities::WriteSettings(path(), C_DataSetParameter(), ""));
    // Qt also reports what the current user may do, in the "User" flags that were not part of the
    // mode set above, so they are masked out.
    EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
}

TEST(DataSetParameter, CopiesShareOneStore)
{
    C_DataSetParameter store;
    // The copy is taken before the key is added and still sees it. Code that needs an independent
    // store must therefore construct a new one rather than copy.
    const C_DataSetParameter copy = store;
    store.Add("SetLater", QStringLiteral("x"));
    EXPECT_TRUE(copy.Has("SetLater"));
    EXPECT_EQ(copy.GetSize(), 12u);
}

TEST(DataSetParameter, KindsAreKept)
{
    C_DataSetParameter store;
    // Adding a name that exists with another kind throws, while SetValue answers the same mismatch
    // with false. SetValue also refuses an unknown name and does not create it.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { store.Add("SetTitle", 5); }),
              QStringLiteral("Cannot cast Text to Integer."));
    EXPECT_FALSE(store.SetValue("SetTitle", 5));
    EXPECT_FALSE(store.SetValue("SetNone", QStringLiteral("x")));
    EXPECT_FALSE(store.Has("SetNone"));
    int value = 7;
    EXPECT_FALSE(store.GetValue("SetNone", value));
    // A failed GetValue resets its output, to 0 here and to an empty text below, so a caller
    // cannot keep a default in the variable.
    EXPECT_EQ(value, 0);
    QString text = QStringLiteral("x");
    EXPECT_FALSE(store.GetValue("SetType", text));
    EXPECT_EQ(text, QString());
    // Adding an existing key of the same kind overwrites its value in place: "SetStart" stays at
    // index 4.
    store.Add("SetStart", 9);
    EXPECT_TRUE(store.GetValue("SetStart", value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(store.GetName(4), "SetStart");
}

} // namespace

} // namespace set_file_light_test_file
