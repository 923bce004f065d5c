/*
 * Stores a particle field as a folder of binary, XML and attribute files beside a ".set" file, and
 * loads it back either whole or snapshot by snapshot on demand. A store fills the snapshot, scalar
 * and shape files group by group while it keeps a table of positions in memory; the table, tracks,
 * scales and attributes go to files of their own, and info.bin comes last, so a set whose store
 * broke off reads as corrupt. A load starts from the corruption check and the info record, then
 * reads the position table and reaches the data through it. Nested reading methods share one
 * collection of open files per set and thread through a scope object. A field loaded on demand
 * keeps the data files held, and a process-wide map refuses to store it onto the set it still
 * reads from.
 */
#include "Cohort/ParticleFieldSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/IndexNarrowing.h"
#include "Cohort/MergeAttributes.h"
#include "Cohort/ReaderWriter/AttributeStreamLayout.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/ScaleElement.h"
#include "Cohort/ReaderWriter/StoreAttributesContainer.h"
#include "Cohort/SetFilesLog.h"
#include "Cohort/SetProvenance.h"
#include "Cohort/SetReplacement.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/HeldFiles.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/TimeFormatter.h"
#include "Keel/TimeStamp.h"
#include "Stratum/PathValueAttributes.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/I_ParticleShape.h"
#include "Tessera/ParticleField.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace SetApi {

namespace Files = Private::ParticleFiles;

namespace Private {

// A held file read at a position of its own, its size taken once when the reader is made: the calls
// of QFile that the loaders make, without a system call for each but the reads.
class HeldReader
{
public:
    // A default reader stands for a file that did not open: present() and isOpen() are false, the
    // size is 0 and reading gives -1.
    HeldReader() = default;
    // Keeps a pointer to files, so that object must outlive the reader and stay at its address. A
    // name without a status leaves the reader in its default state.
    HeldReader(const RTE::FileSystem::HeldFiles& files, const QString& name)
    {
        const std::optional<RTE::FileSystem::HeldFiles::Status> status = files.status(name);
        if (!status)
            return;
        m_files = &files;
        m_name = name;
        m_regular = status->regular;
        m_size = status->size;
    }

    // Whether a file of that name was there to be opened; a folder is, but reads as no file.
    bool present() const { return m_files != nullptr; }
    bool isOpen() const { return present() && m_regular; }
    qint64 size() const { return m_size; }
    qint64 pos() const { return m_position; }
    // A position past the end is accepted: remaining() then counts 0 bytes and the sized read
    // gives an empty array. Callers that need the offset to lie within the file go through
    // seekWithin().
    bool seek(qint64 offset)
    {
        if (offset < 0)
            return false;
        m_position = offset;
        return true;
    }
    // As QFile::read: the bytes up to the end of the file, -1 when the first read fails.
    qint64 read(char* into, qint64 bytes)
    {
        if (!isOpen())
            return -1;
        const qint64 got = m_files->readAt(m_name, m_position, into, bytes);
        // A failed read gives a negative count, which must not move the position backwards.
        m_position += std::max<qint64>(got, 0);
        return got;
    }
    // The request is cut to what lies between the position and the size, so a count taken from a
    // damaged file makes no large allocation: with 10 bytes left, read(4096) makes room for 10. A
    // read that fails or falls short gives a shorter array, so callers compare its size with what
    // they asked for.
    QByteArray read(qint64 bytes)
    {
        QByteArray data(std::max<qint64>(0, std::min(bytes, m_size - m_position)), Qt::Uninitialized);
        data.truncate(std::max<qint64>(0, read(data.data(), data.size())));
        return data;
    }

private:
    // Not owned; nullptr marks a reader without a file.
    const RTE::FileSystem::HeldFiles* m_files = nullptr;
    QString m_name;
    bool m_regular = false;
    qint64 m_size = 0;
    qint64 m_position = 0;
};

// The files of the set that one read of it opens: each once, when it is first asked for, held to
// the end of the read but for those handed on to a field loaded on demand or let go. A name that
// does not open is not tried again within the read.
class ParticleReadFiles
{
public:
    // The file of that name from its start; nullptr when it does not open as a file.
    HeldReader* open(const QString& name)
    {
        HeldReader& reader = find(name);
        if (!reader.isOpen())
            return nullptr;
        // The reader is shared by all who ask for this name within the read, so a second open()
        // also moves the position seen through a pointer handed out earlier.
        reader.seek(0);
        return &reader;
    }
    // True for a folder of that name as well, so open() may still give nullptr after this said
    // yes.
    bool exists(const QString& name) { return find(name).present(); }
    // Why the file of that name did not open: the system's reason.
    QString reason(const QString& name)
    {
        // No errno was kept for a name that could be held, so one that is there and yet not open
        // as a regular file is told as a directory.
        if (find(name).present())
            return qt_error_string(EISDIR);
        const auto reason = m_reasons.find(name);
        return reason == m_reasons.end() ? QString() : reason->second;
    }
    // 0 for a file that is not there.
    qint64 size(const QString& name) { return find(name).size(); }
    // The held file of that name goes to `to`, or is held by it now when this read has not opened it.
    void handOver(const QString& name, RTE::FileSystem::HeldFiles& to)
    {
        if (!m_files.handOver(name, to))
            to.hold(name);
        // The reader refers to m_files, which may no longer hold the name, so it goes as well.
        // Pointers that open() gave for this name end here, and a later open() within the read
        // holds the file afresh.
        m_readers.erase(name);
    }
    // The file of that name is closed: a read of many file groups holds those of one at a time.
    void letGo(const QString& name)
    {
        // The held file moves into this local object and goes with it at the end of the scope.
        RTE::FileSystem::HeldFiles gone;
        m_files.handOver(name, gone);
        m_readers.erase(name);
    }

    // The first bytes of the info file, as many as its current record has.
    std::optional<QByteArray> info;

private:
    // Both outcomes are remembered: a held file as its reader, a refused one as a default reader
    // with the reason beside it. Later asks are answered from the map.
    HeldReader& find(const QString& name)
    {
        const auto [reader, added] = m_readers.try_emplace(name);
        if (added) {
            // What may not be opened at all (no regular file) is refused again at every ask.
            try {
                // When hold() gives false, the reason is taken from errno straight away, before
                // another call can change it.
                if (m_files.hold(name))
                    reader->second = HeldReader(m_files, name);
                else
                    m_reasons[name] = qt_error_string(errno);
            } catch (...) {
                // The empty reader put in above is taken out again, or the next ask would find it
                // and report the name as absent instead of throwing.
                m_readers.erase(reader);
                throw;
            }
        }
        return reader->second;
    }

    RTE::FileSystem::HeldFiles m_files;
    // A std::map leaves its elements where they are when others are added, so the pointers from
    // open() stay good while more files are opened, until handOver() or letGo() of the same name.
    std::map<QString, HeldReader> m_readers;
    std::map<QString, QString> m_reasons;
};

// The reads of sets under way on this thread, innermost last.
struct SetRead
{
    // The address of the set object serves as its key; it is compared and not followed.
    const void* set;
    ParticleReadFiles* files;
};
// Kept per thread, so two threads that read one set have files and read positions of their own and
// need no lock for them.
thread_local std::vector<SetRead> setReads;

// The files of the set's read under way on this thread, or of a read of its own while the scope lives.
class ReadScope
{
public:
    // Looks from the innermost read outwards. If the set is being read already, this scope borrows
    // that read's files, so the info bytes and open files of an outer method serve the methods it
    // calls: ReadInfoV2() called from ReadParticleField() finds the scope made there.
    explicit ReadScope(const void* set)
    {
        const auto read = std::find_if(setReads.rbegin(), setReads.rend(),
                                       [set](const SetRead& under) { return under.set == set; });
        if (read != setReads.rend()) {
            m_files = read->files;
            return;
        }
        // No read of this set is under way on the thread: this scope owns one, and m_own marks it
        // as the one that must end it.
        m_own = std::make_unique<ParticleReadFiles>();
        m_files = m_own.get();
        // Pushed last: if the push throws, the destructor does not run and no entry is left
        // behind.
        setReads.push_back({set, m_files});
    }
    ~ReadScope()
    {
        // Scopes on a thread end in the reverse order of their making, so the last entry is the
        // one this scope pushed. A scope that borrowed its files leaves the list alone.
        if (m_own)
            setReads.pop_back();
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    ParticleReadFiles& files() const { return *m_files; }

private:
    ParticleReadFiles* m_files = nullptr;
    std::unique_ptr<ParticleReadFiles> m_own;
};

// What a field loaded on demand needs to fill its snapshots: the set path, the snapshot positions,
// fixed after loading, and the set's data files, held open since then, so that a store that replaces
// the set later never gives the field another set's snapshots. Held by the field's snapshot loader,
// so that the field may outlive the set object; while it lives, storing the field onto its own set
// is refused.
struct ParticleSnapshotSource
{
    ParticleSnapshotSource(QString path, std::vector<Files::SnapshotPosition> positions,
                           RTE::FileSystem::HeldFiles files)
        : path(std::move(path)), positions(std::move(positions)), files(std::move(files))
    {
    }
    ParticleSnapshotSource(const ParticleSnapshotSource&) = delete;
    ParticleSnapshotSource& operator=(const ParticleSnapshotSource&) = delete;
    ~ParticleSnapshotSource();

    void load(DataObjects::ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>& scalarMask,
              bool withShapes) const;
    void watch(const DataObjects::ParticleField& loaded) const;

    // load() builds the file names from this path, and they must equal the names under which
    // HoldDataFiles() put the files into `files`.
    const QString path;
    const std::vector<Files::SnapshotPosition> positions;
    const RTE::FileSystem::HeldFiles files;
    // Mutable because the source is shared as a const object and learns of its field only through
    // watch(), after the field's loader is set. While it is nullptr the destructor has no map
    // entry to remove.
    mutable const DataObjects::ParticleField* field = nullptr;
};

// The blocks of particles that a store writes in place of its field's, gathered in turn. With many
// particles a thread of their own gathers them ahead, so that gathering a block overlaps the
// writing of those before it.
class GatheredBlocks
{
public:
    // Particles first to first + n - 1 of a snapshot of count particles: their records behind room
    // for the snapshot's info record, and the values of each scalar that does not lie in place
    // (values + k * n); the first block of a snapshot also names the values that lie in place.
    struct Block
    {
        std::uint64_t snapshot = 0;
        unsigned int count = 0;
        unsigned int first = 0;
        unsigned int n = 0;
        std::vector<const char*> inPlace;
        std::vector<char> records;
        std::vector<float> values;
    };

