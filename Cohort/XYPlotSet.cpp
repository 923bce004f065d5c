/*
 * Keeps lists of XY plots either in memory or in a set folder, where the plot records go into one
 * data file and attributes, scales and units into side files per plot position. Appending writes
 * the record and then brings the side files to the same entry index; Close adds the tables without
 * which the records cannot be found. Loading therefore needs a closed set: it reads the tables
 * once, decodes a list's record and then fills in what the side files hold. Loads share the cached
 * tables and side-file readers under one mutex.
 */
#include "Cohort/XYPlotSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_ScaleWriter.h"
#include "Cohort/ReaderWriter/PreferredUnitsReader.h"
#include "Cohort/ReaderWriter/PreferredUnitsWriter.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"
#include "Cohort/ReaderWriter/StoreAttributesContainer.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/SetTypeIds.h"

#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <exception>

namespace SetApi {

namespace {

// 8 bytes each for x and y, 8 for the flag with its padding and 8 for the uncertainty; encodePlot
// and decodePlot both step by this size.
constexpr std::size_t PointBytes = 32;

// Point count, the points (x, y, valid flag, 7 zero bytes, uncertainty), title length and title.
QByteArray encodePlot(const DataObjects::XYPlot& plot)
{
    const QByteArray title = plot.getTitle().toUtf8();
    // The buffer starts zeroed, so the padding after the flag needs no write of its own. Three
    // points and the title "ab" take 4 + 96 + 4 + 2 = 106 bytes. The record does not store its
    // total length, so plots can only be read back in sequence.
    QByteArray bytes(qsizetype(4 + plot.getSize() * PointBytes + 4 + std::size_t(title.size())), '\0');
    char* at = bytes.data();
    qToLittleEndian(std::uint32_t(plot.getSize()), at);
    at += 4;
    for (const DataObjects::XYPlotPoint& point : plot.getPoints()) {
        qToLittleEndian(point.x, at);
        qToLittleEndian(point.y, at + 8);
        at[16] = point.valid ? 1 : 0;
        qToLittleEndian(point.uncertainty, at + 24);
        at += PointBytes;
    }
    qToLittleEndian(std::uint32_t(title.size()), at);
    std::memcpy(at + 4, title.constData(), std::size_t(title.size()));
    return bytes;
}

DataObjects::XYPlot decodePlot(Private::RecordReader& record, unsigned int id)
{
    const std::uint32_t count = record.u32();
    // Checked before the count sizes the vector, so that a damaged count is not turned into a huge
    // allocation.
    record.requireRoom(count, PointBytes);
    std::vector<DataObjects::XYPlotPoint> points(count);
    const char* at = record.take(std::size_t(count) * PointBytes);
    for (DataObjects::XYPlotPoint& point : points) {
        point.x = qFromLittleEndian<double>(at);
        point.y = qFromLittleEndian<double>(at + 8);
        point.valid = at[16] != 0;
        point.uncertainty = qFromLittleEndian<double>(at + 24);
        at += PointBytes;
    }
    const std::uint32_t length = record.u32();
    const char* title = record.take(length);
    // The title ends at its first zero byte or, without one, at the stored length. The record
    // position moves by the full length either way, which keeps the next plot aligned.
    const auto* zero = static_cast<const char*>(std::memchr(title, '\0', length));
    // The record holds no scales; LoadXYPlotList replaces these defaults from the scale files.
    DataObjects::XYPlot plot(QStringLiteral("AUTO_ID_%1").arg(id), std::move(points), Mv::LinearScale(),
                             Mv::LinearScale());
    plot.setTitle(QString::fromUtf8(title, zero ? qsizetype(zero - title) : qsizetype(length)));
    return plot;
}

} // namespace

const QString XYPlotSet::TypeIdentifier = DataObjects::SetTypeIds::XyPlot;

XYPlotSet::XYPlotSet(Mode mode, const QString& path, const std::vector<DataObjects::XYPlotList>& lists)
    : StoredSet(mode, path, TypeIdentifier), m_lists(lists)
{
    // Only a stored set has a data file to name. The call is qualified because an override in a
    // derived class could not be reached from a constructor anyway.
    if (stored())
        XYPlotSet::nameFiles();
}

void XYPlotSet::nameFiles()
{
    m_dataFile.setFileName(m_path + QStringLiteral("/data.xyplot"));
}

XYPlotSet::~XYPlotSet()
{
    // Closing has to happen here, while the writers and the data file still exist; in the base
    // destructor they would already be destroyed.
    Private::CloseInDestructor([this] { Close(); });
}

std::unique_ptr<XYPlotSet> XYPlotSet::Create(const std::vector<DataObjects::XYPlotList>& lists)
{
    return std::unique_ptr<XYPlotSet>(new XYPlotSet(Mode::InMemory, QStringLiteral("XYPlot"), lists));
}

std::unique_ptr<XYPlotSet> XYPlotSet::Create(const QString& path, const QString& title)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<XYPlotSet> set(new XYPlotSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    // Runs after construction, so if it throws, the set is complete and its destructor still
    // closes what was opened.
    set->InitForWriting(title, true);
    return set;
}

std::unique_ptr<XYPlotSet> XYPlotSet::CreateInMemory(const QString& path, const QString& title)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<XYPlotSet> set(new XYPlotSet(Mode::InMemory, path, {}));
    set->InitForWriting(title, true);
    return set;
}

