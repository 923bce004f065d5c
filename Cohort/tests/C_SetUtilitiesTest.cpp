/*
 * Tests the helpers for set names, source sets, set folders and resizing. The name and index tests
 * compare plain input and output pairs. The folder tests build small trees below a temporary
 * directory, run a clear or copy on them, and compare folder listings, file contents or digests
 * before and after. The resize tests use an in-memory set that records which element was loaded
 * and which buffers were appended. Expected errors are compared by their full message, so changing
 * a text in the code means changing it here.
 */
#include "Cohort/C_CopyFiles.h"
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetUtilities.h"

#include "Keel/Exception.h"
#include "Keel/ThreadExceptionReport.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/C_Buffer.h"

#include "SetTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <future>
#include <memory>

namespace c__set_utilities_test_file {

namespace {

using SetApi::C_DataSetParameter;
using SetApi::C_SetUtilities;

TEST(SetNames, PrepareSetName)
{
    // Separators become single slashes, except for a leading double slash, which marks a server
    // path. One ".set" suffix is dropped in either case, so "/d/a.set.set" keeps its first. Final
    // spaces go before final dots, and just once: "/d/x. " loses both and gives "/d/x", while
    // "/d/x ." loses the dot and keeps the space. An ".exp" suffix stays, unlike in PrepareName.
    const std::vector<std::pair<QString, QString>> cases = {
        {"\\a\\b//c.SET", "/a/b/c"},  {"/d/x. ", "/d/x"},         {"/d/x .", "/d/x "},
        {"//srv//a//b.set", "//srv//a//b"}, {"/d/a.exp", "/d/a.exp"}, {"/d.set/a", "/d.set/a"},
        {"/d/a.set.set", "/d/a.set"}, {"", ""},
        // A final separator names the set itself, not a set inside its folder.
        {"/d/x/", "/d/x"}, {"\\d\\x\\", "/d/x"}, {"/d/x//", "/d/x"}, {"/d/x/.", "/d/x"}, {"/d/x. /", "/d/x"},
        {"/d/x.set/", "/d/x"}, {"//srv/a/", "//srv/a"}, {"/", "/"},
    };
    for (const auto& [name, prepared] : cases)
        EXPECT_EQ(C_SetUtilities::PrepareSetName(name), prepared) << name.toStdString();
}

TEST(SetNames, PrepareSetNameMakesARelativePathAbsolute)
{
    // A relative name is resolved against the working directory, and dot segments are folded:
    // "./a/../b.set" steps into "a", back out, and ends as "b" in that directory.
    const QString current = QDir::currentPath();
    const std::vector<std::pair<QString, QString>> cases = {
        {"a", current + "/a"}, {"a\\b/", current + "/a/b"}, {"./a/../b.set", current + "/b"},
    };
    for (const auto& [name, prepared] : cases)
        EXPECT_EQ(C_SetUtilities::PrepareSetName(name), prepared) << name.toStdString();
}

TEST(SetNames, PrepareName)
{
    // Only the end of the name changes here: separators stay as written, doubled ones too. Final
    // spaces and dots go before the suffix is looked at, so "a.Set.." still loses its ".Set";
    // ".im7" is not a set suffix and stays.
    EXPECT_EQ(C_SetUtilities::PrepareName(QStringLiteral("\\d\\a.EXP ")), QStringLiteral("\\d\\a"));
    EXPECT_EQ(C_SetUtilities::PrepareName(QStringLiteral("/d//a.Set..")), QStringLiteral("/d//a"));
    EXPECT_EQ(C_SetUtilities::PrepareName(QStringLiteral("/d/a.im7")), QStringLiteral("/d/a.im7"));
}

TEST(SetNames, IndexFromFileName)
{
    // File numbers start at 1 and indices at 0, so "B00120" gives 119. Number 0 wraps around to
    // the largest unsigned value, 4294967295, which a number too large for the type also yields. A
    // name without digits gives 0, and text after the digits is ignored.
    const std::vector<std::pair<QString, unsigned int>> cases = {
        {"B00001.im7", 0u},       {"B00120.im7", 119u}, {"B00000.im7", 4294967295u}, {"Bx.txt", 0u},
        {"B99999999999.im7", 4294967295u}, {"B00007_run2.vc7", 6u},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(C_SetUtilities::GetIndexFromFileName(name), index) << name.toStdString();
}

TEST(SetNames, CurrentSetTimeReadsBackInItsFormat)
{
    // Parsing uses the C locale, so the outcome does not depend on the language settings of the
    // machine.
    const QString text = C_SetUtilities::GetCurrentSetTime();
    EXPECT_TRUE(QLocale::c().toDateTime(text, C_SetUtilities::SetTimeFormat).isValid()) << text.toStdString();
}

TEST(SourceSet, IndexMapping)
{
    C_DataSetParameter parameters;
    // Without start and increment the index passes through unchanged. With them the source is
    // start - 1 + index * increment, as the start counts from 1: index 2 gives 5 - 1 + 2 * 2 = 8.
    EXPECT_EQ(C_SetUtilities::GetSourceSetIndex(3, parameters), 3);
    parameters.SetValue("SetStart", 5);
    parameters.SetValue("SetInc", 2);
    for (const auto& [index, source] : std::vector<std::pair<int, int>>{{0, 4}, {1, 6}, {2, 8}})
        EXPECT_EQ(C_SetUtilities::GetSourceSetIndex(index, parameters), source);
}

TEST(SourceSet, OwnFolderUnlessAnotherSetIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("A"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("B"));
    const QString set = dir.path() + "/A";
    C_DataSetParameter parameters;
    // The fallback is the folder that contains the set. It also applies when the named set does
    // not exist, or when the name is another spelling of the set itself, such as "/./A.SET". A
    // different, existing set is returned in its prepared form, without doubled slash and suffix.
    EXPECT_EQ(C_SetUtilities::GetSourceSet(set, parameters), dir.path());
    parameters.SetValue("SetSourceSet", dir.path() + "/missing.set");
    EXPECT_EQ(C_SetUtilities::GetSourceSet(set, parameters), dir.path());
    parameters.SetValue("SetSourceSet", dir.path() + "/./A.SET");
    EXPECT_EQ(C_SetUtilities::GetSourceSet(set, parameters), dir.path());
    parameters.SetValue("SetSourceSet", dir.path() + "//B.set");
    EXPECT_EQ(C_SetUtilities::GetSourceSet(set, parameters), dir.path() + "/B");
}

// Gives each folder test its own temporary directory, removed with the fixture. Tests name paths
// relative to it, with in() adding the root.
class SetFolders : public ::testing::Test
{
protected:
    QString in(const QString& name) const { return dir.path() + '/' + name; }
    void file(const QString& name, const QByteArray& content = "data")
    {
        // The parent folders are created first, so one call can set up a nested path.
        QDir().mkpath(QFileInfo(in(name)).absolutePath());
        FileTest::write(in(name), content);
    }
    QStringList entries(const QString& folder) const
    {
        // Hidden entries are listed too, so a file that was wrongly copied or kept shows up in the
        // comparison. Sorting by name makes the order predictable.
        return QDir(in(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(SetFolders, ClearKeepsSetFilesFoldersAndNamesWithoutADot)
{
    for (const char* name : {"S/B00001.im7", "S/a.SET", "S/b.set", "S/plain", "S/.hidden", "S/x.txt", "S/sub/c.im7"})
        file(name);
    // Of these names just "B00001.im7" and "x.txt" go. The file in "sub" has a suffix that would
    // be cleared in "S" itself, and its survival shows that clearing does not descend.
    C_SetUtilities::ClearSetDirectory(in("S"));
    EXPECT_EQ(entries("S"), (QStringList{".hidden", "a.SET", "b.set", "plain", "sub"}));
    EXPECT_EQ(entries("S/sub"), QStringList{"c.im7"});
}

TEST_F(SetFolders, CopyIntoAMissingFolderFails)
{
    file("S/a.im7");
    // The target folder has to exist beforehand; the copy reports false and does not create it.
    EXPECT_FALSE(C_SetUtilities::CopyFiles(in("S"), in("T"), false));
    EXPECT_FALSE(QFileInfo::exists(in("T")));
    EXPECT_FALSE(C_SetUtilities::CopyFiles(in("missing"), in("S"), false));
}

TEST_F(SetFolders, CopyReplacesAndMakesWritable)
{
    file("S/a.im7", "new");
    file("S/plain");
    file("S/.hidden.im7");
    file("S/sub/b.im7");
    file("T/a.im7", "old");
    // A read-only source would pass its permissions on to the copy, and the next copy could then
    // not replace it. The check for owner write permission below guards against that.
    QFile::setPermissions(in("S/a.im7"), QFileDevice::ReadOwner);
    ASSERT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("T"), false));
    EXPECT_EQ(entries("T"), QStringList{"a.im7"});
    EXPECT_EQ(FileTest::read(in("T/a.im7")), "new");
    EXPECT_TRUE(QFile::permissions(in("T/a.im7")) & QFileDevice::WriteOwner);

    // The second run finds "a.im7" already in place and adds the subfolder. "plain" and
    // ".hidden.im7" stay out of both copies.
    ASSERT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("T"), true));
    EXPECT_EQ(entries("T"), (QStringList{"a.im7", "sub"}));
    EXPECT_EQ(entries("T/sub"), QStringList{"b.im7"});
}

TEST_F(SetFolders, ProgressMatchesAfterTheCopy)
{
    // The three sizes add up to the expected byte total: 1000 + 24 + 3 = 1027. They lie at three
    // depths, so the total is right only if the whole tree is counted.
    file("S/a.bin", QByteArray(1000, 'a'));
    file("S/x/b.bin", QByteArray(24, 'b'));
    file("S/x/y/c.bin", QByteArray(3, 'c'));
    QDir().mkpath(in("T"));
    SetApi::C_CopyFiles copy;
    copy.SetParameters(in("S"), QStringLiteral("*.bin"), in("T"), true, true);
    copy.Start();
    ASSERT_TRUE(copy.WaitUntilFinished());
    int toCopy = 0, started = 0;
    unsigned long long bytesToCopy = 0, bytesCopied = 0;
    QString current;
    // The return value tells whether the copy is finished; the counts and the current file come
    // back through the arguments. After the end the current file is still the last one copied.
    EXPECT_TRUE(copy.GetProgress(toCopy, started, bytesToCopy, bytesCopied, current));
    EXPECT_EQ(toCopy, 3);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(bytesToCopy, 1027u);
    EXPECT_EQ(bytesCopied, 1027u);
    EXPECT_EQ(current, in("S/x/y/c.bin"));

    // Armed again, the event waits for the next copy.
    copy.SetParameters(in("S"), QStringLiteral("*.bin"), in("T"), false, true);
    EXPECT_FALSE(copy.GetProgress(toCopy, started, bytesToCopy, bytesCopied, current));
}

// Links are copied as links, never followed: a link back up, to an outside folder or to an
// outside file; a link to a folder only by a recursive copy.
TEST_F(SetFolders, LinksAreCopiedAsLinks)
{
    file("S/a.bin");
    file("S/sub/b.bin");
    file("outside/c.bin");
    // Taken before any copy, so that a write through one of the links into the outside folder
    // would show.
    const QStringList outside = FileTest::digest(in("outside"));
    // Following this link would lead from "S/sub" back to "S" without end.
    ASSERT_TRUE(QFile::link(in("S"), in("S/sub/loop")));
    ASSERT_TRUE(QFile::link(in("outside"), in("S/out")));
    ASSERT_TRUE(QFile::link(in("outside/c.bin"), in("S/c.bin")));
    QDir().mkpath(in("T"));
    EXPECT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("T"), true));
    EXPECT_EQ(FileTest::digest(in("T")), FileTest::digest(in("S")));
    EXPECT_EQ(FileTest::digest(in("outside")), outside);

