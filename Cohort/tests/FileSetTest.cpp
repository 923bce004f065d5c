/*
 * Checks how C_Set maps the numbered buffer files of a folder to indexes counted from zero, and
 * how the ".set" file beside that folder keeps type, title and other parameters. Apart from the
 * pure naming test, a test fills a temporary directory through MakeFolder or the creating
 * constructor, works on the set, and compares the object's answers with the folder listing or the
 * text on disk. An object keeps its file list between calls, so the test that adds a file after a
 * listing calls updateSize before asking again.
 */
#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace file_set_test_file {

using SetApi::C_Set;
using SetApi::I_Set;

namespace {

// A failed open ends only this helper, because ASSERT_TRUE returns from the function it stands in,
// which is also why the return type must be void. The test is marked as failed, but its later
// lines still run.
void Touch(const QString& path, const QByteArray& content = QByteArray("x"))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A set folder holding empty files of those names, beside a ".set" file of those lines.
QString MakeFolder(const QTemporaryDir& dir, const QString& name, const QStringList& files,
                   const QStringList& setLines = {})
{
    const QString folder = dir.path() + u'/' + name;
    QDir().mkpath(folder);
    for (const QString& file : files)
        Touch(folder + u'/' + file);
    // The ".set" file is a sibling of the folder, not a member: "Run" gives Run and Run.set side
    // by side. Without lines no such file is written, which the test of the defaults needs.
    if (!setLines.isEmpty())
        Touch(folder + QStringLiteral(".set"), ("#GROUP Sets\n" + setLines.join(u'\n') + u'\n').toUtf8());
    return folder;
}

// A file that can't be opened reads as an empty string, so a check that some text is absent would
// also pass on a missing file. Pair it with a check for text that must be there.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The name is built from index + 1, padded with zeros to five digits but not cut: index 9 gives
// B00010, index 99999 gives B100000. A title follows after one underscore, which is not doubled if
// the title brings its own, and a colon in it becomes an underscore. An empty suffix is filled in
// from the vector flag, while a given one keeps its case.
TEST(FileSetNames, StorageNames)
{
    struct Case
    {
        bool vector;
        unsigned int index;
        QString title;
        QString suffix;
        QString name;
    };
    // The last case guards the step from index to number: 4294967295 + 1 doesn't fit in 32 bits
    // and would wrap to 0 in an unsigned int.
    const std::vector<Case> cases = {
        {false, 0, {}, {}, "B00001.im7"},
        {true, 9, {}, {}, "B00010.vc7"},
        {false, 9, "x", ".IM7", "B00010_x.IM7"},
        {false, 0, "_a:b", {}, "B00001_a_b.im7"},
        {false, 99999, {}, {}, "B100000.im7"},
        {false, 4, "Run 3", {}, "B00005_Run 3.im7"},
        {false, 4294967295u, {}, {}, "B4294967296.im7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C_Set::GetStorageName(c.vector, c.index, c.title, c.suffix), c.name) << c.name.toStdString();
}

TEST(FileSetIndexMap, ListsBufferFilesByNumber)
{
    QTemporaryDir dir;
    // Five of the ten names count, those numbered 1 to 5, in upper or lower case. B00000 would
    // need an index below zero, 99999999999 is beyond an unsigned int, and Bx has no number.
    // B00003.tmp.vc7 counts despite its inner .tmp, and B00003.txt does not.
    const QString folder = MakeFolder(dir, "Run",
                                      {"B00001.im7", "b00002.IM7", "B00000.im7", "B00003.txt", "Bx.im7",
                                       "AnalogData.im7", "B00003.tmp.vc7", "B00004_Run 3.im7", "B00005_a_b.im7",
                                       "B99999999999.im7"});
    C_Set set(folder);
    EXPECT_EQ(set.getSize(), 5u);
    EXPECT_EQ(set.GetIndexMin(), 0u);
    EXPECT_EQ(set.GetIndexMax(), 4u);
    for (unsigned int index : {0u, 1u, 2u, 3u, 4u})
        EXPECT_TRUE(set.isIndexExisting(index)) << index;
    EXPECT_EQ(set.GetFileInfoForIndex(2).fileName(), QStringLiteral("B00003.tmp.vc7"));
    // The title is the part between the underscore and the suffix. A name without an underscore
    // and one with two, B00005_a_b, both give an empty title.
    EXPECT_EQ(set.GetBufferTitle(3), QStringLiteral("Run 3"));
    EXPECT_EQ(set.GetBufferTitle(0), QString());
    EXPECT_EQ(set.GetBufferTitle(4), QString());
    try {
        set.GetFileInfoForIndex(7);
        FAIL();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Filename for index 7 not available."));
    }
}

TEST(FileSetIndexMap, FilesFromAHigherNumberAndFarNumbers)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {"B00003.im7"});
    C_Set set(folder);
    // A stale map is not listed by the title.
    EXPECT_EQ(set.GetBufferTitle(2), QString());
    EXPECT_FALSE(set.isEmpty());
    EXPECT_EQ(set.getSize(), 1u);
    EXPECT_EQ(set.GetIndexMin(), 2u);
    EXPECT_EQ(set.GetIndexMax(), 2u);
    EXPECT_FALSE(set.isIndexExisting(0));
    // GetNext reads index as the start of the search and overwrites it with the index it found, so
    // 0 becomes 2 here. From 3 on there is no file, which it reports by returning false.
    unsigned int index = 0;
    QString path;
    ASSERT_TRUE(set.GetNext(index, path));
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(path, folder + QStringLiteral("/B00003.im7"));
    index = 3;
    EXPECT_FALSE(set.GetNext(index, path));

    // A file of a far number is found at once, not by walking to it.
    Touch(folder + QStringLiteral("/B2000000000.im7"));
    set.updateSize();
    index = 3;
    ASSERT_TRUE(set.GetNext(index, path));
    EXPECT_EQ(index, 1999999999u);
}

TEST(FileSetIndexMap, EmptyAndMissingFolders)
{
    QTemporaryDir dir;
    C_Set missing(dir.path() + QStringLiteral("/none"));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.getSize(), 0u);
    // Starting values of 9 show that GetInfo writes all three outputs even without a folder. A set
    // holding just B00001 also has 0 as lowest and highest, so only the count tells the two apart.
    unsigned int count = 9;
    unsigned int lowest = 9;
    unsigned int highest = 9;
    missing.GetInfo(count, lowest, highest);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);
}

