// The stream set index: documents against text fixtures of the format, loads of variations,
// the checks of entries, content purposes and the file name rule.
#include "SideStreamTestSupport.h"

#include "Cohort/StreamSetIndex.h"

#include "Keel/tests/QStringPrinter.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

namespace stream_set_index_test_file {

namespace {

using namespace SetApi;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// Checks the stream set index as text and as an object. Parse and Saved pass documents through
// buffers in memory, so the format tests need no files, and fixed texts are compared in both
// directions with indexes built by hand. Further tests load incomplete or unusual documents,
// compare content purposes, and use a temporary folder to check which index file name is chosen.
StreamSetIndex Parse(const QByteArray& text)
{
    // QBuffer works on a non-const array through a pointer, so the text is copied, and the copy
    // must outlive the buffer.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return StreamSetIndex::load(buffer);
}

QByteArray Saved(const StreamSetIndex& index)
{
    // The buffer writes straight into this array, so it is declared first and is complete as soon
    // as save returns.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    index.save(buffer);
    return bytes;
}

// Compared byte for byte with what save writes, so indentation, attribute order and the final line
// break all matter. The purpose of the frame reader carries StartFrame and EndFrame; that of the
// attribute reader, which belongs to the entire image, has neither.
const QByteArray ReadersOnly = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<ReaderCfg>\n"
                               "    <Version>1</Version>\n"
                               "    <ReaderInfo Name=\"Images_16bit_8Bit\" Type=\"Cohort.Recording.FrameReader\" "
                               "FilePrefix=\"Camera1\" FormatDescription=\"Morvane image stream format\">\n"
                               "        <ContentPurpose IsAssociatedToFrames=\"true\" IsAssociatedToEntireImage=\"false\" "
                               "IsAssociatedToAllImages=\"false\" StartFrame=\"0\" EndFrame=\"0\"/>\n"
                               "    </ReaderInfo>\n"
                               "    <ReaderInfo Name=\"AttributeReaderV1\" Type=\"Cohort.Recording.AttributeReader\" "
                               "FilePrefix=\"MetaData1\" FormatDescription=\"attributes\">\n"
                               "        <ContentPurpose IsAssociatedToFrames=\"false\" IsAssociatedToEntireImage=\"true\" "
                               "IsAssociatedToAllImages=\"false\"/>\n"
                               "    </ReaderInfo>\n"
                               "</ReaderCfg>\n";

// The same content as ReadersOnly, entry by entry and in the same order; a change to one needs the
// matching change in the other. The link to the single frame 0 is written there as StartFrame 0
// and EndFrame 0.
StreamSetIndex ReadersOnlyIndex()
{
    StreamSetIndex index;
    index.append(ReaderInfo(QStringLiteral("Images_16bit_8Bit"), QStringLiteral("Cohort.Recording.FrameReader"),
                            QStringLiteral("Camera1"), QStringLiteral("Morvane image stream format"), createFrameLink(0)));
    index.append(ReaderInfo(QStringLiteral("AttributeReaderV1"), QStringLiteral("Cohort.Recording.AttributeReader"),
                            QStringLiteral("MetaData1"), QStringLiteral("attributes"), createGlobalAttributesLink()));
    return index;
}

TEST(StreamSetIndexTest, ReadersOnlyIndexIsVersion1)
{
    const StreamSetIndex index = ReadersOnlyIndex();
    // Saving and loading are each held against the fixed text. A round trip alone would miss a
    // mistake that both sides share.
    EXPECT_EQ(Saved(index), ReadersOnly);
    const StreamSetIndex loaded = Parse(ReadersOnly);
    EXPECT_EQ(loaded, index);
    EXPECT_EQ(loaded.version(), 1u);
    EXPECT_TRUE(loaded.minNoRixVersion().isNull());
    EXPECT_EQ(loaded.readerAt(1).purpose, createGlobalAttributesLink());
}

TEST(StreamSetIndexTest, TransformerMakesVersion2)
{
    StreamSetIndex index;
    index.append(TransformerInfo(QStringLiteral("Flat field"), QStringLiteral("FlatField"), QVersionNumber(10, 3),
                                 QStringLiteral("Transformer1"), createFrameLink(0, 1)));
    index.markAsRepaired(QStringLiteral("cut"));
    // Two different versions appear here: 10.2.0 is the minimum for the document, 10.3 the one
    // given to the transformer. The element spells MinNorixVersion and the attribute
    // MinNoRixVersion; the difference is part of the expected text.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<StreamCfg>\n"
                                "    <Version>2</Version>\n"
                                "    <MinNorixVersion>10.2.0</MinNorixVersion>\n"
                                "    <Transformer ID=\"FlatField\" Label=\"Flat field\" FilePrefix=\"Transformer1\" "
                                "MinNoRixVersion=\"10.3\">\n"
                                "        <ContentPurpose IsAssociatedToFrames=\"true\" IsAssociatedToEntireImage=\"false\" "
                                "IsAssociatedToAllImages=\"false\" StartFrame=\"0\" EndFrame=\"1\"/>\n"
                                "    </Transformer>\n"
                                "    <CorruptionRepaired Details=\"cut\"/>\n"
                                "</StreamCfg>\n";
    EXPECT_EQ(Saved(index), expected);
    const StreamSetIndex loaded = Parse(expected);
    EXPECT_EQ(loaded.version(), 2u);
    EXPECT_EQ(loaded.minNoRixVersion(), QVersionNumber(10, 2, 0));
    EXPECT_TRUE(loaded.hasBeenRepaired());
    EXPECT_EQ(loaded.repairDetails(), QStringLiteral("cut"));
    // Fatal on failure, because the next line indexes into the list.
    ASSERT_EQ(loaded.transformers().size(), 1);
    EXPECT_EQ(loaded.transformers()[0].minimalNoRixVersion, QVersionNumber(10, 3));
    // A transformer is found when the requested range covers all its frames. Its frames 0 to 1 lie
    // within 0 to 5, but 1 to 5 leaves out frame 0.
    EXPECT_EQ(loaded.transformersFor(createFrameLink(0, 5)).size(), 1);
    EXPECT_EQ(loaded.transformersFor(createFrameLink(1, 5)).size(), 0);

    // Switching decoder use off again does not bring the version back down: it stays 2, while the
    // index still compares equal to a new one.
    StreamSetIndex decoders;
    decoders.setDecodersUsed(true);
    decoders.setDecodersUsed(false);
    EXPECT_EQ(decoders.version(), 2u);
    EXPECT_EQ(decoders, StreamSetIndex());
}

TEST(StreamSetIndexTest, LoadVariations)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        // The start of the expected error message; empty when the document must load without an
        // error.
        const char* message;
    };
    // Used after the table. The flag is written "True" and the end frame is no number, yet the
    // document must still load.
    const QByteArray purpose = "<ContentPurpose IsAssociatedToFrames=\"True\" StartFrame=\"4\" EndFrame=\"x\"/>";
    const Case cases[] = {
        {"other root", "<Other><Version>7</Version></Other>", ""},
        {"no format description", "<ReaderCfg><ReaderInfo Name=\"a\" Type=\"b\" FilePrefix=\"c\"/></ReaderCfg>",
         "Format description is empty"},
        {"unclosed", "<ReaderCfg><Version>1</Version>", "Reading reader-configuration from XML-content failed:\nXML-error is:\n"},
        {"prefix leaving the folder",
         "<ReaderCfg><ReaderInfo Name=\"a\" Type=\"b\" FilePrefix=\"../c\" FormatDescription=\"d\"/></ReaderCfg>",
         "File prefix '../c' is not a file name in the set folder"},
        {"prefix with backslash",
         "<ReaderCfg><ReaderInfo Name=\"a\" Type=\"b\" FilePrefix=\"x\\c\" FormatDescription=\"d\"/></ReaderCfg>",
         "File prefix 'x\\c' is not a file name in the set folder"},
        {"transformer without id", "<StreamCfg><Transformer Label=\"l\" FilePrefix=\"T1\"/></StreamCfg>",
         "Transformer id is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = MessageOf([&] { Parse(c.text); });
        // Only the beginning is compared, since the message for broken XML continues with the
        // parser's own text.
        if (*c.message)
            EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.message))) << message.toStdString();
        else
            EXPECT_EQ(message, QString());
    }

    const StreamSetIndex loaded = Parse("<ReaderCfg><ReaderInfo Name=\"a\" Type=\"b\" FilePrefix=\"c\" "
                                        "FormatDescription=\"d\">" + purpose + "<Other/></ReaderInfo></ReaderCfg>");
    // The flag "True" with a capital letter does not count as set, so the purpose has no frames.
    // Neither the end frame "x" nor the unknown element beside the purpose makes the load fail.
    EXPECT_FALSE(loaded.readerAt(0).purpose.isAssociatedToFrames());
    // The version is read even under an unknown root element. Loading does not reject an
    // unsupported version; the caller has to ask versionSupported().
    EXPECT_EQ(Parse("<Other><Version>7</Version></Other>").version(), 7u);
    EXPECT_FALSE(Parse("<Other><Version>7</Version></Other>").versionSupported());
    EXPECT_EQ(MessageOf([&] { loaded.readerAt(1); }), QStringLiteral("Invalid reader index"));
}

