/*
 * Keeps the image layout of an MRAW recording as a small XML document and moves it between file
 * and fields. One table pairs the number elements with their fields, and both load() and store()
 * walk it, so a new number needs a row there, a field and a default in init(). The path is text
 * and is handled apart from the table. A caller loads first and then asks isValid(), since loading
 * accepts incomplete documents.
 */
#include "Cohort/ReaderWriter/MRawReaderMetaData.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include "Keel/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>


namespace SetApi {

namespace {

const QString RootElement = QStringLiteral("MrawMetaData");
const QString RawDataPathElement = QStringLiteral("RawDataPath");

// The number elements in the order the reader tries them.
struct NumberElement
{
    const char* name;
    std::uint32_t MRawReaderMetaData::*field;
};

// Version has to stay the first row: store() takes that row's name for the version value and skips
// the version field in its loop.
constexpr NumberElement NumberElements[] = {
    {"Version", &MRawReaderMetaData::version},
    {"FramesPerImage", &MRawReaderMetaData::framesPerImage},
    {"BitsPerPixel", &MRawReaderMetaData::bitsPerPixel},
    {"ImageWidth", &MRawReaderMetaData::imageWidth},
    {"ImageHeight", &MRawReaderMetaData::imageHeight},
    {"ImageCount", &MRawReaderMetaData::imageCount},
    {"StartImage", &MRawReaderMetaData::startImage},
};

} // namespace

MRawReaderMetaData::MRawReaderMetaData()
{
    init();
}

void MRawReaderMetaData::init()
{
    version = 1;
    framesPerImage = 0;
    bitsPerPixel = 0;
    imageWidth = 0;
    imageHeight = 0;
    imageCount = 0;
    startImage = 0;
    rawDataPath = QStringLiteral(".");
}

bool MRawReaderMetaData::isValid() const
{
    // Version and startImage are not tested, so a start image of 0 passes. For the five tested
    // fields, an element missing from the file leaves the 0 from init(), and text that is no
    // number is read as 0, so both end here as false.
    return framesPerImage != 0 && bitsPerPixel != 0 && imageWidth != 0 && imageHeight != 0 && imageCount != 0;
}

void MRawReaderMetaData::load(const QString& path)
{
    init();
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file, QIODevice::ReadOnly | QIODevice::Text))
        RTE_THROW(RTE::Exception, QStringLiteral("No metadata available for MRAW reader"));
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        if (name == RawDataPathElement) {
            rawDataPath = reader.readElementText();
            continue;
        }
        for (const NumberElement& element : NumberElements)
            if (name == QLatin1String(element.name)) {
                // readElementText() moves the reader on, after which name, a view into the
                // reader's data, must not be compared again; hence the break.
                this->*element.field = reader.readElementText().toUInt();
                break;
            }
    }
}

void MRawReaderMetaData::store(const QString& path) const
{
    // The document is built in memory first, so SaveBytes() gets it whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(RootElement);
    writer.writeTextElement(QString::fromLatin1(NumberElements[0].name), QString::number(version));
    writer.writeTextElement(RawDataPathElement, rawDataPath);
    for (const NumberElement& element : NumberElements)
        if (element.field != &MRawReaderMetaData::version)
            writer.writeTextElement(QString::fromLatin1(element.name), QString::number(this->*element.field));
    writer.writeEndDocument();
    buffer.close();
    QString reason;
    if (!RTE::FileSystem::SaveBytes(path, buffer.data(), &reason))
        RTE_THROW(RTE::Exception, QStringLiteral("Error writing metadata for MRAW file: ") + reason);
}

} // namespace SetApi
