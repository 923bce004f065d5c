/*
 * Checks a read-only set made of the numbered files in one folder, picked by prefix and extension.
 * Each test fills a temporary folder with real buffer files, files of junk or nothing, and hands a
 * C_FileList over to a C_FileListSet. An index is the number in the file name less one. Reading
 * attributes or structure moves on to the next existing file, while LoadBuffer wants a file at
 * exactly that index. The list is a snapshot of the folder and changes when UpdateFileList is
 * called.
 */
#include "BufferLibFixtures.h"

#include "Cohort/C_FileListSet.h"

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/AttributesContainer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace file_list_set_test_file {

using SetApi::C_FileList;
using SetApi::C_FileListSet;

namespace {

// A word image file of the width, with the frame attribute "Width" telling it.
void WriteImage(const QString& path, unsigned int width)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(width, 2, 1, BufferApi::DT_WORD);
    frame->SetPixel(0, 0, 0, width);
    BufferApi::ExportBuffer(buffer.get(), path, {});
}

void Touch(const QString& path)
{
    QFile file(path);
    // A failed ASSERT leaves just this helper; the calling test runs on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a buffer file");
}

void ExpectMessage(const std::function<void()>& call, const QString& message)
{
    // An exception of another type is not caught here and fails the test through the framework.
    try {
        call();
        ADD_FAILURE() << "no exception for " << message.toStdString();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), message);
    }
}

TEST(FileList, MapsNumberedFilesOfPrefixAndExtension)
{
    QTemporaryDir dir;
    // Four of these count: 1, 2, 5 and b00003.IM7, as upper and lower case are not told apart.
    // Number 0 would give no index, B.im7 has no number, and 99999999999 does not fit into 32
    // bits.
    for (const char* name : {"B00001.im7", "B00002.im7", "B00005.im7", "B00000.im7", "B.im7", "b00003.IM7",
                             "XB00007.im7", "B00004.vc7", "B99999999999.im7"})
        Touch(dir.path() + u'/' + QString::fromLatin1(name));
    C_FileList list(dir.path(), QStringLiteral("B"), QStringLiteral("im7"));
    EXPECT_EQ(list.GetSize(), 4u);
    EXPECT_EQ(list.GetMinimum(), 0u);
    EXPECT_EQ(list.GetMaximum(), 4u);
    // The index goes in and out: 3 has no file, so it is moved to 4, the file with number 5.
    unsigned int index = 3;
    QString path;
    ASSERT_TRUE(list.GetNext(index, path));
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(path, dir.path() + QStringLiteral("/B00005.im7"));
    index = 2;
    ASSERT_TRUE(list.GetNext(index, path));
    EXPECT_EQ(path, dir.path() + QStringLiteral("/b00003.IM7"));
    index = 5;
    EXPECT_FALSE(list.GetNext(index, path));

    QFile::remove(dir.path() + QStringLiteral("/B00005.im7"));
    // The removed file still counts until the list is read again; then the highest index is 2,
    // from b00003.IM7.
    EXPECT_EQ(list.GetSize(), 4u);
    list.UpdateFileList();
    EXPECT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list.GetMaximum(), 2u);
}

TEST(FileList, EmptyAndMissingFolders)
{
    QTemporaryDir dir;
    for (const QString& folder : {dir.path(), dir.path() + QStringLiteral("/none")}) {
        C_FileListSet set(std::make_unique<C_FileList>(folder, QStringLiteral("B"), QStringLiteral("im7")));
        EXPECT_TRUE(set.isEmpty());
        // Starting from 9 shows that GetInfo really writes the zeros.
        unsigned int count = 9;
        unsigned int lowest = 9;
        unsigned int highest = 9;
        set.GetInfo(count, lowest, highest);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(lowest, 0u);
        EXPECT_EQ(highest, 0u);
        EXPECT_EQ(set.GetPath(), folder);
        ExpectMessage([&] { set.GetAttributes(0); }, QStringLiteral("No buffer found in the set."));
    }
}

