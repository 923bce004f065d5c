/*
 * Writes and reads small XML descriptions. The callers supply the content as callbacks, while
 * these functions frame the document, open and commit the file and turn failures into exceptions.
 * The same three elements are handled by writeDescription and readDescription.
 */
#include "Tessera/DescriptionXml.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFileDevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace DataObjects::Private {

namespace {

// Gives an empty name for a device that is no file, such as a QBuffer.
QString fileNameOf(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

} // namespace

void writeXml(QIODevice& device, const std::function<void(QXmlStreamWriter&)>& body)
{
    if (!device.isWritable())
        RTE_THROW(RTE::FileWriteError, device, QStringLiteral("Device is not writable."));
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    body(writer);
    writer.writeEndDocument();
    // The writer remembers a failed write, so one check at the end covers the body as well.
    if (writer.hasError())
        RTE_THROW(RTE::FileWriteError, device, fileNameOf(device));
}

void saveXmlFile(const QString& path, const std::function<void(QIODevice&)>& save)
{
    RTE::FileSystem::SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        RTE_THROW(RTE::FileWriteError, path);
    // If save throws, Commit is never reached.
    save(file);
    if (!RTE::FileSystem::Commit(file))
        RTE_THROW(RTE::FileWriteError, path);
}

void writeDescription(QXmlStreamWriter& writer, const QString& id, const QString& label, const QVersionNumber& version)
{
    writer.writeTextElement(QStringLiteral("id"), id);
    writer.writeTextElement(QStringLiteral("label"), label);
    writer.writeTextElement(QStringLiteral("minimalNoRixVersion"), version.toString());
}

void readDescription(QXmlStreamReader& reader, QString& id, QString& label, QVersionNumber& version)
{
    // Expects the reader on the parent's start element and runs to its end. Order is free, and a
    // missing element leaves its argument unchanged.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("id")) {
            id = reader.readElementText().trimmed();
        } else if (reader.name() == QLatin1String("label")) {
            label = reader.readElementText().trimmed();
        } else if (reader.name() == QLatin1String("minimalNoRixVersion")) {
            version = QVersionNumber::fromString(reader.readElementText().trimmed());
            // Text such as "abc" gives a null version and is refused. If the reader itself failed,
            // its error is left for the caller to find.
            if (version.isNull() && !reader.hasError())
                RTE_THROW(RTE::ParseError, QStringLiteral("Invalid version"), int(reader.lineNumber()),
                          int(reader.columnNumber()));
        } else {
            // Skips an unknown element with its children, so that the loop goes on with the next
            // sibling.
            reader.skipCurrentElement();
        }
    }
}

} // namespace DataObjects::Private