std::unique_ptr<XYPlotSet> XYPlotSet::CreateV1ForTests(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<XYPlotSet> set(new XYPlotSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    set->InitForWriting(QString(), false);
    return set;
}

std::unique_ptr<XYPlotSet> XYPlotSet::Open(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<XYPlotSet> set(new XYPlotSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    // The lambda works on the already constructed set, so a failure while reading also ends in the
    // normal destructor.
    set->openWhole([&set] { set->InitForReading(); });
    return set;
}

std::unique_ptr<I_Set> XYPlotSet::factoryCreate(const QString& path, const QString& title)
{
    return Create(path, title);
}

bool XYPlotSet::IsXYPlotSet(const I_Set& set)
{
    return set.GetTypeIdentifier() == TypeIdentifier;
}

void XYPlotSet::InitForWriting(const QString& title, bool variableSize)
{
    // Sets in memory get their creation keys too; the last argument tells whether the set is
    // stored. Nothing below this call concerns them.
    writeCreationKeys(title, true, stored());
    if (!stored())
        return;
    Private::openDataFileForWriting(m_dataFile);
    m_open = true;
    m_header = Private::DataFileHeader();
    // Version 2 keeps a plot count for each list, version 1 a single count for all of them.
    m_header.version = variableSize ? 2 : 1;
    // This first header takes up the start of the file, so records are appended behind it; Close
    // writes the final one. The write mode is set only afterwards: if this write throws, Close
    // does not try to add tables to the file.
    Private::writeAll(m_dataFile, m_header.encode());
    m_writeMode = true;
}

void XYPlotSet::InitForReading()
{
    m_open = readSetFile();
    // The data file keeps its name for the writer and the later reads: the header comes through a file of its own.
    QFile data(m_dataFile.fileName());
    // Either source is enough to count as open: a set whose ".set" file could not be read still
    // opens if its data file does. Only when both fail is the set refused.
    if (RTE::FileSystem::OpenToRead(data))
        m_open = true;
    RTE_VERIFY(m_open, QString());
    if (data.isOpen())
        m_header = Private::DataFileHeader::read(data);
    data.close();
    RTE_VERIFY(m_header.version == 1 || m_header.version == 2,
               QStringLiteral("Can't read XYPlotSet of version ") + QString::number(m_header.version));
}

QString XYPlotSet::slotBase(const char* name, unsigned int slot) const
{
    // Slot 3 of "scales" gives "<set path>/scales3"; the reader and writer classes add the
    // extension. Writing and loading both get their names here, so they meet on the same files.
    return m_path + u'/' + QLatin1String(name) + QString::number(slot);
}

void XYPlotSet::AppendXYPlotList(const DataObjects::XYPlotList& list)
{
    if (!stored()) {
        m_lists.push_back(list);
        return;
    }
    // The first check refuses a set opened for reading, the second one whose data file Close has
    // already shut.
    RTE_VERIFY(m_writeMode, QStringLiteral("Can't write xyplots in read-only mode"));
    RTE_VERIFY(m_dataFile.isOpen(), QStringLiteral("Can't write xyplots into a closed set"));
    const unsigned int size = list.getSize();
    const unsigned int n = m_header.count;
    if (m_header.version == 1) {
        // A perEntry of 0 means that no size is fixed yet. After a first list of 4 plots a list of
        // 3 is refused here, before any of its bytes reach a file.
        RTE_VERIFY(m_header.perEntry == 0 || m_header.perEntry == size,
                   QStringLiteral("Size of XYPlotList may not change"));
        m_header.perEntry = size;
    }
    writing([&] {
        QByteArray record;
        for (const DataObjects::XYPlot& plot : list)
            record += encodePlot(plot);
        // Offset and size are added as a pair, so entry n has position n in both tables that Close
        // writes.
        m_listOffsets.push_back(Private::appendRecord(m_dataFile, record));
        m_listSizes.push_back(size);

        writeEntryAttributes(list.getGlobalAttributes(), true);

        // A slot first needed by this list gets its writer now and is moved past the n earlier
        // entries. If list 0 has 2 plots and list 1 has 3, slot 2 is opened at list 1 and skips
        // one entry, so its attributes land at index 1. Without this step they would be read back
        // for the wrong list.
        while (m_plotAttributeWriters.size() < size) {
            auto writer = std::make_unique<AttributeWriter>();
            writer->Open(slotBase("attributes", unsigned(m_plotAttributeWriters.size())));
            for (unsigned int earlier = 0; earlier < n; ++earlier)
                writer->NextImage();
            m_plotAttributeWriters.push_back(std::move(writer));
        }
        // Runs over all open slots, not just those of this list: a slot without a plot here must
        // still advance by one entry, or its later attributes would slip to a lower index.
        for (unsigned int i = 0; i < m_plotAttributeWriters.size(); ++i) {
            if (i < size)
                Private::storeAttributesContainerIntoAttributeSink(list[i].getAttributes(),
                                                                   *m_plotAttributeWriters[i]);
            m_plotAttributeWriters[i]->NextImage();
        }

        // Scale writers need no catching up, because each write names its entry range, here n to
        // n. A slot that a shorter list leaves out has no scales for that entry, and loading never
        // asks for them.
        while (m_scaleWriters.size() < size)
            m_scaleWriters.push_back(
                std::make_unique<C_ScaleWriter>(slotBase("scales", unsigned(m_scaleWriters.size()))));
        for (unsigned int i = 0; i < size; ++i)
            m_scaleWriters[i]->WriteScalesForRangeOfImages(list[i].getScaleX(), list[i].getScaleY(),
                                                           Mv::LinearScale(), n, n);

        while (m_unitsWriters.size() < size) {
            auto writer =
                std::make_unique<Private::PreferredUnitsWriter>(slotBase("units", unsigned(m_unitsWriters.size())));
            writer->open();
            // Same catching up as for the attribute slots, so that unit entries keep the list
            // index.
            for (unsigned int earlier = 0; earlier < n; ++earlier)
                writer->nextImage();
            m_unitsWriters.push_back(std::move(writer));
        }
        for (unsigned int i = 0; i < m_unitsWriters.size(); ++i) {
            if (i < size)
                m_unitsWriters[i]->append(list[i].getUnits());
            else
                m_unitsWriters[i]->nextImage();
        }
    });
    // Raised last, since n had to stay the index of the current entry through all the side files.
    m_header.count = n + 1;
}

void XYPlotSet::openForReading(QFile& file) const
{
    // The tables are only there once the writer closed the file.
    RTE_VERIFY(!m_dataFile.isOpen(), Private::cannotOpenForReading(m_dataFile));
    file.setFileName(m_dataFile.fileName());
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file), Private::cannotOpenForReading(file));
    // Later loads need only the opened file. Both callers hold m_loadMutex, which protects the
    // filling of the cached tables below.
    if (m_table.loaded())
        return;
    // The sizes follow directly after the offsets, with 4 bytes per list after 8 per list. For 3
    // lists and a table offset of 1000, the offsets fill bytes 1000 to 1023 and the sizes 1024 to
    // 1035.
    const std::size_t sizesBytes = m_header.version == 2 ? std::size_t(m_header.count) * 4 : 0;
    Private::OffsetTable table;
    table.read(file, m_header, sizesBytes);
    std::vector<std::uint32_t> sizes;
    if (sizesBytes != 0) {
        const std::uint64_t begin = m_header.tableOffset + std::uint64_t(m_header.count) * 8;
        const QByteArray bytes = Private::readSpan(file, begin, begin + sizesBytes);
        Private::RecordReader reader(bytes.constData(), sizesBytes);
        sizes.resize(m_header.count);
        for (std::uint32_t& size : sizes)
            size = reader.u32();
    }
    // Both tables are read into locals and stored only when complete. m_table goes last because
    // its loaded() is the sign that nothing needs reading: after a failed read the next load
    // starts over.
    m_storedSizes = std::move(sizes);
    m_table = std::move(table);
}

