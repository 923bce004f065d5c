/*
 * Writes scales as an XML document in one of two ways: a single call that opens, fills and closes
 * the file, or a series of range calls that keeps it open until Close. The open state of the file
 * and m_finished together keep the two ways from being mixed. The destination must be set before
 * the first write.
 */
#include "Cohort/ReaderWriter/C_ScaleWriter.h"

#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/ScaleElement.h"
#include "Cohort/ReaderWriter/ScaleStreamLayout.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"

namespace SetApi {

using namespace Private::ScaleStream;
using Private::WriteScale;

namespace {

const QString MissingDestination = QStringLiteral("Filename of destination missing!");

} // namespace

C_ScaleWriter::C_ScaleWriter(const QString& basePath) : m_destination(basePath) {}

C_ScaleWriter::~C_ScaleWriter()
{
    // An exception leaving a destructor would end the program, so failures of Close are caught
    // here.
    try {
        Close();
    } catch (const RTE::Exception& e) {
        Private::LogClosingFailure(e.message() + QStringLiteral(" (") + m_file.fileName() + QLatin1Char(')'));
    } catch (const std::exception& e) {
        Private::LogClosingFailure(QString::fromLocal8Bit(e.what()));
    }
}

void C_ScaleWriter::SetDestination(const QString& basePath)
{
    // Read when a file is opened; one that is already open keeps its name.
    m_destination = basePath;
}

void C_ScaleWriter::Open()
{
    RTE_VERIFY(!m_destination.isEmpty(), MissingDestination);
    // An open file means that a series of ranges is under way. Starting a document for all images
    // now would break into it.
    RTE_VERIFY(!m_file.isOpen(), QStringLiteral("Mixing WriteScalesForRangeOfImages() and WriteScalesForAllImages() "
                                                "and Close() not allowed!"));
    const QString name = m_destination + Extension;
    if (!Private::StartXmlDocument(m_file, m_writer, name, RootElement))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for write-only mode for ") + name);
}

void C_ScaleWriter::WriteScalesForAllImages(const Mv::LinearScale& x, const Mv::LinearScale& y,
                                            const Mv::LinearScale& z, const Mv::LinearScale& i)
{
    Open();
    // No range attributes are written, which C_ScaleReader takes as valid for every image index.
    m_writer.writeStartElement(ScalesElement);
    WriteScale(m_writer, ScaleXElement, x);
    WriteScale(m_writer, ScaleYElement, y);
    WriteScale(m_writer, ScaleZElement, z);
    WriteScale(m_writer, ScaleIElement, i);
    m_writer.writeEndElement();
    Close();
}

void C_ScaleWriter::WriteScalesForRangeOfImages(const Mv::LinearScale& x, const Mv::LinearScale& y,
                                                const Mv::LinearScale& i, unsigned int first, unsigned int last)
{
    RTE_VERIFY(!m_destination.isEmpty(), MissingDestination);
    RTE_VERIFY(first <= last, QStringLiteral("Index of first image must be smaller or equal then index of last image!"));
    // After Close the document has its end. A further range would start a new document under the
    // same name, so it is refused.
    RTE_VERIFY(!m_finished, QStringLiteral("Mixing WriteScalesForAllImages() and WriteScalesForRangeOfImages() and "
                                           "Close() not allowed!"));
    // The first range opens the document and later ones add to it; first == last describes a
    // single image.
    if (!m_file.isOpen())
        Open();
    m_writer.writeStartElement(ScalesElement);
    m_writer.writeAttribute(FromAttribute, QString::number(first));
    m_writer.writeAttribute(ToAttribute, QString::number(last));
    WriteScale(m_writer, ScaleXElement, x);
    WriteScale(m_writer, ScaleYElement, y);
    // No z scale is written for ranges, so C_ScaleReader hands back a default one for z.
    WriteScale(m_writer, ScaleIElement, i);
    m_writer.writeEndElement();
}

void C_ScaleWriter::Close()
{
    // Makes Close repeatable: the destructor does nothing after an explicit Close, and a writer
    // that wrote nothing creates no file.
    if (!m_file.isOpen())
        return;
    const bool written = Private::FinishXmlDocument(m_file, m_writer);
    // Set before the result is checked, so a failed finish also bars further ranges.
    m_finished = true;
    RTE_VERIFY(written, QStringLiteral("Writing scales to file failed."));
}

QString C_ScaleWriter::GetCorrespondingReaderName() const
{
    // Taken from the reader class, so that the name stored for a recording matches the plug-in
    // that reads the file.
    return QString::fromLatin1(C_ScaleReader::PluginName);
}

QString C_ScaleWriter::GetCorrespondingReaderType() const
{
    return QString::fromLatin1(C_ScaleReader::Category);
}

QString C_ScaleWriter::GetFormatDescription() const
{
    return QStringLiteral("Frame scale files");
}

} // namespace SetApi