    QDir().mkpath(in("F"));
    EXPECT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("F"), false));
    // The flat copy takes the link to a file but leaves out "out", the link to a folder.
    EXPECT_EQ(entries("F"), (QStringList{"a.bin", "c.bin"}));
    EXPECT_TRUE(QFileInfo(in("F/c.bin")).isSymLink());

    // Over a file of the same name, the link takes its place.
    ASSERT_TRUE(QFile::remove(in("T/c.bin")));
    FileTest::write(in("T/c.bin"), "old");
    EXPECT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("T"), false));
    EXPECT_TRUE(QFileInfo(in("T/c.bin")).isSymLink());
    EXPECT_EQ(FileTest::digest(in("outside")), outside);
}

// A recursive copy into its own source is refused before anything is copied; a flat one is not.
TEST_F(SetFolders, RecursiveCopyIntoItsSourceIsRefused)
{
    file("S/a.bin");
    file("S/sub/b.bin");
    ASSERT_TRUE(QFile::link(in("S"), in("S/here")));
    // The targets are a direct subfolder, the same subfolder reached through a link back to the
    // source, and the source itself. The second has a path that looks different, so the links must
    // be resolved before comparing.
    for (const char* inside : {"S/sub", "S/here/sub", "S"}) {
        const QStringList before = FileTest::digest(in("S"));
        EXPECT_FALSE(C_SetUtilities::CopyFiles(in("S"), in(inside), true)) << inside;
        EXPECT_EQ(FileTest::digest(in("S")), before) << inside;
    }
    // A flat copy does not enter "sub", so it cannot meet its own output.
    EXPECT_TRUE(C_SetUtilities::CopyFiles(in("S"), in("S/sub"), false));
    EXPECT_EQ(FileTest::read(in("S/sub/a.bin")), "data");
}