TEST(StreamSetIndexTest, ContentPurposes)
{
    EXPECT_TRUE(createFrameLink(0, 9).contains(createFrameLink(3)));
    // The whole range has to fit: 5 to 12 starts inside 0 to 9 but runs past its end.
    EXPECT_FALSE(createFrameLink(0, 9).contains(createFrameLink(5, 12)));
    // The flags stand for frames, entire image and all images, in that order. Frames 7 to 9 are
    // not within 0 to 1, but the contained purpose is not associated with frames, so its range
    // does not matter.
    EXPECT_TRUE(ContentPurpose(true, true, false, 0, 1).contains(ContentPurpose(false, true, false, 7, 9)));
    EXPECT_FALSE(createTracesLink().contains(createFrameLink(0)));
    // Both ends belong to the range: 2, 3 and 4 make three frames.
    EXPECT_EQ(createFrameLink(2, 4).frameCount(), 3u);
    EXPECT_EQ(MessageOf([] { createTracesLink().startFrame(); }),
              QStringLiteral("Content purpose not associated with frames."));
}

// A range given to a purpose of no frames is neither written nor compared: such an index saves and
// loads back equal (the fuzzer found one whose frame flag was misspelt).
TEST(StreamSetIndexTest, PurposeOfNoFramesHasNoRange)
{
    // A traces link is the all-images flag alone, so the range 0 to 3 given here must not make a
    // difference.
    EXPECT_EQ(ContentPurpose(false, false, true, 0, 3), createTracesLink());
    // The misspelt IsAsociatedToFrames must stay: it leaves the frame flag unset while StartFrame
    // and EndFrame are still given. Spelt correctly, the purpose would have frames and the case
    // would be lost.
    const StreamSetIndex index = Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StreamCfg>\n    <Version>1</Version>\n"
        "    <ReaderInfo Name=\"ScaleReaderV1\" Type=\"Cohort.Recording.ScaleReader\" FilePrefix=\"FrameScales0\""
        " FormatDescription=\"Frame scale files\">\n"
        "        <ContentPurpose IsAsociatedToFrames=\"true\" IsAssociatedToAllImages=\"true\" StartFrame=\"0\""
        " EndFrame=\"3\"/>\n    </ReaderInfo>\n</StreamCfg>\n");
    EXPECT_EQ(Parse(Saved(index)), index);
}

