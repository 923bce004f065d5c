/*
 * Keeps an ordered list of transformer descriptions and moves it to and from XML. Both load and
 * the three-argument append end in the same checked append, so a file cannot bring in an entry
 * that code could not add. The path overloads only find and open the file, then hand over to the
 * device overloads, which do the parsing and writing.
 */
#include "Tessera/TransformerConfiguration.h"

#include "Tessera/DescriptionXml.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace DataObjects {

namespace {

// Expects the reader on the opening tag of the list. readNextStartElement returns false at the
// closing tag of that element, which ends the loop, so each child has to be consumed whole before
// the next round.
void readTransformerList(QXmlStreamReader& reader, TransformerConfiguration& configuration)
{
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("transformer")) {
            reader.skipCurrentElement();
            continue;
        }
        TransformerConfiguration::Entry entry;
        Private::readDescription(reader, entry.id, entry.label, entry.minimalNoRixVersion);
        // An entry cut short by damage is not appended: the error is reported instead.
        if (reader.hasError())
            return;
        // A file can be well-formed XML and still fail here: an incomplete entry or a repeated id
        // raises the error of append, not VerificationFailed.
        configuration.append(entry);
    }
}

} // namespace

TransformerConfiguration::TransformerConfiguration() = default;

// Both checks come before push_back, so a refused entry leaves the list as it was. A version
// counts as null only when it has no segments; version 0 is accepted.
void TransformerConfiguration::append(const Entry& entry)
{
    if (entry.id.isEmpty() || entry.label.isEmpty() || entry.minimalNoRixVersion.isNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Entry is invalid"));
    // A linear search over the list; ids are compared with case, so "a" and "A" can stand side by
    // side.
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& present) { return present.id == entry.id; }))
        RTE_THROW(RTE::LogicError, QStringLiteral("Cannot add transformer ID '%1' twice").arg(entry.id));
    m_entries.push_back(entry);
}

void TransformerConfiguration::append(const QString& id, const QString& label,
                                      const QVersionNumber& minimalNoRixVersion)
{
    append(Entry{id, label, minimalNoRixVersion});
}

TransformerConfiguration TransformerConfiguration::load(const QString& path)
{
    if (!QFile::exists(path))
        RTE_THROW(RTE::LogicError, QStringLiteral("Frame transformer configuration file does not exist: %1").arg(path));
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file, QIODevice::ReadOnly | QIODevice::Text))
        RTE_THROW(RTE::FileOpenError, path);
    return load(file);
}

// The caller opens the device and keeps it; reading starts at its current position.
TransformerConfiguration TransformerConfiguration::load(QIODevice& device)
{
    if (!device.isOpen() || !device.isReadable())
        RTE_THROW(RTE::LogicError, QStringLiteral("Frame transformer configuration cannot be read"));
    TransformerConfiguration configuration;
    QXmlStreamReader reader(&device);
    // Only the root is a top-level element; one of another name is skipped whole.
    while (!reader.atEnd()) {
        // atEnd also turns true after an XML error, so damage ends the loop and is told apart from
        // a normal end only by hasError below. An empty input is such an error, while a
        // well-formed file with another root gives an empty configuration.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("transformers"))
            readTransformerList(reader, configuration);
        else
            reader.skipCurrentElement();
    }
    if (reader.hasError())
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Reading frame transformer configuration failed:\nXML-error is:\n") +
                      reader.errorString());
    return configuration;
}

void TransformerConfiguration::store(const QString& path) const
{
    Private::saveXmlFile(path, [this](QIODevice& file) { store(file); });
}

// Entries are written in list order, so loading restores that order. An empty configuration still
// writes its root element and can be loaded again.
void TransformerConfiguration::store(QIODevice& device) const
{
    Private::writeXml(device, [this](QXmlStreamWriter& writer) {
        writer.writeStartElement(QStringLiteral("transformers"));
        for (const Entry& entry : m_entries) {
            writer.writeStartElement(QStringLiteral("transformer"));
            Private::writeDescription(writer, entry.id, entry.label, entry.minimalNoRixVersion);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    });
}

} // namespace DataObjects
