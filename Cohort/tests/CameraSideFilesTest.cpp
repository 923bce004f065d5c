// The XML side files of Cine and MRAW recordings: written as the layout says, read back, and
// read with what a damaged file still gives.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/CineMetaData.h"
#include "Cohort/ReaderWriter/MRawReaderMetaData.h"

#include "Keel/tests/QStringPrinter.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace camera_side_files_test_file {

namespace {

using namespace SideStreamFixtures;
using namespace SideStreamTest;
// Before the child outcome of the peak-memory tests, which a unity build may bring beside it.
using FullDiskTest::ChildOutcome;
using SetApi::CineMetaData;
using SetApi::MRawReaderMetaData;

// Fills a record with fixed values that differ from the defaults, so that a field lost on the way
// shows; the image list is the one part that varies.
CineMetaData CameraSideFilesCine(std::vector<std::int32_t> list)
{
    CineMetaData data;
    data.version = 3;
    data.frameCount = 12;
    data.rawDataPath = QStringLiteral("raw data");
    data.imageIndexList = std::move(list);
    return data;
}

// The bytes that storing the record above must give. They are compared whole, so the order of the
// elements is part of the expectation.
QByteArray CameraSideFilesCineFixture(const QByteArray& list)
{
    return TextElementsFile("CineMetaData",
                            {{"Version", "3"}, {"RawDataPath", "raw data"}, {"FrameCount", "12"}, {"ImageIndexList", list}});
}

TEST(CameraSideFiles, CineRoundTripTable)
{
    // Every number is followed by a semicolon, the last one too, and an empty list gives empty
    // text. The smallest 32-bit value is written as a subtraction because 2147483648 does not fit
    // an int literal.
    const std::pair<std::vector<std::int32_t>, QByteArray> cases[] = {
        {{}, ""}, {{5}, "5;"}, {{0, 5, 7}, "0;5;7;"}, {{-1, 2147483647, -2147483647 - 1, 4}, "-1;2147483647;-2147483648;4;"}};
    for (const auto& [list, text] : cases) {
        Folder folder;
        const QString path = folder.Path("rec.cine.xml");
        CameraSideFilesCine(list).store(path);
        EXPECT_EQ(ReadBytes(path), CameraSideFilesCineFixture(text));

        CineMetaData back;
        back.load(path);
        EXPECT_EQ(back.version, 3u);
        EXPECT_EQ(back.frameCount, 12u);
        EXPECT_EQ(back.rawDataPath, "raw data");
        EXPECT_EQ(back.imageIndexList, list);
        // The image count follows the list and not the stored frame count: for the empty list it
        // is 0 while frameCount is 12.
        EXPECT_EQ(back.imageCount(), list.size());

        // The buffer is handed over closed; store opens it and closes it again. Its bytes can
        // still be read afterwards.
        QBuffer device;
        CameraSideFilesCine(list).store(&device);
        EXPECT_EQ(device.data(), CameraSideFilesCineFixture(text));
        EXPECT_FALSE(device.isOpen());
    }
}

TEST(CameraSideFiles, CineListsAndDamagedFiles)
{
    // Loads from a device that load itself must open and close, and hands back the record.
    const auto load = [](const QByteArray& bytes) {
        QBuffer device;
        device.setData(bytes);
        CineMetaData data;
        data.load(&device);
        EXPECT_FALSE(device.isOpen());
        return data;
    };
    // The empty entry between two semicolons is skipped, so "3;4;;9" gives three images, whatever
    // FrameCount says. Elements that are absent keep their defaults, here version 2 and path ".".
    const CineMetaData gaps = load(TextElementsFile("CineMetaData", {{"FrameCount", "99"}, {"ImageIndexList", "3;4;;9"}}));
    EXPECT_EQ(gaps.imageIndexList, (std::vector<std::int32_t>{3, 4, 9}));
    EXPECT_EQ(gaps.imageCount(), 3u);
    EXPECT_EQ(gaps.frameCount, 99u);
    EXPECT_EQ(gaps.version, 2u);
    EXPECT_EQ(gaps.rawDataPath, ".");

    QBuffer bad;
    // An entry that is neither empty nor a number rejects the list, and the message names it. The
    // device must be closed on this path as well.
    bad.setData(TextElementsFile("CineMetaData", {{"ImageIndexList", "3;x;9"}}));
    CineMetaData refused;
    EXPECT_EQ(MessageOf([&] { refused.load(&bad); }), "Failed to load image list: invalid format (x)");
    EXPECT_FALSE(bad.isOpen());

    // Anywhere in the document, until the first error; a number that is none reads as 0.
    const CineMetaData damaged =
        load("<a><b><Version>seven</Version><RawDataPath>p</RawDataPath></b><FrameCount>4</FrameCount><broken");
    // The element is there but holds no number, so the version is 0 and not the default 2. The
    // values read before the broken tag are kept.
    EXPECT_EQ(damaged.version, 0u);
    EXPECT_EQ(damaged.rawDataPath, "p");
    EXPECT_EQ(damaged.frameCount, 4u);

    CineMetaData missing;
    EXPECT_EQ(MessageOf([&] { missing.load(QStringLiteral("/nonexistent/x.xml")); }),
              "No metadata available for cine reader!");
    // The parent folder does not exist, and store does not create it but throws.
    Folder folder;
    EXPECT_TRUE(MessageOf([&] { CameraSideFilesCine({1}).store(folder.Path("missing/x.xml")); })
                    .startsWith("Error reading metadata for cine file: "));
}

TEST(CameraSideFiles, MRawRoundTripAndValidity)
{
    MRawReaderMetaData data;
    EXPECT_FALSE(data.isValid());
    data.framesPerImage = 1;
    data.bitsPerPixel = 16;
    data.imageWidth = 1024;
    data.imageHeight = 1024;
    data.imageCount = 256;
    data.startImage = 7;
    data.rawDataPath = QStringLiteral("../raw");
    EXPECT_TRUE(data.isValid());

    Folder folder;
    const QString path = folder.Path("rec.mraw.xml");
    data.store(path);
    // Compared byte for byte, so the order counts: RawDataPath comes straight after Version.
    EXPECT_EQ(ReadBytes(path), TextElementsFile("MrawMetaData", {{"Version", "1"},
                                                                 {"RawDataPath", "../raw"},
                                                                 {"FramesPerImage", "1"},
                                                                 {"BitsPerPixel", "16"},
                                                                 {"ImageWidth", "1024"},
                                                                 {"ImageHeight", "1024"},
                                                                 {"ImageCount", "256"},
                                                                 {"StartImage", "7"}}));
    MRawReaderMetaData back;
    back.load(path);
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(back.imageCount, 256u);
    EXPECT_EQ(back.startImage, 7u);
    EXPECT_EQ(back.rawDataPath, "../raw");

    // A file without "RawDataPath" starts from the defaults again.
    WriteBytes(path, TextElementsFile("MrawMetaData", {{"ImageWidth", "x"}, {"ImageHeight", "5"}}));
    // Loads into the record that was just filled. The image count has to fall from 256 to 0 and
    // the path back to ".", so nothing from the previous file may survive; the width "x" is no
    // number and reads as 0.
    back.load(path);
    EXPECT_EQ(back.rawDataPath, ".");
    EXPECT_EQ(back.imageWidth, 0u);
    EXPECT_EQ(back.imageHeight, 5u);
    EXPECT_EQ(back.imageCount, 0u);

    EXPECT_EQ(MessageOf([&] { back.load(folder.Path("none.xml")); }), "No metadata available for MRAW reader");
    EXPECT_TRUE(MessageOf([&] { data.store(folder.Path("missing/x.xml")); })
                    .startsWith("Error writing metadata for MRAW file: "));
}

TEST(CameraSideFiles, AShortWriteKeepsTheFileThatWasThere)
{
    Folder folder;
    const QString cine = folder.Path("a.cine.xml");
    const QString mraw = folder.Path("a.mraw.xml");
    WriteBytes(cine, "old");
    WriteBytes(mraw, "old");
    // 500 zeros are written as "0;" each, so the list alone takes 1000 bytes and cannot fit the
    // limit of 200.
    std::vector<std::int32_t> list(500);
    // The write runs under a file-size limit and its result comes back as an outcome: a code, and
    // for a refusal the message of the exception.
    const ChildOutcome cineOutcome = WriteWithFileSizeLimit(200, [&] {
        CameraSideFilesCine(list).store(cine);
        return std::string();
    });
    if (cineOutcome.code == ChildOutcome::Unavailable)
        GTEST_SKIP() << "the file-size limit cannot be set here";
    EXPECT_EQ(cineOutcome.code, ChildOutcome::Refused);
    // A result of 0 from rfind with start position 0 means that the message begins with this text;
    // what follows may vary with the system.
    EXPECT_EQ(cineOutcome.message.rfind("Error reading metadata for cine file: ", 0), 0u) << cineOutcome.message;
    // The limit is lower because this file is short, but its element tags alone take more than 100
    // bytes.
    const ChildOutcome mrawOutcome = WriteWithFileSizeLimit(100, [&] {
        MRawReaderMetaData().store(mraw);
        return std::string();
    });
    // A file the caller hands over is checked as well.
    const ChildOutcome deviceOutcome = WriteWithFileSizeLimit(200, [&] {
        QFile file(folder.Path("device.xml"));
        CameraSideFilesCine(list).store(&file);
        return std::string();
    });
    EXPECT_EQ(deviceOutcome.code, ChildOutcome::Refused);
    EXPECT_EQ(deviceOutcome.message.rfind("Error reading metadata for cine file: ", 0), 0u) << deviceOutcome.message;
    // Here the data goes straight into the caller's file, which may be left behind incomplete. It
    // is removed so that the folder listing below shows just what the two path-based writes left.
    QFile::remove(folder.Path("device.xml"));
    EXPECT_EQ(mrawOutcome.code, ChildOutcome::Refused);
    EXPECT_EQ(mrawOutcome.message.rfind("Error writing metadata for MRAW file: ", 0), 0u) << mrawOutcome.message;
    // A failed store by path must leave the old content untouched, and the listing shows that no
    // temporary file stays beside it either.
    EXPECT_EQ(ReadBytes(cine), "old");
    EXPECT_EQ(ReadBytes(mraw), "old");
    EXPECT_EQ(folder.Entries(), (QStringList{"a.cine.xml", "a.mraw.xml"}));
}

} // namespace

} // namespace camera_side_files_test_file