    // The number of snapshots has to be the number the store will write: the thread stops after
    // that many, and next() throws when it is asked for more.
    GatheredBlocks(I_StoredParticles& particles, std::uint64_t snapshots, unsigned int scalars)
        : m_particles(particles), m_snapshots(snapshots), m_scalars(scalars)
    {
        // Below 8 * 32768 = 262144 particles no thread is started, m_thread stays without one and
        // next() gathers on the calling thread.
        if (particles.particleCount() < AheadFrom)
            return;
        try {
            // Started in the body, where every member is initialised, since gatherAhead() uses
            // them at once.
            m_thread = std::thread([this] { gatherAhead(); });
        } catch (const std::system_error&) {
            // Without a thread, for want of memory or threads, the blocks are gathered in turn.
        }
    }
    GatheredBlocks(const GatheredBlocks&) = delete;
    GatheredBlocks& operator=(const GatheredBlocks&) = delete;
    // Ends the thread also when the store fails half-way. The flag is set under the mutex so that
    // a gatherer about to wait cannot miss it, and the join comes before the members it uses are
    // destroyed. A block being gathered at that moment is finished first.
    ~GatheredBlocks()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next block; a failure of its gathering is thrown here.
    Block& next()
    {
        // Without a thread one block serves every call, so the contents of the block given before
        // are overwritten here.
        if (!m_thread.joinable()) {
            gatherInTurn(m_blocks[0]);
            return m_blocks[0];
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for a filled block, a failure or the end. A failure is thrown as soon as it is
        // known, even if blocks gathered before it are still waiting.
        m_changed.wait(lock, [this] { return m_filled != 0 || m_failure || m_finished; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        // The thread has gathered everything and every block has been released, so the caller asks
        // past the last one.
        if (m_filled == 0)
            throw std::logic_error("more particles asked for than " + std::to_string(m_snapshots) + " snapshots hold");
        // The block stays counted in m_filled until release(), which keeps the gathering from
        // filling it while it is being written. Calling next() again without release() gives the
        // same block.
        return m_blocks[m_head];
    }

    // The block from next() is written; its room goes back to the gathering.
    void release()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Frees the oldest block and moves to the next in the ring: from 2 the head goes to (2
            // + 1) % 3 = 0, the same order in which gatherAhead() fills.
            --m_filled;
            m_head = (m_head + 1) % m_blocks.size();
        }
        m_changed.notify_all();
    }

private:
    // Particles go out in blocks of this many, a MiB of records that the caches hold between their
    // gathering and their write; a store of fewer than AheadFrom particles gathers in turn.
    static constexpr unsigned int BlockSize = 32768;
    // Counted over all particles of the store, not over one snapshot, since the constructor
    // compares it with particleCount().
    static constexpr std::uint64_t AheadFrom = std::uint64_t(8) * BlockSize;

    // The block after the one gathered last.
    void gatherInTurn(Block& block)
    {
        // Moves to a new snapshot when none was begun or the last one is complete. NoSnapshot is
        // the largest 64-bit value, so the first increment wraps to 0. A snapshot without
        // particles still yields one block, with n = 0, because the step to the next snapshot is
        // taken only at the following call.
        if (m_snapshot == NoSnapshot || m_done == m_count) {
            ++m_snapshot;
            m_count = m_particles.nextSnapshot(m_snapshot);
            m_done = 0;
            // A nullptr entry means that the values of scalar k are gathered into block.values;
            // any other is the start of the snapshot's whole column, which the store writes from
            // where it lies.
            block.inPlace.resize(m_scalars);
            for (unsigned int k = 0; k < m_scalars; ++k)
                block.inPlace[k] = m_particles.scalarsInPlace(k);
        } else {
            // Left empty in later blocks, since the store takes the list from a snapshot's first
            // block.
            block.inPlace.clear();
        }
        block.snapshot = m_snapshot;
        block.count = m_count;
        block.first = m_done;
        // A snapshot of 70000 particles comes out in blocks of 32768, 32768 and 4464.
        block.n = std::min(m_count - m_done, BlockSize);
        // Room is made for a full block even when n is smaller, so a block that is used again need
        // not grow.
        const std::size_t recordBytes = Files::SnapshotInfoV2::Size + std::size_t(BlockSize) * Files::ParticleRecord::Size;
        if (block.records.size() < recordBytes)
            block.records.resize(recordBytes);
        if (block.values.size() < std::size_t(BlockSize) * m_scalars)
            block.values.resize(std::size_t(BlockSize) * m_scalars);
        // The records go behind the room for the info record, so that the store can write that
        // record and the first particles with one call.
        m_particles.gather(block.first, block.n, block.records.data() + Files::SnapshotInfoV2::Size,
                           block.values.data());
        m_done += block.n;
    }

    // Before the first snapshot m_snapshot + 1 wraps to 0, so with no snapshots at all this is
    // true at once and the loop does not start. An empty last snapshot counts as gathered only
    // after gatherInTurn() has moved to it.
    bool allGathered() const { return m_snapshot + 1 == m_snapshots && m_done == m_count; }

    // The producer's loop: wait for a free block, fill it, then count it as filled. The mutex
    // guards m_filled, m_head and the flags for stop, end and failure. The progress in m_snapshot,
    // m_count and m_done needs no lock, as this thread alone uses it while it runs.
    void gatherAhead()
    {
        try {
            // The block to fill next. It runs ahead of m_head by m_filled places around the ring,
            // and the wait for m_filled below 3 keeps it from reaching a block not yet released.
            std::size_t tail = 0;
            while (!allGathered()) {
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_filled < m_blocks.size() || m_stopped; });
                    if (m_stopped)
                        return;
                }
                // Done without the lock, so that the storing thread can take and release other
                // blocks meanwhile. This block is not counted in m_filled yet, so next() does not
                // give it out.
                gatherInTurn(m_blocks[tail]);
                tail = (tail + 1) % m_blocks.size();
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_filled;
                }
                m_changed.notify_all();
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                // Set after the last block was counted, so next() still gives out the blocks that
                // are waiting and throws only when none is left.
                m_finished = true;
            }
            m_changed.notify_all();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                // An exception leaving a thread's function would end the program, so it is kept
                // here for next() to throw on the storing thread.
                m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    // Not owned, so it has to outlive this object. While the thread runs, nextSnapshot(),
    // scalarsInPlace() and gather() are called from that thread and not from the storing one.
    I_StoredParticles& m_particles;
    const std::uint64_t m_snapshots;
    const unsigned int m_scalars;
    // The gathering: the snapshot under way, its particle count and those of them gathered.
    static constexpr std::uint64_t NoSnapshot = std::uint64_t(-1);
    std::uint64_t m_snapshot = NoSnapshot;
    unsigned int m_count = 0;
    unsigned int m_done = 0;
    // A ring of three: while one block is being written, the other two can be gathered ahead.
    std::array<Block, 3> m_blocks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Blocks gathered and not yet released, from 0 to 3, with the one that next() gave out among
    // them.
    std::size_t m_filled = 0;
    // The oldest filled block, which next() gives out.
    std::size_t m_head = 0;
    bool m_stopped = false;
    // The gathering ended, with every block or with a failure.
    bool m_finished = false;
    std::exception_ptr m_failure;
    // Joinable exactly when blocks are gathered ahead; next(), release() and the destructor tell
    // the two modes apart by it.
    std::thread m_thread;
};

} // namespace Private

namespace {

Q_LOGGING_CATEGORY(ParticleFieldSetLog, "brindle.cohort.particlefieldset")

using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;
using Private::HeldReader;

// Snapshot data move in large blocks straight between the files and the field's arrays.
constexpr QIODevice::OpenMode DataReadMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

// The largest number of scalars a scale file of that many bytes can describe: every scalar has
// a scale element of more than 32 bytes.
constexpr qint64 MinimalScalarScaleBytes = 32;

// A field of no blocks is built with one block and drops it; no file backs that block, so its
// snapshots are held to this.
constexpr std::uint64_t EmptyBlockAllowance = std::uint64_t(1) << 16;

// Group 0 carries no number in its name: "snapshots.bin" is followed by "snapshots_1.bin",
// "snapshots_2.bin" and so on.
QString numbered(const QString& path, const QString& stem, unsigned int fileNumber)
{
    if (fileNumber == 0)
        return path + QLatin1Char('/') + stem + QStringLiteral(".bin");
    return path + QStringLiteral("/%1_%2.bin").arg(stem).arg(fileNumber);
}

QString snapshotsFileName(const QString& path, unsigned int fileNumber)
{
    return numbered(path, QStringLiteral("snapshots"), fileNumber);
}

QString shapesFileName(const QString& path, unsigned int fileNumber)
{
    return numbered(path, QStringLiteral("shapes"), fileNumber);
}

// Scalar 2 lies in "scalars_2.bin" for group 0 and in "scalars_2_1.bin" for group 1.
QString scalarFileName(const QString& path, unsigned int scalar, unsigned int fileNumber)
{
    if (fileNumber == 0)
        return path + QStringLiteral("/scalars_%1.bin").arg(scalar);
    return path + QStringLiteral("/scalars_%1_%2.bin").arg(scalar).arg(fileNumber);
}

// The paths of two sets compare by their absolute, cleaned form.
QString setKey(const QString& path)
{
    // A relative path is taken from the current directory, and "." and ".." are resolved in the
    // text alone, so "a/../b" and "b" give one key.
    return QDir::cleanPath(QFileInfo(C_SetUtilities::PrepareSetName(path)).absoluteFilePath());
}

// Fields loaded on demand, and the set path each loads from.
std::mutex& loadingFieldsMutex()
{
    // Shared by all sets of the process, since a field may be stored through another set object
    // than the one that loaded it.
    static std::mutex mutex;
    return mutex;
}

// Keyed by the field's address, which is compared and not followed. It must be used only under
// loadingFieldsMutex(). watch() makes an entry and the destructor of ParticleSnapshotSource
// removes it.
std::map<const ParticleField*, QString>& loadingFields()
{
    static std::map<const ParticleField*, QString> fields;
    return fields;
}

// A field loaded on demand still fetches snapshots from its set while it is being stored, so the
// same path is refused to it; any other path passes. A field that was loaded whole is not in the
// map and may go back to its own path.
void refuseStoreOntoOwnSource(const QString& path, const ParticleField& field)
{
    std::lock_guard<std::mutex> lock(loadingFieldsMutex());
    const auto found = loadingFields().find(&field);
    if (found != loadingFields().end() && found->second == setKey(path))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't store a particle field onto the set it is loaded from: ") + path);
}

// True only when the full count arrived. A count of 0 succeeds without a call to the file.
template <class File>
bool readExactly(File& file, void* into, std::uint64_t bytes)
{
    return bytes == 0 || file.read(static_cast<char*>(into), static_cast<qint64>(bytes)) == static_cast<qint64>(bytes);
}

// Gives nothing when the file ends within the record, so the caller decides how to report it.
// readHeader() below is the lenient form.
template <class Record, class File>
std::optional<Record> readRecord(File& file)
{
    std::array<char, Record::Size> bytes;
    if (!readExactly(file, bytes.data(), Record::Size))
        return std::nullopt;
    return Record::decode(bytes.data());
}

// A header that arrives short keeps the start values in the fields that did not arrive.
template <class Record, class File>
Record readHeader(File& file)
{
    std::array<char, Record::Size> bytes;
    Record start;
    // The buffer first holds the encoded start values, and the read lays whatever arrives over
    // them, so an empty file decodes to a default header. The callers then judge the version and
    // the sizes they find.
    start.encode(bytes.data());
    file.read(bytes.data(), Record::Size);
    return Record::decode(bytes.data());
}

// A short write counts as a failure. A count of 0 succeeds without touching the file, so the null
// pointer of an empty buffer does no harm.
bool writeAll(QIODevice& file, const void* data, std::uint64_t bytes)
{
    return bytes == 0 ||
           file.write(static_cast<const char*>(data), static_cast<qint64>(bytes)) == static_cast<qint64>(bytes);
}

// Encodes into a buffer first, so that the layout on the disk is that of encode() and not that of
// the struct in memory.
template <class Record>
bool writeRecord(QIODevice& file, const Record& record)
{
    std::array<char, Record::Size> bytes;
    record.encode(bytes.data());
    return writeAll(file, bytes.data(), Record::Size);
}

// Entry i starts at byte i * SnapshotPosition::Size, so the place in the table is the snapshot's
// index, and ReadSnapshots() decodes by the same rule. Entries of snapshots that were not stored
// must therefore be written too.
QByteArray positionTable(const std::vector<Files::SnapshotPosition>& positions)
{
    QByteArray table(static_cast<qsizetype>(positions.size() * Files::SnapshotPosition::Size), Qt::Uninitialized);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i].encode(table.data() + i * Files::SnapshotPosition::Size);
    return table;
}

// Opens the file of the set anew for writing, or throws naming it with the system's reason.
void createFile(QFile& file, QIODevice::OpenMode mode = {})
{
    RTE_VERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | mode),
               QStringLiteral("Can't create file %1: %2")
                   .arg(QFileInfo(file.fileName()).absoluteFilePath(), file.errorString()));
}

// The same texts serve a store and ReplaceDescription(), which write the same files.
const QString PositionsWriteFailure = QStringLiteral("Can't write snapshot position file");
const QString ScalesWriteFailure = QStringLiteral("Writing scales to file failed.");

QString infoWriteFailure(const QString& path)
{
    return QStringLiteral("Can't write particle set information file of ") + path;
}

// Files written beside their places, each checked through its last flush, that take their places
// together at the commit; those not committed are dropped and leave their places as they were.
class Replacement
{
public:
    // In a set made beside the one it replaces, which nobody reads before it takes the set's place
    // whole and on the disk, the files are written straight into their places.
    explicit Replacement(bool inNewSet = false) : m_inNewSet(inNewSet) {}

    // Writes all the bytes and checks them at once; outside a new set the file gets its real name
    // only at commit(). The failure text is thrown as given, without the system's reason.
    void write(const QString& path, const QByteArray& bytes, const QString& failure)
    {
        if (m_inNewSet) {
            QFile file(path);
            // The result is kept in a variable so that the file is closed before anything is
            // thrown.
            const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
                                 file.write(bytes) == bytes.size();
            file.close();
            // Checked after close(), so that an error met while closing counts as well.
            RTE_VERIFY(written && file.error() == QFileDevice::NoError, failure);
            return;
        }
        RTE::FileSystem::SaveFile& file = *m_files.emplace_back(std::make_unique<RTE::FileSystem::SaveFile>(path));
        // Runs parallel to m_files: the text at an index belongs to the file at that index, which
        // commit() relies on.
        m_failures.push_back(failure);
        RTE_VERIFY(file.open(QIODevice::WriteOnly) &&
                       RTE::FileSystem::WriteAll(file, bytes.constData(), std::size_t(bytes.size())) && file.flush(),
                   failure);
    }
    void commit()
    {
        std::vector<RTE::FileSystem::SaveFile*> files;
        for (const std::unique_ptr<RTE::FileSystem::SaveFile>& file : m_files)
            files.push_back(file.get());
        // Receives the index of the file that could not take its place, which picks the matching
        // text.
        std::size_t failed = 0;
        RTE_VERIFY(RTE::FileSystem::Commit(files, failed), m_failures[failed]);
    }

private:
    bool m_inNewSet;
    std::vector<std::unique_ptr<RTE::FileSystem::SaveFile>> m_files;
    std::vector<QString> m_failures;
};

// Bytes from the current position to the end; 0 past the end.
template <class File>
std::uint64_t remaining(const File& file)
{
    // Without the maximum, a position past the end would give a negative difference, which the
    // cast to unsigned would turn into a huge count.
    return static_cast<std::uint64_t>(std::max<qint64>(0, file.size() - file.pos()));
}

template <class File>
bool seekWithin(File& file, std::uint64_t offset)
{
    // An offset equal to the size is allowed, since a snapshot without particles may end a file.
    // The comparison is made unsigned, before the cast, so an offset beyond the signed range is
    // refused and does not turn negative.
    return offset <= static_cast<std::uint64_t>(file.size()) && file.seek(static_cast<qint64>(offset));
}

RTE::TimeStamp timeStampOf(std::int64_t seconds, std::uint64_t picoseconds)
{
    return RTE::TimeStamp(seconds, picoseconds);
}

// The corners are the minimum x, y, z followed by the maximum x, y, z. The test is a negated "less
// or equal", so a NaN corner also leads to the default box; a plain "greater" would let it pass.
Math::BoundingBoxT<double> boxOf(const std::array<double, 6>& corners)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(corners[axis] <= corners[axis + 3]))
            return Math::BoundingBoxT<double>();
    return Math::BoundingBoxT<double>(Math::Point3T<double>(corners[0], corners[1], corners[2]),
                                      Math::Point3T<double>(corners[3], corners[4], corners[5]));
}

// Writes the corners in the order in which boxOf() takes them.
std::array<double, 6> cornersOf(const Math::BoundingBoxT<double>& box)
{
    const Math::Point3T<double>& min = box.GetMin();
    const Math::Point3T<double>& max = box.GetMax();
    return {min.x, min.y, min.z, max.x, max.y, max.z};
}

// A box whose largest dimension is 0 is no more use than an empty one, and ReadField() puts
// another in its place. A flat box with extent along some axis is kept.
bool unusable(const Math::BoundingBoxT<double>& box)
{
    return box.IsEmpty() || box.GetMaxDimension() == 0.0;
}

[[noreturn]] void corruptSnapshotFile(unsigned int fileNumber, const QString& path)
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt snapshot file #%1 in set ").arg(fileNumber) +
                                           QString::fromLatin1(path.toLatin1()));
}

// One snapshot info record and the particles after it, at the file's position.
void loadSnapshotFromFile(ParticleSnapshot& snapshot, HeldReader& file, unsigned int fileNumber, const QString& path)
{
    const std::optional<Files::SnapshotInfoV2> info = readRecord<Files::SnapshotInfoV2>(file);
    if (!info)
        corruptSnapshotFile(fileNumber, path);
    // The count comes from the file, so it is held to the bytes that are left before
    // readParticles() is given it. The product is taken in 64 bits: 200 million particles of 32
    // bytes make 6.4 billion bytes, which 32 bits could not hold.
    const std::uint64_t bytes = std::uint64_t(info->particleCount) * Files::ParticleRecord::Size;
    if (bytes > remaining(file))
        corruptSnapshotFile(fileNumber, path);
    snapshot.SetTimeStamp(timeStampOf(info->seconds, info->picoseconds));
    // The particles are read straight into the snapshot through the callback; a false result means
    // that the file gave fewer bytes than asked for.
    if (!snapshot.readParticles(info->particleCount,
                                [&file](void* into, std::uint64_t n) { return readExactly(file, into, n); }))
        corruptSnapshotFile(fileNumber, path);
}

// The values of every scalar whose file is given, at the files' positions.
void loadParticleScalarsFromFile(ParticleSnapshot& snapshot, const std::vector<HeldReader*>& files,
                                 unsigned int fileNumber)
{
    // The particles must be loaded before this, since their count says how many values each scalar
    // has.
    const unsigned int count = snapshot.GetParticleCount();
    if (count == 0 || snapshot.GetParticleScalarCount() == 0)
        return;
    // The list may be shorter than the scalars or hold nullptr for those that were not asked for;
    // both are passed over without an error.
    for (unsigned int k = 0; k < snapshot.GetParticleScalarCount() && k < files.size(); ++k) {
        HeldReader* file = files[k];
        if (file == nullptr)
            continue;
        const std::uint64_t bytes = std::uint64_t(count) * sizeof(float);
        if (bytes > remaining(*file))
            RTE_THROW(RTE::VerificationFailed,
                      QStringLiteral("Corrupt scalars file") +
                          (fileNumber != 0 ? QStringLiteral("#%1").arg(fileNumber) : QString()) +
                          QStringLiteral("of scalar #%1").arg(k));
        // Reached only when a scalar is really to be read, so a snapshot without particles, or a
        // load that wants no scalar, does not ask for the arrays.
        snapshot.createDataScalars();
        if (!snapshot.readScalar(k, count, [file](void* into, std::uint64_t n) { return readExactly(*file, into, n); }))
            RTE_THROW(RTE::VerificationFailed,
                      QStringLiteral("Corrupt scalars file") +
                          (fileNumber != 0 ? QStringLiteral("#%1").arg(fileNumber) : QString()) +
                          QStringLiteral("of scalar #%1").arg(k));
    }
}

[[noreturn]] void corruptShapeFile(unsigned int fileNumber)
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt shape file") +
                                           (fileNumber != 0 ? QStringLiteral(" #%1").arg(fileNumber) : QString()));
}

// Bytes of a file taken in blocks, the first of the size hinted: every shape record is at least
// its two id bytes, so the records of n particles start with one read of 2 n bytes.
class BlockReader
{
public:
    // The hint sets the size of the first refill only; the later ones read blocks of 4096 bytes,
    // or more when a single record needs it.
    BlockReader(HeldReader& file, std::uint64_t firstBlock) : m_file(file), m_block(firstBlock) {}

    // The next count bytes, or nothing when the file ends first.
    const char* take(std::uint64_t count)
    {
        // The pointer given out leads into m_buffer and holds only until the next take(), which
        // may move or refill the buffer. Callers decode what they took before they take more.
        if (m_buffer.size() - m_at < count) {
            const std::uint64_t missing = count - (m_buffer.size() - m_at);
            // A length read from a damaged file is refused here, before the buffer grows to it.
            if (missing > remaining(m_file))
                return nullptr;
            // Reads what is missing and as far ahead as the block reaches, but not past the end.
            // With 3 bytes kept, 10 asked for and a block of 4096, 7 are missing and 4096 are read
            // if the file still has them.
            const std::uint64_t ahead = std::min<std::uint64_t>(remaining(m_file), std::max(missing, m_block));
            m_block = 4096;
            // The bytes already taken are dropped, which is why rewind() leads back only to the
            // last refill.
            m_buffer.erase(0, m_at);
            m_at = 0;
            const std::size_t kept = m_buffer.size();
            m_buffer.resize(kept + ahead);
            if (!readExactly(m_file, m_buffer.data() + kept, ahead))
                return nullptr;
        }
        const char* bytes = m_buffer.data() + m_at;
        m_at += count;
        return bytes;
    }

