/*
 * Moves a cine recording's side data between the object's fields and a small XML document. Both
 * path overloads hand over to the device overloads: load passes the file itself, store a memory
 * buffer whose bytes are then saved in one go. Reading takes the elements in whatever order they
 * come, and the image list travels as one text of numbers that the two indexMap helpers turn into
 * the vector and back. Nothing here checks frameCount against that list.
 */
#include "Cohort/ReaderWriter/CineMetaData.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include "Keel/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SetApi {

namespace {

const QString RootElement = QStringLiteral("CineMetaData");
const QString VersionElement = QStringLiteral("Version");
const QString FrameCountElement = QStringLiteral("FrameCount");
const QString RawDataPathElement = QStringLiteral("RawDataPath");
const QString ImageIndexListElement = QStringLiteral("ImageIndexList");

const QString StoreFailure = QStringLiteral("Error reading metadata for cine file: ");

// On a match the element's text is consumed and the reader stands at its end tag. Text that is no
// unsigned number gives 0 without an error.
bool TryReadUIntValue(QXmlStreamReader& reader, const QString& name, std::uint32_t& value)
{
    if (reader.name() != name)
        return false;
    value = reader.readElementText().toUInt();
    return true;
}

bool TryReadString(QXmlStreamReader& reader, const QString& name, QString& value)
{
    if (reader.name() != name)
        return false;
    value = reader.readElementText();
    return true;
}

} // namespace

CineMetaData::CineMetaData() = default;

std::uint32_t CineMetaData::imageCount() const
{
    return std::uint32_t(imageIndexList.size());
}

// Replaces the list: "3;7;12;" gives 3, 7 and 12, and an empty text gives an empty list. A part
// that is no number throws after the parts before it were taken over.
void CineMetaData::indexMapFromString(const QString& text)
{
    imageIndexList.clear();
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int index = part.toInt(&isNumber);
        RTE_VERIFY(isNumber, QStringLiteral("Failed to load image list: invalid format (") + part + QLatin1Char(')'));
        imageIndexList.push_back(index);
    }
}

QString CineMetaData::indexMapToString() const
{
    QString text;
    for (const std::int32_t index : imageIndexList)
        text += QString::number(index) + QLatin1Char(';');
    return text;
}

void CineMetaData::load(const QString& path)
{
    QFile file(path);
    load(&file);
}

void CineMetaData::load(QIODevice* device)
{
    if (!device || !RTE::FileSystem::OpenToRead(*device, QIODevice::ReadOnly | QIODevice::Text))
        RTE_THROW(RTE::Exception, QStringLiteral("No metadata available for cine reader!"));
    QXmlStreamReader reader(device);
    try {
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            QString list;
            // The chain ends at the first name that fits, and only its last link fills list, so
            // the conversion runs for that element alone. The root element fits no name and is
            // simply stepped into.
            if (!TryReadUIntValue(reader, VersionElement, version) &&
                !TryReadUIntValue(reader, FrameCountElement, frameCount) &&
                !TryReadString(reader, RawDataPathElement, rawDataPath) &&
                TryReadString(reader, ImageIndexListElement, list))
                indexMapFromString(list);
        }
    } catch (...) {
        // indexMapFromString can throw in the middle of the document, and the device must not stay
        // open then.
        device->close();
        throw;
    }
    device->close();
}

void CineMetaData::store(QIODevice* device) const
{
    if (!device || !device->open(QIODevice::WriteOnly | QIODevice::Text))
        RTE_THROW(RTE::Exception, StoreFailure + (device ? device->errorString() : QString()));
    QXmlStreamWriter writer(device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(RootElement);
    writer.writeTextElement(VersionElement, QString::number(version));
    writer.writeTextElement(RawDataPathElement, rawDataPath);
    writer.writeTextElement(FrameCountElement, QString::number(frameCount));
    writer.writeTextElement(ImageIndexListElement, indexMapToString());
    writer.writeEndDocument();
    // A file keeps bytes back that only its flush hands on, and closing would swallow a refusal.
    auto* file = qobject_cast<QFileDevice*>(device);
    const bool written = !writer.hasError() && (!file || file->flush());
    // Taken before the close, which may reset the device's error text.
    const QString reason = device->errorString();
    device->close();
    RTE_VERIFY(written, StoreFailure + reason);
}

void CineMetaData::store(const QString& path) const
{
    // With the whole document built in memory first, a failure while composing it never touches
    // the target file.
    QBuffer buffer;
    store(&buffer);
    QString reason;
    if (!RTE::FileSystem::SaveBytes(path, buffer.data(), &reason))
        RTE_THROW(RTE::Exception, StoreFailure + reason);
}

} // namespace SetApi
