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

// The trimmed text of the current element.
QString readText(QXmlStreamReader& reader);
// The version in the trimmed text of the current element; ParseError "Invalid version"
// at the reader's position when it holds no number. After an XML error, a null version:
// the caller reports that error.
QVersionNumber readVersion(QXmlStreamReader& reader);

} // namespace DataObjects::Private
