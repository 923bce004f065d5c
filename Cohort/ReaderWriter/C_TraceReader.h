#pragma once

#include "Cohort/ReaderWriter/I_TraceReader.h"
#include "Cohort/ReaderWriter/ReaderPlugin.h"
#include "Cohort/ReaderWriter/TraceMetaData.h"

#include "Keel/RangeT.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SetApi {

// The reader plug-in "TraceReaderV1": Open reads the meta-data file and every trace's data file;
// the traces are then kept in memory.
class C_TraceReader : public Private::ReaderPlugin<C_TraceReader, I_TraceReader>
{
public:
    static constexpr const char* Category = "Cohort.Recording.TraceReader";
    static constexpr const char* PluginName = "TraceReaderV1";
    static constexpr const char* Description = "Reader for traces.";

    C_TraceReader();
    C_TraceReader(const C_TraceReader& other);
    C_TraceReader& operator=(const C_TraceReader& other);
    ~C_TraceReader() override;

    // Counts as opened from its first step, even when a later one fails.
    void Open(const QString& basePath) override;
    unsigned long long GetTraceCount() const override;
    // Empty for an index that names no trace.
    std::shared_ptr<DataObjects::I_Trace> GetTrace(unsigned int index) override;
    // One float device signal per trace, holding the samples of the image's snippet (cut at the
    // trace's end), then "DevDataSources".
    void AddSnippetsToImage(unsigned int imageIndex, RTE::I_AttributesSink& sink) override;


private:
    void ReadMetaData();
    void ReadTrace(std::size_t traceIndex);
    // The X scale of a device signal over the samples from first on.
    Mv::LinearScale SnippetScaleX(std::size_t traceIndex, unsigned long long first) const;
    void VerifyOpened() const;

    QString m_basePath;
    bool m_opened = false;
    std::vector<Private::TraceMetaData> m_metaData;
    std::map<std::size_t, std::shared_ptr<DataObjects::I_Trace>> m_traces;
    std::map<unsigned int, RTE::RangeT<unsigned long long>> m_snippets;
};

} // namespace SetApi