    // Back to the first byte taken since the last time the block was refilled.
    void rewind() { m_at = 0; }

private:
    HeldReader& m_file;
    std::uint64_t m_block;
    std::string m_buffer;
    std::size_t m_at = 0;
};

// Goes from the highest byte down, shifting what it has by one byte each time: the bytes 34 12
// with width 2 give 0x12 and then 0x1234. The cast to unsigned char keeps a byte of 0x80 or more
// from being extended with its sign. Width may be 4 at most.
std::uint32_t littleEndian(const char* bytes, int width)
{
    std::uint32_t value = 0;
    for (int b = width - 1; b >= 0; --b)
        value = value << 8 | static_cast<unsigned char>(bytes[b]);
    return value;
}

void loadParticleShapesFromFile(ParticleSnapshot& snapshot, HeldReader& file, unsigned int fileNumber)
{
    const unsigned int count = snapshot.GetParticleCount();
    if (count == 0)
        return;
    // The ids alone take two bytes for each particle, so a shorter rest cannot hold the snapshot's
    // records.
    if (2 * std::uint64_t(count) > remaining(file))
        corruptShapeFile(fileNumber);
    BlockReader reader(file, 2 * std::uint64_t(count));
    // Most snapshots carry no shapes at all: their records are all zero.
    const char* ids = reader.take(2 * std::uint64_t(count));
    if (ids == nullptr)
        corruptShapeFile(fileNumber);
    // If all of these bytes are zero, each particle has the two-byte record of "no shape" and
    // nothing is to be set. If any is not, the records differ in length, and the bytes looked at
    // here need not line up with ids, so they are walked from the start.
    if (std::all_of(ids, ids + 2 * std::size_t(count), [](char c) { return c == 0; }))
        return;
    // The take above was the first refill, so going back leads to the first record of the snapshot
    // without reading the file again.
    reader.rewind();
    for (unsigned int i = 0; i < count; ++i) {
        const char* idBytes = reader.take(2);
        if (idBytes == nullptr)
            corruptShapeFile(fileNumber);
        const auto id = static_cast<unsigned short>(littleEndian(idBytes, 2));
        // Id 0 is a particle without a shape, and its record ends after the two bytes.
        if (id == 0)
            continue;
        const char* lengthBytes = reader.take(4);
        if (lengthBytes == nullptr)
            corruptShapeFile(fileNumber);
        // A record with a shape has two bytes of id, four of length and then that many bytes: a
        // length of 3 makes 2 + 4 + 3 = 9 bytes in all.
        const std::uint32_t length = littleEndian(lengthBytes, 4);
        const char* bytes = reader.take(length);
        if (bytes == nullptr)
            corruptShapeFile(fileNumber);
        std::shared_ptr<DataObjects::I_ParticleShape> shape = DataObjects::I_ParticleShape::Create(id);
        // An id without a class ends the load and is not skipped, so no particle silently loses
        // its shape.
        RTE_VERIFY(shape != nullptr, QStringLiteral("Unknown shape of id %1").arg(id));
        // The QByteArray copies the bytes, because the reader's buffer changes at the next take().
        shape->Deserialize(QByteArray(bytes, static_cast<qsizetype>(length)));
        snapshot.SetShape(i, std::move(shape));
    }
}

// What a file of the set that does not open is told as: its kind, its path and the system's reason.
QString CantOpen(const QString& kind, const QString& path, const QString& reason)
{
    return QStringLiteral("Can't open the %1 %2: %3").arg(kind, path, reason);
}

QString UnreadableSetFile(const QString& path, const QString& reason)
{
    return QStringLiteral("Could not open particle field set file for reading: '%1.set': %2").arg(path, reason);
}

// The attribute files give a text back only up to its first NUL, so a text holding one is refused before
// anything is written. owner says whose attributes they are ("" for the field's own).
void RefuseTextsCutAtNul(const DataObjects::Attributes& attributes, const QString& owner)
{
    // A text of "ab", a NUL and "cd" would come back as "ab". Values of other types are passed
    // over.
    for (const DataObjects::Attribute& attribute : attributes.toStdVector())
        if (attribute.value.GetType() == DataObjects::AttributeValue::String &&
            attribute.value.toString().contains(QChar(0)))
            RTE_THROW(RTE::InvalidArgumentError,
                      QStringLiteral("Can't store the attribute \"%1\"%2 in a particle field set: it holds a NUL, and "
                                     "the set's attribute file gives a text back only up to its first NUL.")
                          .arg(QString::fromStdString(attribute.name), owner));
}

// A set without a title of its own is named by its folder.
QString TitleOrFolderName(const QString& title, const QString& path)
{
    return title.isEmpty() ? QFileInfo(path).fileName() : title;
}

QString OfBlock(unsigned int block)
{
    return QStringLiteral(" of block %1").arg(block);
}

// Goes through the field's own attributes and those of each block, so that the refusal can say
// which block holds the text.
void RefuseTextsCutAtNul(const ParticleField& field)
{
    RefuseTextsCutAtNul(field.GetAttributes(), QString());
    for (unsigned int b = 0; b < field.BlockCount(); ++b)
        RefuseTextsCutAtNul(field.GetBlockAttributes(b), OfBlock(b));
}

} // namespace

namespace Private {

// Takes the field out of the map, after which it may be stored onto this path again. The field may
// be half destroyed when its loader lets go of the source, so the pointer serves as a key only.
ParticleSnapshotSource::~ParticleSnapshotSource()
{
    if (field == nullptr)
        return;
    std::lock_guard<std::mutex> lock(loadingFieldsMutex());
    loadingFields().erase(field);
}

// From here on refuseStoreOntoOwnSource() knows the field. The pointer and the map entry are set
// under one lock, since the destructor relies on both.
void ParticleSnapshotSource::watch(const DataObjects::ParticleField& loaded) const
{
    std::lock_guard<std::mutex> lock(loadingFieldsMutex());
    field = &loaded;
    loadingFields()[field] = setKey(path);
}

// Runs under the particle memory manager's lock: it reads the held files, one load of the field and
// its copies at a time, and never calls back into a field. A failure leaves the snapshot to the
// manager, which empties it.
void ParticleSnapshotSource::load(DataObjects::ParticleSnapshot& snapshot, unsigned int index,
                                  const std::vector<bool>& scalarMask, bool withShapes) const
{
    RTE_VERIFY(index < positions.size(), QStringLiteral("Invalid snapshot index"));
    const Files::SnapshotPosition& position = positions[index];
    // A snapshot that was not stored has no data anywhere and stays empty, which is no error.
    if (position.stored == 0)
        return;
    const std::lock_guard<std::mutex> turn(files.turn());
    const unsigned int fileNumber = position.fileNumber;
    // Particles that are there already are kept, so a later call for further scalars or for the
    // shapes reads just those. The particles come first, as both need their count.
    if (snapshot.empty()) {
        HeldReader file(files, snapshotsFileName(path, fileNumber));
        RTE_VERIFY(file.isOpen(), QStringLiteral("Can't open snapshot file #%1").arg(fileNumber));
        if (!seekWithin(file, position.snapshotOffset))
            corruptSnapshotFile(fileNumber, path);
        loadSnapshotFromFile(snapshot, file, fileNumber, path);
    }
    // This vector owns the readers, while `opened` has one slot for each scalar with nullptr for
    // those not asked for, the form that loadParticleScalarsFromFile() takes.
    std::vector<std::unique_ptr<HeldReader>> scalarFiles;
    std::vector<HeldReader*> opened(snapshot.GetParticleScalarCount(), nullptr);
    for (unsigned int k = 0; k < snapshot.GetParticleScalarCount(); ++k) {
        // A mask shorter than the list of scalars asks for none of the rest.
        if (k >= scalarMask.size() || !scalarMask[k])
            continue;
        auto file = std::make_unique<HeldReader>(files, scalarFileName(path, k, fileNumber));
        RTE_VERIFY(file->isOpen(), QStringLiteral("Can't open scalars file #%1").arg(fileNumber));
        // One offset serves all scalar files of a group, since each holds one float for every
        // particle stored before this snapshot.
        RTE_VERIFY(seekWithin(*file, position.scalarOffset),
                   QStringLiteral("Corrupt scalars file") +
                       (fileNumber != 0 ? QStringLiteral("#%1").arg(fileNumber) : QString()) +
                       QStringLiteral("of scalar #%1").arg(k));
        opened[k] = file.get();
        scalarFiles.push_back(std::move(file));
    }
    loadParticleScalarsFromFile(snapshot, opened, fileNumber);
    if (withShapes) {
        // Opened only on request, so a field that asks for no shapes does not depend on this file.
        HeldReader file(files, shapesFileName(path, fileNumber));
        RTE_VERIFY(file.isOpen(), QStringLiteral("Can't open shape file #%1").arg(fileNumber));
        if (!seekWithin(file, position.shapeOffset))
            corruptShapeFile(fileNumber);
        loadParticleShapesFromFile(snapshot, file, fileNumber);
    }
}

void registerParticleFieldSet()
{
    // Gives the factory two ways in: one that makes a new set for writing and one that opens a set
    // on the disk.
    C_SetFactory::Instance().registerIdentifier(
        C_ParticleFieldSet::TypeIdentifier,
        [](const QString& path, const QString& title) -> std::unique_ptr<I_Set> {
            return C_ParticleFieldSet::Create(path, title);
        },
        [](const QString& path) -> std::unique_ptr<I_Set> { return C_ParticleFieldSet::Open(path); }, nullptr);
}

} // namespace Private

// This text goes into the ".set" file as SetIdentifier and into the factory as the key of this
// class, so sets already on the disk depend on it staying as it is.
const QString C_ParticleFieldSet::TypeIdentifier = QStringLiteral("ParticleField");

// Creating and opening

std::unique_ptr<C_ParticleFieldSet> C_ParticleFieldSet::Create(const QString& path, const QString& title)
{
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Set name is empty."));
    // With false, the set is made beside its place only if the constructor finds one on the disk
    // there; otherwise it is written straight into its place.
    return std::unique_ptr<C_ParticleFieldSet>(new C_ParticleFieldSet(path, title, false));
}

std::unique_ptr<C_ParticleFieldSet> C_ParticleFieldSet::Open(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Set name is empty."));
    return std::make_unique<C_ParticleFieldSet>(path);
}

// Makes the folder and the ".set" file at once; the data follow with a store. If the set is made
// beside another, m_path is the path of the working copy until CompleteStore() puts it in its
// place, while GetPath() gives the target all along.
C_ParticleFieldSet::C_ParticleFieldSet(const QString& path, const QString& title, bool beside)
    : m_path(C_SetUtilities::PrepareSetName(path)), m_createdForWriting(true)
{
    // m_path may be changed below, so the target is kept for the messages and for what is done at
    // the place itself.
    const QString target = m_path;
    const Private::SetPlace place = Private::LookAtSetPlace(target);
    // The refusals come before anything is written, so they leave the disk as it was.
    if (!place.plainFolderRefusal.isEmpty())
        RTE_THROW(RTE::Exception, place.plainFolderRefusal);
    RTE::FileSystem::RefuseTooLongSetPath(target);
    m_keys.Add("SetIdentifier", TypeIdentifier);
    m_keys.SetValue("SetType", static_cast<int>(SET_TYPE_OTHER));
    // The time straight to its text: the set-time text read back would ask the time zone at every try.
    m_keys.SetValue("SetTime", Common::TimeFormatter::toISOFormat(QDateTime::currentDateTime()));
    m_keys.SetValue("SetTitle", title);
    // A set without its ".set" file could never be opened again.
    const auto refuse = [this, &target](const QString& reason) {
        m_createdForWriting = false;
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Could not write particle field set file: '") + target +
                                               QStringLiteral(".set'") + (reason.isEmpty() ? QString() : ": " + reason));
    };
    if (place.blocked)
        refuse(QString());
    if (beside || place.onDisk) {
        m_replacement = std::make_unique<Private::SetReplacement>(target, Private::ReplacedModes::Kept);
        // All file names are built from m_path, so this one assignment sends every later write to
        // the working copy.
        m_path = m_replacement->path();
    }
    try {
        RTE::FileSystem::CreateDirectoryHierarchy(m_path, std::string());
    } catch (...) {
        // The caller knows the target and not the working copy, so the failure is made to name the
        // target.
        RTE::FileSystem::NameTargetInFailure(m_path, target);
        throw;
    }
    QString reason;
    if (!C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), m_keys, std::string(), &reason))
        refuse(reason);
}

// Reads only the keys of the ".set" file; the data stay untouched until they are asked for. The
// state of the set is kept in m_openedState, so that LoadParticleField() can tell whether the set
// was replaced since.
C_ParticleFieldSet::C_ParticleFieldSet(const QString& path) : m_path(C_SetUtilities::PrepareSetName(path))
{
    QString reason;
    RTE_VERIFY(RTE::FileSystem::ReadSetWhole(m_path, [&] { return ReadKeys(m_keys, reason); }, &m_openedState),
               UnreadableSetFile(m_path, reason));
}

bool C_ParticleFieldSet::ReadKeys(C_DataSetParameter& keys, QString& reason) const
{
    // Starts from fresh keys, so that nothing of an earlier attempt is left when the read is
    // repeated.
    keys = C_DataSetParameter();
    keys.Add("SetIdentifier", TypeIdentifier);
    return C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), keys, &reason);
}

// A store left open is finished here, and a failure of that reaches only the log. Whoever must
// know of it calls Close() first, after which the call here finds nothing to do.
C_ParticleFieldSet::~C_ParticleFieldSet()
{
    try {
        Close();
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const RTE::Exception*>(&e);
        qCWarning(ParticleFieldSetLog).noquote()
            << QStringLiteral("Closing particle field set %1 failed: %2")
                   .arg(GetPath(), error ? error->message() : QString::fromLocal8Bit(e.what()));
    }
}

// Brings an unfinished store to its end. With delayed storage under way the set is finished with
// all blocks of its field. A set that was created but not written gets an empty field, so that it
// can be opened. In all other cases there is nothing to do.
void C_ParticleFieldSet::Close()
{
    if (m_delayedField != nullptr) {
        try {
            FinishDelayedStorage(m_delayedField->BlockCount());
        } catch (...) {
            // Both are reset before the failure is passed on, so that the Close() of the
            // destructor does not try to finish the store again.
            m_delayedField = nullptr;
            m_createdForWriting = false;
            throw;
        }
        return;
    }
    // A failed store is not followed by an empty one, which would make a broken set look like a
    // complete set of no blocks.
    if (!m_createdForWriting || m_fieldWritten || m_storeFailed)
        return;
    try {
        // No blocks, one snapshot per block and no scalars: the same files are written as for any
        // field, with empty tables.
        WriteParticleFieldCommon(ParticleField(0, 1, 0), 0);
        CompleteStore();
    } catch (...) {
        m_createdForWriting = false;
        throw;
    }
}

// File names

QString C_ParticleFieldSet::GetInfoFileName() const
{
    return m_path + QStringLiteral("/info.bin");
}

QString C_ParticleFieldSet::GetSnapshotPositionsFileName() const
{
    return m_path + QStringLiteral("/snapshotpositions.bin");
}

QString C_ParticleFieldSet::GetScalesFileName() const
{
    return m_path + QStringLiteral("/scales.xml");
}

QString C_ParticleFieldSet::GetAttributesFileName() const
{
    return m_path + QStringLiteral("/attributes.attr");
}

QString C_ParticleFieldSet::GetSnapshotsFileName(unsigned int fileNumber) const
{
    return snapshotsFileName(m_path, fileNumber);
}

QString C_ParticleFieldSet::GetShapesFileName(unsigned int fileNumber) const
{
    return shapesFileName(m_path, fileNumber);
}

QString C_ParticleFieldSet::GetTracksFileName(unsigned int fileNumber) const
{
    // WriteTracks() puts all tracks into number 0, however many groups the snapshots fill.
    return numbered(m_path, QStringLiteral("tracks"), fileNumber);
}

QString C_ParticleFieldSet::GetScalarFileName(unsigned int scalar, unsigned int fileNumber) const
{
    return scalarFileName(m_path, scalar, fileNumber);
}

// Counts and bounds