TEST(FileListSet, ReadsExactlyTheIndexAndHeadersOfTheNextFile)
{
    QTemporaryDir dir;
    // The widths differ, so the width that comes back tells which file was read.
    WriteImage(dir.path() + QStringLiteral("/B00001.im7"), 3);
    WriteImage(dir.path() + QStringLiteral("/B00002.im7"), 4);
    WriteImage(dir.path() + QStringLiteral("/B00005.im7"), 7);
    // The list goes by names, so this unreadable file counts towards the size of 4 and fails when
    // it is opened.
    Touch(dir.path() + QStringLiteral("/B00006.im7"));
    C_FileListSet set(std::make_unique<C_FileList>(dir.path(), QStringLiteral("B"), QStringLiteral("im7")));
    EXPECT_TRUE(set.IsOpen());
    EXPECT_EQ(set.getSize(), 4u);
    EXPECT_EQ(set.LoadBuffer(1)->GetFrame(0)->GetSizeX(), 4u);
    ExpectMessage([&] { set.LoadBuffer(2); }, QStringLiteral("invalid index"));
    // A file that cannot be read is told the same way.
    ExpectMessage([&] { set.LoadBuffer(5); }, QStringLiteral("invalid index"));
    // Index 2 has no file; the header comes from the next one, index 4, which is 7 wide.
    EXPECT_EQ(set.GetBufferStructureInformation(2).sizeX, 7u);
    EXPECT_EQ(set.GetBufferStructureInformation(2).frameCount, 1u);
    EXPECT_TRUE(set.GetBufferStructureInformation(2).isImage);
    EXPECT_EQ(set.GetAttributes(2).frames.size(), 1u);
    // Nothing follows the last index, 5, so there is no next file to fall back on.
    ExpectMessage([&] { set.GetAttributes(6); }, QStringLiteral("No buffer found in the set."));
    // Here the file exists, but its header cannot be read.
    EXPECT_THROW(set.GetAttributes(5), RTE::Exception);
}

TEST(FileListSet, AHeaderWithoutFramesIsRefused)
{
    QTemporaryDir dir;
    BufferLibTest::HeaderFields header;
    header.frames = 0;
    BufferLibTest::WriteFile(dir, QStringLiteral("B00001.im7"), BufferLibTest::PlainFile(header, BufferLibTest::Bytes()));
    C_FileListSet set(std::make_unique<C_FileList>(dir.path(), QStringLiteral("B"), QStringLiteral("im7")));
    // The file is listed although its header announces no frames; the refusal comes with the
    // reading.
    ASSERT_EQ(set.getSize(), 1u);
    EXPECT_THROW(set.GetAttributes(0), RTE::Exception);
    EXPECT_THROW(set.GetBufferStructureInformation(0), RTE::Exception);
    ExpectMessage([&] { set.LoadBuffer(0); }, QStringLiteral("invalid index"));
}

TEST(FileListSet, RefusesWhatItDoesNotAnswer)
{
    QTemporaryDir dir;
    C_FileListSet set(std::make_unique<C_FileList>(dir.path(), QStringLiteral("B"), QStringLiteral("im7")));
    const QString message = QStringLiteral("The method or operation is not implemented.");
    // StoreBuffer and AppendBuffer get a null pointer and still answer with this message, so the
    // refusal comes before any check of the buffer.
    const std::function<void()> refused[] = {
        [&] { set.GetTitle(); },
        [&] { set.GetTypeIdentifier(); },
        [&] { set.GetSetType(); },
        [&] { set.StoreBuffer(nullptr, 0); },
        [&] { set.AppendBuffer(nullptr); },
        [&] { set.SetSourceMapping(0, 1, 2); },
        [&] { set.SetSourceName(QString()); },
        [&] { set.GetSourceSet(); },
        [&] { set.GetSourceIndex(0); },
        [&] { set.getSourceIndex(std::uint64_t(0)); },
        [&] { set.WriteSetFile(); },
        [&] { set.IsVirtualDataSet(); },
        [&] { set.SetPackTypeWord(0); },
        [&] { set.SetPackTypeFloat(0); },
        [&] { set.removeItem(0); },
    };
    for (const auto& call : refused)
        ExpectMessage(call, message);
    ExpectMessage([&] { set.removeItemRange(0, 1); }, QStringLiteral("The method is not implemented."));
    EXPECT_THROW(set.load(0u), RTE::NotImplemented);
    // Close is not among the refused calls: an exception from it would fail the test.
    set.Close();
}

} // namespace

} // namespace file_list_set_test_file
