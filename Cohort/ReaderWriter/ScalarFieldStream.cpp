/*
 * Stores a scalar field as an image stream plus a small XML file beside it that holds the field's
 * name and intensity scale. The writer's Open() completes the XML file before it opens the image
 * stream, and the reader's Open() follows the same order. After that the reader answers name and
 * scale from its own members and passes the questions about frames on to m_frames. Both sides
 * build the XML file's name with the same function, so they meet at the same path for the same
 * prefix.
 */
#include "Cohort/ReaderWriter/ScalarFieldStream.h"

#include "Cohort/ReaderWriter/ScaleElement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SetApi {

ScalarFieldWriter::ScalarFieldWriter(unsigned int width, unsigned int height, unsigned int framesPerImage,
                                     ImageWriter::E_BitsPerPixel bitsPerPixel, const QString& name,
                                     const Mv::LinearScale& intensityScale, const QString& compressor)
    : ImageWriter(width, height, framesPerImage, bitsPerPixel, compressor), m_name(name), m_intensityScale(intensityScale)
{
    // The reader takes an empty name as the sign of a wrong file, so a field without a name could
    // be written but not opened again.
    RTE_VERIFY(!m_name.isEmpty(), QStringLiteral("Empty name of scalar field is not allowed"));
}

ScalarFieldWriter::~ScalarFieldWriter() = default;

void ScalarFieldWriter::Open(const QString& prefix)
{
    RTE::FileSystem::SaveFile file(GetFilenameForScalarFieldName(prefix));
    if (!file.open(QIODevice::WriteOnly))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Opening file '") + file.fileName() +
                                               QStringLiteral("' for writing failed: ") + file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ScalarField"));
    xml.writeStartElement(QStringLiteral("Name"));
    // The name is an attribute called "Name" on an element also called "Name"; the reader looks
    // for exactly this pair.
    xml.writeAttribute(QStringLiteral("Name"), m_name);
    xml.writeEndElement();
    Private::WriteScale(xml, QStringLiteral("ScaleI"), m_intensityScale);
    xml.writeEndElement();
    xml.writeEndDocument();
    QString reason;
    // If the XML file cannot be completed, the throw comes before the image stream is opened.
    if (!RTE::FileSystem::Commit(file, xml, &reason))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Writing file '") + file.fileName() +
                                               QStringLiteral("' failed: ") + reason);
    ImageWriter::Open(prefix);
}

void ScalarFieldWriter::Close()
{
    // Nothing is left to do for the name and scale, which were written in full by Open().
    ImageWriter::Close();
}

QString ScalarFieldWriter::GetCorrespondingReaderName() const
{
    return QStringLiteral("ScalarField");
}

QString ScalarFieldWriter::GetCorrespondingReaderType() const
{
    return QStringLiteral("Cohort.Recording.ScalarFieldFrameReader");
}

QString ScalarFieldWriter::GetFormatDescription() const
{
    return QStringLiteral("Morvane scalar field stream format");
}

QString ScalarFieldWriter::GetFilenameForScalarFieldName(const QString& prefix)
{
    // The prefix "run7" gives "run7-0.sfn".
    return QStringLiteral("%1-0.sfn").arg(prefix);
}

C_ScalarFieldReader::C_ScalarFieldReader() = default;

C_ScalarFieldReader::~C_ScalarFieldReader() = default;

