// Files that replace others only when whole: every writer of the foundation library that goes
// through the save-file checks, with the disk filling at every point of its file, reports the
// failure and leaves the old file and the folder around it as they were.
#include "FileTestSupport.h"
#include "FullDiskTestSupport.h"
#include "QStringPrinter.h"
#include "StoreTestSupport.h"

#include "Keel/EmlFileCreator.h"
#include "Keel/MvPugi.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/SettingsDocument.h"
#include "Keel/Twofish.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <functional>

namespace save_file_test_file {

namespace {

namespace FS = RTE::FileSystem;

// Larger than a file's write buffer, so that the disk fills in the middle of the writes as well
// as at the flush when the file is closed.
QByteArray Text()
{
    QByteArray text;
    for (int line = 0; text.size() < 40000; ++line)
        text += "line " + QByteArray::number(line) + " of a file that replaces another\n";
    return text;
}

pugi::xml_document Document()
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Root");
    for (int i = 0; i < 500; ++i)
        root.append_child("Item").append_attribute("value") = i;
    return document;
}

struct Writer
{
    const char* name;
    std::function<bool(const QString& path)> write;
};

void PrintTo(const Writer& writer, std::ostream* os)
{
    *os << writer.name;
}

const Writer Writers[] = {
    {"Bytes",
     [](const QString& path) {
         FS::SaveFile file(path);
         const QByteArray text = Text();
         return file.open(QIODevice::WriteOnly) && FS::WriteAll(file, text.constData(), std::size_t(text.size())) &&
                FS::Commit(file);
     }},
    {"TextStream",
     [](const QString& path) {
         FS::SaveFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         QTextStream stream(&file);
         stream << QString::fromLatin1(Text());
         return FS::Commit(file, stream);
     }},
    {"DataStream",
     [](const QString& path) {
         FS::SaveFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         QDataStream stream(&file);
         for (int i = 0; i < 4000; ++i)
             stream << qint32(i) << double(i) / 7;
         return FS::Commit(file, stream);
     }},
    {"XmlStreamWriter",
     [](const QString& path) {
         FS::SaveFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         QXmlStreamWriter writer(&file);
         writer.writeStartDocument();
         writer.writeStartElement(QStringLiteral("Root"));
         for (int i = 0; i < 2000; ++i)
             writer.writeTextElement(QStringLiteral("Item"), QString::number(i));
         writer.writeEndDocument();
         return FS::Commit(file, writer);
     }},
    {"SaveBytes", [](const QString& path) { return FS::SaveBytes(path, Text()); }},
    {"PugiDocument", [](const QString& path) { return MvPugi::saveToFile(Document(), path); }},
    {"SettingsDocument",
     [](const QString& path) {
         Storage::SettingsDocument document;
         for (int i = 0; i < 200; ++i)
             document.CreateNode(QStringLiteral("Node%1").arg(i))->Set(QStringLiteral("Value"), i);
         return document.SaveAs(path);
     }},
    {"TwofishFile",
     [](const QString& path) { return Cipher::TwofishEncryptFromXml(path, std::string(16, 'k'), Document()); }},
    {"EmlFile",
     [](const QString& path) {
         return !EmlFileCreator::createEmlFile(path, QStringLiteral("a@b.c"), QStringLiteral("Report"),
                                               QString::fromLatin1(Text()), EmlFileCreator::XmlDocument, QString())
                     .isEmpty();
     }},
};

class FullDisk : public ::testing::TestWithParam<Writer>
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/file"); }
};

TEST_P(FullDisk, ReportsTheFailureAndKeepsTheOldFile)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write("the old file"), 12);
    old.close();
    FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), path(), [&] { return GetParam().write(path()); });
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// The bytes that the writer writes, from a run in a folder of its own.
QByteArray NewBytes(const Writer& writer)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    EXPECT_TRUE(writer.write(path));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Replacing : public ::testing::TestWithParam<Writer>
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/file"); }
    void writeOld()
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("the old file"), 12);
    }
};