const QByteArray& C_ParticleFieldSet::InfoRecordBytes(Private::ParticleReadFiles& files) const
{
    // Read once and kept with the files of the read, so version and record come from the same
    // bytes. The array may be shorter than asked for, so ReadInfoVersion() and ReadInfoV2() check
    // its size. The reference holds only as long as the scope that gave the files.
    if (!files.info) {
        HeldReader* file = files.open(GetInfoFileName());
        RTE_VERIFY(file != nullptr, CantOpen(QStringLiteral("particle set information file"), GetInfoFileName(),
                                             files.reason(GetInfoFileName())));
        files.info = file->read(ParticleFieldInfo_Version2::Size);
    }
    return *files.info;
}

unsigned int C_ParticleFieldSet::ReadInfoVersion() const
{
    // The version is kept beyond the single read, until a load or a store resets it.
    if (m_infoVersion)
        return *m_infoVersion;
    const Private::ReadScope scope(this);
    const QByteArray& bytes = InfoRecordBytes(scope.files());
    if (bytes.size() < 4)
        RTE_THROW(RTE::Exception, QStringLiteral("Corrupt info file"));
    // The version stands in the first four bytes, lowest byte first: 02 00 00 00 gives 2.
    std::uint32_t version = 0;
    for (int b = 3; b >= 0; --b)
        version = version << 8 | static_cast<unsigned char>(bytes[b]);
    m_infoVersion = version;
    return version;
}

C_ParticleFieldSet::ParticleFieldInfo_Version2 C_ParticleFieldSet::ReadInfoV2() const
{
    const Private::ReadScope scope(this);
    const QByteArray& bytes = InfoRecordBytes(scope.files());
    // Fewer bytes than a whole record are refused here, since decode() reads from the start to the
    // record's full size.
    if (bytes.size() < qsizetype(ParticleFieldInfo_Version2::Size))
        RTE_THROW(RTE::Exception, QStringLiteral("Corrupt info file"));
    const ParticleFieldInfo_Version2 info = ParticleFieldInfo_Version2::decode(bytes.constData());
    RTE_VERIFY(info.version == ParticleFieldInfo_Version2::CurrentVersion,
               QStringLiteral("Invalid version of info file"));
    return info;
}

// The number of blocks, 0 also when the info file cannot be read. Only a number above 0 is kept,
// so an empty or unreadable set is looked at again at each call.
unsigned int C_ParticleFieldSet::getSize() const
{
    if (m_blockCount != 0)
        return m_blockCount;
    try {
        // One snapshot per block in the older form.
        m_blockCount = ReadInfoVersion() < 2 ? ReadInfoV1().snapshotCount : ReadInfoV2().blockCount;
    } catch (const std::exception&) {
        return 0;
    }
    return m_blockCount;
}

unsigned int C_ParticleFieldSet::RawSnapshotCount() const
{
    // Set by a load or a store; 0 means that the info file has to be asked.
    if (m_rawSnapshotCount != 0)
        return m_rawSnapshotCount;
    try {
        if (ReadInfoVersion() < 2)
            return ReadInfoV1().snapshotCount;
        const ParticleFieldInfo_Version2 info = ReadInfoV2();
        // Taken in 64 bits: 70000 blocks of 70000 snapshots make 4900000000, which does not fit
        // the result and gives 0, where a 32-bit product would wrap to some believable number.
        const std::uint64_t count = std::uint64_t(info.snapshotsPerBlock) * info.blockCount;
        return count > std::numeric_limits<unsigned int>::max() ? 0 : static_cast<unsigned int>(count);
    } catch (const std::exception&) {
        return 0;
    }
}

unsigned int C_ParticleFieldSet::BlockCount() const
{
    return getSize();
}

unsigned int C_ParticleFieldSet::SnapshotsPerBlockCount() const
{
    const unsigned int blocks = getSize();
    // The division also suits the older form, where blocks and snapshots are equal in number and
    // the result is 1. A set without blocks gives 0, whatever its info record says.
    return blocks == 0 ? 0 : RawSnapshotCount() / blocks;
}

