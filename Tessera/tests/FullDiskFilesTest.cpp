// The files of the data-object library that replace others, on a full disk: each writer, with the
// disk filling at the start of its file and in its last 300, 100 and 1 bytes, reports the failure
// and leaves the old file and the folder around it as they were.
#include "Keel/tests/FullDiskTestSupport.h"

#include "Tessera/AttributesDictionary.h"
#include "Tessera/AttributesExporter.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TransformerConfiguration.h"

#include <QTemporaryDir>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <functional>

namespace full_disk_files_test_file {

namespace {

QString Label(int i)
{
    return QStringLiteral("label %1 of a file that replaces another").arg(i);
}

struct Writer
{
    const char* name;
    std::function<void(const QString& path)> write;
};

void PrintTo(const Writer& writer, std::ostream* os)
{
    *os << writer.name;
}

const Writer Writers[] = {
    {"AttributesExport",
     [](const QString& path) {
         DataObjects::GlobalAndFrameAttributes attributes;
         for (int i = 0; i < 40; ++i)
             attributes.global.setAttributeValue<QString>(QStringLiteral("Name%1").arg(i).toStdString(), Label(i));
         DataObjects::AttributesExporter(DataObjects::AttributesDictionary::getInstance()).exportTo(attributes, path);
     }},
    {"TransformerConfiguration",
     [](const QString& path) {
         DataObjects::TransformerConfiguration configuration;
         for (int i = 0; i < 40; ++i)
             configuration.append(QStringLiteral("id%1").arg(i), Label(i), QVersionNumber(1, 2));
         configuration.store(path);
     }},
    {"DecoderConfiguration",
     [](const QString& path) {
         DataObjects::FrameDecoder::DecoderConfiguration(QStringLiteral("decoder"), Label(0).repeated(10), QVersionNumber(1, 2))
             .save(path);
     }},
};

class FullDisk : public ::testing::TestWithParam<Writer>
{
protected:
    QTemporaryDir dir;
};

TEST_P(FullDisk, ReportsTheFailureAndKeepsTheOldFile)
{
    const QString path = dir.path() + QStringLiteral("/file");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write("the old file"), 12);
    old.close();
    FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), path, [&] {
        GetParam().write(path);
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

} // namespace

} // namespace full_disk_files_test_file
