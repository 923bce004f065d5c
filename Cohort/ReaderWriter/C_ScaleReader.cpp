/*
 * Loads scale entries from XML into memory and answers lookups by image index from there, without
 * going back to the file. Open turns each scales element into an entry and notes whether the
 * ranges still ascend without overlap; ReadScales chooses a binary or a linear search by that
 * note. Close has to come between two files whose entries must not be mixed.
 */
#include "Cohort/ReaderWriter/C_ScaleReader.h"

#include "Cohort/ReaderWriter/ScaleElement.h"
#include "Cohort/ReaderWriter/ScaleStreamLayout.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

namespace SetApi {

using namespace Private::ScaleStream;

C_ScaleReader::C_ScaleReader() = default;
C_ScaleReader::C_ScaleReader(const C_ScaleReader& other) = default;
C_ScaleReader& C_ScaleReader::operator=(const C_ScaleReader& other) = default;
C_ScaleReader::~C_ScaleReader() = default;

void C_ScaleReader::Open(const QString& basePath)
{
    const QString name = basePath + Extension;
    QFile file(name);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for ") + name);
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != ScalesElement)
            continue;
        Entry entry;
        const QXmlStreamAttributes attributes = reader.attributes();
        // An entry without these attributes keeps the range 0 to 4294967295 and so holds for all
        // images, which is the form C_ScaleWriter::WriteScalesForAllImages produces.
        if (attributes.hasAttribute(FromAttribute))
            entry.first = attributes.value(FromAttribute).toUInt();
        if (attributes.hasAttribute(ToAttribute))
            entry.last = attributes.value(ToAttribute).toUInt();
        while (reader.readNextStartElement()) {
            const QStringView child = reader.name();
            if (child == ScaleXElement)
                entry.x = Private::ReadScale(reader);
            else if (child == ScaleYElement)
                entry.y = Private::ReadScale(reader);
            else if (child == ScaleZElement)
                entry.z = Private::ReadScale(reader);
            else if (child == ScaleIElement)
                entry.i = Private::ReadScale(reader);
            // Goes to the end of the child so that the next round finds its sibling. Unknown
            // children are passed over the same way, and a scale with no element keeps its
            // default.
            reader.skipCurrentElement();
        }
        // Ranges 0-9 and 10-19 keep the flag; 0-9 followed by 5-12 clears it, since 9 < 5 is
        // false. Once cleared it stays so until Close.
        m_ordered = m_ordered && entry.first <= entry.last &&
                    (m_entries.empty() || m_entries.back().last < entry.first);
        m_entries.push_back(entry);
    }
    // The loop also ends on a parse error, so this check is what tells a broken document from a
    // finished one.
    RTE_VERIFY(!reader.hasError(), QStringLiteral("Reading scales from XML-content failed:\nXML-error is:\n")
                                       + reader.errorString());
}

void C_ScaleReader::ReadScales(unsigned int imageIndex, Mv::LinearScale& x, Mv::LinearScale& y, Mv::LinearScale& z,
                               Mv::LinearScale& i)
{
    const auto holds = [imageIndex](const Entry& entry) {
        return entry.first <= imageIndex && imageIndex <= entry.last;
    };
    auto found = m_entries.end();
    if (m_ordered) {
        // Ascending disjoint ranges: the one range that can hold the image is the last that
        // starts at or before it.
        const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), imageIndex,
                                            [](unsigned int image, const Entry& entry) { return image < entry.first; });
        // For ranges 0-9 and 20-29 and image 15, the search stops at 20-29; the range before it
        // ends at 9, so nothing is found.
        if (after != m_entries.begin() && holds(*std::prev(after)))
            found = std::prev(after);
    } else {
        found = std::find_if(m_entries.begin(), m_entries.end(), holds);
    }
    // Thrown before the outputs are assigned, so the caller's scales stay as they were.
    if (found == m_entries.end())
        RTE_THROW(RTE::Exception, QStringLiteral("No scales defined for image index ") + QString::number(imageIndex));
    x = found->x;
    y = found->y;
    z = found->z;
    i = found->i;
}

void C_ScaleReader::Close()
{
    m_entries.clear();
    m_ordered = true;
}

} // namespace SetApi
