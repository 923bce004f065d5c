#pragma once

#include "Cohort/StoredSet.h"

#include "Tessera/ScatterPlot.h"

#include "Trellis/LinearScale.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace SetApi {

class C_ScaleReader;
class C_ScaleWriter;

// A set of scatter plots, one plot per entry. Stored, the plots are records of
// "data.scatterplot" in the set folder: a 24-byte header (version, plot count, points per plot
// and dimension of version 1, table offset), the records and the table of record offsets that
// Close writes. Version 1 keeps one point count and dimension for all plots, version 2 puts the
// point count in front of every record. Beside it lie the attribute stream "attributes.attr"
// and one scale file "scales<k>.scales" per coordinate k.
class ScatterPlotSet : public StoredSet
{
public:
    static const QString TypeIdentifier;

    // Held in memory over copies of the plots.
    static std::unique_ptr<ScatterPlotSet> Create(const std::vector<DataObjects::ScatterPlot>& plots);
    // A new stored set, version 1 when constantSize; the ".set" file and the data file must be
    // written. An empty path is refused with an empty message.
    static std::unique_ptr<ScatterPlotSet> Create(const QString& path, const QString& title, bool constantSize);
    static std::unique_ptr<ScatterPlotSet> Open(const QString& path);
    static std::unique_ptr<I_Set> factoryCreate(const QString& path, const QString& title);
    static bool IsScatterPlotSet(const I_Set& set);

    ScatterPlotSet(const ScatterPlotSet&) = delete;
    ScatterPlotSet& operator=(const ScatterPlotSet&) = delete;
    // Closes; a failure is logged.
    ~ScatterPlotSet() override;

    void AppendScatterPlot(const DataObjects::ScatterPlot& plot);
    DataObjects::ScatterPlot LoadScatterPlot(unsigned int index) const;

    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::GetAttributes;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    // Sets "SetSourceSet" in the key store; the ".set" file is not rewritten.
    void SetSourceName(const QString& name) override;
    // Writes the table of offsets and the final header, and finishes the side files.
    void Close() override;

private:
    ScatterPlotSet(Mode mode, const QString& path, const std::vector<DataObjects::ScatterPlot>& plots);

    void nameFiles() override;
    void InitForWriting(const QString& title, bool constantSize);
    void InitForReading();
    QString scaleBase(unsigned int coordinate) const;

    // The scales of a run of plots in a row that share the scale and title of one coordinate,
    // written as one range when the run ends.
    struct ScaleRun
    {
        Mv::LinearScale scale;
        QString title;
        unsigned int first = 0;
        unsigned int last = 0;
    };

    void writeScaleRun(unsigned int coordinate);

    QFile m_dataFile;
    bool m_constantSize = true;
    Private::DataFileHeader m_header;
    std::vector<std::uint64_t> m_plotOffsets;
    std::vector<std::unique_ptr<C_ScaleWriter>> m_scaleWriters;
    std::vector<std::optional<ScaleRun>> m_scaleRuns;
    QByteArray m_record;
    std::vector<DataObjects::ScatterPlot> m_plots;
    mutable Private::OffsetTable m_table;
    // Opened at the first load and kept, as the buffer of the records read.
    mutable QFile m_readFile;
    mutable QByteArray m_readBuffer;
    // A coordinate without a scale file holds no reader.
    mutable std::map<unsigned int, std::unique_ptr<C_ScaleReader>> m_scaleReaders;
};

namespace Private {

void registerScatterPlotSet();

} // namespace Private

} // namespace SetApi
