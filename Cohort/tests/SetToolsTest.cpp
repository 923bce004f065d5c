/*
 * Tests the free functions around sets: name checks, copying a set file, reading parameters out of
 * file names, listing and naming the sets of a folder, and the parameters and buffers that pass
 * from one set to another. The name and file tests work on strings and on files below the
 * fixture's folder. The parameter and buffer tests pass a KeyedSet, whose maps and index list are
 * then read directly. Refusals are checked by their exact text through thrownMessage, which yields
 * an empty string when nothing is thrown.
 */
#include "Cohort/CopyParameterValueSpec.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <map>

namespace set_tools_test_file {

namespace {

using namespace SetApi;
using SetFactoryTest::NumberedSet;
using SetFactoryTest::WriteNumberedSet;

// A set whose keys live in memory; a key is added before it takes values, as in a set file.
class KeyedSet : public NumberedSet
{
public:
    KeyedSet() : NumberedSet(QStringLiteral("/sets/K"), QStringLiteral("Keyed"), 3) {}

    // A missing name leaves value as the caller set it; the return value alone tells the two cases
    // apart.
    bool GetParameter(const std::string& name, int& value) const override
    {
        const auto found = ints.find(name);
        if (found != ints.end())
            value = found->second;
        return found != ints.end();
    }
    bool GetParameter(const std::string& name, QString& value) const override
    {
        const auto found = texts.find(name);
        if (found != texts.end())
            value = found->second;
        return found != texts.end();
    }
    // Writes only to a name that is already there. An unknown name is refused with false and not
    // created, so AddIntParameter has to come first.
    bool SetParameter(const std::string& name, int value) override
    {
        const auto found = ints.find(name);
        if (found != ints.end())
            found->second = value;
        return found != ints.end();
    }
    bool SetParameter(const std::string& name, const QString& value) override
    {
        const auto found = texts.find(name);
        if (found != texts.end())
            found->second = value;
        return found != texts.end();
    }
    bool HasParameter(const std::string& name) const override { return ints.count(name) + texts.count(name) > 0; }
    // operator[] inserts an empty text for a new name and leaves an existing one alone, so adding
    // a name twice loses nothing.
    void AddStringParameter(const std::string& name) override { texts[name]; }
    // A new name starts at 0, since the map value-initialises it.
    void AddIntParameter(const std::string& name) override { ints[name]; }
    // Records the target index and ignores the buffer, so a test can see where a buffer went but
    // not what it held.
    void StoreBuffer(const BufferApi::I_Buffer*, unsigned int index) override { stored.push_back(index); }
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        // An index at or past size gives null, the case in which CopyBuffer throws "Load buffer
        // failed."
        return index < size ? NumberedSet::LoadBuffer(index) : nullptr;
    }

    // Integers and texts are kept apart, so one name can exist in both maps; HasParameter
    // therefore adds the two counts.
    std::map<std::string, int> ints;
    std::map<std::string, QString> texts;
    // Target indices in the order of the StoreBuffer calls.
    std::vector<unsigned int> stored;
};

// Runs each test with the time zone set to UTC and puts the environment back afterwards, so that
// other tests of the process see the value they started with.
class SetToolsTest : public SetFactoryTest::SetFolder
{
protected:
    // The two members below are initialised before this body runs, so they hold the state from
    // before the overwrite.
    SetToolsTest() { qputenv("TZ", "UTC"); }
    ~SetToolsTest() override
    {
        if (hadTimeZone)
            qputenv("TZ", savedTimeZone);
        else
            qunsetenv("TZ");
    }

