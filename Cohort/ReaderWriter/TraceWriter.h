#pragma once

#include "Cohort/I_RecordingWriter.h"
#include "Cohort/ReaderWriter/TraceMetaData.h"

#include "Keel/RangeT.h"

#include <QString>

#include <map>

namespace DataObjects {
class I_Trace;
}

namespace SetApi {

// Writes the trace stream of its destination: one data file per trace at once, and the meta-data
// file with the traces' names and scales and the sample range of each image when asked.
class TraceWriter : public I_RecordingWriter
{
public:
    explicit TraceWriter(const QString& destination = QString());
    TraceWriter(const TraceWriter&) = default;
    TraceWriter(TraceWriter&&) = default;
    TraceWriter& operator=(const TraceWriter&) = default;
    TraceWriter& operator=(TraceWriter&&) = default;
    ~TraceWriter() override;

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override;
    bool writesTraces() const override;

    // Each key once.
    void SetTraceMetaData(unsigned int key, const QString& name, const Mv::LinearScale& scaleX,
                          const Mv::LinearScale& scaleY);
    // Each image once; the range is kept as given.
    void DefineImageSnippet(unsigned int imageIndex, RTE::RangeT<unsigned long long> range);
    // The key's data file, of X, Y pairs.
    void Write(unsigned int key, const DataObjects::I_Trace& trace);
    // The key's data file, of raw samples.
    void Write(unsigned int key, unsigned long long count, const unsigned short* samples);
    void WriteMetaData();

private:
    QString m_destination;
    std::map<unsigned int, Private::TraceMetaData> m_metaData;
    std::map<unsigned int, RTE::RangeT<unsigned long long>> m_snippets;
};

} // namespace SetApi
