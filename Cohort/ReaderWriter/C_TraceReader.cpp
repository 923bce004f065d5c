/*
 * Loads the traces of a recording into memory and hands them out whole or cut to the part that
 * belongs to one image. Open reads the XML metadata first, then one binary file per trace, and
 * converts the samples to points in physical units. The position of an entry in the metadata is
 * the index that ties m_metaData and m_traces together. GetTraceCount, GetTrace and
 * AddSnippetsToImage refuse to work before Open, and AddSnippetsToImage joins the snippet ranges
 * with the loaded points to fill the sink.
 */
#include "Cohort/ReaderWriter/C_TraceReader.h"

#include "Cohort/ReaderWriter/ScaleElement.h"
#include "Cohort/ReaderWriter/TraceStreamLayout.h"

#include "Keel/DeviceData.h"
#include "Keel/DeviceDataCollection.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/Trace.h"

#include <QFile>
#include <QPointF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <set>

namespace SetApi {

using namespace Private;
using namespace Private::TraceXml;

namespace {

const QString UnexpectedContent = QStringLiteral("Detected unexpected/invalid XML-content.");

// Moves to the next start element in document order; false at the end or on an error.
bool NextStartElement(QXmlStreamReader& reader)
{
    // The loop passes over text and end elements. A false result does not tell the end of the
    // document from an error; the caller has to ask the reader.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return true;
    return false;
}

void VerifyAttributes(const QXmlStreamReader& reader, const QString& node, std::initializer_list<QString> names)
{
    for (const QString& name : names)
        RTE_VERIFY(reader.attributes().hasAttribute(name),
                   QStringLiteral("%1-node: Attribute '%2' is missing.").arg(node, name));
}

TraceMetaData ReadTraceEntry(QXmlStreamReader& reader)
{
    // Expects the reader to stand on the trace's start element, whose attributes are lost once it
    // moves on to the scales.
    VerifyAttributes(reader, TraceElement, {KeyAttribute, NameAttribute});
    TraceMetaData metaData;
    metaData.deviceDataKey = reader.attributes().value(KeyAttribute).toUInt();
    metaData.name = reader.attributes().value(NameAttribute).toString();
    // The x scale must be the next element and the y scale the one after it; a missing, swapped or
    // foreign element is refused.
    RTE_VERIFY(NextStartElement(reader) && reader.name() == ScaleXElement, UnexpectedContent);
    metaData.scaleX = ReadScale(reader);
    RTE_VERIFY(NextStartElement(reader) && reader.name() == ScaleYElement, UnexpectedContent);
    metaData.scaleY = ReadScale(reader);
    return metaData;
}

// The device channel that a trace's name gives ("channel 3" is channel 2), else its position.
unsigned int Channel(const QString& name, std::size_t position)
{
    // Static, so the pattern is compiled once. It is not anchored: "Laser channel 12" gives
    // channel 11.
    static const QRegularExpression pattern(QStringLiteral("channel (\\d+)"));
    const QRegularExpressionMatch match = pattern.match(name);
    bool isNumber = false;
    // Names without a match, "channel 0" and numbers too large for an unsigned int fall back to
    // the position. The zero test also keeps number - 1 from wrapping around.
    const unsigned int number = match.hasMatch() ? match.captured(1).toUInt(&isNumber) : 0u;
    return isNumber && number > 0 ? number - 1 : unsigned(position);
}

} // namespace

C_TraceReader::C_TraceReader() = default;
C_TraceReader::C_TraceReader(const C_TraceReader& other) = default;
C_TraceReader& C_TraceReader::operator=(const C_TraceReader& other) = default;
C_TraceReader::~C_TraceReader() = default;

void C_TraceReader::Open(const QString& basePath)
{
    // A reader serves one Open. The flag is set before anything is read, so a second call is
    // refused even when the first one threw.
    RTE_VERIFY(!m_opened, QStringLiteral("Reader is already opened."));
    m_opened = true;
    m_basePath = basePath;
    // Must precede the loop, as ReadTrace takes the key and the scales of each trace from here.
    ReadMetaData();
    for (std::size_t i = 0; i < m_metaData.size(); ++i)
        ReadTrace(i);
}

void C_TraceReader::ReadMetaData()
{
    const QString path = TraceMetaDataFileName(m_basePath);
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for read-only mode for ") + path);
    QXmlStreamReader reader(&file);
    // Each key names one data file; a second entry of it would read that file again.
    std::set<unsigned int> keys;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == TraceElement) {
            TraceMetaData metaData = ReadTraceEntry(reader);
            RTE_VERIFY(keys.insert(metaData.deviceDataKey).second,
                       QStringLiteral("Trace-node: DeviceDataKey '%1' is stored twice.").arg(metaData.deviceDataKey));
            // The order in the document becomes the trace index used by GetTrace.
            m_metaData.push_back(std::move(metaData));
        } else if (reader.name() == SnippetElement) {
            VerifyAttributes(reader, SnippetElement, {ImageIndexAttribute, MinAttribute, MaxAttribute});
            const QXmlStreamAttributes attributes = reader.attributes();
            const unsigned long long min = attributes.value(MinAttribute).toULongLong();
            const unsigned long long max = attributes.value(MaxAttribute).toULongLong();
            // Swapped bounds are put in order: min 900 and max 100 become 100 to 900. A second
            // snippet for the same image replaces the first.
            m_snippets[attributes.value(ImageIndexAttribute).toUInt()] = {std::min(min, max), std::max(min, max)};
        }
    }
    RTE_VERIFY(!reader.hasError(), QStringLiteral("Reading traces-metadata from XML-content failed:\nXML-error is:\n") +
                                       reader.errorString());
}

