#pragma once

#include "Cohort/StoredSet.h"

#include "Tessera/XYPlotList.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace SetApi {

class AttributeWriter;
class C_ScaleReader;
class C_ScaleWriter;

namespace Private {
class C_AttributeReader;
class PreferredUnitsReader;
class PreferredUnitsWriter;
} // namespace Private

// A set of XY-plot lists, one list per entry. Stored, the lists are records of "data.xyplot"
// in the set folder: a 24-byte header (version, list count, plots per list of version 1,
// padding, table offset), the plot records of each list (point count, points of 32 bytes,
// title length, UTF-8 title) and the tables that Close writes: the list offsets and, in version
// 2, the plot count of each list. Plot i of every list has its own side files, the plot slot:
// "attributes<i>.attr", "scales<i>.scales" and "units<i>.units"; "attributes.attr" holds the
// lists' global attributes. Loads of one set object run one at a time.
class XYPlotSet : public StoredSet
{
public:
    static const QString TypeIdentifier;

    // Held in memory over copies of the lists.
    static std::unique_ptr<XYPlotSet> Create(const std::vector<DataObjects::XYPlotList>& lists);
    // A new stored set in version 2; the ".set" file and the data file must be written. An
    // empty path is refused with an empty message, as by every function below.
    static std::unique_ptr<XYPlotSet> Create(const QString& path, const QString& title);
    // Held in memory with that path and no lists; nothing is written.
    static std::unique_ptr<XYPlotSet> CreateInMemory(const QString& path, const QString& title);
    // A new stored set in version 1: every list must have the size of the first.
    static std::unique_ptr<XYPlotSet> CreateV1ForTests(const QString& path);
    static std::unique_ptr<XYPlotSet> Open(const QString& path);
    static std::unique_ptr<I_Set> factoryCreate(const QString& path, const QString& title);
    static bool IsXYPlotSet(const I_Set& set);

    XYPlotSet(const XYPlotSet&) = delete;
    XYPlotSet& operator=(const XYPlotSet&) = delete;
    // Closes; a failure is logged.
    ~XYPlotSet() override;

    void AppendXYPlotList(const DataObjects::XYPlotList& list);
    // The plots of a stored list are named "AUTO_ID_0", "AUTO_ID_1", ... in plot order; a plot
    // whose attribute stream or scale file fails keeps what it had, a units file without the
    // list fails the load.
    DataObjects::XYPlotList LoadXYPlotList(unsigned int index) const;

    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::GetBufferStructureInformation;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    using C_SetBase::GetAttributes;
    // The list's global attributes and one frame set per plot.
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    // Writes the tables and the final header, and finishes every side file.
    void Close() override;

private:
    XYPlotSet(Mode mode, const QString& path, const std::vector<DataObjects::XYPlotList>& lists);

    void nameFiles() override;
    void InitForWriting(const QString& title, bool variableSize);
    void InitForReading();
    QString slotBase(const char* name, unsigned int slot) const;
    // Opens the data file for a load and reads the tables once.
    void openForReading(QFile& file) const;
    unsigned int storedListSize(unsigned int index) const;
    Private::C_AttributeReader* plotAttributeReader(unsigned int slot) const;

    mutable std::mutex m_loadMutex;
    QFile m_dataFile;
    Private::DataFileHeader m_header;
    std::vector<DataObjects::XYPlotList> m_lists;
    std::vector<std::unique_ptr<AttributeWriter>> m_plotAttributeWriters;
    std::vector<std::unique_ptr<C_ScaleWriter>> m_scaleWriters;
    std::vector<std::unique_ptr<Private::PreferredUnitsWriter>> m_unitsWriters;
    std::vector<std::uint64_t> m_listOffsets;
    std::vector<std::uint32_t> m_listSizes;
    mutable Private::OffsetTable m_table;
    mutable std::vector<std::uint32_t> m_storedSizes;
    // Side-file readers per plot slot, opened once; a slot whose file fails holds none.
    mutable std::map<unsigned int, std::unique_ptr<Private::C_AttributeReader>> m_attributeReaders;
    mutable std::map<unsigned int, std::unique_ptr<C_ScaleReader>> m_scaleReaders;
    mutable std::map<unsigned int, std::unique_ptr<Private::PreferredUnitsReader>> m_unitsReaders;
};

namespace Private {

void registerXYPlotSet();

} // namespace Private

} // namespace SetApi