unsigned int C_ParticleFieldSet::ScalarsCount() const
{
    try {
        // Any version other than 2 counts as a set without scalars.
        return ReadInfoVersion() == 2 ? ReadInfoV2().scalarCount : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::uint64_t C_ParticleFieldSet::TrackCount() const
{
    // The largest 64-bit value says that the number cannot be told, which keeps 0 free for a set
    // that truly has no tracks.
    constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    try {
        if (ReadInfoVersion() < 2)
            return ReadInfoV1().trackCount;
        if (ReadInfoVersion() != 2)
            return unknown;
        const Private::ReadScope scope(this);
        HeldReader* file = scope.files().open(GetTracksFileName(0));
        if (file == nullptr)
            return unknown;
        // readRecord() rather than readHeader(), so that a header cut short gives "unknown" and
        // not its start values.
        const std::optional<Files::TrackFileHeader> header = readRecord<Files::TrackFileHeader>(*file);
        return header && header->version == Files::TrackFileHeader::CurrentVersion ? header->trackCount : unknown;
    } catch (const std::exception&) {
        return unknown;
    }
}

Math::BoundingBoxT<double> C_ParticleFieldSet::GetMeasurementVolumeBounds() const
{
    try {
        if (ReadInfoVersion() >= 2)
            return boxOf(ReadInfoV2().measurementVolume);
        // Version 1 keeps the volume as floats, which are widened for boxOf(). Version 0 goes past
        // this to the default box.
        if (ReadInfoVersion() == 1) {
            const std::array<float, 6> volume = ReadInfoV1().volume;
            std::array<double, 6> corners{};
            std::copy(volume.begin(), volume.end(), corners.begin());
            return boxOf(corners);
        }
    } catch (const std::exception&) {
        // A set whose info cannot be read has no bounds.
    }
    return Math::BoundingBoxT<double>();
}

Math::BoundingBoxT<double> C_ParticleFieldSet::GetCalibrationVolumeBounds() const
{
    try {
        if (ReadInfoVersion() >= 2)
            return boxOf(ReadInfoV2().calibrationVolume);
    } catch (const std::exception&) {
        // A set whose info cannot be read has no bounds.
    }
    return Math::BoundingBoxT<double>();
}

// After a load on demand the table has moved into the snapshot source and m_positions is empty, so
// a reader of the table has to come through here.
const std::vector<C_ParticleFieldSet::SnapshotPosition>& C_ParticleFieldSet::Positions() const
{
    return m_snapshotSource ? m_snapshotSource->positions : m_positions;
}

// The index counts through all blocks: block * snapshots per block + snapshot. The table is filled
// by a load or by the start of a store, and before that no index is valid.
bool C_ParticleFieldSet::isSnapshotStored(unsigned int index) const
{
    const std::vector<SnapshotPosition>& positions = Positions();
    RTE_EXPECTS(index < positions.size());
    return positions[index].stored != 0;
}

// Corruption check

bool C_ParticleFieldSet::IsCorrupt() const
{
    // A set this object writes has its files in the making, so it is not judged by them.
    if (m_createdForWriting)
        return false;
    // The answer is kept until a load or a store resets it, since the check opens many files.
    if (m_corruptKnown)
        return m_corrupt;
    m_corrupt = true;
    // A file that does not open for want of descriptors or memory says nothing of the set: that is
    // told as it is, and the set is looked at anew the next time.
    const Private::ReadScope scope(this);
    Private::ParticleReadFiles& files = scope.files();
    const auto opens = [&files](const QString& name) { return files.open(name) != nullptr; };
    m_corruptKnown = true;
    try {
        // The files opened here stay with the scope, so when a load called this check it goes on
        // with the same ones.
        m_corrupt = FindsCorruption(opens);
    } catch (...) {
        m_corruptKnown = false;
        throw;
    }
    return m_corrupt;
}

// Gives true at the first thing that does not fit. It looks at headers, sizes and the presence of
// files only; whether the position table and the tracks agree with the data is left to
// ReadSnapshots() and ReadTracks().
bool C_ParticleFieldSet::FindsCorruption(const std::function<bool(const QString&)>& opens) const
{
    if (!opens(GetInfoFileName()))
        return true;
    const unsigned int version = ReadInfoVersion();
    // A form newer than this code can read is reported as corrupt too.
    if (version > 2)
        return true;
    const Private::ReadScope scope(this);
    Private::ParticleReadFiles& files = scope.files();
    HeldReader* snapshots = files.open(GetSnapshotsFileName(0));
    if (snapshots == nullptr)
        return true;
    // A header cut short keeps its start values where nothing arrived, and the tests below judge
    // the result.
    const Files::SnapshotFileHeader header = readHeader<Files::SnapshotFileHeader>(*snapshots);
    // An info record in front of a snapshot has 16 bytes in header version 0 and 24 in version 1.
    if (header.version > 1 || header.snapshotInfoSize != (header.version == 0 ? 16u : 24u))
        return true;
    // The sizes of all groups are summed. The groups are numbered without a gap, so the first
    // number that is missing ends the search.
    std::uint64_t total = static_cast<std::uint64_t>(snapshots->size());
    for (unsigned int n = 1; files.exists(GetSnapshotsFileName(n)); ++n)
        total += static_cast<std::uint64_t>(files.size(GetSnapshotsFileName(n)));

    const auto tracksHeaderIs = [this, &files](std::uint32_t wantedVersion, std::uint32_t recordSize) {
        HeldReader* tracks = files.open(GetTracksFileName(0));
        if (tracks == nullptr)
            return false;
        const Files::TrackFileHeader tracksHeader = readHeader<Files::TrackFileHeader>(*tracks);
        return tracksHeader.version == wantedVersion && tracksHeader.recordSize == recordSize;
    };
    if (version < 2) {
        // In version 1 the info records must fit along with 16 more bytes: 100 snapshots with
        // records of 24 bytes need 2416.
        const std::uint64_t needed =
            version == 1 ? std::uint64_t(header.snapshotCount) * header.snapshotInfoSize + 16 : 16;
        if (total < needed || header.particleSize != 24)
            return true;
        // Older sets come with two forms of tracks, version 0 with records of 48 bytes and version
        // 1 with records of 40.
        if (!tracksHeaderIs(0, 48) && !tracksHeaderIs(1, 40))
            return true;
    } else {
        if (total < 16 || header.particleSize != 32 || !opens(GetSnapshotPositionsFileName()))
            return true;
        const unsigned int scalars = ReadInfoV2().scalarCount;
        // Bounds the count from the info record before the loop below opens a file for each
        // scalar: a scales file of 320 bytes allows 10 at most, and a missing one, whose size
        // counts as 0, allows none.
        if (scalars > files.size(GetScalesFileName()) / MinimalScalarScaleBytes)
            return true;
        for (unsigned int k = 0; k < scalars; ++k)
            if (!opens(GetScalarFileName(k, 0)))
                return true;
        if (!opens(GetShapesFileName(0)) ||
            !tracksHeaderIs(Files::TrackFileHeader::CurrentVersion, Files::TrackFileHeader::CurrentRecordSize))
            return true;
    }
    return !opens(GetScalesFileName()) || !opens(GetAttributesFileName());
}

// Loading

std::shared_ptr<const DataObjects::ParticleField> C_ParticleFieldSet::LoadParticleField(
    const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback* feedback)
{
    RTE::ActivityFeedback localFeedback;
    RTE::I_ActivityFeedback& progress = feedback != nullptr ? *feedback : localFeedback;
    // Held for the whole load, so a second caller waits and then gets the field the first one
    // kept.
    std::lock_guard<std::mutex> lock(m_loadMutex);
    if (m_field)
        return m_field;
    // A set created by this object is read as it stands, without the guard of ReadSetWhole().
    if (m_createdForWriting) {
        const Loaded loaded = ReadParticleField(control, progress);
        // A cancelled load is handed out but not kept, so the next call reads the set again.
        if (loaded.kept)
            m_field = loaded.field;
        return loaded.field;
    }
    // A set opened for reading is loaded whole, the old set or the new one should a store replace it
    // meanwhile; one replaced since it was opened gets the ".set" file of the set it loads.
    struct Read
    {
        Loaded loaded;
        std::optional<C_DataSetParameter> keys;
    };
    RTE::FileSystem::SetState seen;
    Read read = RTE::FileSystem::ReadSetWhole(m_path, [&] {
        Read attempt;
        if (!(seen == m_openedState)) {
            attempt.keys.emplace();
            QString reason;
            RTE_VERIFY(ReadKeys(*attempt.keys, reason), UnreadableSetFile(m_path, reason));
        }
        // Whatever was learned from an earlier look may belong to a set that has been replaced, so
        // all of it is dropped at the start of each attempt. The keys go into the attempt and not
        // into m_keys, which changes only after the read has succeeded.
        m_infoVersion.reset();
        m_corruptKnown = false;
        m_blockCount = 0;
        m_rawSnapshotCount = 0;
        m_positions.clear();
        m_snapshotSource.reset();
        attempt.loaded = ReadParticleField(control, progress);
        return attempt;
    }, &seen);
    // The next comparison is made with the set that was really loaded.
    m_openedState = seen;
    if (read.keys)
        m_keys = *read.keys;
    if (read.loaded.kept)
        m_field = read.loaded.field;
    return read.loaded.field;
}

C_ParticleFieldSet::Loaded C_ParticleFieldSet::ReadParticleField(const RTE::I_ActivityControl& control,
                                                                 RTE::I_ActivityFeedback& progress)
{
    // Spans the whole load, so that the check, the info record and the data all come from the same
    // open files.
    const Private::ReadScope scope(this);
    RTE_VERIFY(!IsCorrupt(), QStringLiteral("Particle track set is corrupt: ") + m_path);
    if (ReadInfoVersion() < 2) {
        std::shared_ptr<ParticleField> field = LoadParticleFieldV1(control, progress);
        return {field, !control.isCanceled()};
    }
    const ParticleFieldInfo_Version2 info = ReadInfoV2();
    const std::uint64_t snapshotCount = std::uint64_t(info.snapshotsPerBlock) * info.blockCount;
    // The field has a snapshot for each position record: the records must be there first.
    RTE_VERIFY(snapshotCount <= std::numeric_limits<unsigned int>::max() &&
                   snapshotCount * SnapshotPosition::Size <=
                       static_cast<std::uint64_t>(scope.files().size(GetSnapshotPositionsFileName())),
               QStringLiteral("Snapshot position file corrupt"));
    // With 0 blocks the number of snapshots is 0 and passes the test above for any
    // snapshotsPerBlock, so that number needs a bound of its own.
    RTE_VERIFY(info.blockCount != 0 || info.snapshotsPerBlock <= EmptyBlockAllowance,
               QStringLiteral("Corrupt info file"));
    // ReadSnapshots() compares the field and the file header with this count, so it is set before
    // ReadField().
    m_rawSnapshotCount = static_cast<unsigned int>(snapshotCount);
    if (control.isCanceled())
        return {std::make_shared<ParticleField>(0, 1, 0), false};
    std::shared_ptr<ParticleField> field = ReadField(info, control, progress);
    // Cancelled while reading: the field may be half filled, so an empty one is given instead and
    // marked as not to be kept.
    if (control.isCanceled())
        return {std::make_shared<ParticleField>(0, 1, 0), false};
    return {field, true};
}

// Gathers the data files of those groups in which a snapshot was stored. Files this read has open
// move over, so the field goes on with the very files that were checked. It needs m_positions, so
// it must run before they are moved away.
RTE::FileSystem::HeldFiles C_ParticleFieldSet::HoldDataFiles(unsigned int scalarCount) const
{
    const Private::ReadScope scope(this);
    RTE::FileSystem::HeldFiles files;
    // A set, so that a group is handed over once however many snapshots it holds.
    std::set<unsigned int> groups;
    for (const SnapshotPosition& position : m_positions)
        if (position.stored != 0)
            groups.insert(position.fileNumber);
    // A file that does not open fails the load that needs it.
    for (const unsigned int n : groups) {
        scope.files().handOver(GetSnapshotsFileName(n), files);
        for (unsigned int k = 0; k < scalarCount; ++k)
            scope.files().handOver(GetScalarFileName(k, n), files);
        scope.files().handOver(GetShapesFileName(n), files);
    }
    return files;
}

std::shared_ptr<DataObjects::ParticleField> C_ParticleFieldSet::ReadField(const ParticleFieldInfo_Version2& info,
                                                                          const RTE::I_ActivityControl& control,
                                                                          RTE::I_ActivityFeedback& feedback)
{
    auto field = std::make_shared<ParticleField>(info.blockCount, info.snapshotsPerBlock, info.scalarCount);
    // The field has one block at least; a set finished with none loads as a field of none.
    field->RemoveBlocks(info.blockCount);
    // With the memory manager active only the position table is read now; the particles, scalars
    // and shapes follow when they are used.
    const bool onDemand = DataObjects::ParticleFieldMemoryManager::IsMemoryManagerActive();
    // Each step runs also after an earlier one failed; the last failure is passed on.
    std::exception_ptr failure;
    try {
        ReadSnapshots(*field, onDemand, control, feedback);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        ReadTracks(*field, control);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Both vectors have exactly info.scalarCount entries, so the loop below may index them
        // without a check.
        const Scales scales = ReadScales(info.scalarCount);
        field->SetScaleX(scales.x);
        field->SetScaleY(scales.y);
        field->SetScaleZ(scales.z);
        field->SetScaleI(scales.i);
        for (unsigned int k = 0; k < info.scalarCount; ++k) {
            field->SetScalarScale(k, scales.scalars[k]);
            field->SetScalarName(k, scales.names[k]);
        }
        ReadAttributes(field->Attributes(), 0);
        ReadBlockAttributes(*field);
    } catch (...) {
        failure = std::current_exception();
    }
    // Thrown before a loader is set, so a field that failed to load is not entered in the map of
    // loading fields.
    if (failure)
        std::rethrow_exception(failure);
    // The unfinished field does not reach the caller: ReadParticleField() asks for the
    // cancellation again and gives an empty one.
    if (control.isCanceled())
        return field;

    if (onDemand) {
        const unsigned int perBlock = field->SnapshotsPerBlockCount();
        // Particle counts and time stamps come from the table, so both are known without reading a
        // snapshot.
        std::vector<unsigned int> counts(m_positions.size());
        for (unsigned int i = 0; i < m_positions.size(); ++i) {
            counts[i] = m_positions[i].particleCount;
            // Index 7 with 3 snapshots per block is snapshot 1 of block 2. With 0 snapshots per
            // block the table is empty, so the division is not reached.
            field->GetDirectSnapshotAccess(i / perBlock, i % perBlock)
                .SetTimeStamp(timeStampOf(m_positions[i].seconds, m_positions[i].picoseconds));
        }
        // A statement of its own before the next one, since HoldDataFiles() goes through
        // m_positions, which are then moved into the source.
        RTE::FileSystem::HeldFiles files = HoldDataFiles(field->ScalarsCount());
        auto source = std::make_shared<const Private::ParticleSnapshotSource>(m_path, std::move(m_positions),
                                                                              std::move(files));
        // A vector that was moved from has no promised content, so it is emptied; Positions()
        // answers from the source after this.
        m_positions.clear();
        // The loader shares ownership of the source, so the positions and the held files live as
        // long as the field can still ask for a snapshot, even when the set object is gone.
        field->GetParticleFieldMemory().SetSnapshotLoader(
            [source](ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>& scalarMask,
                     bool withShapes) { source->load(snapshot, index, scalarMask, withShapes); },
            counts);
        source->watch(*field);
        m_snapshotSource = std::move(source);
    }

    // Bounds that are missing or without extent are replaced in turn: the measurement volume by
    // the bounds of the particles, the calibration volume by the measurement volume found that
    // way.
    Math::BoundingBoxT<double> measurement = boxOf(info.measurementVolume);
    if (unusable(measurement))
        measurement = field->GetParticleBounds();
    Math::BoundingBoxT<double> calibration = boxOf(info.calibrationVolume);
    if (unusable(calibration))
        calibration = measurement;
    field->SetMeasurementVolumeBounds(measurement);
    field->SetCalibrationVolumeBounds(calibration);
    field->ActivateMemoryForScalarsAndShapes();
    return field;
}

// Reads the position table in either mode and holds it to the sizes of the files. When the field
// is loaded whole, the data follow group by group; on demand they are left to
// ParticleSnapshotSource::load().
void C_ParticleFieldSet::ReadSnapshots(DataObjects::ParticleField& field, bool onDemand,
                                       const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback)
{
    const Private::ReadScope scope(this);
    Private::ParticleReadFiles& files = scope.files();
    HeldReader* snapshotsFile = files.open(GetSnapshotsFileName(0));
    RTE_VERIFY(snapshotsFile != nullptr, QStringLiteral("Missing snapshots file"));
    HeldReader& snapshots = *snapshotsFile;
    const Files::SnapshotFileHeader header = readHeader<Files::SnapshotFileHeader>(snapshots);
    // Stricter than the corruption check, which lets header version 0 pass as well.
    RTE_VERIFY(header.version == 1, QStringLiteral("Invalid version of snapshot file"));
    RTE_VERIFY(header.snapshotInfoSize == Files::SnapshotInfoV2::Size,
               QStringLiteral("Invalid size of snapshot info data"));
    RTE_VERIFY(header.particleSize == Files::ParticleRecord::Size, QStringLiteral("Invalid size of particle data"));
    const unsigned int perBlock = field.SnapshotsPerBlockCount();
    const std::uint64_t count = std::uint64_t(perBlock) * field.BlockCount();
    // Three counts must agree here: that of the file header, that of the field and that from the
    // info record. The loops below index by this one number.
    RTE_VERIFY(header.snapshotCount == count && count == m_rawSnapshotCount,
               QStringLiteral("Number of snapshots does not match created particle field"));

    HeldReader* positionsFile = files.open(GetSnapshotPositionsFileName());
    RTE_VERIFY(positionsFile != nullptr, CantOpen(QStringLiteral("snapshot position file"), GetSnapshotPositionsFileName(),
                                                   files.reason(GetSnapshotPositionsFileName())));
    // A longer table is accepted and its surplus is not read; a shorter one is corrupt.
    const std::uint64_t positionBytes = count * SnapshotPosition::Size;
    RTE_VERIFY(positionBytes <= static_cast<std::uint64_t>(positionsFile->size()),
               QStringLiteral("Snapshot position file corrupt"));
    const QByteArray table = positionsFile->read(static_cast<qint64>(positionBytes));
    RTE_VERIFY(static_cast<std::uint64_t>(table.size()) == positionBytes,
               QStringLiteral("Snapshot position file corrupt"));
    m_positions.resize(static_cast<std::size_t>(count));
    // The snapshots of each group, in index order, and the particles they hold.
    std::map<unsigned int, std::vector<unsigned int>> groups;
    std::map<unsigned int, std::uint64_t> groupParticles;
    for (unsigned int i = 0; i < count; ++i) {
        m_positions[i] = SnapshotPosition::decode(table.constData() + std::size_t(i) * SnapshotPosition::Size);
        // A snapshot that was not stored belongs to no group and takes up no bytes in the sums
        // below.
        if (m_positions[i].stored == 0)
            continue;
        groups[m_positions[i].fileNumber].push_back(i);
        groupParticles[m_positions[i].fileNumber] += m_positions[i].particleCount;
    }
    // Particle counts must fit in the data and scalar files that are there, each snapshot its own
    // bytes, so that what loading reads is held to the files' sizes; a group that is missing fails
    // when one of its snapshots is asked for, and so does one that misses a scalar file.
    for (const auto& [fileNumber, particles] : groupParticles) {
        const QString name = GetSnapshotsFileName(fileNumber);
        if (!files.exists(name))
            continue;
        // Two snapshots with 100 particles between them need 2 * 24 + 100 * 32 = 3248 bytes, and
        // in group 0 the file header on top.
        const std::uint64_t bytes = groups[fileNumber].size() * std::uint64_t(Files::SnapshotInfoV2::Size) +
                                    particles * Files::ParticleRecord::Size;
        RTE_VERIFY(bytes + (fileNumber == 0 ? Files::SnapshotFileHeader::Size : 0) <=
                       static_cast<std::uint64_t>(files.size(name)),
                   QStringLiteral("Snapshot position file corrupt"));
        for (unsigned int k = 0; k < field.ScalarsCount(); ++k) {
            const QString scalars = GetScalarFileName(k, fileNumber);
            if (!files.exists(scalars))
                break;
            RTE_VERIFY(particles * sizeof(float) <= static_cast<std::uint64_t>(files.size(scalars)),
                       QStringLiteral("Snapshot position file corrupt"));
        }
    }

    unsigned int progressed = 0;
    // Reads the snapshots that the table places in this group, each at its own offsets, and gives
    // their number. It gives 0 for a group the table does not name, and stops early when the load
    // is cancelled.
    const auto readGroup = [&](HeldReader& data, const std::vector<HeldReader*>& scalarFiles, HeldReader& shapes,
                               unsigned int fileNumber) {
        const auto found = groups.find(fileNumber);
        if (found == groups.end())
            return 0u;
        unsigned int read = 0;
        for (const unsigned int i : found->second) {
            if (control.isCanceled())
                break;
            const SnapshotPosition& position = m_positions[i];
            ParticleSnapshot& snapshot = field.GetDirectSnapshotAccess(i / perBlock, i % perBlock);
            // Each snapshot is looked up by its offset and not read on from the one before, so a
            // set whose snapshots were stored in any order loads alike.
            if (!seekWithin(data, position.snapshotOffset))
                corruptSnapshotFile(fileNumber, m_path);
            loadSnapshotFromFile(snapshot, data, fileNumber, m_path);
            // A snapshot without particles has no scalar values to seek to.
            for (unsigned int k = 0; k < scalarFiles.size() && !snapshot.empty(); ++k)
                RTE_VERIFY(seekWithin(*scalarFiles[k], position.scalarOffset),
                           QStringLiteral("Corrupt scalars file") +
                               (fileNumber != 0 ? QStringLiteral("#%1").arg(fileNumber) : QString()) +
                               QStringLiteral("of scalar #%1").arg(k));
            loadParticleScalarsFromFile(snapshot, scalarFiles, fileNumber);
            if (!seekWithin(shapes, position.shapeOffset))
                corruptShapeFile(fileNumber);
            loadParticleShapesFromFile(snapshot, shapes, fileNumber);
            ++read;
            // In percent of all snapshots, counted across the groups: the fifth of 20 reports 25.
            feedback.reportProgress(double(++progressed) * 100.0 / double(count));
        }
        return read;
    };

    const unsigned int scalarCount = field.ScalarsCount();
    std::uint64_t found = 0;
    if (onDemand) {
        // Nothing is read here on demand, so the count is taken as met and the check at the end of
        // the groups passes. A file that is missing fails when one of its snapshots is loaded.
        found = count;
    } else {
        std::vector<HeldReader*> scalarFiles;
        for (unsigned int k = 0; k < scalarCount; ++k) {
            scalarFiles.push_back(files.open(GetScalarFileName(k, 0)));
            RTE_VERIFY(scalarFiles.back() != nullptr, QStringLiteral("Missing file of scalar #%1").arg(k));
        }
        HeldReader* shapes = files.open(GetShapesFileName(0));
        RTE_VERIFY(shapes != nullptr, QStringLiteral("Missing shapes file"));
        found += readGroup(snapshots, scalarFiles, *shapes, 0);
    }
    if (control.isCanceled() || !files.exists(GetSnapshotsFileName(1)))
        return;
    // Goes up through the groups until one lacks any of its files. That one ends the set, and the
    // snapshots found so far must then be all of them.
    for (unsigned int n = 1;; ++n) {
        HeldReader* data = files.open(GetSnapshotsFileName(n));
        std::vector<HeldReader*> scalarFiles;
        bool complete = data != nullptr;
        // Stops at the first file that does not open, since an incomplete group is not read at
        // all.
        for (unsigned int k = 0; complete && k < scalarCount; ++k) {
            scalarFiles.push_back(files.open(GetScalarFileName(k, n)));
            complete = scalarFiles.back() != nullptr;
        }
        HeldReader* shapes = complete ? files.open(GetShapesFileName(n)) : nullptr;
        if (shapes == nullptr) {
            RTE_VERIFY(found == count,
                       QStringLiteral("Missing snapshots: %1 found but %2 required").arg(found).arg(count));
            return;
        }
        if (!onDemand) {
            found += readGroup(*data, scalarFiles, *shapes, n);
            // The group is read, so its files are closed before those of the next are opened. The
            // readers behind data, scalarFiles and shapes are gone after these calls.
            files.letGo(GetSnapshotsFileName(n));
            for (unsigned int k = 0; k < scalarCount; ++k)
                files.letGo(GetScalarFileName(k, n));
            files.letGo(GetShapesFileName(n));
        }
        if (control.isCanceled())
            return;
    }
}

void C_ParticleFieldSet::ReadTracks(DataObjects::ParticleField& field, const RTE::I_ActivityControl& control) const
{
    const Private::ReadScope scope(this);
    Private::ParticleReadFiles& files = scope.files();
    HeldReader* tracksFile = files.open(GetTracksFileName(0));
    RTE_VERIFY(tracksFile != nullptr,
               CantOpen(QStringLiteral("tracks file"), GetTracksFileName(0), files.reason(GetTracksFileName(0))));
    HeldReader& file = *tracksFile;
    const Files::TrackFileHeader header = readHeader<Files::TrackFileHeader>(file);
    RTE_VERIFY(header.version == Files::TrackFileHeader::CurrentVersion,
               QStringLiteral("Invalid version of tracks file"));
    RTE_VERIFY(header.recordSize == Files::TrackRecordV2::Size, QStringLiteral("Invalid size of particle track info"));
    const std::uint64_t available = remaining(file);
    // The largest count whose size in bytes still fits in 64 bits. A greater one would wrap in the
    // products below, so it is refused by itself, and the message then gives the count times 12
    // and not a wrapped number.
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max() / Files::TrackRecordV2::Size;
    const QString required = header.trackCount <= largest
                                 ? QString::number(header.trackCount * Files::TrackRecordV2::Size)
                                 : QString::number(header.trackCount) + QStringLiteral(" x 12");
    QByteArray bytes;
    // Compares by division, so that a huge count cannot wrap: with 120 bytes left and records of
    // 12, a count of 10 is read and one of 11 is not.
    if (header.trackCount <= available / Files::TrackRecordV2::Size)
        bytes = file.read(static_cast<qint64>(header.trackCount * Files::TrackRecordV2::Size));
    if (static_cast<std::uint64_t>(bytes.size()) != header.trackCount * Files::TrackRecordV2::Size ||
        header.trackCount > largest)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt tracks file (%1 bytes read but required %2 bytes)")
                                               .arg(bytes.isEmpty() ? available : std::uint64_t(bytes.size()))
                                               .arg(required));
    // Sized only now, when the records are known to have been in the file.
    std::vector<DataObjects::ParticleTrackInfo> infos(static_cast<std::size_t>(header.trackCount));
    // Every particle of a track within the field lies in a snapshot data file; a track after the
    // field's last snapshot belongs to blocks dropped when the set was finished.
    const std::uint64_t snapshotCount = std::uint64_t(field.BlockCount()) * field.SnapshotsPerBlockCount();
    std::uint64_t particles = 0;
    std::uint64_t dataBytes = static_cast<std::uint64_t>(files.size(GetSnapshotsFileName(0)));
    for (unsigned int n = 1; files.exists(GetSnapshotsFileName(n)); ++n)
        dataBytes += static_cast<std::uint64_t>(files.size(GetSnapshotsFileName(n)));
    for (std::size_t j = 0; j < infos.size(); ++j) {
        const Files::TrackRecordV2 record =
            Files::TrackRecordV2::decode(bytes.constData() + j * Files::TrackRecordV2::Size);
        infos[j] = DataObjects::ParticleTrackInfo(record.firstSnapshotIndex, record.firstParticleIndex,
                                                  record.particleCount);
        if (record.firstSnapshotIndex < snapshotCount)
            particles += record.particleCount;
    }
    // The headers and info records are part of dataBytes, so this is an upper limit and not an
    // exact count.
    RTE_VERIFY(particles <= dataBytes / Files::ParticleRecord::Size,
               QStringLiteral("Corrupt tracks file (tracks hold more particles than the snapshot files)"));
    field.SetTrackInfo(infos, control);
}

C_ParticleFieldSet::Scales C_ParticleFieldSet::ReadScales(unsigned int scalarCount) const
{
    const Private::ReadScope scope(this);
    HeldReader* file = scope.files().open(GetScalesFileName());
    RTE_VERIFY(file != nullptr, CantOpen(QStringLiteral("scales file"), GetScalesFileName(),
                                         scope.files().reason(GetScalesFileName())));
    const QString unexpected = QStringLiteral("Detected unexpected/invalid XML-content.");
    const std::size_t expected = scalarCount;
    // The count comes from the info record, so it is held to the size of this file before the
    // arrays are made. A count of 0 passes any size and reads the four scales of the field alone.
    RTE_VERIFY(expected <= static_cast<std::uint64_t>(file->size() / MinimalScalarScaleBytes), unexpected);
    Scales scales;
    scales.scalars.assign(expected, Mv::LinearScale(1.0, 0.0, QString(), QString()));
    scales.names.assign(expected, QString());
    QXmlStreamReader reader(file->read(file->size()));
    // Moves to the next start of an element, past ends and text in between. It gives false at the
    // end of the document and also after an XML error.
    const auto nextStart = [&reader]() {
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                return true;
        }
        return false;
    };
    // This is the root element; its name is not looked at.
    RTE_VERIFY(nextStart(), unexpected);
    // The scales are taken strictly in the order in which ScalesDocument() writes them; another
    // element in between fails the read.
    const auto readScale = [&](const QString& name) {
        RTE_VERIFY(nextStart() && reader.name() == name, unexpected);
        return Private::ReadScale(reader);
    };
    scales.x = readScale(QStringLiteral("ScaleX"));
    scales.y = readScale(QStringLiteral("ScaleY"));
    scales.z = readScale(QStringLiteral("ScaleZ"));
    scales.i = readScale(QStringLiteral("ScaleI"));
    for (std::size_t k = 0; k < expected; ++k)
        scales.scalars[k] = readScale(QStringLiteral("ScaleScalar%1").arg(k));
    // The names are taken more leniently than the scales: each turn uses up one start element, and
    // if that is missing or named otherwise, the scalar keeps an empty name.
    for (std::size_t k = 0; k < scales.names.size(); ++k) {
        if (!nextStart() || reader.name() != QStringLiteral("NameScalar%1").arg(k))
            continue;
        const QString name = reader.attributes().value(QStringLiteral("Name")).toString();
        // This one name is given out in a shorter form; the file itself is left as it is.
        scales.names[k] = name == QStringLiteral("Particle diameter") ? QStringLiteral("Diameter") : name;
    }
    // An XML error ends nextStart() like the end of the document and would pass for missing names,
    // so it is asked for here.
    if (reader.hasError())
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Reading scales from XML-content failed:\nXML-error is:\n") + reader.errorString());
    return scales;
}

