/*
 * Fixes the pixel type of an ImageWriter to BPP_BOOL and leaves the geometry to the caller; the
 * reader's name and category come from MaskReader's constants, so the two sides stay in step.
 */
#include "Cohort/ReaderWriter/MaskWriter.h"

#include "Cohort/ReaderWriter/MaskReader.h"

namespace SetApi {

MaskWriter::MaskWriter(unsigned int width, unsigned int height, unsigned int framesPerImage)
    : ImageWriter(width, height, framesPerImage, BPP_BOOL, QString())
{
}

MaskWriter::~MaskWriter() = default;

QString MaskWriter::GetCorrespondingReaderName() const
{
    return QString::fromLatin1(MaskReader::PluginName);
}

QString MaskWriter::GetCorrespondingReaderType() const
{
    return QString::fromLatin1(MaskReader::Category);
}

QString MaskWriter::GetFormatDescription() const
{
    return QStringLiteral("Morvane mask stream format");
}

} // namespace SetApi
