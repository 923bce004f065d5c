/*
 * Holds what stored sets have in common: parameters, creation keys, attributes of the entries and
 * the replacement of a set already on disk. While a replacement is open, m_path is the place being
 * written and GetPath() the place the caller knows; closeReplacement commits or gives up and
 * brings the two together again. Closing steps pass one exception_ptr along, which keeps the first
 * failure. The helpers in Private handle a data file in which a header leads to tables behind the
 * records: appendRecord and writeTablesAndHeader write it, DataFileHeader::read, OffsetTable::read
 * and readSpan read it.
 */
#include "Cohort/StoredSet.h"

#include "Cohort/C_SetUtilities.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/StoreAttributesContainer.h"
#include "Cohort/SetProvenance.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/TimeFormatter.h"
#include "Tessera/DataObjectAttributeSink.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace SetApi {

StoredSet::StoredSet(Mode mode, const QString& path, const QString& identifier)
    : m_mode(mode), m_path(path), m_identifier(identifier)
{
    m_parameters.Add("SetIdentifier", identifier);
}

StoredSet::~StoredSet() = default;

// Lets all closing steps run even if one throws. Only the first failure is kept, as later ones are
// often its results; the caller must look at failure afterwards.
void StoredSet::closeStep(std::exception_ptr& failure, const std::function<void()>& step) noexcept
{
    try {
        step();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

QString StoredSet::GetTypeIdentifier() const
{
    return m_identifier;
}

QString StoredSet::GetPath() const
{
    // Messages, titles and attributes should name the set's final place, not the one written to
    // during a replacement.
    return m_replacement ? m_replacement->target() : m_path;
}

QString StoredSet::GetTitle() const
{
    if (m_path.isEmpty() || !stored())
        return m_path;
    QString title;
    m_parameters.GetValue("SetTitle", title);
    return title.isEmpty() ? QFileInfo(GetPath()).fileName() : title;
}

// A set that is not stored has no files to open and therefore counts as open at any time.
bool StoredSet::IsOpen() const
{
    return !stored() || m_open;
}

void StoredSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = 0;
    // For an empty set count - 1 would wrap to 4294967295. As highest is 0 for one entry as well,
    // only count tells the two apart.
    highest = count == 0 ? 0 : count - 1;
}

I_Set::E_SetType StoredSet::GetSetType() const
{
    return E_SetType(Private::StoredSetType);
}

// Sets the keys in any case, but touches the disk only with files. The order matters there: the
// place is checked, a replacement is begun if a set exists, and only then are the folder and the
// ".set" file written to the m_path that results.
void StoredSet::writeCreationKeys(const QString& title, bool isoTime, bool files)
{
    m_parameters.SetValue("SetType", int(Private::StoredSetType));
    const QString time = C_SetUtilities::GetCurrentSetTime();
    m_parameters.SetValue("SetTime", isoTime ? Common::TimeFormatter::toISOFormat(time) : time);
    m_parameters.SetValue("SetTitle", title);
    if (!files)
        return;
    // A set without its ".set" file would take appends and leave nothing that opens.
    if (stored())
        Private::RefuseSetPlace(m_path);
    if (stored() && Private::SetOnDisk(m_path)) {
        m_replacement = std::make_unique<Private::SetReplacement>(m_path, Private::ReplacedModes::Kept);
        m_path = m_replacement->path();
        // The file names follow m_path, so they are set again after each change of it, here and in
        // closeReplacement.
        nameFiles();
    }
    try {
        RTE::FileSystem::CreateDirectory(m_path, std::string());
    } catch (...) {
        RTE::FileSystem::NameTargetInFailure(m_path, GetPath());
        throw;
    }
    C_SetUtilities::WriteSettingsOrThrow(m_path + QStringLiteral(".set"), m_parameters, GetPath() + QStringLiteral(".set"));
}

// Must be called when writing an entry fails: the flag makes closeReplacement refuse the commit,
// so that an incomplete set does not replace the old one.
void StoredSet::failedWrite()
{
    m_replacementFailed = true;
    RTE::FileSystem::NameTargetInFailure(m_path, GetPath());
}

void StoredSet::nameSetIn(const std::exception_ptr& failure) const noexcept
{
    if (!failure)
        return;
    try {
        // Throws the stored failure again only to have it in handling while NameTargetInFailure
        // runs, as in writeCreationKeys. Nothing leaves the function.
        std::rethrow_exception(failure);
    } catch (...) {
        try {
            RTE::FileSystem::NameTargetInFailure(m_path, GetPath());
        } catch (...) {
            // Without memory for the text, the failure keeps the one it had.
        }
    }
}

void StoredSet::closeReplacement(std::exception_ptr& failure) noexcept
{
    if (!m_replacement) {
        nameSetIn(failure);
        return;
    }
    // closeStep keeps an earlier failure, so this message appears only when none was recorded
    // before.
    if (m_replacementFailed)
        closeStep(failure, [this] {
            RTE_THROW(RTE::Exception,
                      QStringLiteral("The set %1 was not replaced: an entry could not be written.").arg(GetPath()));
        });
    // A set whose creation failed half-way never takes the place. Files of the old set that this
    // one does not write stay, as when a set is written in place.
    if (!failure && m_writeMode)
        closeStep(failure, [this] { m_replacement->commit(Private::FolderEntries(m_replacement->target())); });
    if (failure || !m_writeMode) {
        m_open = false;
        m_writeMode = false;
    }
    // Must come before m_path is set back: afterwards m_path and GetPath() are equal and the
    // failure would keep naming the temporary place.
    nameSetIn(failure);
    // The target is read from the replacement, so this has to precede the reset.
    m_path = m_replacement->target();
    m_replacement.reset();
    nameFiles();
}

bool StoredSet::readSetFile()
{
    return C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), m_parameters);
}