TEST(FileSetRemoval, RemovingAnInnerItemRenumbersTheLaterFiles)
{
    QTemporaryDir dir;
    const QString folder =
        MakeFolder(dir, "Run", {"B00001.im7", "B00002.im7", "B00003_x.im7", "B00004.vc7", "B00005_Run 3.IM7"});
    C_Set set(folder);
    // Index 1 is B00002.im7. The files behind it move down by one number and keep their title and
    // the case of their suffix: B00005_Run 3.IM7 becomes B00004_Run 3.IM7.
    set.removeItem(1);
    EXPECT_EQ(Files(folder), QStringList({"B00001.im7", "B00002_x.im7", "B00003.vc7", "B00004_Run 3.IM7"}));
    EXPECT_EQ(set.getSize(), 4u);
    EXPECT_EQ(set.GetBufferTitle(3), QStringLiteral("Run 3"));

    set.removeItem(3);
    EXPECT_EQ(Files(folder), QStringList({"B00001.im7", "B00002_x.im7", "B00003.vc7"}));
}

TEST(FileSetRemoval, RefusesExactlyAnIndexWithoutAFile)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {"B00003.im7", "B00004.im7"});
    C_Set set(folder);
    // Index 0 is below the size of 2 but has no file, because the numbers start at 3. What decides
    // is whether a file exists at the index, not a comparison with the size.
    try {
        set.removeItem(0);
        FAIL();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("C_Set::removeItem: Can't remove file with index 0"));
    }
    // The size is 2, yet index 2 has a file: it goes, and the later file takes number 1.
    set.removeItem(2);
    EXPECT_EQ(Files(folder), QStringList({"B00001.im7"}));
}

