/*
 * Writes traces as separate files under one base path. Each Write creates, fills and commits a
 * complete data file within the call, whereas SetTraceMetaData and DefineImageSnippet only collect
 * entries in memory until WriteMetaData puts them into XML. The key alone ties a data file to its
 * meta data, so callers must use the same key for both, and WriteMetaData has to follow the last
 * entry that should appear in the file.
 */
#include "Cohort/ReaderWriter/TraceWriter.h"

#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/ScaleElement.h"
#include "Cohort/ReaderWriter/TraceStreamLayout.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Tessera/Trace.h"

#include <QPointF>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace SetApi {

using namespace Private;
using namespace Private::TraceXml;

namespace {

// Write sends the memory of the points straight to the file, which works only while a point is
// exactly two 8-byte doubles, 16 bytes in all.
static_assert(sizeof(QPointF) == TraceSampleBytes(TraceDataHeader::DoublePairs),
              "a point is its X and Y double, as a pair of the file");

const QString TraceWriteFailure = QStringLiteral("Writing trace to file failed.");

// Creates the data file of the key, has the samples written behind its header and lets the file
// take its place only when every byte is there.
template <class WriteSamples>
void WriteDataFile(const QString& destination, unsigned int key, TraceDataHeader::DataForm form,
                   std::uint64_t count, WriteSamples writeSamples)
{
    const QString path = TraceDataFileName(destination, key);
    RTE::FileSystem::SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for write-only mode for ") + path);
    TraceDataHeader header;
    header.fileContentIdentifier = TraceDataHeader::ContentIdentifier;
    header.dataForm = form;
    // The count goes out ahead of the samples, so it has to be known beforehand and writeSamples
    // must deliver exactly that many.
    header.count = count;
    // The samples are not attempted when the header has failed.
    const bool written = WriteTraceDataHeaderToOpenedFile(header, file) && writeSamples(file);
    // Cancelling keeps an incomplete file from replacing an earlier one. Nothing is thrown at this
    // point; the failure is reported through the result of the commit below.
    if (!written)
        file.cancelWriting();
    RTE_VERIFY(RTE::FileSystem::Commit(file), TraceWriteFailure);
}

} // namespace

// The destination may still be empty here, since no file is opened before the first Write or
// WriteMetaData.
TraceWriter::TraceWriter(const QString& destination) : m_destination(destination) {}

TraceWriter::~TraceWriter() = default;

void TraceWriter::SetDestination(const QString& destination)
{
    // Applies to files written from now on. Meta data collected so far is kept and goes to the new
    // destination.
    m_destination = destination;
}

QString TraceWriter::GetCorrespondingReaderType() const
{
    return QString::fromLatin1(C_TraceReader::Category);
}

QString TraceWriter::GetCorrespondingReaderName() const
{
    return QString::fromLatin1(C_TraceReader::PluginName);
}

QString TraceWriter::GetFormatDescription() const
{
    return QStringLiteral("Trace streaming files");
}

bool TraceWriter::usesDecoders() const
{
    return false;
}

bool TraceWriter::writesTraces() const
{
    return true;
}

void TraceWriter::SetTraceMetaData(unsigned int key, const QString& name, const Mv::LinearScale& scaleX,
                                   const Mv::LinearScale& scaleY)
{
    // Without this check emplace would silently keep the first entry and drop the new one.
    RTE_VERIFY(!m_metaData.contains(key),
               QStringLiteral("TraceWriter: Meta data for device data key '%1' already set.").arg(key));
    m_metaData.emplace(key, TraceMetaData{key, name, scaleX, scaleY});
}

void TraceWriter::DefineImageSnippet(unsigned int imageIndex, RTE::RangeT<unsigned long long> range)
{
    // Guards against the same silent loss as in SetTraceMetaData, here for each image index.
    RTE_VERIFY(!m_snippets.contains(imageIndex),
               QStringLiteral("ImageSnippet for imageIndex '%1' already defined.").arg(imageIndex));
    m_snippets.emplace(imageIndex, range);
}

void TraceWriter::Write(unsigned int key, const DataObjects::I_Trace& trace)
{
    const QList<QPointF>& points = trace.constData();
    WriteDataFile(m_destination, key, TraceDataHeader::DoublePairs, std::uint64_t(points.size()),
                  [&points](RTE::FileSystem::SaveFile& file) {
                      // Works in pieces: 600000 points go out as 262144, 262144 and 75712. An
                      // empty trace skips the loop and leaves a file with just the header and a
                      // count of 0.
                      for (qsizetype first = 0; first < points.size(); first += qsizetype(TraceWritePiece)) {
                          const qsizetype piece = std::min(points.size() - first, qsizetype(TraceWritePiece));
                          // The offset counts points but the length counts bytes, so a full piece
                          // is 262144 * 16 = 4194304 bytes.
                          if (!RTE::FileSystem::WriteAll(file, points.constData() + first,
                                                         std::size_t(piece) * sizeof(QPointF)))
                              return false;
                      }
                      return true;
                  });
}

void TraceWriter::Write(unsigned int key, unsigned long long count, const unsigned short* samples)
{
    // The limit keeps count * 2 below from wrapping around; with a 32-bit size_t it is 2147483647
    // samples. A null pointer is accepted only together with a count of 0.
    RTE_EXPECTS(count <= std::numeric_limits<std::size_t>::max() / 2 && (count == 0 || samples != nullptr));
    WriteDataFile(m_destination, key, TraceDataHeader::RawSamples, count, [&](RTE::FileSystem::SaveFile& file) {
        // Two bytes per sample, handed over in one call: 1000 samples make a file of 512 + 2000 =
        // 2512 bytes.
        return RTE::FileSystem::WriteAll(file, samples, std::size_t(count) * 2);
    });
}

// The collected entries are not cleared, so a later call writes the full set again, including what
// was added in between.
void TraceWriter::WriteMetaData()
{
    const QString path = TraceMetaDataFileName(m_destination);
    RTE::FileSystem::SaveFile file(path);
    RTE_VERIFY(file.open(QIODevice::WriteOnly), QStringLiteral("Open file error for write-only mode for ") + path);
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(RootElement);
    writer.writeStartElement(TracesElement);
    // The map is sorted, so traces appear by ascending key whatever the order of the calls; the
    // snippets below follow their image index in the same way.
    for (const auto& [key, metaData] : m_metaData) {
        writer.writeStartElement(TraceElement);
        writer.writeAttribute(KeyAttribute, QString::number(key));
        writer.writeAttribute(NameAttribute, metaData.name);
        WriteScale(writer, ScaleXElement, metaData.scaleX);
        WriteScale(writer, ScaleYElement, metaData.scaleY);
        writer.writeEndElement();
    }
    // Ends the list of traces, so that the snippets become its sibling under the root and not its
    // child.
    writer.writeEndElement();
    writer.writeStartElement(SnippetsElement);
    for (const auto& [imageIndex, range] : m_snippets) {
        writer.writeStartElement(SnippetElement);
        writer.writeAttribute(ImageIndexAttribute, QString::number(imageIndex));
        writer.writeAttribute(MinAttribute, QString::number(range.min));
        writer.writeAttribute(MaxAttribute, QString::number(range.max));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    RTE_VERIFY(RTE::FileSystem::Commit(file, writer), QStringLiteral("Writing metadata to file-stream failed."));
}

} // namespace SetApi
