#include "Keel/OperatingSystem/FileVersion.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace file_version_test_file {

namespace {

using RTE::FileSystem::FileVersion;

FileVersion Parsed(const QString& text)
{
    FileVersion version;
    version.fromString(text);
    return version;
}

TEST(FileVersion, ReadsFromTextPartByPart)
{
    // Missing or unreadable parts count as 0 and a fifth part is dropped. Each part keeps 16 bits,
    // so 70000 becomes 70000 - 65536 = 4464, while -1 becomes 0 and does not wrap. The result is
    // marked valid even for empty text.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {"7.0.5", "7.0.5.0"},
        {"", "0.0.0.0"},
        {"1.x.3", "1.0.3.0"},
        {"70000.1.2.3", "4464.1.2.3"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"-1.2", "0.2.0.0"},
        {"1..3", "1.0.3.0"},
    };
    for (const auto& c : cases) {
        const FileVersion version = Parsed(c.text);
        EXPECT_TRUE(version.valid) << c.text.toStdString();
        EXPECT_EQ(version.toString(), c.expected) << c.text.toStdString();
    }
}

TEST(FileVersion, ComparesTheFourNumbersOnly)
{
    // The first differing number decides.
    EXPECT_TRUE(Parsed("2.0.0.0") > Parsed("1.9.9.9"));
    EXPECT_TRUE(Parsed("1.2.3.5") > Parsed("1.2.3.4"));
    EXPECT_FALSE(Parsed("1.2.3.4") > Parsed("1.2.3.4"));
    EXPECT_FALSE(Parsed("1.2.3.4") > Parsed("1.3.0.0"));
    EXPECT_EQ(FileVersion{}, Parsed("0.0.0.0"));
    EXPECT_NE(Parsed("1.0"), Parsed("1.0.0.1"));
}

TEST(FileVersion, ProgramFilesHaveNoVersionBlockHere)
{
    QTemporaryDir folder;
    // One path does not exist, the other is a real library; both give the same answer.
    for (const QString& path : {folder.filePath("missing.exe"), QString(KEEL_LIBRARY)}) {
        const FileVersion version = RTE::FileSystem::GetFileVersion(path);
        EXPECT_FALSE(version.valid);
        EXPECT_EQ(version.toString(), "0.0.0.0");
    }
}

} // namespace

} // namespace file_version_test_file