void C_TraceReader::ReadTrace(std::size_t traceIndex)
{
    const TraceMetaData& metaData = m_metaData[traceIndex];
    const QString path = TraceDataFileName(m_basePath, metaData.deviceDataKey);
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::Exception, QStringLiteral("Open file error for read-only mode for ") + path);
    TraceDataHeader header;
    ReadTraceDataHeaderFromOpenedFile(header, file);
    // Zero marks a form without a known sample size; it must be refused before the division
    // further down.
    const qint64 sampleBytes = TraceSampleBytes(header.dataForm);
    RTE_VERIFY(header.fileContentIdentifier == TraceDataHeader::ContentIdentifier && sampleBytes != 0,
               QStringLiteral("Detected invalid FileContentIdentifier"));

    const QString trace = QStringLiteral("Reading trace %1 (DeviceDataKey=%2) ")
                              .arg(metaData.name, QString::number(metaData.deviceDataKey));
    const QString wrongLength = trace + QStringLiteral("failed: wrong length");
    const QString streamFailure = trace + QStringLiteral("from file-stream failed.");
    // The count comes from the file: what the file cannot hold is refused before memory is taken.
    const std::uint64_t held = std::uint64_t(std::max<qint64>(file.size() - TraceDataHeader::Size, 0) / sampleBytes);
    const bool pairs = header.dataForm == TraceDataHeader::DoublePairs;
    RTE_VERIFY(header.count <= held && (!pairs || header.count <= TraceMostPairs), wrongLength);

    // Points are appended to reserved memory, so that each is written once, straight from a piece
    // of the file that stays in the cache.
    QList<QPointF> points;
    points.reserve(qsizetype(header.count));
    // Sized for one piece, or for the whole trace when that is smaller.
    std::vector<char> piece(std::size_t(std::min(header.count, TraceReadPiece) * std::uint64_t(sampleBytes)));
    const double factorX = metaData.scaleX.getFactor(), offsetX = metaData.scaleX.getOffset();
    const double factorY = metaData.scaleY.getFactor(), offsetY = metaData.scaleY.getOffset();
    for (std::uint64_t done = 0; done < header.count;) {
        const std::uint64_t samples = std::min(header.count - done, TraceReadPiece);
        const qint64 wanted = qint64(samples) * sampleBytes;
        const qint64 got = file.read(piece.data(), wanted);
        // A negative result is a read error; fewer bytes than wanted means that the file ended
        // early. The two get different messages.
        RTE_VERIFY(got >= 0, streamFailure);
        RTE_VERIFY(got == wanted, wrongLength);
        const char* bytes = piece.data();
        if (pairs) {
            // Pairs carry their own x and y and are taken as stored, without the factors and
            // offsets of the metadata.
            for (std::uint64_t k = 0; k < samples; ++k, bytes += 16) {
                double xy[2];
                // Copied, since a char buffer may not be read through a pointer to double.
                std::memcpy(xy, bytes, sizeof xy);
                points.emplaceBack(xy[0], xy[1]);
            }
        } else {
            for (std::uint64_t k = 0; k < samples; ++k, bytes += 2) {
                std::uint16_t raw;
                std::memcpy(&raw, bytes, sizeof raw);
                // The x value comes from the index in the whole trace, hence done + k and not k.
                // With factor 0.5 and offset 10, sample 4 lies at 12; a raw value of 100 with
                // factor 0.01 and offset 2 gives y = 3.
                points.emplaceBack(double(done + k) * factorX + offsetX, double(raw) * factorY + offsetY);
            }
        }
        done += samples;
    }

    auto result = std::make_shared<DataObjects::Trace>(metaData.name);
    result->setData(std::move(points));
    // Factor and offset are already worked into scaled samples, so just the unit and the
    // description go along.
    result->setXScaleProperties(metaData.scaleX.getUnit(), metaData.scaleX.getDescription());
    result->setYScaleProperties(metaData.scaleY.getUnit(), metaData.scaleY.getDescription());
    m_traces[traceIndex] = std::move(result);
}

