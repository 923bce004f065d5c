/*
 * Composes a mail message in memory and saves it in one step at the end. The recipient, the
 * subject and the attachment are checked and read first, so a failure there returns before the
 * target is touched. The attachment, if there is one, follows the body as base64 text.
 */
#include "Keel/EmlFileCreator.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype base64LineLength = 76;

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString base64Lines(const QByteArray& content)
{
    // The text is encoded as a whole and then cut: 100 bytes give 136 characters, which become
    // lines of 76 and 60. Empty content gives no line.
    const QByteArray encoded = content.toBase64();
    QString lines;
    for (qsizetype at = 0; at < encoded.size(); at += base64LineLength)
        lines += QString::fromLatin1(encoded.mid(at, base64LineLength)) + QStringLiteral("\r\n");
    return lines;
}

} // namespace

QString EmlFileCreator::createEmlFile(const QString& target, const QString& to, const QString& subject,
                                      const QString& body, ContentType contentType, const QString& attachment)
{
    // Both texts become header lines, where a line break would end the header and turn the rest
    // into a line of its own.
    if (holdsLineBreak(to) || holdsLineBreak(subject))
        return QString();
    const QString name = QFileInfo(attachment).fileName();
    QByteArray content;
    if (!attachment.isEmpty()) {
        QFile file(attachment);
        // The attachment's name also goes into header lines, so it is held to the same rule before
        // the file is opened.
        if (holdsLineBreak(name) || !RTE::FileSystem::OpenToRead(file))
            return QString();
        content = file.readAll();
        // readAll reports no failure by its result, so the error state has to tell a failed read
        // from an empty file.
        if (file.error() != QFileDevice::NoError)
            return QString();
    }

    QString text = QStringLiteral("Content-Type: multipart/mixed; boundary=\"SimpleBoundary\"\r\n")
        + QStringLiteral("To: %1\r\n").arg(to) + QStringLiteral("Subject: %1\r\n").arg(subject)
        + QStringLiteral("X-Unsent: 1\r\n") + QStringLiteral("Mime-Version: 1.0\r\n\r\n")
        + QStringLiteral("--SimpleBoundary\r\n")
        // The body goes out as it is, in Latin-1, not quoted-printable.
        + QStringLiteral("Content-Transfer-Encoding: 8bit\r\n") + QStringLiteral("Content-Type: text/plain;\r\n")
        + QStringLiteral("        charset=iso-8859-1\r\n\r\n") + body + QStringLiteral("\r\n\r\n");
    if (!attachment.isEmpty()) {
        // Any content type other than XmlDocument is declared as a zip archive; the content itself
        // is not examined.
        text += QStringLiteral("\r\n--SimpleBoundary\r\n") + QStringLiteral("Content-Type: multipart/mixed;\r\n")
            + QStringLiteral("        boundary=\"SimpleBoundary\"\r\n\r\n") + QStringLiteral("--SimpleBoundary\r\n")
            + QStringLiteral("Content-Disposition: inline;\r\n")
            + QStringLiteral("        filename=\"%1\"\r\n").arg(name)
            + QStringLiteral("Content-Type: %1;\r\n")
                  .arg(contentType == XmlDocument ? QStringLiteral("application/xml")
                                                  : QStringLiteral("application/zip"))
            + QStringLiteral("        name=\"%1\"\r\n").arg(name)
            + QStringLiteral("Content-Transfer-Encoding: base64\r\n\r\n") + base64Lines(content);
    }
    text += QStringLiteral("--SimpleBoundary--\r\n");

    if (!RTE::FileSystem::SaveBytes(target, text.toLatin1()))
        return QString();
    return target;
}
