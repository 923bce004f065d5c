/*
 * Checks the mail drafts that EmlFileCreator::createEmlFile writes, byte for byte where the whole
 * file is known. The tests build their paths in a temporary folder, call the creator, compare the
 * string it returns with the target path, and read the file back. A refused message returns an
 * empty string instead and has to leave the target's old bytes in place. The shared header
 * constant holds what comes before the body, so a test comparing a whole file must pass the same
 * recipient and subject.
 */
#include "Keel/EmlFileCreator.h"

#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace eml_file_creator_test_file {

namespace {

// The first blank line ends the mail's own header and the second ends the header of the text part,
// so the body follows this constant directly.
const QByteArray header = "Content-Type: multipart/mixed; boundary=\"SimpleBoundary\"\r\n"
                          "To: lab@example.org\r\n"
                          "Subject: Report\r\n"
                          "X-Unsent: 1\r\n"
                          "Mime-Version: 1.0\r\n\r\n"
                          "--SimpleBoundary\r\n"
                          "Content-Transfer-Encoding: 8bit\r\n"
                          "Content-Type: text/plain;\r\n"
                          "        charset=iso-8859-1\r\n\r\n";

class EmlFileCreatorTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an unusable
    // folder.
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    QString path(const char* name) const { return scratch.filePath(name); }

    QTemporaryDir scratch;
};

TEST_F(EmlFileCreatorTest, AMessageWithoutAttachment)
{
    const QString target = path("draft.eml");
    EXPECT_EQ(EmlFileCreator::createEmlFile(target, "lab@example.org", "Report", QStringLiteral("Gr\u00FC\u00DFe\r\nA"),
                                            EmlFileCreator::ZipArchive, QString()),
              target);
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" of the body would be read as one. The two non-ASCII letters are one byte each,
    // as the charset line promises.
    EXPECT_EQ(FileTest::read(target), header + "Gr\xFC\xDF" "e\r\nA\r\n\r\n--SimpleBoundary--\r\n");
}

TEST_F(EmlFileCreatorTest, AnAttachmentIsBase64InLinesOf76)
{
    QByteArray content;
    // The products pass 255 from i = 37 on (259 becomes byte 3), so the content has zero bytes and
    // bytes above 127.
    for (int i = 0; i < 100; ++i)
        content.append(char(i * 7));
    FileTest::write(path("log.xml"), content);
    const QString target = path("draft.eml");
    ASSERT_EQ(EmlFileCreator::createEmlFile(target, "lab@example.org", "Report", "Body", EmlFileCreator::XmlDocument,
                                            path("log.xml")),
              target);
    const QByteArray encoded = content.toBase64();
    // 100 bytes make 34 groups of three, the last one padded, and 34 * 4 = 136 characters: one
    // full line of 76 and a second of 60.
    ASSERT_EQ(encoded.size(), 136);
    EXPECT_EQ(FileTest::read(target), header + "Body\r\n\r\n"
                                               "\r\n--SimpleBoundary\r\n"
                                               "Content-Type: multipart/mixed;\r\n"
                                               "        boundary=\"SimpleBoundary\"\r\n\r\n"
                                               "--SimpleBoundary\r\n"
                                               "Content-Disposition: inline;\r\n"
                                               "        filename=\"log.xml\"\r\n"
                                               "Content-Type: application/xml;\r\n"
                                               "        name=\"log.xml\"\r\n"
                                               "Content-Transfer-Encoding: base64\r\n\r\n"
                                          + encoded.left(76) + "\r\n" + encoded.mid(76) + "\r\n"
                                          + "--SimpleBoundary--\r\n");

    // The target still holds the previous draft, so this call must replace it. An empty attachment
    // adds no base64 line: the closing boundary comes right after the blank line.
    FileTest::write(path("empty.zip"), QByteArray());
    ASSERT_EQ(EmlFileCreator::createEmlFile(target, "lab@example.org", "Report", "Body", EmlFileCreator::ZipArchive,
                                            path("empty.zip")),
              target);
    const QByteArray text = FileTest::read(target);
    EXPECT_TRUE(text.contains("Content-Type: application/zip;\r\n"));
    EXPECT_TRUE(text.endsWith("Content-Transfer-Encoding: base64\r\n\r\n--SimpleBoundary--\r\n"));
}

TEST_F(EmlFileCreatorTest, CharactersOutsideLatin1BecomeQuestionMarks)
{
    const QString target = path("draft.eml");
    // The euro sign has no Latin-1 code, so one question mark stands in its place.
    ASSERT_EQ(EmlFileCreator::createEmlFile(target, "lab@example.org", QStringLiteral("Cost \u20AC5"), "b",
                                            EmlFileCreator::ZipArchive, QString()),
              target);
    EXPECT_TRUE(FileTest::read(target).contains("\r\nSubject: Cost ?5\r\n"));
}

TEST_F(EmlFileCreatorTest, RefusedMessagesLeaveTheTargetAlone)
{
    const QString target = path("draft.eml");
    FileTest::write(target, "earlier draft");
    // This file exists, so its refusal below is due to the line break in its name and not to a
    // missing file.
    FileTest::write(path("a\nb.zip"), "zip");
    struct Case
    {
        const char* to;
        const char* subject;
        QString attachment;
    };
    // A line break in the recipient, the subject or the attachment's name would start a new header
    // line. The last case passes the folder itself as the attachment, since filePath of an empty
    // name returns the folder.
    for (const Case& c : {Case{"lab@example.org\r\nBcc: other@example.org", "Report", QString()},
                          Case{"lab@example.org", "Report\nX-Priority: 1", QString()},
                          Case{"lab@example.org", "Report", path("missing.zip")},
                          Case{"lab@example.org", "Report", path("a\nb.zip")}, Case{"lab@example.org", "Report", path("")}}) {
        EXPECT_EQ(EmlFileCreator::createEmlFile(target, c.to, c.subject, "b", EmlFileCreator::ZipArchive, c.attachment),
                  QString())
            << c.to << c.subject << c.attachment.toStdString();
        EXPECT_EQ(FileTest::read(target), "earlier draft");
    }
    // The parent folder does not exist, so the target cannot be created and the result is empty.
    EXPECT_EQ(EmlFileCreator::createEmlFile(path("missing/draft.eml"), "lab@example.org", "Report", "b",
                                            EmlFileCreator::ZipArchive, QString()),
              QString());
}

} // namespace

} // namespace eml_file_creator_test_file