void C_ScalarFieldReader::Open(const QString& prefix)
{
    QFile file(ScalarFieldWriter::GetFilenameForScalarFieldName(prefix));
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Open file error for read-only mode for ") + file.fileName());
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The element is looked for at any depth, and the name of the root is not compared.
        if (xml.name() == QStringLiteral("Name")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            RTE_VERIFY(attributes.hasAttribute(QStringLiteral("Name")), QStringLiteral("Attribute 'Name' is missing."));
            m_name = attributes.value(QStringLiteral("Name")).toString();
            // Steps off the "Name" tag so that the test below looks at the token after it.
            xml.readNext();
        }
        // This is a test of its own, not an else branch, because the step above may have changed
        // the current token. Without a "ScaleI" element the scale keeps the value it had.
        if (xml.isStartElement() && xml.name() == QStringLiteral("ScaleI"))
            m_intensityScale = Private::ReadScale(xml);
    }
    // A parse error ends the loop without an exception of its own, so the name decides whether the
    // file is accepted.
    RTE_VERIFY(!m_name.isEmpty(), QStringLiteral("Wrong type of XML file"));
    // Comes last, so a missing or unsuitable XML file throws before m_frames is touched.
    m_frames.Open(prefix);
}

bool C_ScalarFieldReader::IsValidVersion() const
{
    return m_frames.IsValidVersion();
}

unsigned int C_ScalarFieldReader::GetFrameWidth() const
{
    return m_frames.GetFrameWidth();
}

unsigned int C_ScalarFieldReader::GetFrameHeight() const
{
    return m_frames.GetFrameHeight();
}

QSize C_ScalarFieldReader::frameSize() const
{
    return m_frames.frameSize();
}

unsigned int C_ScalarFieldReader::GetFramesPerImageCount() const
{
    return m_frames.GetFramesPerImageCount();
}

unsigned int C_ScalarFieldReader::GetImageCount() const
{
    return m_frames.GetImageCount();
}

void C_ScalarFieldReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination)
{
    // No check of the indices or of the destination's size is added here. The values are handed on
    // as m_frames delivers them: the intensity scale is not applied, and a caller who needs it
    // gets it from GetIntensityScale().
    m_frames.LoadFrame(imageIndex, frameIndex, destination);
}

bool C_ScalarFieldReader::IsDataConsistent() const
{
    return m_frames.IsDataConsistent();
}

QList<QFileInfo> C_ScalarFieldReader::GetExternalDataFiles() const
{
    // The list is empty whatever is open; m_frames is not asked, and the XML file with name and
    // scale is not reported.
    return {};
}

unsigned int C_ScalarFieldReader::GetFrameDepth() const
{
    return m_frames.GetFrameDepth();
}

void C_ScalarFieldReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, bool* destination)
{
    // The pointer type of the destination selects the overload of m_frames; no conversion takes
    // place in this class.
    m_frames.LoadFrame(imageIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, double* destination)
{
    m_frames.LoadFrame(imageIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, float* destination)
{
    m_frames.LoadFrame(imageIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                                    bool* destination)
{
    // The plane comes before the frame. All three indices have the same type, so the compiler
    // would not notice a swap.
    m_frames.LoadPlane(imageIndex, planeIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                                    double* destination)
{
    m_frames.LoadPlane(imageIndex, planeIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                                    float* destination)
{
    m_frames.LoadPlane(imageIndex, planeIndex, frameIndex, destination);
}

void C_ScalarFieldReader::LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                                    unsigned short* destination)
{
    m_frames.LoadPlane(imageIndex, planeIndex, frameIndex, destination);
}

bool C_ScalarFieldReader::IsWordData() const
{
    // The XML file says nothing about the pixel type, so this and the three questions below can be
    // answered only by m_frames.
    return m_frames.IsWordData();
}

bool C_ScalarFieldReader::IsFloatData() const
{
    return m_frames.IsFloatData();
}

bool C_ScalarFieldReader::IsDoubleData() const
{
    return m_frames.IsDoubleData();
}

bool C_ScalarFieldReader::IsBoolData() const
{
    return m_frames.IsBoolData();
}

QString C_ScalarFieldReader::GetNameOfScalarField() const
{
    return m_name;
}

const Mv::LinearScale& C_ScalarFieldReader::GetIntensityScale() const
{
    // The reference leads to the member itself, so a later Open() that finds a scale changes what
    // the caller sees, and it must not outlive the reader.
    return m_intensityScale;
}

} // namespace SetApi