// A replaced file keeps its permission bits, and its owner and group where the process may give
// them; one that may not be written is refused and stays (the superuser may write any).
TEST_P(Replacing, KeepsTheModeAndOwnerOfTheReplacedFile)
{
    for (const int mode : StoreTest::OldModes(true)) {
        SCOPED_TRACE("old mode " + std::to_string(mode));
        writeOld();
        StoreTest::SetMode(path(), mode);
        StoreTest::Owner owner = StoreTest::OwnerOf(path());
        if (StoreTest::OtherOwner(owner))
            StoreTest::GiveAway(path(), owner);
        const bool written = GetParam().write(path());
        EXPECT_EQ(written, ::access(QFile::encodeName(path()).constData(), W_OK) == 0 || mode != 0444);
        EXPECT_EQ(StoreTest::ModeOf(path()), mode);
        EXPECT_EQ(StoreTest::OwnerOf(path()), owner);
        EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{QStringLiteral("file")});
        QFile::remove(path());
    }
}

// A new file takes the mode that the process gives new files.
TEST_P(Replacing, ANewFileFollowsTheUmask)
{
    const mode_t mask = ::umask(027);
    const bool written = GetParam().write(path());
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(StoreTest::ModeOf(path()), 0640);
}

// Names up to the longest that the file system takes store: the part beside them is short.
TEST_P(Replacing, StoresNamesUpToTheLimit)
{
    for (const QString& name : StoreTest::LongNames(QStringLiteral(".xml"))) {
        SCOPED_TRACE(name.toStdString());
        const QString target = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(GetParam().write(target));
        EXPECT_TRUE(GetParam().write(target));
        EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{name});
        QFile::remove(target);
    }
}

// A write killed at any point leaves the old file or the new one whole; its part, hidden, goes with
// the next write to the same file.
TEST_P(Replacing, KilledWritesLeaveOldOrNewAndTheNextOneCleans)
{
    writeOld();
    const QByteArray fresh = NewBytes(GetParam());
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(
        dir.path(), [&](int) { GetParam().write(path()); },
        [&] {
            const QByteArray now = FileTest::read(path());
            EXPECT_TRUE(now == "the old file" || now == fresh) << now.size() << " bytes";
            for (const QString& entry : StoreTest::EntriesOf(dir.path()))
                EXPECT_TRUE(entry == QStringLiteral("file") || RTE::FileSystem::IsPartName(entry)) << entry.toStdString();
        });
}

// A folder that may not be written refuses the part: the write reports it and the old file stays,
// nothing beside it (the superuser writes any folder).
TEST_P(Replacing, AReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes any folder";
    writeOld();
    StoreTest::SetMode(dir.path(), 0555);
    const bool written = GetParam().write(path());
    StoreTest::SetMode(dir.path(), 0755);
    EXPECT_FALSE(written);
    EXPECT_EQ(FileTest::read(path()), QByteArray("the old file"));
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), QStringList{QStringLiteral("file")});
}

INSTANTIATE_TEST_SUITE_P(Writers, Replacing, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// A writer on top that failed keeps the file out of its place even when the file itself took
// every byte it was handed.
TEST(SaveFile, AFailedWriterOnTopKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    ASSERT_TRUE(FS::SaveBytes(path, "old"));
    FS::SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream stream(&file);
    stream << "new";
    stream.setStatus(QTextStream::WriteFailed);
    QString reason;
    EXPECT_FALSE(FS::Commit(file, stream, &reason));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

// A file that cannot take its place (a folder took it meanwhile) is reported with the reason and
// leaves nothing beside the place.
TEST(SaveFile, APlaceThatCannotBeTakenIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/held");
    FS::SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(FS::WriteAll(file, "abc", 3));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    QString reason;
    EXPECT_FALSE(FS::Commit(file, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("held")});
}

// A short write spoils the file for good: a later write that fits and the commit both fail, and
// the reason is the first failure's.
TEST(SaveFile, AShortWriteSpoilsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    ASSERT_TRUE(FS::SaveBytes(path, "old"));
    const FullDiskTest::ChildOutcome outcome = FullDiskTest::WriteWithFileSizeLimit(10, [&] {
        FS::SaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return std::string("not opened");
        QString first;
        const bool cut = !FS::WriteAll(file, "0123456789abcdef", 16, &first);
        QString last;
        const bool refused = !FS::Commit(file, &last);
        return std::string(cut && refused && !first.isEmpty() && last == first ? "spoiled" : "passed");
    });
    if (outcome.code == FullDiskTest::ChildOutcome::Unavailable)
        GTEST_SKIP() << "no file size limit here";
    EXPECT_EQ(outcome.code, FullDiskTest::ChildOutcome::Returned);
    EXPECT_EQ(outcome.message, "spoiled");
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

} // namespace

} // namespace save_file_test_file
