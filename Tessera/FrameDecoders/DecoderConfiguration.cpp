/*
 * Checks a decoder's identity and moves it to and from a small XML document. The path overloads of
 * save and load deal with the file and hand it to the device overloads, which do the XML work.
 * Constructing from values and saving enforce validity, loading does not, so a caller asks
 * isValid() about what it has loaded. The members are public and can change after construction,
 * which is why save checks them again.
 */
#include "Tessera/FrameDecoders/DecoderConfiguration.h"

#include "Tessera/DescriptionXml.h"
#include "Tessera/FrameDecoders/I_FrameDecoder.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace DataObjects::FrameDecoder {

namespace {

const QString rootName = QStringLiteral("FrameDecoder");

// Needs the reader on the start tag of the root element. It fills a fresh configuration, so
// nothing carries over from an earlier root element.
DecoderConfiguration readDecoderElement(QXmlStreamReader& reader)
{
    DecoderConfiguration read;
    Private::readDescription(reader, read.id, read.label, read.minimalNoRixVersion);
    return read;
}

} // namespace

DecoderConfiguration::DecoderConfiguration() = default;

// The first failing check, in the order id, label, version, decides the message. Only a version
// without segments is refused: QVersionNumber(0) passes.
DecoderConfiguration::DecoderConfiguration(const QString& id, const QString& label,
                                           const QVersionNumber& minimalNoRixVersion)
{
    if (id.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Frame decoder ID is empty"));
    if (label.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Frame decoder label is empty"));
    if (minimalNoRixVersion.isNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid minimal NoRix version for frame decoder"));
    // The parameters hide the members of the same name, so this-> is needed here.
    this->id = id;
    this->label = label;
    this->minimalNoRixVersion = minimalNoRixVersion;
}

// Delegates to get the same checks: a decoder with an empty id, such as InvalidDecoder, is
// refused.
DecoderConfiguration::DecoderConfiguration(const I_FrameDecoder& decoder)
    : DecoderConfiguration(decoder.id(), decoder.label(), decoder.minimalNoRixVersion())
{
}

bool DecoderConfiguration::isValid() const
{
    return !id.isEmpty() && !label.isEmpty() && !minimalNoRixVersion.isNull();
}

void DecoderConfiguration::save(QIODevice& device) const
{
    if (!isValid())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Invalid frame decoder configuration"));
    Private::writeXml(device, [this](QXmlStreamWriter& writer) {
        writer.writeStartElement(rootName);
        Private::writeDescription(writer, id, label, minimalNoRixVersion);
        writer.writeEndElement();
    });
}

void DecoderConfiguration::save(const QString& path) const
{
    // Checked before the file is touched, so that a refused save keeps an existing file.
    if (!isValid())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Invalid frame decoder configuration"));
    Private::saveXmlFile(path, [this](QIODevice& file) { save(file); });
}

DecoderConfiguration DecoderConfiguration::load(QIODevice& device)
{
    if (!device.isReadable())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Device is not readable."));
    DecoderConfiguration configuration;
    QXmlStreamReader reader(&device);
    // The last "FrameDecoder" element, at any depth, wins.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == rootName)
            configuration = readDecoderElement(reader);
    }
    // Tested after the loop because atEnd() also turns true on an error. A document that breaks
    // off after a complete element therefore throws instead of returning that element.
    if (reader.hasError())
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Reading frame decoder configuration failed:\nXML-error is:\n") + reader.errorString());
    return configuration;
}

DecoderConfiguration DecoderConfiguration::load(const QString& path)
{
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file, QIODevice::ReadOnly | QIODevice::Text))
        RTE_THROW(RTE::FileOpenError, path);
    return load(file);
}

} // namespace DataObjects::FrameDecoder
