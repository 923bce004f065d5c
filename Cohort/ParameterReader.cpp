/*
 * Pulls two numbers out of an XML text by scanning forward for known marker texts and element
 * names. The constructor loads the whole device into m_text, and each query runs its own stream
 * reader over it from the start. The Find helpers move that reader on and never back, so the order
 * of the calls in a query has to follow the order of the elements in the text. Malformed XML, a
 * missing marker and a value that is no number all end in RTE::InvalidRequest.
 */
#include "Cohort/ParameterReader.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <map>

namespace SetApi::Private {

namespace {

void ThrowOnError(const QXmlStreamReader& reader)
{
    if (reader.hasError())
        RTE_THROW(RTE::InvalidRequest, reader.errorString());
}

// The text of the token after the current one: the character data that opens an element.
QString NextTokenText(QXmlStreamReader& reader)
{
    // For an element without content the next token is its end, whose text is empty, so the number
    // conversion of the caller fails.
    reader.readNext();
    ThrowOnError(reader);
    return reader.text().toString();
}

} // namespace

ParameterReader::ParameterReader(QIODevice& device)
{
    if (!device.isOpen() && !RTE::FileSystem::OpenToRead(device))
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Cannot open QIODevice"));
    // Nothing is parsed yet: an empty or malformed text shows only when a query runs.
    m_text = QString::fromLatin1(device.readAll());
}

void ParameterReader::FindCharacters(QXmlStreamReader& reader, const QString& text)
{
    while (!reader.atEnd()) {
        reader.readNext();
        ThrowOnError(reader);
        // The whole character token has to equal the text; a longer text that merely contains it
        // does not match.
        if (reader.isCharacters() && reader.text() == text)
            return;
    }
    ThrowOnError(reader);
    RTE_THROW(RTE::InvalidRequest, QStringLiteral("Characters \"%1\" not found").arg(text));
}

void ParameterReader::FindStartElement(QXmlStreamReader& reader, const QString& name)
{
    while (!reader.atEnd()) {
        reader.readNext();
        ThrowOnError(reader);
        if (reader.isStartElement() && reader.name() == name)
            return;
    }
    ThrowOnError(reader);
    RTE_THROW(RTE::InvalidRequest, QStringLiteral("Tag %1 not found").arg(name));
}

int ParameterReader::method() const
{
    QXmlStreamReader reader(m_text);
    FindCharacters(reader, QStringLiteral("ComputationMethod"));

    // One entry per "px" element read, a later one of the same id replacing the earlier: the
    // map never outgrows the entries that the text holds.
    std::map<QString, QString> entries;
    bool endOfEntries = false;
    while (!reader.atEnd()) {
        reader.readNext();
        ThrowOnError(reader);
        // The end tag bounds the collection. Without it the loop would run on to the end of the
        // document and pass over m_CurrentEntry, which is searched for next.
        if (reader.isEndElement() && reader.name() == QLatin1String("m_Entries")) {
            endOfEntries = true;
            break;
        }
        if (reader.isStartElement() && reader.name() == QLatin1String("px")) {
            const QString id = reader.attributes().value(QLatin1String("object_id")).toString();
            FindStartElement(reader, QStringLiteral("m_nValue"));
            entries[id] = NextTokenText(reader);
        }
    }
    ThrowOnError(reader);
    if (!endOfEntries)
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("No method entries found"));

    FindStartElement(reader, QStringLiteral("m_CurrentEntry"));
    FindStartElement(reader, QStringLiteral("px"));
    // The chosen entry is named by reference: if an entry with object_id "_7" held the value 2, an
    // object_id_reference of "_7" would give 2.
    const QString reference = reader.attributes().value(QLatin1String("object_id_reference")).toString();
    const auto chosen = entries.find(reference);
    bool isNumber = false;
    // An unknown reference leaves isNumber false, so the 0 used here is never returned but ends in
    // the same exception as a text that is no number.
    const int method = chosen == entries.end() ? 0 : chosen->second.toInt(&isNumber);
    if (!isNumber)
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("Computation method is not a number"));
    return method;
}

double ParameterReader::resolution() const
{
    QXmlStreamReader reader(m_text);
    FindCharacters(reader, QStringLiteral("ViewingResolution"));
    FindStartElement(reader, QStringLiteral("m_Value"));
    bool isNumber = false;
    const double resolution = NextTokenText(reader).toDouble(&isNumber);
    if (!isNumber)
        RTE_THROW(RTE::InvalidRequest, QStringLiteral("Viewing resolution is not a number"));
    return resolution;
}

} // namespace SetApi::Private