// Storing

void C_ParticleFieldSet::Store(const QString& path, const DataObjects::ParticleField& field,
                               std::uint64_t maximumFileSize)
{
    Store(path, field, maximumFileSize, nullptr, nullptr);
}

void C_ParticleFieldSet::Store(const QString& path, const DataObjects::ParticleField& field,
                               std::uint64_t maximumFileSize, const DataObjects::Attributes& addedGlobalAttributes)
{
    Store(path, field, maximumFileSize, &addedGlobalAttributes, nullptr);
}

void C_ParticleFieldSet::Store(const QString& path, const DataObjects::ParticleField& field,
                               I_StoredParticles& particles, const DataObjects::Attributes& addedGlobalAttributes)
{
    // A maximum of 0 means no limit, so all snapshots go into group 0.
    Store(path, field, 0, &addedGlobalAttributes, &particles);
}

void C_ParticleFieldSet::Store(const QString& path, const DataObjects::ParticleField& field,
                               std::uint64_t maximumFileSize, const DataObjects::Attributes* addedGlobalAttributes,
                               I_StoredParticles* particles)
{
    // These refusals come before the set is constructed, since its constructor already writes to
    // the disk.
    refuseStoreOntoOwnSource(path, field);
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Set name is empty."));
    if (addedGlobalAttributes != nullptr)
        RefuseTextsCutAtNul(*addedGlobalAttributes, QString());
    // With true the set is made beside whatever is at the path, which stays as it is until
    // CompleteStore() commits.
    std::unique_ptr<C_ParticleFieldSet> set(new C_ParticleFieldSet(path, QString(), true));
    set->WriteParticleFieldCommon(field, maximumFileSize, addedGlobalAttributes, particles);
    set->CompleteStore();
}

void C_ParticleFieldSet::WriteParticleField(const DataObjects::ParticleField& field, std::uint64_t maximumFileSize)
{
    WriteParticleFieldCommon(field, maximumFileSize);
    CompleteStore();
}

// Puts a set made beside its place into that place. One that was written straight there has no
// replacement and is complete already.
void C_ParticleFieldSet::CompleteStore()
{
    if (!m_replacement)
        return;
    try {
        // Files of the old set that this one does not write stay, as when a set is written in place.
        m_replacement->commit(Private::FolderEntries(m_replacement->target()));
    } catch (...) {
        AbandonStore();
        throw;
    }
    // From here the file names lead to the target, and with the replacement gone any later write
    // is one into a set in its place.
    m_path = m_replacement->target();
    m_replacement.reset();
}

// Ends a store that failed or was given up. The data files are closed, and a set made beside
// another gives up its replacement uncommitted. m_storeFailed keeps Close() from writing an empty
// field afterwards.
void C_ParticleFieldSet::AbandonStore()
{
    // The failure that ends the store, if one does, names the set as its caller knows it.
    RTE::FileSystem::NameTargetInFailure(m_path, GetPath());
    m_storeFailed = true;
    m_snapshotFile.close();
    m_scalarFiles.clear();
    m_shapeFile.close();
    // A set written in place keeps m_delayedField and m_createdForWriting here; Close() and
    // FinishParticleFieldWriter() reset them in their own handlers.
    if (!m_replacement)
        return;
    m_delayedField = nullptr;
    m_createdForWriting = false;
    // Taken from the replacement before it is released, so that the object names the target again.
    m_path = m_replacement->target();
    m_replacement.reset();
}

// The whole store in one pass. Without `particles` everything comes from the field. With it the
// particles, their scalar values and the tracks come from there, while the field still gives the
// structure, time stamps, scales, attributes and volumes.
void C_ParticleFieldSet::WriteParticleFieldCommon(const DataObjects::ParticleField& field,
                                                  std::uint64_t maximumFileSize, const DataObjects::Attributes* added,
                                                  I_StoredParticles* particles)
{
    // A set that was opened for reading, or whose store was given up, is left as it is, and the
    // call returns without an error.
    if (!m_createdForWriting)
        return;
    // Asked here as well, because WriteParticleField() does not pass through Store().
    refuseStoreOntoOwnSource(GetPath(), field);
    try {
        RefuseTextsCutAtNul(field);
        // The info file goes last: a set whose store failed half-way has none and reads as corrupt.
        // A set made beside the one it replaces has none yet.
        RTE_VERIFY(m_replacement || !QFileInfo::exists(GetInfoFileName()) || QFile::remove(GetInfoFileName()),
                   QStringLiteral("Can't replace the particle set information file of ") + GetPath());
        // What was kept about the set on the disk no longer holds once its files are written anew.
        m_infoVersion.reset();
        m_blockCount = 0;
        m_corruptKnown = false;
        field.ActivateMemoryForScalarsAndShapes();
        const ParticleFieldInfo_Version2 info = CreateInfo(field);
        // CreateSnapshotFiles() writes this count into the header and sizes the position table by
        // it, so it is set first.
        m_rawSnapshotCount = field.BlockCount() * field.SnapshotsPerBlockCount();
        CreateSnapshotFiles(field, maximumFileSize);
        if (particles != nullptr) {
            // Lives only for this loop: its destructor joins the gathering thread, also when a
            // snapshot cannot be written, so no other thread uses `particles` when trackInfo() is
            // called further down.
            Private::GatheredBlocks blocks(*particles, m_rawSnapshotCount, field.ScalarsCount());
            for (unsigned int i = 0; i < m_rawSnapshotCount; ++i)
                WriteStoredSnapshot(field, blocks, i);
        } else {
            for (unsigned int i = 0; i < m_rawSnapshotCount; ++i)
                WriteSnapshotData(field, i);
        }
        // Flushed and checked before the files that describe the data are written, so a full disk
        // is noticed here.
        CloseSnapshotFiles();
        WriteSnapshotPositionFile();
        WriteTracks(particles != nullptr ? particles->trackInfo() : field.GetTrackInfo());
        WriteScales(field);
        if (added != nullptr) {
            // A copy is merged, so the field keeps its own attributes unchanged.
            DataObjects::AttributesContainer attributes(field.GetAttributes());
            Private::mergeAttributes(attributes, *added, true);
            WriteAttributes(attributes);
        } else {
            WriteAttributes(field.GetAttributes());
        }
        WriteBlockAttributes(field);
        WriteInfo(info);
        // Tells Close() that there is nothing left to write.
        m_fieldWritten = true;
    } catch (...) {
        AbandonStore();
        throw;
    }
}

// Starts a store whose snapshots come one at a time through WriteParticleFieldSnapshot(); Close(),
// or FinishParticleFieldWriter() for fewer blocks, brings it to its end. Only the address of the
// field is kept, so the field has to live until then.
void C_ParticleFieldSet::WriteParticleFieldWithDelayedSnapshotStorage(const DataObjects::ParticleField& field,
                                                                      std::uint64_t maximumFileSize)
{
    if (!m_createdForWriting)
        return;
    RTE_VERIFY(m_delayedField == nullptr && !m_fieldWritten,
               QStringLiteral("The particle field set is written already: ") + GetPath());
    refuseStoreOntoOwnSource(GetPath(), field);
    try {
        RefuseTextsCutAtNul(field);
        // The info file is written when the set is finished: until then the set reads as corrupt.
        RTE_VERIFY(!QFileInfo::exists(GetInfoFileName()) || QFile::remove(GetInfoFileName()),
                   QStringLiteral("Can't replace the particle set information file of ") + GetPath());
        m_infoVersion.reset();
        m_blockCount = 0;
        m_corruptKnown = false;
        field.ActivateMemoryForScalarsAndShapes();
        m_rawSnapshotCount = field.BlockCount() * field.SnapshotsPerBlockCount();
        CreateSnapshotFiles(field, maximumFileSize);
        WriteScales(field);
        // The attributes are written here and once more at the end, with what the field holds by
        // then.
        WriteAttributes(field.GetAttributes());
        WriteBlockAttributes(field);
        // Set although no snapshot is stored yet, so that a second start is refused. Close() looks
        // at m_delayedField first and still finishes the set.
        m_fieldWritten = true;
        m_delayedField = &field;
    } catch (...) {
        AbandonStore();
        throw;
    }
}

// Snapshots may come in any order, as the table records where each one landed, but each may come
// only once.
void C_ParticleFieldSet::WriteParticleFieldSnapshot(unsigned int block, unsigned int snapshot)
{
    RTE_VERIFY(m_delayedField != nullptr, QStringLiteral("Delayed storage of snapshots not enabled."));
    // Block 2, snapshot 1 with 3 snapshots per block is index 7. The snapshot number is checked on
    // its own, since (1, 4) would also come to 7.
    const std::uint64_t index = std::uint64_t(block) * m_snapshotsPerBlock + snapshot;
    RTE_VERIFY(snapshot < m_snapshotsPerBlock && index < m_positions.size(),
               QStringLiteral("Snapshot (%1, %2) is not in the particle field").arg(block).arg(snapshot));
    RTE_VERIFY(m_positions[index].stored == 0, QStringLiteral("Snapshot already stored."));
    try {
        WriteSnapshotData(*m_delayedField, static_cast<unsigned int>(index));
    } catch (...) {
        // A replacing set that misses a snapshot must not take the old one's place.
        if (m_replacement)
            AbandonStore();
        throw;
    }
    // Reached only after the data are written. The field gives up the snapshot here, so a caller
    // must not count on its particles afterwards.
    m_delayedField->GetParticleFieldMemory().ClearSnapshot(static_cast<unsigned int>(index));
}

// Ends a delayed store early with the first blockCount blocks. If that is all the field has, or
// more, it returns and leaves the finish to Close().
void C_ParticleFieldSet::FinishParticleFieldWriter(unsigned int blockCount)
{
    RTE_VERIFY(m_delayedField != nullptr, QStringLiteral("Delayed storage of snapshots not enabled."));
    const ParticleField& field = *m_delayedField;
    if (blockCount >= field.BlockCount())
        return;
    const std::size_t first = std::size_t(blockCount) * m_snapshotsPerBlock;
    // None of the blocks to be dropped may have been stored, since their data would stay in the
    // files without a position that names them.
    for (std::size_t i = first; i < m_positions.size(); ++i)
        RTE_VERIFY(m_positions[i].stored == 0, QStringLiteral("Snapshot already stored."));
    // The first snapshot to be dropped shows whether the cut is clean: a particle there with a
    // previous one belongs to a track that began in a block that is kept.
    const ParticleSnapshot& cut = field.GetDirectSnapshotAccess(blockCount, 0);
    for (unsigned int p = 0; p < cut.GetParticleCount(); ++p)
        RTE_VERIFY(cut.GetParticle(p).GetPreviousParticleIndex() == DataObjects::Particle::InvalidParticleIndex,
                   QStringLiteral("Can't store only a part of a track"));
    // Shortens the table to the kept blocks; WriteDelayedRest() works out the same length from
    // blockCount.
    m_positions.resize(first);
    try {
        FinishDelayedStorage(blockCount);
    } catch (...) {
        m_delayedField = nullptr;
        m_createdForWriting = false;
        throw;
    }
}

// Takes entries off the front of the table only: the data stay in the files, and what was entry
// `count` becomes entry 0. A count of 0 or beyond the table changes nothing.
void C_ParticleFieldSet::removeFirstSnapshotPositions(unsigned int count)
{
    if (count == 0 || count > m_positions.size())
        return;
    m_positions.erase(m_positions.begin(), m_positions.begin() + count);
}

// Gives the store up without finishing it. With m_createdForWriting off, neither Close() nor the
// destructor writes anything more, so an unfinished set written in place is left without an info
// file.
void C_ParticleFieldSet::Invalidate()
{
    m_delayedField = nullptr;
    m_createdForWriting = false;
    m_snapshotFile.close();
    m_scalarFiles.clear();
    m_shapeFile.close();
    if (m_replacement)
        AbandonStore();
}

// Writes what is still missing and only then lets the set take its place; a failure in either step
// abandons the store.
void C_ParticleFieldSet::FinishDelayedStorage(unsigned int blockCount)
{
    try {
        WriteDelayedRest(blockCount);
    } catch (...) {
        AbandonStore();
        throw;
    }
    CompleteStore();
}

void C_ParticleFieldSet::WriteDelayedRest(unsigned int blockCount)
{
    const ParticleField& field = *m_delayedField;
    CloseSnapshotFiles();
    // With 3 snapshots per block and 4 blocks kept, 12 entries of the table stay.
    const std::uint64_t kept = std::uint64_t(blockCount) * m_snapshotsPerBlock;
    if (m_positions.size() > kept)
        m_positions.resize(static_cast<std::size_t>(kept));
    WriteSnapshotPositionFile();
    // Every track, also those of dropped blocks: a track's id is its place in the file, which the
    // particles of the kept blocks name.
    WriteTracks(field.GetTrackInfo());
    WriteAttributes(field.GetAttributes());
    WriteBlockAttributes(field);
    ParticleFieldInfo_Version2 info = CreateInfo(field);
    // Blocks were dropped: the info record and the header of the first snapshot file must both
    // name the smaller number, because ReadSnapshots() refuses a header that differs from the info
    // record.
    if (kept < m_rawSnapshotCount) {
        info.blockCount = blockCount;
        m_rawSnapshotCount = static_cast<unsigned int>(kept);
        QFile snapshots(GetSnapshotsFileName(0));
        // ReadWrite leaves the content in place, so only the header is written over itself. The
        // file was closed by CloseSnapshotFiles() before.
        RTE_VERIFY(snapshots.open(QIODevice::ReadWrite), QStringLiteral("Missing snapshots file"));
        Files::SnapshotFileHeader header = readHeader<Files::SnapshotFileHeader>(snapshots);
        header.snapshotCount = m_rawSnapshotCount;
        RTE_VERIFY(snapshots.seek(0) && writeRecord(snapshots, header) && snapshots.flush(),
                   QStringLiteral("Can't write header of snapshot file"));
    }
    m_delayedField = nullptr;
    // The last file of the set: from here on it can be read as complete.
    WriteInfo(info);
}