void StoredSet::openWhole(const std::function<void()>& open)
{
    m_folder = RTE::FileSystem::ReadSetWhole(m_path, [&] {
        // The parameters start anew with the identifier alone, as in the constructor, so that keys
        // from an earlier reading do not mix with those that open() reads.
        m_parameters = C_DataSetParameter();
        m_parameters.Add("SetIdentifier", m_identifier);
        // The folder is held before open() reads and is returned to m_folder, so the hold lasts
        // beyond this call.
        RTE::FileSystem::HeldFolder folder(m_path);
        open();
        return folder;
    });
}

Private::C_AttributeReader& StoredSet::attributeReader() const
{
    if (!m_attributeReader) {
        auto reader = std::make_unique<Private::C_AttributeReader>();
        reader->Open(m_path + QStringLiteral("/attributes"));
        // The reader is kept only once Open has succeeded. If it throws, the member stays empty
        // and the next call tries again.
        m_attributeReader = std::move(reader);
    }
    return *m_attributeReader;
}

// The writer is made on the first call, so systemAttributes counts only there; later calls ignore
// it.
void StoredSet::writeEntryAttributes(const DataObjects::AttributesContainer& attributes, bool systemAttributes)
{
    if (!m_attributeWriter) {
        auto writer = std::make_unique<AttributeWriter>();
        if (systemAttributes)
            writer->EnableSystemAttributes();
        writer->Open(m_path + QStringLiteral("/attributes"));
        m_attributeWriter = std::move(writer);
    }
    Private::storeAttributesContainerIntoAttributeSink(attributes, *m_attributeWriter);
    // Moves on even if the entry has no attributes. Call this once per entry and in their order,
    // because readEntryAttributes finds the attributes by the entry's index.
    m_attributeWriter->NextImage();
}

void StoredSet::closeEntryAttributes(std::exception_ptr& failure) noexcept
{
    closeStep(failure, [this] {
        if (m_attributeWriter)
            m_attributeWriter->Close();
    });
    // Outside the step, so that the writer also goes when Close has thrown.
    m_attributeWriter.reset();
}

void StoredSet::readEntryAttributes(unsigned int index, DataObjects::Attributes& attributes) const
{
    DataObjects::DataObjectAttributeSink sink(attributes);
    attributeReader().ReadAttributes(index, sink);
    ConvertAcqTimeAttribute(attributes);
    AssignCurrentSetAttributes(attributes, GetPath(), index, GetTypeIdentifier());
}

namespace Private {

// Writes the lowest byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03
// 02 01.
void RecordBytes::u32(std::uint32_t value)
{
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    m_bytes.append(bytes, 4);
}

void RecordBytes::u64(std::uint64_t value)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    m_bytes.append(bytes, 8);
}

void RecordBytes::f32(float value)
{
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and is stored as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    u32(bits);
}

void RecordBytes::f64(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    u64(bits);
}

void RecordBytes::zeros(std::size_t count)
{
    m_bytes.append(qsizetype(count), '\0');
}

void RecordBytes::raw(const char* data, std::size_t size)
{
    m_bytes.append(data, qsizetype(size));
}

void throwCorruptData()
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt data."));
}

void writeAll(QFile& file, const char* data, std::size_t size)
{
    // A write that stores only a part counts as a failure too, as does the -1 of an error.
    if (file.write(data, qint64(size)) != qint64(size))
        RTE_THROW(RTE::FileWriteError, file, file.fileName());
}

void writeAll(QFile& file, const QByteArray& bytes)
{
    writeAll(file, bytes.constData(), std::size_t(bytes.size()));
}

// Returns the offset at which the record begins, as needed for the offset table. The file must
// stand at its end, since a failure cuts off everything from that offset on.
std::uint64_t appendRecord(QFile& file, const QByteArray& record)
{
    const qint64 offset = file.pos();
    if (file.write(record) == record.size() && file.flush())
        return std::uint64_t(offset);
    // The error is taken from the file before resize and seek, which could change it. These two
    // then remove a half-written record: if 40 of 100 bytes went to offset 1000, the file ends at
    // 1000 again and the next record starts there.
    const RTE::FileWriteError error(file, file.fileName());
    file.resize(offset);
    file.seek(offset);
    RTE::Raise(error, __FILE__, __LINE__);
}