    const QByteArray savedTimeZone = qgetenv("TZ");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so this
    // flag is needed to choose between restoring and unsetting.
    const bool hadTimeZone = qEnvironmentVariableIsSet("TZ");
};

TEST_F(SetToolsTest, StorageNames)
{
    const auto message = [](const char* name) {
        return thrownMessage<RTE::Exception>([&] { verifyStorageName(QString::fromUtf8(name)); });
    };
    // The message lists the offending characters in the order in which they appear.
    EXPECT_EQ(message("a<b>"), QStringLiteral("The storage name 'a<b>' contains invalid characters: <>"));
    // A character that occurs twice is listed once.
    EXPECT_EQ(message("a?b?"), QStringLiteral("The storage name 'a?b?' contains invalid characters: ?"));
    EXPECT_EQ(message("x."), QStringLiteral("The storage name 'x.' must not end with a dot or space."));
    EXPECT_EQ(message("x "), QStringLiteral("The storage name 'x ' must not end with a dot or space."));
    // Control characters such as the tab count as invalid too.
    EXPECT_EQ(message("a\tb"), QStringLiteral("The storage name 'a\tb' contains invalid characters: \t"));
    // The empty name passes this check, while isPlainName below rejects it, so passing here does
    // not make a name usable as a folder entry.
    EXPECT_EQ(message(""), QString());
    EXPECT_EQ(message("Run 1"), QString());
}

// What a name from a file or a caller may be when it is joined to a folder: one entry of it.
TEST_F(SetToolsTest, PlainNames)
{
    // Expected results of isPlainName and isPlainSetName for one name. The set check is the
    // stricter one: it also refuses a ".set" ending in either case and a trailing dot or space.
    struct Case
    {
        const char16_t* name;
        bool plain;
        bool plainSet;
    };
    // A colon is accepted in "Run 12:30" but refused after a single leading letter, as in "C:x",
    // where it reads as a drive. Names of only dots or only white space are refused, while a
    // leading dot or space is fine.
    const Case cases[] = {
        {u"Run 1", true, true},        {u"Cycle=00001", true, true}, {u"%1_%2", true, true},
        {u".hidden", true, true},      {u" lead", true, true},       {u"Run 12:30", true, true},
        {u"Grüße", true, true},        {u"x.set", true, false},      {u"x.SET", true, false},
        {u"x.", true, false},          {u"x ", true, false},         {u"../x", false, false},
        {u"/abs", false, false},       {u"a/b", false, false},       {u"a\\b", false, false},
        {u"..", false, false},         {u".", false, false},         {u"...", false, false},
        {u"", false, false},           {u" ", false, false},         {u"\t", false, false},
        {u"C:x", false, false},        {u"c:", false, false},        {u"//server/share", false, false},
    };
    for (const Case& c : cases) {
        // fromUtf16 without a length reads up to the terminating null, so a name with a null
        // inside cannot come from this table and is built separately below.
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(isPlainName(name), c.plain);
        EXPECT_EQ(isPlainSetName(name), c.plainSet);
        // The throwing form must agree with isPlainSetName for each row, and it gives one message
        // whatever the cause.
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { verifyPlainSetName(name); }),
                  c.plainSet ? QString()
                             : QStringLiteral("The set name '%1' must be one plain entry of its folder.").arg(name));
    }
    EXPECT_FALSE(isPlainName(QStringLiteral("a") + QChar() + QStringLiteral("b")));

    // Both slash and backslash separate the parts, and a part may start with a dot.
    for (const char* path : {"Sub/SetA", "Sub\\SetA", "SetA", "a/.b"})
        EXPECT_TRUE(isPlainRelativePath(QString::fromLatin1(path))) << path;
    // Each part has to be a plain name: "Sub/../../Outside" fails although it starts harmlessly,
    // and "a//b" and "a/" fail because of an empty part.
    for (const char* path : {"../Outside", "Sub/../../Outside", "/tmp/Outside", "C:/Outside", "\\Outside", "a//b",
                             "a/./b", "a/", ""})
        EXPECT_FALSE(isPlainRelativePath(QString::fromLatin1(path))) << path;
}

TEST_F(SetToolsTest, SetFileWithoutIdentifierStaysUtf8)
{
    // The copy drops lines whose text starts with SetIdentifier, whether indented or with a longer
    // key such as SetIdentifierX. The comment, the blank line and the umlauts must come through
    // byte for byte.
    FileTest::write(in("A.set"), "// Grüße\n\n#GROUP Sets\n  SetIdentifier = \"x\";\nSetIdentifierX = 1;\nSetTitle = \"Ä\";\n");
    ASSERT_TRUE(CopySetFileWithoutSetIdentifier(QFileInfo(in("A.set")), QFileInfo(in("B.set"))));
    EXPECT_EQ(FileTest::read(in("B.set")), QByteArray("// Grüße\n\n#GROUP Sets\nSetTitle = \"Ä\";\n"));

    using E = RTE::VerificationFailed;
    const auto refusal = [](const QString& from, const QString& to) {
        return thrownMessage<E>([&] { CopySetFileWithoutSetIdentifier(QFileInfo(from), QFileInfo(to)); });
    };
    // A.set exists as a target too, so this message also shows that the comparison of the two
    // paths comes before the check for an existing target.
    EXPECT_EQ(refusal(in("A.set"), in("A.set")), QStringLiteral("Source and target set file must not be the same!"));
    EXPECT_EQ(refusal(in("none.set"), in("C.set")), QStringLiteral("Source set file does not exists"));
    QDir().mkpath(in("D"));
    // A folder does exist, so it passes the previous check and needs a refusal of its own. Only
    // the start of that message is compared.
    EXPECT_TRUE(refusal(in("D"), in("C.set")).startsWith(QStringLiteral("sourceSetFile is not a file.")));
    // B.set is left from the successful copy above; an existing target is never overwritten.
    EXPECT_EQ(refusal(in("A.set"), in("B.set")), QStringLiteral("Target set file already exists"));
}

