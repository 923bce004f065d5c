/*
 * Checks the helpers that judge, repair, split, measure and map file names and paths. The first
 * half is driven by tables: a struct holds the input and the expected result, a PrintTo overload
 * names the case in failure output, and one parameterised test runs through the rows. The path
 * length tests create real files in a temporary folder, because the length of a folder depends on
 * what lies in it. The drive mapping tests change settings that outlive a single test, so their
 * fixture clears them afterwards.
 */
#include "QStringPrinter.h"
#include "Keel/OperatingSystem/FileNameOps.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_names_test_file {

namespace FS = RTE::FileSystem;

// Readable failure output for Qt strings.
namespace {

struct ValidCase
{
    const char* name;
    bool valid;
};

void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class FileNameValidity : public ::testing::TestWithParam<ValidCase>
{
};

TEST_P(FileNameValidity, Checks)
{
    EXPECT_EQ(RTE::FileNameOps::IsFileNameValid(QString::fromUtf8(GetParam().name)), GetParam().valid);
}

// A leading space, a control character, a colon, either slash and a question mark make a name
// invalid, and so does a name that is blank or empty. A double quote is accepted here, although
// MakeValidFileName replaces it.
INSTANTIATE_TEST_SUITE_P(Names, FileNameValidity,
                         ::testing::Values(ValidCase{"B00001.im7", true}, ValidCase{" .hidden", false},
                                           ValidCase{"a\"b", true}, ValidCase{"a\tb", false},
                                           ValidCase{"a:b", false}, ValidCase{"a/b", false},
                                           ValidCase{"a\\b", false}, ValidCase{"a?", false},
                                           ValidCase{"  ", false}, ValidCase{"", false},
                                           ValidCase{"Grün €", true}));

// With wholeName the text is a single name, so slashes and colons are replaced as well. Without it
// the text is a path: its separators stay, and so does the colon of a drive, as in "C:/x?", which
// becomes "C:/x_". The colon in "ab:c/d" follows two letters, is no drive and is replaced.
struct RepairCase
{
    const char* name;
    char replacement;
    bool wholeName;
    const char* expected;
};

void PrintTo(const RepairCase& c, std::ostream* os)
{
    *os << '"' << c.name << "\" '" << c.replacement << "' " << (c.wholeName ? "name" : "path");
}

class FileNameRepair : public ::testing::TestWithParam<RepairCase>
{
};

TEST_P(FileNameRepair, Replaces)
{
    const RepairCase& c = GetParam();
    EXPECT_EQ(RTE::FileNameOps::MakeValidFileName(QString::fromUtf8(c.name), c.replacement, c.wholeName),
              QString::fromUtf8(c.expected));
}

// White space at both ends is trimmed and not replaced: " a"b|c*<>" with a tab and a space behind
// it gives "a-b-c---", where the last three dashes stand for "*<>". In a whole name the leading
// dots are replaced too, so "../x" becomes "___x", while the dots in "a..b." stay. If the
// replacement is itself a dot or a slash, the underscore is used, since ".." would otherwise come
// out as ".." again.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameRepair,
    ::testing::Values(RepairCase{"ab:c/d", '_', true, "ab_c_d"}, RepairCase{"ab:c/d", '_', false, "ab_c/d"},
                      RepairCase{"C:/x?", '_', false, "C:/x_"}, RepairCase{" a\"b|c*<>\t ", '-', true, "a-b-c---"},
                      RepairCase{"a\\b", '_', false, "a\\b"}, RepairCase{"Grün€", '_', true, "Grün€"},
                      RepairCase{"", '_', true, ""},
                      // A whole name never names the folder itself or its parent, nor hides.
                      RepairCase{".", '_', true, "_"}, RepairCase{"..", '_', true, "__"},
                      RepairCase{"../x", '_', true, "___x"}, RepairCase{" ..", '_', true, "__"},
                      RepairCase{".hidden", '_', true, "_hidden"}, RepairCase{"..", '.', true, "__"},
                      RepairCase{"..", '/', true, "__"}, RepairCase{"a..b.", '_', true, "a..b."},
                      RepairCase{"../x", '_', false, "../x"}));

