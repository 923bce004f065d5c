/*
 * Streams preferred units into an XML file while counting images. open() comes first, then one
 * call of append() or nextImage() for each image in order, and the destructor completes the file.
 */
#include "Cohort/ReaderWriter/PreferredUnitsWriter.h"

#include "Cohort/ReaderWriter/PreferredUnitsStream.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"

namespace SetApi::Private {

using namespace PreferredUnitsXml;

PreferredUnitsWriter::PreferredUnitsWriter(const QString& basePath) : m_fileName(basePath + Extension) {}

PreferredUnitsWriter::~PreferredUnitsWriter()
{
    // A writer that was never opened has no document to finish.
    if (!m_file.isOpen())
        return;
    // Logged and not thrown, because an exception must not leave a destructor.
    if (!FinishXmlDocument(m_file, m_writer))
        LogClosingFailure(QStringLiteral("Writing preferred units to file failed: ") + m_fileName);
}

void PreferredUnitsWriter::open()
{
    if (!StartXmlDocument(m_file, m_writer, m_fileName, RootElement))
        RTE_THROW(RTE::Exception, QStringLiteral("Create file error for ") + m_fileName);
    m_image = 0;
}

void PreferredUnitsWriter::verifyOpen() const
{
    RTE_VERIFY(m_file.isOpen(), QStringLiteral("Preferred units file not open for writing: ") + m_fileName);
}

void PreferredUnitsWriter::append(const RTE::PreferredUnits& units)
{
    verifyOpen();
    m_writer.writeStartElement(RecordElement);
    m_writer.writeAttribute(IndexAttribute, QString::number(m_image));
    writePreferredUnits(m_writer, units);
    m_writer.writeEndElement();
    // Counts images, not records: append(), nextImage(), append() writes the indices 0 and 2.
    ++m_image;
}

void PreferredUnitsWriter::nextImage()
{
    verifyOpen();
    ++m_image;
}

} // namespace SetApi::Private