TEST_F(SetToolsTest, ParameterNamesAndValuesOfFileNames)
{
    // The name is the text between the underscore and the equals sign. Without an underscore the
    // result is empty, and without an equals sign the rest of the text is taken, so "a_b" gives
    // "b".
    EXPECT_EQ(ExtractParameterNameFromFilename(QStringLiteral("B00001_Speed=25.im7")), QStringLiteral("Speed"));
    EXPECT_EQ(ExtractParameterNameFromFilename(QStringLiteral("B00001.im7")), QString());
    EXPECT_EQ(ExtractParameterNameFromFilename(QStringLiteral("a_b")), QStringLiteral("b"));
    // The value ends at the next slash. In the case after this one no slash follows, so the
    // extension stays part of it: "25.im7".
    EXPECT_EQ(ExtractParameterValueFromFilename(QStringLiteral("D:/Scan/Run_Speed=25/B00001.im7"), "Speed"),
              QStringLiteral("25"));
    EXPECT_EQ(ExtractParameterValueFromFilename(QStringLiteral("B00001_Speed=25.im7"), "Speed"),
              QStringLiteral("25.im7"));
    // The name is text, not a pattern.
    EXPECT_EQ(ExtractParameterValueFromFilename(QStringLiteral("/x_a.b=3/B.im7"), "a.b"), QStringLiteral("3"));
    // Read as a pattern, "a.b" would match "aXb" and give 3.
    EXPECT_EQ(ExtractParameterValueFromFilename(QStringLiteral("/x_aXb=3/B.im7"), "a.b"), QString());
    // A lone parenthesis would be an invalid regular expression, so this fails if the name goes
    // into a pattern unescaped.
    EXPECT_EQ(ExtractParameterValueFromFilename(QStringLiteral("/x_(=3/B.im7"), "("), QStringLiteral("3"));
}

TEST_F(SetToolsTest, SetTypesOfDataObjects)
{
    EXPECT_EQ(getSetTypeIdentifier(QStringLiteral("ImageBufferVariant")), QStringLiteral("SET_TYPE_ID_IMAGE"));
    EXPECT_EQ(getSetTypeIdentifier(QStringLiteral("StrainPlotData")), QStringLiteral("SET_TYPE_ID_STRAIN_PLOT"));
    EXPECT_EQ(getSetTypeIdentifier(QStringLiteral("Asset")), QStringLiteral("Object3D"));
    EXPECT_EQ(getSetTypeIdentifier(QStringLiteral("VectorField")), QStringLiteral("NullSet"));
}

TEST_F(SetToolsTest, SetListsAndChildSets)
{
    QDir().mkpath(in("P/SetA"));
    WriteNumberedSet(in("P/SetB"));
    // SetA is written after SetB, yet it is expected first: the list is ordered by name, not by
    // creation.
    WriteNumberedSet(in("P/SetA"));
    // A hidden set file must not show up in the lists below.
    FileTest::write(in("P/.hidden.set"), "x");
    EXPECT_EQ(GetSetNamesFromPath(in("P"), true), (QStringList{in("P/SetA"), in("P/SetB")}));
    EXPECT_EQ(GetSetsFromPath(in("P"), false).size(), 2u);
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(GetSetNamesFromPath(in("none"), false).isEmpty());
    EXPECT_TRUE(HasChildSets(in("P")));
    // The path may carry the ".set" ending; the search then runs in the folder beside that file,
    // which has no set until Inner is written.
    EXPECT_FALSE(HasChildSets(in("P/SetA.set")));
    WriteNumberedSet(in("P/SetA/Inner"));
    EXPECT_TRUE(HasChildSets(in("P/SetA.set")));
}