TEST(StreamSetIndexTest, FileNameRuleAndSave)
{
    Folder folder;
    const QString path = folder.Path(QString());
    // With neither index file in the folder, the rule still returns a name, that of the
    // readers-only file.
    EXPECT_EQ(getStreamSetConfigurationName(path), QDir(path).filePath(QStringLiteral("ReaderConfiguration.xml")));
    EXPECT_FALSE(hasStreamSetConfiguration(path));
    ReadersOnlyIndex().save(getStreamSetConfigurationName(path));
    EXPECT_TRUE(hasStreamSetConfiguration(path));
    EXPECT_EQ(StreamSetIndex::load(getStreamSetConfigurationName(path)), ReadersOnlyIndex());
    // The older name is still present, so this shows that StreamSet.xml takes precedence when both
    // files exist. The name comes from the path given to save, not from the content of the index.
    StreamSetIndex().save(QDir(path).filePath(QStringLiteral("StreamSet.xml")));
    EXPECT_EQ(getStreamSetConfigurationName(path), QDir(path).filePath(QStringLiteral("StreamSet.xml")));
    EXPECT_TRUE(MessageOf([&] { StreamSetIndex::load(folder.Path(QStringLiteral("none.xml"))); })
                    .startsWith(QStringLiteral("Error opening file")));
}

} // namespace

} // namespace stream_set_index_test_file
