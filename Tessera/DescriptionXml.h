#pragma once

#include <QString>
#include <QVersionNumber>

#include <functional>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

// What the decoder and transformer configuration files share: a decoder or transformer
// described by the text elements "id", "label" and "minimalNoRixVersion".
namespace DataObjects::Private {

// The document on the device, indented, between the XML declaration and the end; throws
// FileWriteError "Device is not writable." before writing, and when a write fails.
void writeXml(QIODevice& device, const std::function<void(QXmlStreamWriter&)>& body);
// Writes through a file beside the path that replaces it only once complete, so that a
// refused or failed save leaves the old file as it was.
void saveXmlFile(const QString& path, const std::function<void(QIODevice&)>& save);
void writeDescription(QXmlStreamWriter& writer, const QString& id, const QString& label, const QVersionNumber& version);

// The children of the current element up to its end, in any order: the trimmed texts of
// "id", "label" and "minimalNoRixVersion" replace what the arguments hold; other children
// are skipped whole. A version text without a number throws ParseError "Invalid version"
// at the reader's position. After an XML error the reader holds it; the caller reports it.
void readDescription(QXmlStreamReader& reader, QString& id, QString& label, QVersionNumber& version);

} // namespace DataObjects::Private