void C_TraceReader::VerifyOpened() const
{
    RTE_VERIFY(m_opened, QStringLiteral("Reader is not opened."));
}

unsigned long long C_TraceReader::GetTraceCount() const
{
    VerifyOpened();
    return m_metaData.size();
}

std::shared_ptr<DataObjects::I_Trace> C_TraceReader::GetTrace(unsigned int index)
{
    VerifyOpened();
    const auto trace = m_traces.find(index);
    // An index without a trace gives a null pointer, not an exception.
    return trace == m_traces.end() ? nullptr : trace->second;
}

Mv::LinearScale C_TraceReader::SnippetScaleX(std::size_t traceIndex, unsigned long long first) const
{
    // Holds after a complete Open, which stores one trace under each index from 0 up without gaps.
    RTE_EXPECTS(traceIndex < m_traces.size());
    const DataObjects::I_Trace& trace = *m_traces.at(traceIndex);
    const DataObjects::I_Trace::ScaleProperties properties = trace.xScaleProperties();
    Mv::LinearScale scale(1.0, 0.0, properties.unit, properties.description);
    const std::uint64_t size = trace.size();
    // Below two points there is no spacing, and the division by size - 1 could be by zero; the
    // scale then keeps factor 1 and offset 0.
    if (size >= 2) {
        const QList<QPointF>& points = trace.constData();
        // The mean spacing over the whole trace: 5 points from x = 0 to x = 2 give 2 / 4 = 0.5. A
        // signal starting at evenly spaced point 3 then gets offset 1.5, and one starting past the
        // end gets the x of the first point.
        scale.setFactor((points.last().x() - points.first().x()) / double(size - 1));
        // The signal begins at its own first sample, not at the trace's.
        scale.setOffset(points[qsizetype(first < size ? first : 0)].x());
    }
    return scale;
}

void C_TraceReader::AddSnippetsToImage(unsigned int imageIndex, RTE::I_AttributesSink& sink)
{
    VerifyOpened();
    const auto snippet = m_snippets.find(imageIndex);
    // An image without a snippet still gets a signal for each trace, with name, channel and scales
    // but no samples.
    const unsigned long long first = snippet == m_snippets.end() ? 0 : snippet->second.min;
    RTE::DeviceDataCollection collection;
    for (std::size_t i = 0; i < m_metaData.size(); ++i) {
        const TraceMetaData& metaData = m_metaData[i];
        auto signal = std::make_unique<RTE::DeviceDataT<float>>(std::make_shared<RTE::DeviceDataStatic>());
        signal->setName(metaData.name);
        signal->setAlias(metaData.name);
        signal->setClass(0);
        signal->setScaleX(SnippetScaleX(i, first));
        signal->setChannel(Channel(metaData.name, i));
        // The points hold y in physical units already, so applying the factor of the metadata here
        // would scale them twice.
        signal->setScaleI(Mv::LinearScale(1.0, 0.0, metaData.scaleY.getUnit(), metaData.scaleY.getDescription()));
        if (snippet != m_snippets.end()) {
            const QList<QPointF>& points = m_traces.at(i)->constData();
            // Both bounds of a snippet are inclusive. For 100 to 900 in a trace of 500 points, end
            // is min(900, 499) + 1 = 500, which gives 400 samples. A snippet starting at or past
            // the size gets end == first, so the difference below is 0 and cannot wrap.
            const std::uint64_t size = std::uint64_t(points.size());
            // A snippet reaching past the trace ends with it.
            const std::uint64_t end = first < size ? std::min<std::uint64_t>(snippet->second.max, size - 1) + 1 : first;
            std::vector<float> samples;
            samples.reserve(std::size_t(end - first));
            for (std::uint64_t k = first; k < end; ++k)
                samples.push_back(float(points[qsizetype(k)].y()));
            signal->setTraceData(samples);
        }
        collection.Append(std::move(signal));
    }
    // Written once, after the signals of all traces have been collected in index order.
    collection.Write(sink);
}

} // namespace SetApi
