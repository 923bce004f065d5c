#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"

#include "Keel/OperatingSystem/HeldFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace SetApi {

class AttributeWriter;

namespace Private {
class C_AttributeReader;
class SetReplacement;
} // namespace Private

// What the sets share that keep their entries as records of a data file with a table
// of record offsets (scatter plots, XY plots, 3-D objects). A set is either stored, as a folder
// beside its ".set" file, or held in memory. Creation writes the keys "SetType", "SetTime" and
// "SetTitle" beside the kind's "SetIdentifier"; the kind writes its table when it closes.
//
// A stored set created where a set is already is written beside it under a hidden name and takes
// its place when it closes without a failure, keeping the old files that it does not write as a
// set written in place would; after a failed write, also of an entry, the old set stays as it was,
// the new one is removed and the set object is no longer open. A stored set opened for reading
// holds its folder: a read after a store replaced the set raises, naming it, instead of giving what
// the new set holds.
class StoredSet : public C_SetBase
{
public:
    enum class Mode {
        Stored = 0,
        InMemory = 1,
    };

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    // Held in memory or without a path: the path; else "SetTitle", else the folder name.
    QString GetTitle() const override;
    bool IsOpen() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    E_SetType GetSetType() const override;

    Mode mode() const { return m_mode; }

protected:
    StoredSet(Mode mode, const QString& path, const QString& identifier);
    ~StoredSet() override;

    // The keys of a new set; with files also the folder and the ".set" file, which must be
    // written (RTE::FileWriteError). Over a stored set that is there, the files go beside it (see
    // above): m_path names that place until the set closes.
    void writeCreationKeys(const QString& title, bool isoTime, bool files);
    // Names the kind's open files after m_path.
    virtual void nameFiles() {}
    // Runs a write into the set's files; after a failure a set made to replace another will not.
    template <class Write>
    decltype(auto) writing(Write&& write)
    {
        try {
            return write();
        } catch (...) {
            failedWrite();
            throw;
        }
    }
    // As the last step of closing (see closeStep): a set made to replace another takes its place, or,
    // after a failure, is removed.
    void closeReplacement(std::exception_ptr& failure) noexcept;
    // Reads path + ".set"; false when it cannot be read.
    bool readSetFile();
    // Opens the stored set for reading: `open` reads the ".set" file and the heads of the kind's
    // files, and the folder is held with them, all of one set should a store replace it meanwhile.
    // `open` may run twice.
    void openWhole(const std::function<void()>& open);
    // Runs a read of the set's files; see HeldFolder::read. Sets not opened for reading read as they are.
    template <class Read>
    decltype(auto) reading(Read&& read) const
    {
        return m_folder.read(std::forward<Read>(read));
    }
    bool stored() const { return m_mode == Mode::Stored; }
    // Runs one step of closing the set's files; its failure is kept in failure unless an
    // earlier one is there, so that every later step still runs.
    static void closeStep(std::exception_ptr& failure, const std::function<void()>& step) noexcept;

    // The attributes of entry index from the attribute stream path + "/attributes", opened once
    // per set object; the acquisition time brought into its current form and the set's
    // load-set attributes added.
    void readEntryAttributes(unsigned int index, DataObjects::Attributes& attributes) const;
    // The reader of that stream, opened at its first use and kept, so that the offsets of the
    // stream are read once per set object.
    Private::C_AttributeReader& attributeReader() const;
    // Appends the attributes of the next entry to that stream, which the first entry creates
    // (with the system attributes when asked).
    void writeEntryAttributes(const DataObjects::AttributesContainer& attributes, bool systemAttributes);
    // Finishes that stream as one step of closing (see closeStep).
    void closeEntryAttributes(std::exception_ptr& failure) noexcept;

    Mode m_mode;
    QString m_path;
    bool m_open = false;
    bool m_writeMode = false;
    C_DataSetParameter m_parameters;

private:
    // In the handler of a write's failure: a set made to replace another will not, and the failure
    // names the set by the path its caller gave.
    void failedWrite();
    // The failure names the set by the path its caller gave, not the place where it is made.
    void nameSetIn(const std::exception_ptr& failure) const noexcept;