TEST(FileSetRemoval, RangesAreCheckedAndRemoved)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {"B00001.im7", "B00002.im7", "B00003.im7", "B00004.im7"});
    C_Set set(folder);
    // Both ends belong to a range and must be in order and within the set: 2 to 1 is reversed, and
    // 4 lies past the last index 3. Removing 1 to 2 then takes two files, and B00004 becomes
    // B00002.
    EXPECT_THROW(set.removeItemRange(2, 1), RTE::VerificationFailed);
    EXPECT_THROW(set.removeItemRange(0, 4), RTE::VerificationFailed);
    set.removeItemRange(1, 2);
    EXPECT_EQ(Files(folder), QStringList({"B00001.im7", "B00002.im7"}));
    set.removeItemRange(0, 1);
    EXPECT_TRUE(Files(folder).isEmpty());
    EXPECT_TRUE(set.isEmpty());
}

TEST(FileSetRemoval, AnEmptiedSetBecomesAFolderSetAtClose)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Run");
    {
        C_Set set(path, QStringLiteral("Run"), I_Set::SET_TYPE_IMAGE);
        ASSERT_TRUE(QFile(path).exists());
        Touch(path + QStringLiteral("/B00001.im7"));
        Touch(path + QStringLiteral("/B00002.im7"));
        set.removeItem(1);
        set.removeItem(0);
        // The set was created as an image set. Once emptied and closed, its file holds 16384,
        // which reads back as a folder set.
        set.Close();
    }
    EXPECT_TRUE(ReadText(path + QStringLiteral(".set")).contains(QStringLiteral("SetType = 16384;")));
    EXPECT_EQ(C_Set(path).GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_FOLDER"));
}

TEST(FileSetCreation, CreatingEmptiesTheFolderAndWritesTypeTitleAndTime)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {"B00001.im7", "B00002.im7", "notes"}, {"SetType = 256;"});
    // The path may carry its ".set" ending, and GetPath returns it without. Creating over an
    // existing set deletes its buffer files but spares others, such as notes.
    const C_Set set(folder + QStringLiteral(".set"), QStringLiteral("My run"), I_Set::SET_TYPE_IMAGE_RECORDING);
    EXPECT_EQ(set.GetPath(), folder);
    EXPECT_EQ(set.getSize(), 0u);
    EXPECT_EQ(Files(folder), QStringList({"notes"}));
    const QString text = ReadText(folder + QStringLiteral(".set"));
    EXPECT_TRUE(text.contains(QStringLiteral("SetType = 4352;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SetTitle = \"My run\";"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SetTime = \"\";"))) << text.toStdString();
    EXPECT_EQ(set.GetTitle(), QStringLiteral("My run"));
    EXPECT_EQ(set.GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
}