unsigned int XYPlotSet::storedListSize(unsigned int index) const
{
    if (m_header.version == 1)
        return m_header.perEntry;
    // The sizes of version 2 are there only after openForReading has run; an index beyond them
    // counts as a list without plots.
    return index < m_storedSizes.size() ? m_storedSizes[index] : 0;
}

Private::C_AttributeReader* XYPlotSet::plotAttributeReader(unsigned int slot) const
{
    auto found = m_attributeReaders.find(slot);
    if (found == m_attributeReaders.end()) {
        auto reader = std::make_unique<Private::C_AttributeReader>();
        // Opened before it enters the map, so a slot whose file fails to open leaves no entry and
        // is tried again on the next call. The returned pointer stays owned by the map.
        reader->Open(slotBase("attributes", slot));
        found = m_attributeReaders.emplace(slot, std::move(reader)).first;
    }
    return found->second.get();
}

DataObjects::XYPlotList XYPlotSet::LoadXYPlotList(unsigned int index) const
{
    // The mutex is not recursive, so nothing called from here may load from the same set again;
    // load() leaves the locking to this method.
    std::lock_guard<std::mutex> lock(m_loadMutex);
    if (!stored()) {
        RTE_VERIFY(index < m_lists.size(), QStringLiteral("Invalid index"));
        return m_lists[index];
    }
    return reading([&] {
        RTE_VERIFY(index < m_header.count, QStringLiteral("Invalid set index"));
        QFile file;
        openForReading(file);
        // Every plot of the list is loaded, as GetAttributes reports every one of them.
        const unsigned int count = storedListSize(index);
        // The whole record is copied into memory, so decoding works on the buffer with the file
        // already closed.
        const QByteArray bytes = Private::readSpan(file, m_table.offset(index), m_table.recordEnd(index));
        file.close();
        Private::RecordReader record(bytes.constData(), std::size_t(bytes.size()));
        // The smallest plot, without points or title, takes 8 bytes: 4 for its point count and 4
        // for its title length. A count of 5 thus needs at least 40 bytes, checked before space is
        // reserved for the plots.
        record.requireRoom(count, 8);
        std::vector<DataObjects::XYPlot> plots;
        plots.reserve(count);
        for (unsigned int i = 0; i < count; ++i)
            plots.push_back(decodePlot(record, i));

        for (unsigned int i = 0; i < count; ++i) {
            try {
                // The stream is read into a copy that is set only at the end, so a failure halfway
                // leaves the plot as it was.
                DataObjects::AttributesContainer attributes = plots[i].getAttributes();
                DataObjects::DataObjectAttributeSink sink(attributes);
                plotAttributeReader(i)->ReadAttributes(index, sink);
                ConvertAcqTimeAttribute(attributes);
                plots[i].setAttributes(std::move(attributes));
            } catch (const std::exception&) {
                // A plot without a readable attribute stream keeps its attributes.
            }
        }
        for (unsigned int i = 0; i < count; ++i) {
            try {
                auto found = m_scaleReaders.find(i);
                if (found == m_scaleReaders.end()) {
                    auto reader = std::make_unique<C_ScaleReader>();
                    reader->Open(slotBase("scales", i));
                    found = m_scaleReaders.emplace(i, std::move(reader)).first;
                }
                // The scales are set only after the read has returned, so a plot never has just
                // one of the two replaced by a failing read. The z and intensity scales are read
                // because the call delivers them, and then dropped.
                Mv::LinearScale x, y, z, intensity;
                found->second->ReadScales(index, x, y, z, intensity);
                plots[i].setScaleX(x);
                plots[i].setScaleY(y);
            } catch (const std::exception&) {
                // A plot without scales for the list keeps the default scales.
            }
        }
        for (unsigned int i = 0; i < count; ++i) {
            auto found = m_unitsReaders.find(i);
            if (found == m_unitsReaders.end()) {
                auto reader = std::make_unique<Private::PreferredUnitsReader>(slotBase("units", i));
                if (Private::PreferredUnitsReader::exists(reader->fileName()))
                    reader->load();
                else
                    reader.reset();
                // A slot without a units file is kept as a null entry, so the file is looked for
                // once per slot. Unlike the two loops above, this one lets failures pass to the
                // caller.
                found = m_unitsReaders.emplace(i, std::move(reader)).first;
            }
            if (found->second)
                plots[i].setUnits(found->second->preferredUnits(index));
        }

        DataObjects::XYPlotList list(std::move(plots));
        try {
            DataObjects::AttributesContainer global;
            readEntryAttributes(index, global);
            list.setGlobalAttributes(std::move(global));
        } catch (const std::exception&) {
            // A list without readable global attributes has none.
        }
        return list;
    });
}

