/*
 * Keeps scatter plots either in a vector in memory or as records in a data file with side files
 * for attributes and scales. When stored, AppendScatterPlot encodes a plot, remembers its offset
 * and gathers equal scales into runs; Close then writes the pending runs, the offset table and the
 * final header. LoadScatterPlot needs that table, so a set being written can be read only after
 * Close. The plot count in the header is the shared state: it numbers the next plot while writing
 * and bounds the index while reading.
 */
#include "Cohort/ScatterPlotSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_ScaleWriter.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/SetTypeIds.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exception>

namespace SetApi {

namespace {

constexpr std::size_t ValueBytes = 16;

// The record of one plot into the buffer: in version 2 the point count, then per point its
// value count and its values of 16 bytes (value, valid flag, 7 zero bytes).
void encodePlot(const DataObjects::ScatterPlot& plot, bool withCount, QByteArray& bytes)
{
    // The exact size is worked out first, so the buffer is resized once and filled through a plain
    // pointer. Three points of two values take 3 * (4 + 2 * 16) = 108 bytes, or 112 with the point
    // count in front.
    std::size_t size = withCount ? 4 : 0;
    for (const DataObjects::ScatterPlotPoint& point : plot)
        size += 4 + point.values.size() * ValueBytes;
    bytes.resize(qsizetype(size));
    char* at = bytes.data();
    if (withCount) {
        qToLittleEndian(std::uint32_t(plot.GetPointCount()), at);
        at += 4;
    }
    for (const DataObjects::ScatterPlotPoint& point : plot) {
        qToLittleEndian(std::uint32_t(point.values.size()), at);
        at += 4;
        for (const DataObjects::ScatterPlotValue& value : point.values) {
            qToLittleEndian(value.value, at);
            // The flag follows the 8 bytes of the double. The padding is cleared by hand because
            // the buffer is reused between plots and resizing does not zero it.
            at[8] = value.valid ? 1 : 0;
            std::memset(at + 9, 0, ValueBytes - 9);
            at += ValueBytes;
        }
    }
}

} // namespace

const QString ScatterPlotSet::TypeIdentifier = DataObjects::SetTypeIds::ScatterPlot;

ScatterPlotSet::ScatterPlotSet(Mode mode, const QString& path, const std::vector<DataObjects::ScatterPlot>& plots)
    : StoredSet(mode, path, TypeIdentifier), m_plots(plots)
{
    // A virtual call from a constructor stops at the class being built; naming the class makes
    // that plain.
    if (stored())
        ScatterPlotSet::nameFiles();
}

void ScatterPlotSet::nameFiles()
{
    m_dataFile.setFileName(m_path + QStringLiteral("/data.scatterplot"));
}

ScatterPlotSet::~ScatterPlotSet()
{
    // An exception leaving a destructor would end the program, so Close runs inside a wrapper.
    Private::CloseInDestructor([this] { Close(); });
}

std::unique_ptr<ScatterPlotSet> ScatterPlotSet::Create(const std::vector<DataObjects::ScatterPlot>& plots)
{
    return std::unique_ptr<ScatterPlotSet>(new ScatterPlotSet(Mode::InMemory, QStringLiteral("ScatterPlot"), plots));
}

std::unique_ptr<ScatterPlotSet> ScatterPlotSet::Create(const QString& path, const QString& title, bool constantSize)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<ScatterPlotSet> set(new ScatterPlotSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    set->InitForWriting(title, constantSize);
    return set;
}

std::unique_ptr<ScatterPlotSet> ScatterPlotSet::Open(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<ScatterPlotSet> set(new ScatterPlotSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    set->openWhole([&set] { set->InitForReading(); });
    return set;
}

std::unique_ptr<I_Set> ScatterPlotSet::factoryCreate(const QString& path, const QString& title)
{
    // Sets made through the factory have constant size, so all their plots must agree in point
    // count and dimension.
    return Create(path, title, true);
}

bool ScatterPlotSet::IsScatterPlotSet(const I_Set& set)
{
    return set.GetTypeIdentifier() == TypeIdentifier;
}

void ScatterPlotSet::InitForWriting(const QString& title, bool constantSize)
{
    writeCreationKeys(title, true, true);
    m_constantSize = constantSize;
    Private::openDataFileForWriting(m_dataFile);
    m_header = Private::DataFileHeader();
    m_header.version = constantSize ? 1 : 2;
    // This early header holds the place in front of the records; Close writes it again once the
    // count and the table are known.
    Private::writeAll(m_dataFile, m_header.encode());
    m_open = true;
    m_writeMode = true;
}

void ScatterPlotSet::InitForReading()
{
    m_open = readSetFile();
    // The data file keeps its name for the writer and the later reads: the header comes through a file of its own.
    QFile data(m_dataFile.fileName());
    if (!RTE::FileSystem::OpenToRead(data))
        RTE_THROW(RTE::VerificationFailed, Private::cannotOpenForReading(data));
    m_open = true;
    m_header = Private::DataFileHeader::read(data);
    data.close();
    // The version decides how each record is decoded, so an unknown one is refused before any plot
    // is read.
    RTE_VERIFY(m_header.version == 1 || m_header.version == 2,
               QStringLiteral("Can't read ScatterPlotSet of version ") + QString::number(m_header.version));
    m_constantSize = m_header.version == 1;
}

QString ScatterPlotSet::scaleBase(unsigned int coordinate) const
{
    return m_path + QStringLiteral("/scales") + QString::number(coordinate);
}

void ScatterPlotSet::AppendScatterPlot(const DataObjects::ScatterPlot& plot)
{
    // Plots in memory may differ in size and dimension; the checks below apply to stored sets.
    if (!stored()) {
        m_plots.push_back(plot);
        return;
    }
    RTE_VERIFY(m_writeMode, QStringLiteral("Can't write scatter plots in read-only mode"));
    RTE_VERIFY(m_dataFile.isOpen(), QStringLiteral("Can't write scatter plots into a closed set"));
    const unsigned int dimension = plot.GetDimensionOfPoints();
    if (m_constantSize) {
        // The first plot has nothing to match and fixes both values. After a plot of 100 points,
        // one of 99 is refused before anything is written.
        if (m_header.count != 0) {
            RTE_VERIFY(plot.GetPointCount() == m_header.perEntry, QStringLiteral("Size of ScatterPlot may not change"));
            RTE_VERIFY(dimension == m_header.dimension,
                       QStringLiteral("Dimension of points of ScatterPlot may not change"));
        }
        m_header.perEntry = plot.GetPointCount();
        m_header.dimension = dimension;
    }
    writing([&] {
        encodePlot(plot, !m_constantSize, m_record);
        // The offset stays in memory until Close writes the table, so the records cannot be
        // located by index before then.
        m_plotOffsets.push_back(Private::appendRecord(m_dataFile, m_record));

        writeEntryAttributes(DataObjects::AttributesContainer(plot.Attributes()), true);

        // Writers and runs grow together and share the coordinate as index. A first plot of
        // dimension 2 creates both for coordinates 0 and 1; a later plot of dimension 3 adds those
        // for coordinate 2.
        while (m_scaleWriters.size() < dimension) {
            m_scaleWriters.push_back(std::make_unique<C_ScaleWriter>(scaleBase(unsigned(m_scaleWriters.size()))));
            m_scaleRuns.emplace_back();
        }
        const DataObjects::ScatterPlot::Scales& scales = plot.GetScales();
        const unsigned int index = m_header.count;
        for (unsigned int k = 0; k < dimension; ++k) {
            // A coordinate without a scale of its own is recorded with a default one, so each
            // coordinate of the plot belongs to a run.
            const Mv::LinearScale& scale = k < scales.size() ? scales[k] : Mv::LinearScale();
            const QString title = plot.GetTitle(k);
            std::optional<ScaleRun>& run = m_scaleRuns[k];
            // A run goes on only if the previous plot was part of it too. With dimensions 2, 1, 2
            // for plots 0 to 2, coordinate 1 skips plot 1, so its run 0 to 0 ends and a new one
            // starts at 2 even if the scale is equal.
            if (run && run->last + 1 == index && run->scale == scale && run->title == title) {
                run->last = index;
                continue;
            }
            // The old run must be written before it is overwritten on the next line; the new one
            // stays pending until it breaks or the set is closed.
            writeScaleRun(k);
            run = ScaleRun{scale, title, index, index};
        }
    });
    // Raised last, because the steps above use the count as the index of the plot being written.
    ++m_header.count;
}

void ScatterPlotSet::writeScaleRun(unsigned int coordinate)
{
    std::optional<ScaleRun>& run = m_scaleRuns[coordinate];
    // No run is pending for a coordinate that has just been added, or after its run was written.
    if (!run)
        return;
    // The title travels as the description of an otherwise neutral scale in the third place;
    // LoadScatterPlot takes it back from the description of the scale i.
    const Mv::LinearScale title(1.0, 0.0, QString(), run->title);
    m_scaleWriters[coordinate]->WriteScalesForRangeOfImages(run->scale, Mv::LinearScale(), title, run->first, run->last);
    run.reset();
}

DataObjects::ScatterPlot ScatterPlotSet::LoadScatterPlot(unsigned int index) const
{
    if (!stored()) {
        RTE_VERIFY(index < m_plots.size(), QStringLiteral("Invalid index"));
        return m_plots[index];
    }
    return reading([&] {
        RTE_VERIFY(index < m_header.count, QStringLiteral("Invalid set index"));
        // The table is only there once the writer closed the file.
        RTE_VERIFY(!m_dataFile.isOpen(), Private::cannotOpenForReading(m_dataFile));
        if (!m_readFile.isOpen()) {
            m_readFile.setFileName(m_dataFile.fileName());
            RTE_VERIFY(RTE::FileSystem::OpenToRead(m_readFile, QIODevice::ReadOnly | QIODevice::Unbuffered),
                       Private::cannotOpenForReading(m_readFile));
        }
        // The table is read once and kept for later loads.
        if (!m_table.loaded())
            m_table.read(m_readFile, m_header, 0);
        // Only the bytes of this one record are read, from its offset to its end, into a buffer
        // reused by later loads.
        Private::readSpan(m_readFile, m_table.offset(index), m_table.recordEnd(index), m_readBuffer);

        Private::RecordReader record(m_readBuffer.constData(), std::size_t(m_readBuffer.size()));
        // Version 1 records carry no point count, so it comes from the header; in version 2 it is
        // the first field and must be consumed before the points.
        const std::uint32_t count = m_constantSize ? m_header.perEntry : record.u32();
        // Each point takes at least the 4 bytes of its value count, so the count is checked
        // against the record's size before memory is reserved for it.
        record.requireRoom(count, 4);
        DataObjects::ScatterPlot::Points points;
        points.reserve(count);
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::uint32_t dimension = record.u32();
            record.requireRoom(dimension, ValueBytes);
            const char* at = record.take(std::size_t(dimension) * ValueBytes);
            std::vector<DataObjects::ScatterPlotValue>& values = points.emplace_back().values;
            values.reserve(dimension);
            for (std::uint32_t d = 0; d < dimension; ++d, at += ValueBytes)
                values.push_back({qFromLittleEndian<double>(at), at[8] != 0});
        }

        DataObjects::ScatterPlot::Scales scales;
        DataObjects::ScatterPlot::Titles titles;
        // The first point sets how many scales are looked up; a plot without points gets neither
        // scales nor titles.
        const unsigned int dimension = points.empty() ? 0 : points.front().GetDimension();
        for (unsigned int k = 0; k < dimension; ++k) {
            auto reader = m_scaleReaders.find(k);
            if (reader == m_scaleReaders.end()) {
                std::unique_ptr<C_ScaleReader> opened;
                if (QFile::exists(scaleBase(k) + QStringLiteral(".scales"))) {
                    opened = std::make_unique<C_ScaleReader>();
                    opened->Open(scaleBase(k));
                }
                // A missing scale file is remembered as a null reader, so the file system is not
                // asked again at the next load.
                reader = m_scaleReaders.emplace(k, std::move(opened)).first;
            }
            if (!reader->second)
                continue;
            Mv::LinearScale x, y, z, i;
            reader->second->ReadScales(index, x, y, z, i);
            scales.push_back(x);
            titles.push_back(i.getDescription());
        }
        // The points are moved away here, so the dimension had to be taken from them earlier.
        DataObjects::ScatterPlot plot(std::move(points), scales, titles);
        readEntryAttributes(index, plot.Attributes());
        return plot;
    });
}

std::unique_ptr<DataObjects::Variant> ScatterPlotSet::load(unsigned int index) const
{
    return std::make_unique<DataObjects::ScatterPlot>(LoadScatterPlot(index));
}

DataObjects::GlobalAndFrameAttributes ScatterPlotSet::GetAttributes(unsigned int index) const
{
    DataObjects::GlobalAndFrameAttributes result;
    if (!stored()) {
        // An index past the end gives empty attributes here, whereas LoadScatterPlot refuses it.
        if (index < m_plots.size())
            result.global = DataObjects::AttributesContainer(m_plots[index].Attributes());
        return result;
    }
    return reading([&] {
        readEntryAttributes(index, result.global);
        return result;
    });
}

bool ScatterPlotSet::isEmpty() const
{
    return getSize() == 0;
}

unsigned int ScatterPlotSet::getSize() const
{
    // For a stored set the header count serves both modes: it grows with each append and is read
    // from the file on opening.
    return stored() ? m_header.count : unsigned(m_plots.size());
}

void ScatterPlotSet::SetSourceName(const QString& name)
{
    if (!m_parameters.SetValue("SetSourceSet", name))
        m_parameters.Add("SetSourceSet", name);
}

void ScatterPlotSet::Close()
{
    if (!stored())
        return;
    m_readFile.close();
    // Collects a failure of the steps below so that the remaining ones still run; it is thrown
    // again at the very end.
    std::exception_ptr failure;
    if (m_dataFile.isOpen()) {
        // The table goes behind the last record, so it can be written only when no more plots
        // follow, and it needs the data file still open. A second Close finds the file closed and
        // skips this.
        if (m_writeMode)
            closeStep(failure, [this] {
                Private::RecordBytes table;
                for (std::uint64_t offset : m_plotOffsets)
                    table.u64(offset);
                Private::writeTablesAndHeader(m_dataFile, m_header, table.bytes());
            });
        m_dataFile.close();
    }
    // Every side file is finished, whatever failed before.
    closeEntryAttributes(failure);
    for (unsigned int k = 0; k < m_scaleWriters.size(); ++k)
        closeStep(failure, [this, k] {
            // The last run of each coordinate is still pending and must reach the writer before
            // the writer is closed.
            writeScaleRun(k);
            m_scaleWriters[k]->Close();
        });
    // Dropping the writers makes a repeated Close find nothing left to finish here.
    m_scaleWriters.clear();
    m_scaleRuns.clear();
    closeReplacement(failure);
    if (failure)
        std::rethrow_exception(failure);
}

namespace Private {

void registerScatterPlotSet()
{
    // Links the type identifier to the ways of creating and opening such a set; the set type
    // passed to the last function is ignored.
    C_SetFactory::Instance().registerIdentifier(
        ScatterPlotSet::TypeIdentifier, &ScatterPlotSet::factoryCreate,
        [](const QString& path) -> std::unique_ptr<I_Set> { return ScatterPlotSet::Open(path); },
        [](const QString& path, const QString& title, I_Set::E_SetType) { return ScatterPlotSet::factoryCreate(path, title); });
}

} // namespace Private

} // namespace SetApi