// An exception inside the copy ends it with false and reaches the thread report; the waiting
// caller is released instead of waiting for ever.
TEST_F(SetFolders, ExceptionInTheCopyEndsItWithFalse)
{
    file("S/a.bin");
    // A non-empty folder takes the name of the target file, so the copy can neither replace nor
    // overwrite it.
    ASSERT_TRUE(QDir().mkpath(in("T/a.bin/inner")));
    // Empties the report of earlier entries, so that what is found at the end stems from this
    // copy.
    RTE::ThreadExceptionReport::Clean();
    auto waited = std::async(std::launch::async, [&] { return C_SetUtilities::CopyFiles(in("S"), in("T"), false); });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(waited.get());
    EXPECT_FALSE(RTE::ThreadExceptionReport::Dump().isEmpty());
}

// Records what ResizeSet asks of a set. AppendBuffer adds an empty element so that the size really
// grows, and keeps the bare pointer for comparison; the set does not own these buffers.
class SizedSet : public SetTest::MemorySet
{
public:
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override
    {
        appended.push_back(buffer);
        elements.emplace_back();
    }
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        loadedIndex = index;
        return std::make_unique<BufferApi::C_Buffer>();
    }
    bool supportsRemoveItem() const override { return true; }
    void removeItem(unsigned int index) override { elements.erase(elements.begin() + index); }

    std::vector<const BufferApi::I_Buffer*> appended;
    mutable unsigned int loadedIndex = 0;
};

