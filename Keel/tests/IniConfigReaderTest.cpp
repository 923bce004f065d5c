/*
 * Checks a reader that turns an INI file into named sections of key and value texts. The fixture
 * writes every content to a file of its own in a temporary folder. The main test reads the same
 * files with the reader and with QSettings and expects equal sections, pairs and order, so Qt's
 * behaviour is the reference and not a list of expected texts. Values that hold serialized objects
 * are tested apart from that comparison, as are a missing file and a moved reader.
 */
#include "Keel/IniConfigReader.h"

#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace ini_config_reader_test_file {

namespace {

using RTE::IniConfigReader;
using Pairs = std::map<QString, QString>;

class IniConfigReaderTest : public ::testing::Test
{
protected:
    // A new name each time: the settings store keeps what it read of a file by its path.
    QString file(const QByteArray& content)
    {
        // The counter is raised before use, so the names are config1.ini, config2.ini and so on
        // within one test.
        const QString path = folder.filePath(QStringLiteral("config%1.ini").arg(++files));
        FileTest::write(path, content);
        return path;
    }

    // Removes its files when the fixture is destroyed, so paths must not be used after the test.
    QTemporaryDir folder;
    int files = 0;
};

TEST_F(IniConfigReaderTest, KeepsSectionsWithTheirPairs)
{
    // The pair before the first header belongs to no section, and the nested [A/inner] is neither
    // listed nor added to the pairs of A.
    const IniConfigReader reader(file("top=0\n[A]\nx=1\ny=2\n[B]\nz=3\n[A/inner]\nw=4\n"));
    EXPECT_EQ(reader.getSections(), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(reader.getKeyValuesOfSection("A"), (Pairs{{"x", "1"}, {"y", "2"}}));
    EXPECT_EQ(reader.getKeyValuesOfSection("B"), (Pairs{{"z", "3"}}));
    EXPECT_FALSE(reader.hasSection("C"));
    // Asking for an unknown section gives an empty map instead of an error.
    EXPECT_TRUE(reader.getKeyValuesOfSection("C").empty());
    // Names compare with their case.
    EXPECT_FALSE(reader.hasSection("a"));
    EXPECT_TRUE(reader.getKeyValuesOfSection("a").empty());
}

// What Qt's settings store reads from the same file, as sections of texts.
std::vector<std::pair<QString, Pairs>> StoreSections(const QString& path)
{
    // Only the top groups and their direct keys are taken, which is what the reader offers. The
    // toString conversion matters for values with commas: the store reads "a, b, c" as a list, and
    // a list of several texts converts to an empty one.
    QSettings store(path, QSettings::IniFormat);
    std::vector<std::pair<QString, Pairs>> sections;
    for (const QString& group : store.childGroups()) {
        store.beginGroup(group);
        Pairs pairs;
        for (const QString& key : store.childKeys())
            pairs[key] = store.value(key).toString();
        // Must match beginGroup, or the next group would be looked up inside this one.
        store.endGroup();
        sections.emplace_back(group, pairs);
    }
    return sections;
}

// The store's INI form, read the way the store reads it.
TEST_F(IniConfigReaderTest, ReadsWhatQtsSettingsStoreReads)
{
    // Some literals are split in two because a hexadecimal escape takes in all hex digits that
    // follow: "\x1d" "0" is two characters, while written together it would be one escape.
    const char* const contents[] = {
        "[B]\nz=3\n[A]\nx=1\n",
        "[A]\nx=1\n[A]\ny=2\nx=3\n",
        "[A]\n  spaced key  =  spaced value  \n",
        "[A]\nquoted=\"  a ; b = c  \"\ncomment=value ; trailing\n; whole line\n#hash=1\n",
        "[A]\nlist=a, b, c\nsingle=\"a,b\"\nempty=\nescapes=tab\\there\\x41\\101\\\\\n",
        "[A]\ncontinued=first \\\nsecond\nmulti=\"one\ntwo\"\n",
        "[General]\ngeneral=1\n[%General]\ng=2\n[general]\nh=3\n",
        "[Sub%20Name]\nkey%41=1\nnested\\key=2\n[Top\\Inner]\ni=3\n",
        "top\\inside=1\n[C]\n[D]\nnoequals\n=5\n[E]\na//b=1\n/c=2\nd/=3\n",
        "[A]\nbytes=@ByteArray(abc)\nstring=@String(x,y)\nat=@@start\nrect=@Rect(1 2 3 4)\nsize=@Size(1 2)\n"
        "point=@Point(3 4)\nbad=@Rect(1)\ninvalid=@Invalid()\nother=@Other(1)\n",
        "\xef\xbb\xbf[\xc3\x84]\n\xc3\xa4=\xc3\xb6\r\n[unclosed\nx=1\n",
        "[A]\nk%%B%\xef\xbb\xbfp=1\n\xef\xbb\xbfq=2\n",
        "[A]\nk%%B\xef%q=1\nk%%\xe2\x82%p=2\nsigned%-B=3\nsigned%+B=4\n",
        // A key on the first line holds the file's byte-order mark.
        "\xef\xbb\xbf\xef\xbb\xbf" "N\xfe\xff\xff=a, b=, \n[B]\nz=\x1d" "0\n[]\n=nne=\x9f\xd3\x91\xd3\xff\xff=a,  ab,[/\xff\xff",
        "\xef\xbb\xbf\xef\xbb\xbf" "g\\k=1\n\xef\xbb\xbf\xef\xbb\xbf" "h\\k=2\n",
        "\xef\xbb\xbf  g\\k=1\n[A]\nx=1\n",
        "\xef\xbb\xbf\n\xef\xbb\xbf\xef\xbb\xbf" "g\\k=1\n",
    };
    for (const char* content : contents) {
        const QString path = file(content);
        const IniConfigReader reader(path);
        // A vector rather than a map, so the order of the sections is compared as well.
        std::vector<std::pair<QString, Pairs>> read;
        for (const QString& section : reader.getSections())
            read.emplace_back(section, reader.getKeyValuesOfSection(section));
        EXPECT_EQ(read, StoreSections(path)) << content;
    }
}

// The store would build an object of any type from such a value, with sizes taken from the file.
TEST_F(IniConfigReaderTest, BinaryObjectsReadAsEmptyTexts)
{
    // In the second value the at sign is written as the escape \x40, so the check for such objects
    // has to work on the decoded text. The keys stay in the section with empty values, and the
    // plain pair after them is still read.
    const IniConfigReader reader(file("[A]\nhuge=@Variant(\\0\\0\\0\\tx7f)\nescaped=\\x40Variant(\\0\\0\\0\\x2)\n"
                                      "when=@DateTime(\\0\\0\\0\\x10\\xff\\xff\\xff\\xff)\nplain=1\n"));
    EXPECT_EQ(reader.getKeyValuesOfSection("A"), (Pairs{{"escaped", ""}, {"huge", ""}, {"plain", "1"}, {"when", ""}}));
}

TEST_F(IniConfigReaderTest, AMissingFileHasNoSections)
{
    // The file is never created; constructing the reader must still succeed.
    const IniConfigReader reader(folder.filePath("absent.ini"));
    EXPECT_TRUE(reader.getSections().empty());
    EXPECT_TRUE(reader.getKeyValuesOfSection("A").empty());
}

TEST_F(IniConfigReaderTest, AMovedReaderLeavesItsSourceWithoutSections)
{
    IniConfigReader source(file("[A]\nx=1\n"));
    // Copied before the move, so the copy must keep its sections when the source loses them.
    const IniConfigReader copy(source);
    const IniConfigReader moved(std::move(source));
    EXPECT_EQ(copy.getSections(), (std::vector<QString>{"A"}));
    EXPECT_EQ(moved.getKeyValuesOfSection("A"), (Pairs{{"x", "1"}}));
    EXPECT_TRUE(source.getSections().empty()); // NOLINT(bugprone-use-after-move)
}

} // namespace

} // namespace ini_config_reader_test_file