    std::unique_ptr<Private::SetReplacement> m_replacement;
    bool m_replacementFailed = false;
    QString m_identifier;
    RTE::FileSystem::HeldFolder m_folder;
    mutable std::unique_ptr<Private::C_AttributeReader> m_attributeReader;
    std::unique_ptr<AttributeWriter> m_attributeWriter;
};

namespace Private {

constexpr std::uint32_t StoredSetType = 32768;

// Little-endian fields appended to a byte block.
class RecordBytes
{
public:
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void f32(float value);
    void f64(double value);
    void zeros(std::size_t count);
    void raw(const char* data, std::size_t size);
    const QByteArray& bytes() const { return m_bytes; }
    void clear() { m_bytes.clear(); }

private:
    QByteArray m_bytes;
};

[[noreturn]] void throwCorruptData();

// Little-endian fields taken from a block in memory; taking more than is left throws
// RTE::VerificationFailed "Corrupt data.".
class RecordReader
{
public:
    RecordReader(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint32_t u32() { return qFromLittleEndian<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return qFromLittleEndian<std::uint64_t>(take(8)); }
    float f32() { return qFromLittleEndian<float>(take(4)); }
    double f64() { return qFromLittleEndian<double>(take(8)); }
    const char* take(std::size_t size)
    {
        if (size > remaining())
            throwCorruptData();
        const char* at = m_data + m_at;
        m_at += size;
        return at;
    }
    std::size_t remaining() const { return m_size - m_at; }
    // Refuses a count of items of at least the given size each that the rest cannot hold.
    void requireRoom(std::uint64_t count, std::size_t itemSize) const
    {
        if (itemSize != 0 && count > remaining() / itemSize)
            throwCorruptData();
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Writes all bytes at the file's position (RTE::FileWriteError otherwise).
void writeAll(QFile& file, const QByteArray& bytes);
void writeAll(QFile& file, const char* data, std::size_t size);
// Writes the record at the file's position and gives the offset it starts at. A record that did
// not reach the file whole is cut off again, so that the records before it keep their place, and
// RTE::FileWriteError is raised.
std::uint64_t appendRecord(QFile& file, const QByteArray& record);
// Opens the data file of a new set for reading and writing, created when missing, not cut.
void openDataFileForWriting(QFile& file);
// "Can't open file '<name>' for reading".
QString cannotOpenForReading(const QFile& file);

// The 24-byte head of a data file: version, entry count, two kind-specific numbers and the
// offset of the table written by Close.
struct DataFileHeader
{
    static constexpr std::size_t Size = 24;

    std::uint32_t version = 0;
    std::uint32_t count = 0;
    std::uint32_t perEntry = 0;
    std::uint32_t dimension = 0;
    std::uint64_t tableOffset = 0;

    QByteArray encode() const;
    // Missing bytes of a short file read as zero.
    static DataFileHeader read(QFile& file);
};

// Closes the writing of a data file: the tables go after the last record, the header points at
// them and is written again at the front, and the file is flushed (RTE::FileWriteError or
// RTE::VerificationFailed otherwise).
void writeTablesAndHeader(QFile& file, DataFileHeader& header, const QByteArray& tables);

// The record offsets of a closed data file, with where each record ends at the latest: at the
// next record up, or at the table.
class OffsetTable
{
public:
    bool loaded() const { return m_loaded; }
    // Reads count offsets at the table offset of the open file, after the tableBytes of
    // further tables there: the table must lie past the header and inside the file, and every
    // offset past the header and before the table ("Corrupt data." otherwise).
    void read(QFile& file, const DataFileHeader& header, std::size_t tableBytes);
    std::uint64_t offset(std::size_t index) const { return m_offsets[index]; }
    std::uint64_t recordEnd(std::size_t index) const;
    std::size_t size() const { return m_offsets.size(); }

private:
    bool m_loaded = false;
    std::uint64_t m_tableOffset = 0;
    std::vector<std::uint64_t> m_offsets;
    std::vector<std::uint64_t> m_sorted;
};

// Reads the bytes [begin, end) of the open file ("Corrupt data." when the file is shorter).
QByteArray readSpan(QFile& file, std::uint64_t begin, std::uint64_t end);
// The same into a buffer kept by the caller.
void readSpan(QFile& file, std::uint64_t begin, std::uint64_t end, QByteArray& bytes);

} // namespace Private

} // namespace SetApi