TEST_F(SetToolsTest, UniqueNamesWithExemptions)
{
    WriteNumberedSet(in("SetA"));
    EXPECT_EQ(MakeUniqueSetName(in("SetA"), false), in("SetA_01"));
    // The exemption is a bare name without its folder. It makes a name count as free although its
    // set exists, so no "_01" is added.
    EXPECT_EQ(makeUniqueSetNameExempting(in("SetA"), {QStringLiteral("SetA")}, false), in("SetA"));
}

TEST_F(SetToolsTest, ParametersHistoryAndMarks)
{
    KeyedSet set;
    set.ints = {{"SetStart", -1}, {"SetEnd", -1}, {"SetInc", 2}};
    // A stored -1 comes back unchanged as the start, but as 0 when it is the end.
    EXPECT_EQ(GetStartIndexFromLastProcessing(set), -1);
    EXPECT_EQ(GetEndIndexFromLastProcessing(set), 0);
    EXPECT_EQ(GetIncrementFromLastProcessing(set), 2);
    // Setting does not create a missing parameter; it returns false.
    EXPECT_FALSE(SetIntParameter(set, "Missing", 1));
    EXPECT_EQ(GetStringParameter(set, "Missing"), QString());
    EXPECT_EQ(getMultiSetRangeFromLastProcessing(set).GetCount(), RTE::IndexRange(0, 0, 0).GetCount());

    EXPECT_FALSE(IsCorrupt(set));
    // Both marks can be held at once, and passing false takes a mark back.
    MarkAsCorrupt(set, true);
    MarkAsSuspicious(set, true);
    EXPECT_TRUE(IsCorrupt(set));
    EXPECT_TRUE(IsSuspicious(set));
    MarkAsCorrupt(set, false);
    EXPECT_FALSE(IsCorrupt(set));

    const NumberedSet plain(QStringLiteral("/sets/N"), QStringLiteral("Plain"));
    KeyedSet target;
    // The source has no history and the text is empty, so the target gets a single line with the
    // substitute text.
    AddProcessingInfo(plain, QString(), target);
    // Only the form of the time stamp can be checked, as the clock differs from run to run.
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: "));
    const QString first = target.texts["bpInfoString"];
    EXPECT_TRUE(line.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral(": No information available.")));
    KeyedSet next;
    // The history travels along: next receives the line of target unchanged, followed by its own,
    // which makes two lines.
    AddProcessingInfo(target, QStringLiteral("Step 2"), next);
    const QStringList lines = next.texts["bpInfoString"].split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], first);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": Step 2")));

    // A closed target is skipped silently and keeps its text.
    target.open = false;
    AddProcessingInfo(plain, QStringLiteral("later"), target);
    EXPECT_EQ(target.texts["bpInfoString"], first);
}

TEST_F(SetToolsTest, CopyBufferLoadsAndStores)
{
    KeyedSet source;
    KeyedSet target;
    CopyBuffer(source, 1, target, 4, CopyParameterValueSpec());
    EXPECT_EQ(target.stored, std::vector<unsigned int>{4});
    using E = RTE::VerificationFailed;
    // Index 9 lies past the end of the source, so loading gives null and nothing is stored.
    EXPECT_EQ(thrownMessage<E>([&] { CopyBuffer(source, 9, target, 0, CopyParameterValueSpec()); }),
              QStringLiteral("Load buffer failed."));
    target.open = false;
    EXPECT_EQ(thrownMessage<E>([&] { CopyBuffer(source, 0, target, 0, CopyParameterValueSpec()); }),
              QStringLiteral("Destination set not valid"));
    // Both sets are closed now and the source is the one reported, so it is checked first.
    source.open = false;
    EXPECT_EQ(thrownMessage<E>([&] { CopyBuffer(source, 0, target, 0, CopyParameterValueSpec()); }),
              QStringLiteral("Source set not valid"));

    // Built with the same arguments as source, which is not enough to make it the same set.
    const KeyedSet other;
    EXPECT_TRUE(isSameSet(&source, &source));
    EXPECT_FALSE(isSameSet(&source, &other));
    EXPECT_FALSE(isSameSet(&source, nullptr));
}

} // namespace

} // namespace set_tools_test_file