std::unique_ptr<DataObjects::Variant> XYPlotSet::load(unsigned int index) const
{
    return std::make_unique<DataObjects::XYPlotList>(LoadXYPlotList(index));
}

DataObjects::BufferStructureInformation XYPlotSet::GetBufferStructureInformation(unsigned int) const
{
    return DataObjects::BufferStructureInformation();
}

DataObjects::GlobalAndFrameAttributes XYPlotSet::GetAttributes(unsigned int index) const
{
    DataObjects::GlobalAndFrameAttributes result;
    if (!stored()) {
        // In memory an index out of range gives an empty result, while LoadXYPlotList throws for
        // it.
        if (index < m_lists.size()) {
            result.global = m_lists[index].getGlobalAttributes();
            for (const DataObjects::XYPlot& plot : m_lists[index])
                result.frames.push_back(plot.getAttributes());
        }
        return result;
    }
    std::lock_guard<std::mutex> lock(m_loadMutex);
    return reading([&] {
        readEntryAttributes(index, result.global);
        QFile file;
        // Opened only to have the tables loaded and to refuse a set still being written; the
        // attributes themselves come from the side files.
        openForReading(file);
        file.close();
        const unsigned int count = index < m_header.count ? storedListSize(index) : 0;
        // Every plot has its record of at least eight bytes in the list's span.
        if (count != 0 && std::uint64_t(count) * 8 > m_table.recordEnd(index) - m_table.offset(index))
            Private::throwCorruptData();
        for (unsigned int i = 0; i < count; ++i) {
            DataObjects::AttributesContainer attributes;
            DataObjects::DataObjectAttributeSink sink(attributes);
            // A failing stream ends the whole call here, whereas LoadXYPlotList keeps the plot and
            // goes on.
            plotAttributeReader(i)->ReadAttributes(index, sink);
            result.frames.push_back(std::move(attributes));
        }
        return result;
    });
}