struct PathCase
{
    const char* path;
    const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class FixPathForm : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(FixPathForm, UsesForwardSlashes)
{
    EXPECT_EQ(FS::FixPath(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().expected));
}

// Backslashes become slashes first, so "a\/b" holds a double slash that then shrinks to one. Pairs
// are halved in a single pass: three slashes leave two and four leave two as well. A double slash
// at the start is kept, as it introduces a server name, and "." and ".." are not resolved.
INSTANTIATE_TEST_SUITE_P(Paths, FixPathForm,
                         ::testing::Values(PathCase{"//server//share/x", "//server/share/x"},
                                           PathCase{"C:/a//b", "C:/a/b"}, PathCase{"C:\\a\\\\b", "C:/a/b"},
                                           PathCase{"\\\\server\\share", "//server/share"},
                                           PathCase{"/a///b", "/a//b"}, PathCase{"/a////b", "/a//b"},
                                           PathCase{"a/./../b", "a/./../b"}, PathCase{"", ""},
                                           PathCase{"/a/b/B00001.im7", "/a/b/B00001.im7"}, PathCase{"/x/", "/x/"},
                                           PathCase{"//", "//"}, PathCase{"a\\/b", "a/b"},
                                           PathCase{"a/b\\", "a/b/"}));

// The expected parts of one path. The extension is given without its dot, and bareName is the file
// name without its extension.
struct PartsCase
{
    const char* path;
    const char* extension;
    const char* name;
    const char* bareName;
    const char* folder;
    const char* withoutExtension;
};

void PrintTo(const PartsCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class PathParts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(PathParts, Split)
{
    const PartsCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FS::ExtractExtension(path, false), QString::fromUtf8(c.extension));
    // With true the dot is returned even if there is no extension, so "x" gives "." and not an
    // empty string.
    EXPECT_EQ(FS::ExtractExtension(path, true), QLatin1Char('.') + QString::fromUtf8(c.extension));
    EXPECT_EQ(FS::ExtractFileName(path, false), QString::fromUtf8(c.name));
    EXPECT_EQ(FS::ExtractFileName(path, true), QString::fromUtf8(c.bareName));
    EXPECT_EQ(FS::ExtractPathName(path), QString::fromUtf8(c.folder));
    EXPECT_EQ(FS::GetFileNameWithoutExtension(path), QString::fromUtf8(c.withoutExtension));
}

// Only the last dot of the file name separates an extension, so "x.tar.gz" gives "gz" and "x.tar".
// A file without a folder reports ".", and so does "C:x.im7", which has a drive but no slash. For
// a path with backslashes the folder comes back with forward slashes, while the path without its
// extension keeps its backslashes.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    ::testing::Values(PartsCase{"C:/d/B00001.im7", "im7", "B00001.im7", "B00001", "C:/d", "C:/d/B00001"},
                      PartsCase{"x.tar.gz", "gz", "x.tar.gz", "x.tar", ".", "x.tar"},
                      PartsCase{"x", "", "x", "x", ".", "x"},
                      PartsCase{"C:/x.im7", "im7", "x.im7", "x", "C:", "C:/x"},
                      PartsCase{"C:x.im7", "im7", "x.im7", "x", ".", "C:x"},
                      PartsCase{"/data/a.b.c.b", "b", "a.b.c.b", "a.b.c", "/data", "/data/a.b.c"},
                      PartsCase{"/v1.2.2", "2", "v1.2.2", "v1.2", "/", "/v1.2"},
                      // A dot in a folder name is no extension.
                      PartsCase{"C:/data.1/file", "", "file", "file", "C:/data.1", "C:/data.1/file"},
                      PartsCase{"C:\\data.1\\file", "", "file", "file", "C:/data.1", "C:\\data.1\\file"},
                      PartsCase{"//server/share/B1.vc7", "vc7", "B1.vc7", "B1", "//server/share",
                                "//server/share/B1"}));

TEST(PathParts, EmptyPath)
{
    // An empty path has an empty folder, unlike a bare file name, whose folder is ".".
    EXPECT_EQ(FS::ExtractPathName(QString()), QString());
    EXPECT_EQ(FS::ExtractFileName(QString(), true), QString());
    EXPECT_EQ(FS::ExtractExtension(QString(), true), QStringLiteral("."));
}

TEST(DriveNames, LetterAndColon)
{
    for (const char* valid : {"C:", "z:", "A:"})
        EXPECT_TRUE(FS::IsDriveNameValid(QString::fromUtf8(valid))) << valid;
    // Exactly one ASCII letter and a colon are accepted: a trailing slash, a second letter or an
    // umlaut makes the name invalid.
    for (const char* invalid : {"", "C", "C:/", "1:", "::", "Ä:", "CC"})
        EXPECT_FALSE(FS::IsDriveNameValid(QString::fromUtf8(invalid))) << invalid;
}

class PathLengthTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Creates an empty file, or a folder if asked, along with its missing parents, and returns the
    // full path.
    QString make(const QString& relative, bool folder = false)
    {
        const QString full = m_dir.path() + QLatin1Char('/') + relative;
        if (folder) {
            QDir().mkpath(full);
        } else {
            QDir().mkpath(QFileInfo(full).path());
            QFile f(full);
            // An ASSERT cannot be used here, because it returns without a value and this method
            // returns a string.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return full;
    }

    // A target folder whose path is as long as needed for `name` to reach `length` inside it.
    QString targetFor(const QString& name, int length) const
    {
        const QString base = m_dir.path() + QStringLiteral("/t");
        // The 1 is the slash between the folder and the name. With a base of 20 characters, a name
        // of 10 and a length of 260, 229 letters are added: 20 + 229 + 1 + 10 = 260. The temporary
        // folder's path must be short enough that the count does not go below zero.
        return base + QString(length - base.size() - 1 - name.size(), QLatin1Char('x'));
    }

    QTemporaryDir m_dir;
};

TEST_F(PathLengthTest, LongestEntryCounts)
{
    EXPECT_EQ(FS::getMaxPathLength(), 260u);
    const QString file = make(QStringLiteral("f.bin"));
    EXPECT_EQ(FS::PathLength(file), std::uint32_t(file.size()));
    const QString deep = make(QStringLiteral("d/sub/longer-name.bin"));
    // This path is longer than the one above, but the entry is hidden and must not count.
    make(QStringLiteral("d/.hidden-and-much-much-longer-name.bin"));
    EXPECT_EQ(FS::PathLength(m_dir.path() + QStringLiteral("/d")), std::uint32_t(deep.size()));
    // A path that does not exist counts with its own length, here 15 characters.
    EXPECT_EQ(FS::PathLength(QStringLiteral("/no/such/folder")), 15u);
}

TEST_F(PathLengthTest, LimitIs260)
{
    const QString file = make(QStringLiteral("B00001.im7"));
    EXPECT_FALSE(FS::PathLengthExceedsLimit(targetFor(QStringLiteral("B00001.im7"), 260), {}));
    EXPECT_FALSE(FS::PathLengthExceedsLimit(targetFor(QStringLiteral("B00001.im7"), 260), {file}));
    // A path of exactly 260 characters is still within the limit; the first one beyond it is 261.
    EXPECT_TRUE(FS::PathLengthExceedsLimit(targetFor(QStringLiteral("B00001.im7"), 261), {file}));

    const QString folder = make(QStringLiteral("set"), true);
    make(QStringLiteral("set/sub/B00001.im7"));
    // The copied folder brings its own name along, so "set/" is part of the length. These 18
    // characters outweigh the 10 of the single file: at 261 for the folder's content the file
    // reaches just 253, so the folder alone breaks the limit.
    const QString inside = QStringLiteral("set/sub/B00001.im7");
    EXPECT_FALSE(FS::PathLengthExceedsLimit(targetFor(inside, 260), {file, folder}));
    EXPECT_TRUE(FS::PathLengthExceedsLimit(targetFor(inside, 261), {file, folder}));
}

// The mappings are shared by the whole process, and setting an empty path removes one. A test that
// maps another drive or share has to add it to the lists in TearDown, or later tests would see it.
class DriveMapping : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (char drive : {'X', 'Y', 'Z', 'Q'})
            FS::SetLinuxDriveMapping(drive, QString());
        for (const char* share : {"//server/share", "//server/share/deep", "//srv/s"})
            FS::SetLinuxShareMapping(QString::fromUtf8(share), QString());
    }
};

TEST_F(DriveMapping, IdentityWithoutConfiguration)
{
    QString path = QStringLiteral("X:\\data\\a.im7");
    EXPECT_FALSE(FS::MapLinuxDrive(path));
    // A path without a mapping is left exactly as it was, backslashes included.
    EXPECT_EQ(path, QStringLiteral("X:\\data\\a.im7"));
    EXPECT_EQ(FS::LinuxDriveMapping(QStringLiteral("/home/u/a.im7")), QStringLiteral("/home/u/a.im7"));
    EXPECT_EQ(FS::UnmapLinuxDrive(QStringLiteral("/home/u/a.im7")), QStringLiteral("/home/u/a.im7"));
    EXPECT_EQ(FS::GetLinuxDriveMapping('X'), QString());
}