TEST(FileSetParameters, TypeIdentifiers)
{
    struct Case
    {
        QStringList lines;
        QString identifier;
    };
    // A stored SetIdentifier wins over the number, even over a type with a name of its own, as
    // with 16384 and SET_TYPE_ID_XY_PLOT. Without one the number decides, and 32768 gives the
    // image identifier. 4352 is 4096 + 256, so it shares a bit with the image type 256 and must
    // still come out as a recording.
    const std::vector<Case> cases = {
        {{"SetType = 4352;"}, "SET_TYPE_ID_RECORDING"},
        {{"SetType = 512;"}, "SET_TYPE_ID_VECTOR"},
        {{"SetType = 1024;"}, "SET_TYPE_ID_PLOT"},
        {{"SetType = 134217728;"}, "SprayQC"},
        {{"SetType = 256;"}, "SET_TYPE_ID_IMAGE"},
        {{"SetType = 16384;"}, "SET_TYPE_ID_FOLDER"},
        {{"SetType = 8192;"}, "SET_TYPE_ID_PROPERTIES"},
        {{"SetType = 131072;"}, "SET_TYPE_ID_CALIBRATION"},
        {{"SetType = 32768;"}, "SET_TYPE_ID_IMAGE"},
        {{"SetType = 32768;", "SetIdentifier = \"SET_TYPE_ID_TRASHCAN\";"}, "SET_TYPE_ID_TRASHCAN"},
        {{"SetType = 0;", "SetIdentifier = \"SET_TYPE_ID_XY_PLOT\";"}, "SET_TYPE_ID_XY_PLOT"},
        {{"SetType = 16384;", "SetIdentifier = \"SET_TYPE_ID_XY_PLOT\";"}, "SET_TYPE_ID_XY_PLOT"},
        {{"SetType = 0;", "SetIdentifier = \"ParticleField\";"}, "ParticleField"},
    };
    int n = 0;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString folder = MakeFolder(dir, QStringLiteral("S%1").arg(n++), {}, c.lines);
        EXPECT_EQ(C_Set(folder).GetTypeIdentifier(), c.identifier) << c.lines.join(' ').toStdString();
    }
}

TEST(FileSetParameters, AMissingSetFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Folder Name", {"B00001.im7"});
    const C_Set set(folder);
    EXPECT_TRUE(set.IsOpen());
    EXPECT_EQ(set.GetSetType(), 0);
    EXPECT_EQ(set.GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_IMAGE"));
    EXPECT_EQ(set.GetTitle(), QStringLiteral("Folder Name"));
    EXPECT_EQ(set.GetFullName(), folder + QStringLiteral(".set"));
    EXPECT_EQ(set.getAnalogDataPath(), folder + QStringLiteral("/AnalogData.im7"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".set")));
}

TEST(FileSetParameters, AcceptedChangesRewriteTheSetFileAtOnce)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {}, {"SetType = 512;"});
    C_Set set(folder);
    QFile::remove(folder + QStringLiteral(".set"));
    // An unchanged value is written, too.
    EXPECT_TRUE(set.SetParameter("SetType", 512));
    EXPECT_TRUE(ReadText(folder + QStringLiteral(".set")).contains(QStringLiteral("SetType = 512;")));
    QFile::remove(folder + QStringLiteral(".set"));
    EXPECT_FALSE(set.SetParameter("Unknown", 3));
    EXPECT_FALSE(set.SetParameter("SetType", QStringLiteral("text")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".set")));

    // The arguments act as start, step and end: index 1 maps to 2 + 1 * 3 = 5. The file counts
    // from one, so start 2 is stored as 3 and end 10 as 11.
    set.SetSourceMapping(2, 3, 10);
    EXPECT_EQ(set.GetSourceIndex(1), 5u);
    set.AddParameter("Operator", QStringLiteral("Ann"));
    const QString text = ReadText(folder + QStringLiteral(".set"));
    EXPECT_TRUE(text.contains(QStringLiteral("SetStart = 3;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SetEnd = 11;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Operator = \"Ann\";"))) << text.toStdString();
    QString value;
    EXPECT_TRUE(set.GetParameter("Operator", value));
    EXPECT_EQ(value, QStringLiteral("Ann"));
}