C_ParticleFieldSet::ParticleFieldInfo_Version2
C_ParticleFieldSet::CreateInfo(const DataObjects::ParticleField& field) const
{
    ParticleFieldInfo_Version2 info;
    info.snapshotsPerBlock = field.SnapshotsPerBlockCount();
    info.blockCount = field.BlockCount();
    info.scalarCount = field.ScalarsCount();
    info.measurementVolume = cornersOf(field.GetMeasurementVolumeBounds());
    info.calibrationVolume = cornersOf(field.GetCalibrationVolumeBounds());
    return info;
}

void C_ParticleFieldSet::WriteInfo(const ParticleFieldInfo_Version2& info) const
{
    // With m_replacement the set as a whole takes its place later, so the file is written
    // directly; otherwise it is written beside the old one and swapped in by the commit.
    Replacement replacement(m_replacement != nullptr);
    replacement.write(GetInfoFileName(), Files::Encoded(info), infoWriteFailure(GetPath()));
    replacement.commit();
}

// Expects m_rawSnapshotCount to be set. The table gets an entry for each snapshot, so the position
// of each is known by its index whatever the order of storing.
void C_ParticleFieldSet::CreateSnapshotFiles(const DataObjects::ParticleField& field, std::uint64_t maximumFileSize)
{
    m_maximumFileSize = maximumFileSize;
    m_fileNumber = 0;
    m_snapshotsInGroup = 0;
    m_owedShapeBytes = 0;
    m_snapshotsPerBlock = field.SnapshotsPerBlockCount();
    m_scalarFiles.clear();
    // One file object for each scalar; StartFileGroup() gives them their names and opens them.
    for (unsigned int k = 0; k < field.ScalarsCount(); ++k)
        m_scalarFiles.push_back(std::make_unique<QFile>());
    StartFileGroup(0);
    Files::SnapshotFileHeader header;
    header.version = 1;
    header.snapshotCount = m_rawSnapshotCount;
    header.snapshotInfoSize = Files::SnapshotInfoV2::Size;
    header.particleSize = Files::ParticleRecord::Size;
    // Only the snapshot file of group 0 has a header. In later groups the first snapshot starts at
    // byte 0.
    RTE_VERIFY(writeRecord(m_snapshotFile, header), QStringLiteral("Can't write header of snapshot file"));
    m_positions.assign(m_rawSnapshotCount, SnapshotPosition());
}

void C_ParticleFieldSet::StartFileGroup(unsigned int fileNumber)
{
    // Shape bytes still owed belong to the group that ends here, so they are settled before its
    // file is closed.
    if (m_shapeFile.isOpen())
        RTE_VERIFY(SettleShapeFile(), QStringLiteral("Can't write snapshot data, e.g. no space left on device"));
    m_fileNumber = fileNumber;
    m_snapshotsInGroup = 0;
    // The file is closed first, since the name of an open QFile must not be changed.
    const auto reopen = [](QFile& file, const QString& name) {
        file.close();
        file.setFileName(name);
        createFile(file, QIODevice::Unbuffered);
    };
    reopen(m_snapshotFile, GetSnapshotsFileName(fileNumber));
    for (unsigned int k = 0; k < m_scalarFiles.size(); ++k)
        reopen(*m_scalarFiles[k], GetScalarFileName(k, fileNumber));
    reopen(m_shapeFile, GetShapesFileName(fileNumber));
}

void C_ParticleFieldSet::WriteSnapshotData(const DataObjects::ParticleField& field, unsigned int index)
{
    const ParticleSnapshot& snapshot = field.GetSnapshot(index / m_snapshotsPerBlock, index % m_snapshotsPerBlock);
    // Has to come first: it may begin a new group, and the positions recorded after it must be
    // those in the new files.
    MakeRoomFor(snapshot.GetParticleCount(), snapshot.GetParticleScalarCount());
    WriteSnapshotDataToFiles(snapshot, index);
}

void C_ParticleFieldSet::MakeRoomFor(unsigned int particleCount, unsigned int scalarCount)
{
    // Eight floats for a particle record and one for each scalar: 1000 particles with 2 scalars
    // count as 1000 * 10 * 4 = 40000 bytes. The sum is set against the position in the snapshot
    // file alone. A group that holds no snapshot yet takes the next one whatever its size, so one
    // larger than the limit is still written.
    const std::uint64_t size = std::uint64_t(particleCount) * (8 + scalarCount) * sizeof(float);
    if (m_maximumFileSize != 0 && m_snapshotsInGroup > 0 &&
        m_maximumFileSize < static_cast<std::uint64_t>(m_snapshotFile.pos()) + size)
        StartFileGroup(m_fileNumber + 1);
}

// Records where a snapshot is about to go, so it must be called before any byte of it is written:
// the offsets are the present ends of the files. It returns the info record that goes in front of
// the particles, with the same count and time as the table.
Files::SnapshotInfoV2 C_ParticleFieldSet::PlaceSnapshot(unsigned int index, unsigned int count,
                                                        const RTE::TimeStamp& stamp)
{
    SnapshotPosition& position = m_positions[index];
    position.stored = 1;
    position.fileNumber = m_fileNumber;
    position.snapshotOffset = static_cast<std::uint64_t>(m_snapshotFile.pos());
    // All scalar files of a group have the same length, so the first one speaks for all. Without
    // scalars the offset is 0 and is not used.
    position.scalarOffset = m_scalarFiles.empty() ? 0 : static_cast<std::uint64_t>(m_scalarFiles.front()->pos());
    // Owed bytes count as if they were written, since the file will be lengthened by them before
    // it is closed.
    position.shapeOffset = static_cast<std::uint64_t>(m_shapeFile.pos()) + m_owedShapeBytes;
    position.particleCount = count;
    position.seconds = stamp.GetSecondsSinceEpoch();
    position.picoseconds = stamp.GetSecondsFraction();
    ++m_snapshotsInGroup;

    Files::SnapshotInfoV2 info;
    info.particleCount = count;
    info.snapshotIndex = index;
    info.seconds = position.seconds;
    info.picoseconds = position.picoseconds;
    return info;
}

void C_ParticleFieldSet::WriteSnapshotDataToFiles(const DataObjects::ParticleSnapshot& snapshot, unsigned int index)
{
    const unsigned int count = snapshot.GetParticleCount();
    RTE_VERIFY(writeRecord(m_snapshotFile, PlaceSnapshot(index, count, snapshot.GetTimeStamp())),
               QStringLiteral("Can't write snapshot info file"));
    // A snapshot without particles has its info record and a position, but nothing in the scalar
    // and shape files.
    if (count == 0)
        return;
    const QString noSpace = QStringLiteral("Can't write snapshot data, e.g. no space left on device");
    // The particles go out as they lie in memory, so their layout there must match that of
    // Files::ParticleRecord byte for byte.
    RTE_VERIFY(writeAll(m_snapshotFile, snapshot.data(), std::uint64_t(count) * Files::ParticleRecord::Size), noSpace);
    for (unsigned int k = 0; k < m_scalarFiles.size(); ++k) {
        const std::vector<float>* column = nullptr;
        // A column that cannot be had is turned into the message below, which names the scalar and
        // the snapshot.
        try {
            column = &snapshot.dataScalars(k);
        } catch (const RTE::VerificationFailed&) {
            column = nullptr;
        }
        // A column of another length would also shift the shared scalar offset of all later
        // snapshots.
        RTE_VERIFY(column != nullptr && column->size() == count,
                   QStringLiteral("Values of scalar #%1 are missing in snapshot #%2").arg(k).arg(index));
        RTE_VERIFY(writeAll(*m_scalarFiles[k], column->data(), std::uint64_t(count) * sizeof(float)), noSpace);
    }
    // Two zero bytes for a particle without shape; id, length and bytes for one with.
    QByteArray shapes;
    // Enough for a snapshot without any shape; records with shapes let the array grow.
    shapes.reserve(static_cast<qsizetype>(count) * 2);
    for (unsigned int i = 0; i < count; ++i) {
        const std::shared_ptr<DataObjects::I_ParticleShape> shape = snapshot.GetShape(i);
        if (!shape) {
            shapes.append(2, '\0');
            continue;
        }
        const unsigned short id = shape->GetShapeId();
        const QByteArray bytes = shape->Serialize();
        const auto length = static_cast<std::uint32_t>(bytes.size());
        // Lowest byte first, as littleEndian() reads it back: id 0x0105 with a length of 300,
        // which is 0x012C, gives 05 01 2C 01 00 00. A shape's id must not be 0, which the loader
        // takes for "no shape".
        const char record[6] = {static_cast<char>(id & 0xFF),
                                static_cast<char>(id >> 8),
                                static_cast<char>(length & 0xFFu),
                                static_cast<char>((length >> 8) & 0xFFu),
                                static_cast<char>((length >> 16) & 0xFFu),
                                static_cast<char>((length >> 24) & 0xFFu)};
        shapes.append(record, sizeof record);
        shapes.append(bytes);
    }
    RTE_VERIFY(writeAll(m_shapeFile, shapes.constData(), static_cast<std::uint64_t>(shapes.size())), noSpace);
}

// Writes one snapshot out of the blocks gathered for it. It must be called for every index in
// rising order, because the blocks come in that order and cannot be asked for again.
void C_ParticleFieldSet::WriteStoredSnapshot(const DataObjects::ParticleField& field, Private::GatheredBlocks& blocks,
                                             unsigned int index)
{
    Private::GatheredBlocks::Block* block = &blocks.next();
    RTE_VERIFY(block->snapshot == index && block->first == 0,
               QStringLiteral("Particles of snapshot #%1 come out of turn").arg(index));
    const unsigned int count = block->count;
    const auto scalarCount = static_cast<unsigned int>(m_scalarFiles.size());
    // Copied, because the block goes back to the gathering in the loop while these pointers are
    // needed until its end.
    const std::vector<const char*> inPlace = block->inPlace;
    MakeRoomFor(count, scalarCount);
    // The info record is encoded into the room kept in front of the first block's records, so both
    // go out in one write.
    PlaceSnapshot(index, count, field.GetSnapshotTimeStamp(index / m_snapshotsPerBlock, index % m_snapshotsPerBlock))
        .encode(block->records.data());
    const QString noSpace = QStringLiteral("Can't write snapshot data, e.g. no space left on device");
    // The records follow the info record, the first block with it.
    std::size_t head = Files::SnapshotInfoV2::Size;
    for (;;) {
        // In the first block head is the size of the info record and the pointer is the start of
        // the buffer; afterwards head is 0 and the pointer skips that room.
        const char* records = block->records.data() + Files::SnapshotInfoV2::Size - head;
        RTE_VERIFY(writeAll(m_snapshotFile, records, head + std::size_t(block->n) * Files::ParticleRecord::Size),
                   count == 0 ? QStringLiteral("Can't write snapshot info file") : noSpace);
        // The values of scalar k start at k times the n of this block, not at k times the full
        // block size: in a last block of 4464 particles, scalar 2 starts at 8928.
        for (unsigned int k = 0; k < scalarCount; ++k)
            if (inPlace[k] == nullptr)
                RTE_VERIFY(writeAll(*m_scalarFiles[k], block->values.data() + std::size_t(k) * block->n,
                                    std::uint64_t(block->n) * sizeof(float)),
                           noSpace);
        head = 0;
        // Worked out before release(), after which the gathering may fill the block anew.
        const bool last = block->first + block->n == count;
        blocks.release();
        if (last)
            break;
        block = &blocks.next();
    }
    // Columns that lie in place are written in one piece after the blocks. The gathering may
    // already be at a later snapshot by then, so the pointers from scalarsInPlace() have to stay
    // good beyond the next call of nextSnapshot().
    for (unsigned int k = 0; k < scalarCount; ++k)
        if (inPlace[k] != nullptr)
            RTE_VERIFY(writeAll(*m_scalarFiles[k], inPlace[k], std::uint64_t(count) * sizeof(float)), noSpace);
    // Particles stored in place of the field's have no shapes: two zero bytes each.
    m_owedShapeBytes += std::uint64_t(count) * 2;
}

// Pays the owed zero bytes by lengthening the file, which fills the new part with zeros, instead
// of writing them: 1000 particles owe 2000 bytes. The position in the file does not move, so this
// is done only just before the file is closed.
bool C_ParticleFieldSet::SettleShapeFile()
{
    const qint64 end = m_shapeFile.pos() + qint64(m_owedShapeBytes);
    m_owedShapeBytes = 0;
    return end == m_shapeFile.pos() || m_shapeFile.resize(end);
}

void C_ParticleFieldSet::CloseSnapshotFiles()
{
    const QString noSpace = QStringLiteral("Can't write snapshot data, e.g. no space left on device");
    bool flushed = m_snapshotFile.flush() && SettleShapeFile() && m_shapeFile.flush();
    // flush() stands first in the expression, so each file is flushed even after another has
    // failed.
    for (const std::unique_ptr<QFile>& file : m_scalarFiles)
        flushed = file->flush() && flushed;
    // All files are closed before a failure is thrown, so none stays open behind it.
    m_snapshotFile.close();
    m_shapeFile.close();
    for (std::unique_ptr<QFile>& file : m_scalarFiles) {
        file->close();
        file.reset();
    }
    RTE_VERIFY(flushed, noSpace);
}

void C_ParticleFieldSet::WriteSnapshotPositionFile() const
{
    Replacement replacement(m_replacement != nullptr);
    replacement.write(GetSnapshotPositionsFileName(), positionTable(m_positions), PositionsWriteFailure);
    replacement.commit();
}

// The records keep the order of infos, because a track is named by its place in the file.
void C_ParticleFieldSet::WriteTracks(const std::vector<DataObjects::ParticleTrackInfo>& infos) const
{
    QFile file(GetTracksFileName(0));
    createFile(file);
    Files::TrackFileHeader header;
    header.version = Files::TrackFileHeader::CurrentVersion;
    header.trackCount = infos.size();
    header.recordSize = Files::TrackFileHeader::CurrentRecordSize;
    RTE_VERIFY(writeRecord(file, header), QStringLiteral("Can't write header of tracks file"));
    // All records are gathered in memory and written with one call; the flush is checked too,
    // since this file is buffered.
    QByteArray records(static_cast<qsizetype>(infos.size() * Files::TrackRecordV2::Size), Qt::Uninitialized);
    for (std::size_t j = 0; j < infos.size(); ++j)
        Files::TrackRecordV2{infos[j].firstSnapshotIndex, infos[j].firstParticleIndex, infos[j].particleCount}.encode(
            records.data() + j * Files::TrackRecordV2::Size);
    RTE_VERIFY(writeAll(file, records.constData(), static_cast<std::uint64_t>(records.size())) && file.flush(),
               QStringLiteral("Can't write track data, e.g. no space left on device"));
}

void C_ParticleFieldSet::WriteScales(const DataObjects::ParticleField& field) const
{
    Scales scales{field.GetScaleX(), field.GetScaleY(), field.GetScaleZ(), field.GetScaleI(), {}, {}};
    for (unsigned int k = 0; k < field.ScalarsCount(); ++k) {
        scales.scalars.push_back(field.GetScalarScale(k));
        scales.names.push_back(field.GetScalarName(k));
    }
    WriteScales(scales);
}

void C_ParticleFieldSet::WriteScales(const Scales& scales) const
{
    Replacement replacement(m_replacement != nullptr);
    replacement.write(GetScalesFileName(), ScalesDocument(scales), ScalesWriteFailure);
    replacement.commit();
}