TEST_F(DriveMapping, MapsConfiguredDrivesAndShares)
{
    FS::SetLinuxDriveMapping('X', QStringLiteral("/mnt/x"));
    // The slash at the end of this target must not be doubled in the results:
    // "//server/share/d/a.im7" gives "/srv/share/d/a.im7".
    FS::SetLinuxShareMapping(QStringLiteral("//server/share"), QStringLiteral("/srv/share/"));
    FS::SetLinuxShareMapping(QStringLiteral("//server/share/deep"), QStringLiteral("/deep"));
    EXPECT_EQ(FS::GetLinuxDriveMapping('x'), QStringLiteral("/mnt/x"));

    // Drive letters and share names match in either case. Of two shares that fit, the longer one
    // wins, so "//server/share/deep/a.im7" goes to "/deep". A match must end at a slash or at the
    // end of the path, which is why "//server/shared" is not taken for "//server/share".
    const PathCase cases[] = {
        {"X:\\data\\a.im7", "/mnt/x/data/a.im7"},
        {"x:/data/a.im7", "/mnt/x/data/a.im7"},
        {"X:", "/mnt/x"},
        {"Y:/data/a.im7", "Y:/data/a.im7"},
        {"//server/share/d/a.im7", "/srv/share/d/a.im7"},
        {"\\\\SERVER\\Share\\d\\a.im7", "/srv/share/d/a.im7"},
        {"//server/share/deep/a.im7", "/deep/a.im7"},
        {"//server/shared/a.im7", "//server/shared/a.im7"},
        {"/mnt/x/a.im7", "/mnt/x/a.im7"},
    };
    for (const PathCase& c : cases) {
        QString path = QString::fromUtf8(c.path);
        const bool mapped = FS::MapLinuxDrive(path);
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.path;
        // MapLinuxDrive rewrites its argument and returns whether it did, so true is expected
        // exactly where the two columns of the table differ.
        EXPECT_EQ(mapped, qstrcmp(c.path, c.expected) != 0) << c.path;
        EXPECT_EQ(FS::LinuxDriveMapping(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
    }

    EXPECT_EQ(FS::UnmapLinuxDrive(QStringLiteral("/mnt/x/data/a.im7")), QStringLiteral("X:/data/a.im7"));
    // The way back keeps to whole folder names as well: "/mnt/xy" does not lie below "/mnt/x".
    EXPECT_EQ(FS::UnmapLinuxDrive(QStringLiteral("/mnt/xy/a.im7")), QStringLiteral("/mnt/xy/a.im7"));
    EXPECT_EQ(FS::UnmapLinuxDrive(QStringLiteral("/srv/share/d")), QStringLiteral("//server/share/d"));
}

TEST_F(DriveMapping, ReadsOnlyLinesOfTwoFields)
{
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/drives.txt");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fields are separated by tabs. The "Y:" line ends with a tab and so has an empty third field,
    // "Z:" has one field and "Q:" has three; these are skipped. "ABC" and "/srv" come with two
    // fields, but name neither a drive nor a share. The carriage return after "/srv/s" must not
    // become part of the path.
    file.write("X:\t/mnt/x\n"
               "//srv/s\t/srv/s\r\n"
               "Y:\t/mnt/y\t\n"
               "Z:\n"
               "ABC\t/abc\n"
               "Q:\t/a\tb\n"
               "/srv\t/x\n");
    // Closing writes out the buffered text before the file is read through its path.
    file.close();

    FS::ReadLinuxDriveMappingConfiguration(config);
    EXPECT_EQ(FS::GetLinuxDriveMapping('X'), QStringLiteral("/mnt/x"));
    EXPECT_EQ(FS::GetLinuxDriveMapping('Y'), QString());
    EXPECT_EQ(FS::GetLinuxDriveMapping('Z'), QString());
    EXPECT_EQ(FS::GetLinuxDriveMapping('Q'), QString());
    EXPECT_EQ(FS::LinuxDriveMapping(QStringLiteral("//srv/s/a.im7")), QStringLiteral("/srv/s/a.im7"));
    EXPECT_EQ(FS::LinuxDriveMapping(QStringLiteral("/srv/a.im7")), QStringLiteral("/srv/a.im7"));

    // A configuration that cannot be read leaves the existing mappings in place.
    FS::ReadLinuxDriveMappingConfiguration(dir.path() + QStringLiteral("/missing.txt"));
    EXPECT_EQ(FS::GetLinuxDriveMapping('X'), QStringLiteral("/mnt/x"));
}

} // namespace

} // namespace file_names_test_file
