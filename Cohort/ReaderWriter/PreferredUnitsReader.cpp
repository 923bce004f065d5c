/*
 * Walks the XML of a units file token by token, hands each record to readPreferredUnits() and
 * keeps the result under the image index the record carries. load() has to run before
 * preferredUnits() can find anything. An image without a record has no entry, and asking for it
 * throws.
 */
#include "Cohort/ReaderWriter/PreferredUnitsReader.h"

#include "Cohort/ReaderWriter/PreferredUnitsStream.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace SetApi::Private {

using namespace PreferredUnitsXml;

PreferredUnitsReader::PreferredUnitsReader(const QString& basePath) : m_fileName(basePath + Extension) {}

bool PreferredUnitsReader::exists(const QString& fileName)
{
    return QFileInfo::exists(fileName);
}

void PreferredUnitsReader::load()
{
    // Cleared before the file is opened, so a failed open leaves an empty map.
    m_units.clear();
    QFile file(m_fileName);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for ") + m_fileName);
    QXmlStreamReader reader(&file);
    reader.readNext();
    while (!reader.atEnd() && !reader.hasError()) {
        while (!reader.atEnd() && !reader.isStartElement() && !reader.isEndElement())
            reader.readNext();
        // The end tag of a record carries no attributes and is passed over.
        if (reader.isStartElement() && reader.name() == RecordElement && !reader.attributes().isEmpty()) {
            RTE_VERIFY(reader.attributes().hasAttribute(IndexAttribute), QStringLiteral("'Index' attribute missing"));
            const std::uint64_t index = reader.attributes().value(IndexAttribute).toUInt();
            RTE_VERIFY(!m_units.contains(index),
                       QStringLiteral("Preferred units of index %1 are stored twice.").arg(index));
            // The new expression builds the object straight from the returned value;
            // std::make_unique would need one more copy or move.
            m_units.emplace(index, std::unique_ptr<RTE::PreferredUnits>(
                                       new RTE::PreferredUnits(readPreferredUnits(reader))));
        }
        // Without this step the loop would stay on the same tag for ever.
        reader.readNext();
    }
    RTE_VERIFY(!reader.hasError(), QStringLiteral("Reading preferred units from XML-content failed:\nXML-error is:\n") +
                                       reader.errorString());
}

RTE::PreferredUnits& PreferredUnitsReader::preferredUnits(unsigned int index)
{
    const auto found = m_units.find(index);
    RTE_VERIFY(found != m_units.end(), QStringLiteral("No preferred units defined for index %1").arg(index));
    // This is the stored object itself: changes reach the map, and the next load() destroys it.
    return *found->second;
}

} // namespace SetApi::Private