// The order is part of the format: ReadScales() takes the four scales of the field, then one for
// each scalar, and looks for the names only after these.
QByteArray C_ParticleFieldSet::ScalesDocument(const Scales& scales)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("ParticleFieldScales"));
    Private::WriteScale(writer, QStringLiteral("ScaleX"), scales.x);
    Private::WriteScale(writer, QStringLiteral("ScaleY"), scales.y);
    Private::WriteScale(writer, QStringLiteral("ScaleZ"), scales.z);
    Private::WriteScale(writer, QStringLiteral("ScaleI"), scales.i);
    for (std::size_t k = 0; k < scales.scalars.size(); ++k)
        Private::WriteScale(writer, QStringLiteral("ScaleScalar%1").arg(k), scales.scalars[k]);
    for (std::size_t k = 0; k < scales.names.size(); ++k) {
        writer.writeStartElement(QStringLiteral("NameScalar%1").arg(k));
        writer.writeAttribute(QStringLiteral("Name"), scales.names[k]);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

// Exchanges the describing files of a finished set together. All are written beside their places
// first, then `between` runs, and only then do they take their places, so a failure up to that
// point leaves the old files. Without positions the table on the disk stays as it is.
void C_ParticleFieldSet::ReplaceDescription(const ParticleFieldInfo_Version2& info, const Scales& scales,
                                            const std::vector<SnapshotPosition>* positions,
                                            const std::function<void()>& between) const
{
    Replacement replacement;
    if (positions)
        replacement.write(GetSnapshotPositionsFileName(), positionTable(*positions), PositionsWriteFailure);
    replacement.write(GetScalesFileName(), ScalesDocument(scales), ScalesWriteFailure);
    replacement.write(GetInfoFileName(), Files::Encoded(info), infoWriteFailure(GetPath()));
    if (between)
        between();
    replacement.commit();
}

// Attribute side files

void C_ParticleFieldSet::OpenAttributeWriter(AttributeWriter& writer, const QString& stream) const
{
    // The same choice as in Replacement: a set made beside another is written directly, and one in
    // its place goes through Open(), which keeps the old file until the new one is complete.
    if (m_replacement)
        writer.OpenInPlace(m_path + stream);
    else
        writer.Open(m_path + stream);
}

void C_ParticleFieldSet::WriteAttributes(const DataObjects::Attributes& attributes) const
{
    AttributeWriter writer;
    writer.EnableSystemAttributes();
    OpenAttributeWriter(writer, QStringLiteral("/attributes"));
    Private::storeAttributesContainerIntoAttributeSink(DataObjects::AttributesContainer(attributes), writer);
    writer.Close();
}

void C_ParticleFieldSet::WriteBlockAttributes(const DataObjects::ParticleField& field) const
{
    AttributeWriter writer;
    OpenAttributeWriter(writer, QStringLiteral("/attributesblocks"));
    // Each block gets an entry, also one without attributes, so that the number of an entry is the
    // number of its block.
    for (unsigned int b = 0; b < field.BlockCount(); ++b) {
        Private::storeAttributesContainerIntoAttributeSink(field.GetBlockAttributes(b), writer);
        writer.NextImage();
    }
    writer.Close();
}

void C_ParticleFieldSet::OpenAttributeStream(Private::C_AttributeReader& reader, const QString& stream) const
{
    const Private::ReadScope scope(this);
    HeldReader* file = scope.files().open(m_path + stream + Private::AttributeFileExtension);
    // The bytes come through the read under way, so the attributes belong to the same set as the
    // data. If the file did not open there, the reader is left to open it by name.
    if (file != nullptr)
        reader.OpenBytes(m_path + stream, file->read(file->size()));
    else
        reader.Open(m_path + stream);
}

void C_ParticleFieldSet::ReadAttributes(DataObjects::Attributes& attributes, unsigned int index) const
{
    attributes.clear();
    Private::C_AttributeReader reader;
    OpenAttributeStream(reader, QStringLiteral("/attributes"));
    DataObjects::DataObjectAttributeSink sink(attributes);
    // The set's own attributes are entry 0 whatever the index; the index only goes into the
    // attributes that describe the current set.
    reader.ReadAttributes(0, sink);
    ConvertReadGlobalAttributes(attributes, GetPath(), GetTitle(), index);
}

// Brings stored attributes into the form in which a loaded field shows them. ReadAttributes() and
// GlobalAttributesReadBack() both go through here, which keeps their results alike.
void C_ParticleFieldSet::ConvertReadGlobalAttributes(DataObjects::Attributes& attributes, const QString& path,
                                                     const QString& title, unsigned int index)
{
    ConvertAcqTimeAttribute(attributes);
    // Values drawn from the path and title win over stored ones of the same name.
    for (const auto& [name, value] :
         BufferApi::CreateAttributesFromPathValues(path + QLatin1Char('_') + title, false)) {
        attributes.remove(name);
        attributes.setAttributeValue(name, value);
    }
    AssignCurrentSetAttributes(attributes, path, index, TypeIdentifier);
}

// Tells which global attributes a set stored at this path would load with, without touching the
// disk. It repeats the merging of the store and the conversion of the load, with a sink in place
// of the file, so a change to either has to be matched here.
DataObjects::AttributesContainer C_ParticleFieldSet::GlobalAttributesReadBack(const QString& path,
                                                                              const DataObjects::Attributes& attributes,
                                                                              const DataObjects::Attributes& added)
{
    DataObjects::AttributesContainer given(attributes);
    Private::mergeAttributes(given, added, true);
    // The attribute file keeps what the store hands its writer.
    DataObjects::AttributesContainer kept;
    DataObjects::DataObjectAttributeSink sink(kept);
    Private::storeAttributesContainerIntoAttributeSink(given, sink);
    const QString target = C_SetUtilities::PrepareSetName(path);
    // Store() gives its sets an empty title, so the folder's name stands in for it, and the index
    // is the 0 that ReadField() passes.
    ConvertReadGlobalAttributes(kept, target, TitleOrFolderName(QString(), target), 0);
    return kept;
}

void C_ParticleFieldSet::ReadBlockAttributes(DataObjects::ParticleField& field) const
{
    Private::C_AttributeReader reader;
    OpenAttributeStream(reader, QStringLiteral("/attributesblocks"));
    for (unsigned int b = 0; b < field.BlockCount(); ++b) {
        DataObjects::AttributesContainer& attributes = field.BlockAttributes(b);
        attributes.clear();
        DataObjects::DataObjectAttributeSink sink(attributes);
        reader.ReadAttributes(b, sink);
        // Blocks get the conversion of the time alone; the values from the path and the current
        // set belong to the global attributes.
        ConvertAcqTimeAttribute(attributes);
    }
}

void C_ParticleFieldSet::AppendGlobalAttributes(const QString& path, const DataObjects::Attributes& attributes)
{
    RefuseTextsCutAtNul(attributes, QString());
    std::unique_ptr<C_ParticleFieldSet> set = Open(path);
    RTE_VERIFY(set->IsOpen(), QStringLiteral("Can't open set ") + path);
    // Read from the file directly and not through ReadAttributes(), whose conversion would put
    // values derived from the path into the stored file.
    DataObjects::AttributesContainer stored;
    {
        // The inner scope ends the reader before the same file is written.
        Private::C_AttributeReader reader;
        reader.Open(set->m_path + QStringLiteral("/attributes"));
        DataObjects::DataObjectAttributeSink sink(stored);
        reader.ReadAttributes(0, sink);
    }
    Private::mergeAttributes(stored, attributes, true);
    // The writer puts the new file in place of the old one only once it is complete.
    set->WriteAttributes(stored);
}

void C_ParticleFieldSet::AppendBlockAttributes(const QString& path, unsigned int block,
                                               const DataObjects::Attributes& attributes)
{
    std::unique_ptr<C_ParticleFieldSet> set = Open(path);
    RTE_VERIFY(set->IsOpen(), QStringLiteral("Can't open set ") + path);
    const unsigned int count = set->getSize();
    RTE_VERIFY(block < count, QStringLiteral("Invalid block index"));
    RefuseTextsCutAtNul(attributes, OfBlock(block));
    // All blocks share one file, so every entry is read and written back although only one
    // changes.
    std::vector<DataObjects::AttributesContainer> blocks(count);
    {
        Private::C_AttributeReader reader;
        reader.Open(set->m_path + QStringLiteral("/attributesblocks"));
        for (unsigned int b = 0; b < count; ++b) {
            DataObjects::DataObjectAttributeSink sink(blocks[b]);
            reader.ReadAttributes(b, sink);
        }
    }
    Private::mergeAttributes(blocks[block], attributes, true);
    AttributeWriter writer;
    // Written back in block order with one NextImage() after each, the layout that
    // WriteBlockAttributes() makes.
    writer.Open(set->m_path + QStringLiteral("/attributesblocks"));
    for (const DataObjects::AttributesContainer& attributesOfBlock : blocks) {
        Private::storeAttributesContainerIntoAttributeSink(attributesOfBlock, writer);
        writer.NextImage();
    }
    writer.Close();
}

// The set interface

QString C_ParticleFieldSet::GetTypeIdentifier() const
{
    return TypeIdentifier;
}

QString C_ParticleFieldSet::GetPath() const
{
    // While a set is made beside its place, m_path is the working copy; callers and messages are
    // given the target.
    return m_replacement ? m_replacement->target() : m_path;
}

QString C_ParticleFieldSet::GetTitle() const
{
    QString title;
    m_keys.GetValue("SetTitle", title);
    return TitleOrFolderName(title, GetPath());
}

bool C_ParticleFieldSet::IsOpen() const
{
    // A set that cannot be opened throws in its constructor, so an object that exists is open.
    return true;
}

void C_ParticleFieldSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("Impossible to store a buffer as particle field."));
}

void C_ParticleFieldSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RTE_THROW(RTE::NotImplemented);
}

std::unique_ptr<BufferApi::I_Buffer> C_ParticleFieldSet::LoadBuffer(unsigned int) const
{
    RTE_THROW(RTE::Exception, QStringLiteral("Impossible to load a buffer from a particle field."));
}

void C_ParticleFieldSet::store(const DataObjects::Variant& object, std::uint64_t index)
{
    store(object, static_cast<unsigned int>(index));
}

void C_ParticleFieldSet::store(const DataObjects::Variant& object, unsigned int index)
{
    RTE_VERIFY(object.getTypeIdentifier() == QStringLiteral("ParticleField"),
               QStringLiteral("Storing particle fields only"));
    // A set holds a single field, so 0 is the only index there is.
    RTE_VERIFY(index == 0, QStringLiteral("Impossible to store a particle field with index %1").arg(index));
    // The identifier alone does not prove the type, so the cast is checked as well before the
    // field is used.
    const auto* field = dynamic_cast<const ParticleField*>(&object);
    RTE_VERIFY(field != nullptr, QStringLiteral("Storing particle fields only"));
    WriteParticleField(*field, 0);
}

void C_ParticleFieldSet::append(const DataObjects::Variant&)
{
    RTE_THROW(RTE::Exception, QStringLiteral("Impossible to append a particle field."));
}

std::unique_ptr<DataObjects::Variant> C_ParticleFieldSet::load(std::uint64_t index) const
{
    return load(static_cast<unsigned int>(index));
}

std::unique_ptr<DataObjects::Variant> C_ParticleFieldSet::load(unsigned int) const
{
    RTE_THROW(RTE::NotImplemented);
}

std::unique_ptr<DataObjects::ImageVariant> C_ParticleFieldSet::loadPlane(std::uint64_t index, std::uint64_t frame,
                                                                         std::uint64_t plane) const
{
    return loadPlane(static_cast<unsigned int>(index), static_cast<unsigned int>(frame),
                     static_cast<unsigned int>(plane));
}

std::unique_ptr<DataObjects::ImageVariant> C_ParticleFieldSet::loadPlane(unsigned int, unsigned int, unsigned int) const
{
    RTE_THROW(RTE::Exception, QStringLiteral("Impossible to load a plane from a particle field."));
}

DataObjects::BufferStructureInformation C_ParticleFieldSet::GetBufferStructureInformation(unsigned int) const
{
    DataObjects::BufferStructureInformation information;
    // Made before the read, so that the list has its one entry even when the scales cannot be
    // read.
    information.scalarScales.emplace_back();
    try {
        const Scales scales = ReadScales(ScalarsCount());
        information.scalarScales.front() = scales.scalars;
        information.scalarNames = scales.names;
    } catch (const std::exception&) {
        // A set without readable scales describes no scalars.
    }
    return information;
}

DataObjects::BufferStructureInformation C_ParticleFieldSet::getBufferStructureInformation(std::uint64_t index) const
{
    return GetBufferStructureInformation(static_cast<unsigned int>(index));
}

DataObjects::GlobalAndFrameAttributes C_ParticleFieldSet::GetAttributes(unsigned int index) const
{
    DataObjects::GlobalAndFrameAttributes bundle;
    try {
        // Asked for with 0 scalars, so only the four scales of the field are read. Scales and
        // attributes are tried separately, so a failure of one leaves the other in the result.
        const Scales scales = ReadScales(0);
        bundle.scalesX.push_back(scales.x);
        bundle.scalesY.push_back(scales.y);
        bundle.scalesZ.push_back(scales.z);
        bundle.scalesI.push_back(scales.i);
    } catch (const std::exception&) {
        // No scales then.
    }
    try {
        ReadAttributes(bundle.global, index);
    } catch (const std::exception&) {
        // No attributes then.
    }
    return bundle;
}

DataObjects::GlobalAndFrameAttributes C_ParticleFieldSet::getAttributes(std::uint64_t index) const
{
    return GetAttributes(static_cast<unsigned int>(index));
}

bool C_ParticleFieldSet::isEmpty() const
{
    return getSize() == 0;
}

// The highest index is 0 both for an empty set and for one with a single block, so the count has
// to be looked at first.
void C_ParticleFieldSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = 0;
    highest = count == 0 ? 0 : count - 1;
}

// Writes the ".set" file at once. A failure goes to the log and is not thrown, while the new
// values stay in memory.
void C_ParticleFieldSet::SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last)
{
    m_keys.SetValue("SetStart", static_cast<int>(first));
    m_keys.SetValue("SetInc", static_cast<int>(increment));
    m_keys.SetValue("SetEnd", static_cast<int>(last));
    // Written at m_path, which during a store is the working copy, while the log names the set by
    // its target.
    if (!C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), m_keys, std::string()))
        Private::LogUnwrittenFile(GetPath() + QStringLiteral(".set"));
}

void C_ParticleFieldSet::SetSourceName(const QString& name)
{
    // Changes the keys in memory only. SetSourceMapping() writes them to the ".set" file, so it
    // has to follow if the name is to last.
    m_keys.SetValue("SetSourceSet", name);
}

QString C_ParticleFieldSet::GetSourceSet() const
{
    return C_SetUtilities::GetSourceSet(GetPath(), m_keys);
}

unsigned int C_ParticleFieldSet::GetSourceIndex(unsigned int index) const
{
    return static_cast<unsigned int>(C_SetUtilities::GetSourceSetIndex(static_cast<int>(index), m_keys));
}

std::uint64_t C_ParticleFieldSet::getSourceIndex(std::uint64_t index) const
{
    return GetSourceIndex(Private::NarrowIndex(index));
}

I_Set::E_SetType C_ParticleFieldSet::GetSetType() const
{
    return SET_TYPE_OTHER;
}

// Nothing to do, since getSize() takes the number of blocks from the info file when it is needed.
void C_ParticleFieldSet::updateSize() {}

bool C_ParticleFieldSet::WriteSetFile()
{
    // The ".set" file is written by the constructor and by SetSourceMapping(); this call writes
    // nothing and says so.
    return false;
}

bool C_ParticleFieldSet::IsVirtualDataSet() const
{
    return false;
}

bool C_ParticleFieldSet::SetPackTypeWord(BufferApi::BufferPackType_t)
{
    return false;
}

bool C_ParticleFieldSet::SetPackTypeFloat(BufferApi::BufferPackType_t)
{
    return false;
}

bool C_ParticleFieldSet::EnablePlaneWiseIM7StorageForWord()
{
    return false;
}

bool C_ParticleFieldSet::EnablePlaneWiseIM7StorageForFloat()
{
    return false;
}

bool C_ParticleFieldSet::supportsRemoveItem() const
{
    return false;
}

void C_ParticleFieldSet::removeItem(unsigned int) {}

void C_ParticleFieldSet::removeItemRange(unsigned int, unsigned int) {}

std::shared_ptr<RTE::Parameter::C_Tree> C_ParticleFieldSet::GetParameterTree()
{
    return nullptr;
}

bool C_ParticleFieldSet::hasTraces() const
{
    return false;
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> C_ParticleFieldSet::loadTraces() const
{
    return {};
}

QString C_ParticleFieldSet::GetBufferTitle(unsigned int) const
{
    return QString();
}

bool C_ParticleFieldSet::HasExternalDataFiles() const
{
    return false;
}

std::vector<QFileInfo> C_ParticleFieldSet::GetExternalDataFiles() const
{
    return {};
}

std::vector<RangeUnits> C_ParticleFieldSet::getRangeUnits() const
{
    return {};
}

double C_ParticleFieldSet::mapToValue(unsigned int, const RangeUnits&) const
{
    // The set has no range units, so no value belongs to an index.
    return std::numeric_limits<double>::quiet_NaN();
}

unsigned int C_ParticleFieldSet::mapToIndex(double, const RangeUnits&) const
{
    // An empty set has no index to give and throws; any other gives 0, whatever the value.
    RTE_VERIFY(!isEmpty(), QString());
    return 0;
}

} // namespace SetApi