TEST(ResizeSet, GrowsWithTheLastElementAndShrinksFromTheEnd)
{
    auto set = std::make_shared<SizedSet>();
    set->elements.resize(2);
    // Growing from 2 to 4 loads the last element, index 1, once and appends that same buffer
    // twice. The recorded pointers are just compared, not read through.
    C_SetUtilities::ResizeSet(set, 4, nullptr);
    EXPECT_EQ(set->getSize(), 4u);
    EXPECT_EQ(set->loadedIndex, 1u);
    ASSERT_EQ(set->appended.size(), 2u);
    EXPECT_NE(set->appended[0], nullptr);
    EXPECT_EQ(set->appended[0], set->appended[1]);

    // Sizes of zero and below are ignored: the set is not emptied.
    C_SetUtilities::ResizeSet(set, 0, nullptr);
    C_SetUtilities::ResizeSet(set, -3, nullptr);
    EXPECT_EQ(set->getSize(), 4u);
    C_SetUtilities::ResizeSet(set, 1, nullptr);
    EXPECT_EQ(set->getSize(), 1u);
}

TEST(ResizeSet, EmptySetWithoutBufferCannotGrow)
{
    EXPECT_EQ(
        thrownMessage<RTE::Exception>([] { C_SetUtilities::ResizeSet(std::make_shared<SizedSet>(), 2, nullptr); }),
        QStringLiteral("C_Set::Resize: Can't fill up if buffer==NULL and set is empty"));
    const auto set = std::make_shared<SizedSet>();
    BufferApi::C_Buffer buffer;
    // With a buffer passed in, an empty set can grow, and the caller's buffer itself is handed to
    // each append.
    C_SetUtilities::ResizeSet(set, 2, &buffer);
    EXPECT_EQ(set->appended, (std::vector<const BufferApi::I_Buffer*>{&buffer, &buffer}));
}

// A set whose removal does nothing ends the resize with an error instead of looping for ever.
TEST(ResizeSet, SetThatDoesNotShrinkIsReported)
{
    // The plain memory set keeps its three elements when asked to remove one, which makes it the
    // set that does not shrink.
    auto set = std::make_shared<SetTest::MemorySet>();
    set->elements.resize(3);
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { C_SetUtilities::ResizeSet(set, 1, nullptr); }),
              QStringLiteral("C_Set::Resize: The set did not change its size"));
}

} // namespace

} // namespace c__set_utilities_test_file
