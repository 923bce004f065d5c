#include "Keel/IniConfigReader.h"

#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using RTE::IniConfigReader;
using Pairs = std::map<QString, QString>;

class IniConfigReaderTest : public ::testing::Test
{
protected:
    QString file(const QByteArray& content)
    {
        const QString path = folder.filePath("config.ini");
        FileTest::write(path, content);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(IniConfigReaderTest, KeepsSectionsWithTheirPairs)
{
    const IniConfigReader reader(file("top=0\n[A]\nx=1\ny=2\n[B]\nz=3\n[A/inner]\nw=4\n"));
    EXPECT_EQ(reader.getSections(), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(reader.getKeyValuesOfSection("A"), (Pairs{{"x", "1"}, {"y", "2"}}));
    EXPECT_EQ(reader.getKeyValuesOfSection("B"), (Pairs{{"z", "3"}}));
    EXPECT_FALSE(reader.hasSection("C"));
    EXPECT_TRUE(reader.getKeyValuesOfSection("C").empty());
    // Names compare with their case.
    EXPECT_FALSE(reader.hasSection("a"));
    EXPECT_TRUE(reader.getKeyValuesOfSection("a").empty());
}

TEST_F(IniConfigReaderTest, AMissingFileHasNoSections)
{
    const IniConfigReader reader(folder.filePath("absent.ini"));
    EXPECT_TRUE(reader.getSections().empty());
    EXPECT_TRUE(reader.getKeyValuesOfSection("A").empty());
}

TEST_F(IniConfigReaderTest, AMovedReaderLeavesItsSourceWithoutSections)
{
    IniConfigReader source(file("[A]\nx=1\n"));
    const IniConfigReader copy(source);
    const IniConfigReader moved(std::move(source));
    EXPECT_EQ(copy.getSections(), (std::vector<QString>{"A"}));
    EXPECT_EQ(moved.getKeyValuesOfSection("A"), (Pairs{{"x", "1"}}));
    EXPECT_TRUE(source.getSections().empty()); // NOLINT(bugprone-use-after-move)
}

} // namespace