bool XYPlotSet::isEmpty() const
{
    return getSize() == 0;
}

unsigned int XYPlotSet::getSize() const
{
    // For a stored set the header count serves both directions: it grows with each append and
    // comes from the file after Open.
    return stored() ? m_header.count : unsigned(m_lists.size());
}

void XYPlotSet::Close()
{
    if (!stored())
        return;
    // Each step keeps its failure here instead of leaving the method, so the remaining writers are
    // still closed; the failure is thrown at the end. A repeated call finds the data file closed
    // and the writer lists empty and does not write the tables twice.
    std::exception_ptr failure;
    if (m_dataFile.isOpen()) {
        if (m_writeMode)
            closeStep(failure, [this] {
                // All offsets come first and then all sizes, the order openForReading relies on.
                // Three lists give 24 + 12 = 36 bytes in version 2 and 24 in version 1.
                Private::RecordBytes tables;
                for (std::uint64_t offset : m_listOffsets)
                    tables.u64(offset);
                if (m_header.version > 1)
                    for (std::uint32_t size : m_listSizes)
                        tables.u32(size);
                Private::writeTablesAndHeader(m_dataFile, m_header, tables.bytes());
            });
        m_dataFile.close();
    }
    for (std::unique_ptr<AttributeWriter>& writer : m_plotAttributeWriters)
        closeStep(failure, [&writer] { writer->Close(); });
    m_plotAttributeWriters.clear();
    closeEntryAttributes(failure);
    for (std::unique_ptr<C_ScaleWriter>& writer : m_scaleWriters)
        closeStep(failure, [&writer] { writer->Close(); });
    m_scaleWriters.clear();
    // The units writers finish their files when they end; one that could not leaves none.
    QStringList unitsFiles;
    // The names are collected first because clearing the list destroys the writers that know them.
    // A destructor reports nothing, so the missing file is the only sign of a failure.
    for (const std::unique_ptr<Private::PreferredUnitsWriter>& writer : m_unitsWriters)
        unitsFiles.push_back(writer->fileName());
    m_unitsWriters.clear();
    for (const QString& file : unitsFiles)
        closeStep(failure, [&file] {
            if (!QFileInfo::exists(file))
                RTE_THROW(RTE::FileWriteError, file);
        });
    closeReplacement(failure);
    if (failure)
        std::rethrow_exception(failure);
}

namespace Private {

void registerXYPlotSet()
{
    // Open returns a pointer to this class, so a lambda converts it to the I_Set pointer;
    // factoryCreate does the same for Create.
    C_SetFactory::Instance().registerIdentifier(
        XYPlotSet::TypeIdentifier, &XYPlotSet::factoryCreate,
        [](const QString& path) -> std::unique_ptr<I_Set> { return XYPlotSet::Open(path); }, nullptr);
}

} // namespace Private

} // namespace SetApi