TEST(FileSetParameters, AFailedWriteIsReportedAndTriedAgain)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Run", {}, {"SetType = 512;"});
    C_Set set(folder);
    // A folder in the place of the ".set" file cannot be replaced by the writer.
    QFile::remove(folder + QStringLiteral(".set"));
    QDir().mkpath(folder + QStringLiteral(".set/held"));
    // True means only that the value was accepted, not that it was written. It stays in the
    // object, so WriteSetFile can store 256 once the obstacle is gone.
    EXPECT_TRUE(set.SetParameter("SetType", 256));
    EXPECT_FALSE(set.WriteSetFile());
    QDir(folder + QStringLiteral(".set")).removeRecursively();
    EXPECT_TRUE(set.WriteSetFile());
    EXPECT_TRUE(ReadText(folder + QStringLiteral(".set")).contains(QStringLiteral("SetType = 256;")));

    // Such a place is no set: a new one is refused before anything is made.
    QDir().mkpath(dir.path() + QStringLiteral("/New.set/held"));
    EXPECT_THROW(C_Set(dir.path() + QStringLiteral("/New"), QStringLiteral("New"), I_Set::SET_TYPE_IMAGE),
                 RTE::Exception);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/New")));
}

TEST(FileSetCopy, CopiesNamedFromTheSourceAndReplacesAnOlderFile)
{
    QTemporaryDir dir;
    const QString source = MakeFolder(dir, "Source", {"B00001_Speed=25.im7", "B00002.im7"});
    const QString target = MakeFolder(dir, "Target", {"B00001_old.im7"});
    C_Set from(source);
    C_Set to(target);
    // The text after the underscore comes from the source name. B00001_old.im7 has to go, or two
    // files would claim number 1.
    to.CopyBufferFromSet(from, 0, 0,
                         SetApi::CopyParameterValueSpec(SetApi::CopyParameterValueSpec::ParameterFromFileName, {}));
    EXPECT_EQ(Files(target), QStringList({"B00001_Speed=25.im7"}));
    // Source index 1 lands on target index 3, hence number 4. The size is then 2, the count of
    // files, and not the highest index plus one.
    to.CopyBufferFromSet(from, 1, 3, SetApi::CopyParameterValueSpec());
    EXPECT_EQ(Files(target), QStringList({"B00001_Speed=25.im7", "B00004.im7"}));
    EXPECT_EQ(to.getSize(), 2u);
    // A new object of the target lists the same files.
    EXPECT_EQ(C_Set(target).getSize(), 2u);
    EXPECT_THROW(to.CopyBufferFromSet(from, 5, 0, SetApi::CopyParameterValueSpec()), RTE::Exception);
}

TEST(FileSetCopy, TargetFolderNameIsTakenAsItIs)
{
    QTemporaryDir dir;
    const QString source = MakeFolder(dir, "Source", {"B00001.im7"});
    // Percent signs with digits in the folder name are text, not places for the file number.
    const QString target = MakeFolder(dir, "Run%1%2", {});
    C_Set from(source);
    C_Set to(target);
    // QString::arg replaces the lowest-numbered place marker, so a path holding %1 that passed
    // through it would take the file number into the folder name.
    to.CopyBufferFromSet(from, 0, 2, SetApi::CopyParameterValueSpec());
    EXPECT_EQ(Files(target), QStringList({"B00003.im7"}));
    EXPECT_EQ(to.getSize(), 1u);
}

TEST(FileSetOpen, IdentifierOfTheCaller)
{
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, "Strain", {"B00001.im7"}, {"SetType = 1024;"});
    // The given identifier applies to the returned object only. The file still holds 1024, so a
    // plain C_Set reads it as a plot set.
    const auto adapted = SetApi::OpenSetWithTypeIdentifier(folder, QStringLiteral("SET_TYPE_ID_STRAIN_PLOT"));
    EXPECT_EQ(adapted->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_STRAIN_PLOT"));
    EXPECT_EQ(adapted->getSize(), 1u);
    EXPECT_EQ(C_Set(folder).GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_PLOT"));
    EXPECT_EQ(SetApi::OpenSetWithTypeIdentifier(folder, QString())->GetTypeIdentifier(), QString());
}

} // namespace

} // namespace file_set_test_file