void openDataFileForWriting(QFile& file)
{
    // A set whose data file cannot be made would take appends and store nothing.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        RTE_THROW(RTE::FileOpenError, file, file.fileName());
}

QString cannotOpenForReading(const QFile& file)
{
    return QStringLiteral("Can't open file '%1' for reading").arg(file.fileName());
}

// The order and widths of the fields are the file format and must match read(): four numbers of 4
// bytes and one of 8, together 24 bytes.
QByteArray DataFileHeader::encode() const
{
    RecordBytes bytes;
    bytes.u32(version);
    bytes.u32(count);
    bytes.u32(perEntry);
    bytes.u32(dimension);
    bytes.u64(tableOffset);
    return bytes.bytes();
}

DataFileHeader DataFileHeader::read(QFile& file)
{
    QByteArray bytes = file.read(Size);
    // A file that is too short gives zeros for the missing fields instead of an error. A table
    // offset of 0 is then refused by OffsetTable::read.
    bytes.resize(Size, '\0');
    RecordReader reader(bytes.constData(), Size);
    DataFileHeader header;
    header.version = reader.u32();
    header.count = reader.u32();
    header.perEntry = reader.u32();
    header.dimension = reader.u32();
    header.tableOffset = reader.u64();
    return header;
}

// The file must stand behind the last record, as that position becomes the table offset. The
// header is written last, so it does not point to tables whose writing failed.
void writeTablesAndHeader(QFile& file, DataFileHeader& header, const QByteArray& tables)
{
    header.tableOffset = std::uint64_t(file.pos());
    writeAll(file, tables);
    RTE_VERIFY(file.seek(0), file.fileName());
    writeAll(file, header.encode());
    RTE_VERIFY(file.flush(), file.fileName());
}

void OffsetTable::read(QFile& file, const DataFileHeader& header, std::size_t tableBytes)
{
    const std::uint64_t fileSize = std::uint64_t(file.size());
    const std::uint64_t count = header.count;
    // The order of the tests keeps the subtraction from wrapping below 0. In a file of 1000 bytes
    // with the table at 900 and 20 further table bytes, 10 entries need 80 + 20 and just fit,
    // while 11 are refused. Only then is memory taken, so a wrong count cannot ask for more than
    // the file holds.
    if (header.tableOffset < DataFileHeader::Size || header.tableOffset > fileSize ||
        count * 8 + tableBytes > fileSize - header.tableOffset)
        throwCorruptData();
    const QByteArray bytes = readSpan(file, header.tableOffset, header.tableOffset + count * 8);
    RecordReader reader(bytes.constData(), std::size_t(bytes.size()));
    std::vector<std::uint64_t> offsets(count);
    for (std::uint64_t& offset : offsets) {
        offset = reader.u64();
        // Records lie between the header and the table. An offset equal to the table's is allowed
        // and stands for an empty record at the end.
        if (offset < DataFileHeader::Size || offset > header.tableOffset)
            throwCorruptData();
    }
    // The members change only after every offset has passed, so a corrupt table leaves the earlier
    // contents in place.
    m_sorted = offsets;
    std::sort(m_sorted.begin(), m_sorted.end());
    m_offsets = std::move(offsets);
    m_tableOffset = header.tableOffset;
    m_loaded = true;
}

// A record ends where the next higher offset begins, whatever the order of the entries. With
// offsets 24, 100 and 60 and the table at 150, entry 0 ends at 60, entry 2 at 100 and entry 1 at
// 150. Entries with equal offsets share one end. The table must have been read and index must be
// below its count.
std::uint64_t OffsetTable::recordEnd(std::size_t index) const
{
    const auto next = std::upper_bound(m_sorted.begin(), m_sorted.end(), m_offsets[index]);
    return next == m_sorted.end() ? m_tableOffset : *next;
}

QByteArray readSpan(QFile& file, std::uint64_t begin, std::uint64_t end)
{
    QByteArray bytes;
    readSpan(file, begin, end, bytes);
    return bytes;
}

void readSpan(QFile& file, std::uint64_t begin, std::uint64_t end, QByteArray& bytes)
{
    // Testing the order and the file size first keeps end - begin from wrapping and limits the
    // memory taken below to the size of the file.
    if (end < begin || end > std::uint64_t(file.size()) || !file.seek(qint64(begin)))
        throwCorruptData();
    bytes.resize(qsizetype(end - begin));
    // A short read is treated as corrupt data, so the caller gets either the whole span or an
    // exception.
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        throwCorruptData();
}

} // namespace Private

} // namespace SetApi
