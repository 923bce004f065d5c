#pragma once

// What the particles module asks of particle fields and their sets in bulk: opening and
// loading, snapshots and times addressed with a check against the field, the copying of
// particles and scalars into the rows of numpy record arrays, and the particles of a custom
// field as its arrays hold them, which a store writes straight from there. The module calls
// these without the interpreter lock; a field read from a set is filled and read by one
// thread at a time, so every call on such a field takes the field object's own mutex.

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/ParticleSnapshot.h"
#include "Tessera/ParticleTrack.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brindle::io {

// Row layouts of the record types of brindle.types.particles (packed, as numpy keeps them).
constexpr std::size_t ParticleRowSize = 16;
constexpr std::size_t ParticleWithTrackRowSize = 24;
constexpr std::size_t ScalarWithTrackRowSize = 12;

// The set keeps the loaded field for as long as it lives.
inline const DataObjects::ParticleField* loadParticleField(SetApi::C_ParticleFieldSet& set)
{
    RTE::DummyActivityControl control;
    return set.LoadParticleField(control, nullptr).get();
}

// The set of the set name, owned by the caller, opened and loaded into `field` as one read of the
// set, the old one or the new one should a store replace it meanwhile: its entries are looked at
// once before and once after.
inline SetApi::C_ParticleFieldSet* openLoadedParticleFieldSet(const QString& name,
                                                              const DataObjects::ParticleField*& field)
{
    return RTE::FileSystem::ReadSetWhole(name, [&] {
               std::unique_ptr<SetApi::C_ParticleFieldSet> set = SetApi::C_ParticleFieldSet::Open(name);
               field = loadParticleField(*set);
               return set;
           })
        .release();
}

inline void checkSnapshot(const DataObjects::ParticleField& field, std::uint64_t block, std::uint64_t snapshot)
{
    if (block >= field.BlockCount() || snapshot >= field.SnapshotsPerBlockCount())
        throw std::out_of_range("snapshot " + std::to_string(snapshot) + " of block " + std::to_string(block) +
                                " is outside the field of " + std::to_string(field.BlockCount()) + " blocks of " +
                                std::to_string(field.SnapshotsPerBlockCount()) + " snapshots");
}

// Snapshot g of the field when every block is taken to hold `pulses` snapshots.
inline const DataObjects::ParticleSnapshot* snapshotAt(const DataObjects::ParticleField& field, std::uint64_t g,
                                                       std::uint32_t pulses)
{
    checkSnapshot(field, g / pulses, g % pulses);
    return &field.GetSnapshot(static_cast<unsigned int>(g / pulses), static_cast<unsigned int>(g % pulses));
}

// A snapshot that the field loads on demand from its set is given back once its rows are
// copied out: the arrays hold them then, and the field reads the snapshot again when it is
// asked for next. A field held whole in memory keeps every snapshot.
inline void releaseSnapshot(const DataObjects::ParticleField& field, std::uint64_t g, std::uint32_t pulses)
{
    const DataObjects::ParticleFieldMemoryManager& memory = field.GetParticleFieldMemory();
    if (memory.IsMemoryManagerUsed())
        memory.ClearSnapshot(static_cast<unsigned int>(g / pulses * field.SnapshotsPerBlockCount() + g % pulses));
}

inline double snapshotTime(const DataObjects::ParticleField& field, std::uint32_t block, std::uint32_t snapshot)
{
    checkSnapshot(field, block, snapshot);
    return field.GetSnapshotTime(block, snapshot);
}

// The times of every block's `pulses` snapshots, block after block.
inline void snapshotTimes(const DataObjects::ParticleField& field, std::uint32_t pulses, double* times,
                          std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (std::uint32_t block = 0; block < field.BlockCount(); ++block)
        for (std::uint32_t snapshot = 0; snapshot < pulses; ++snapshot)
            *times++ = snapshotTime(field, block, snapshot);
}

inline const DataObjects::Attributes* blockAttributes(const DataObjects::ParticleField& field, std::uint32_t block)
{
    checkSnapshot(field, block, 0);
    return &field.GetBlockAttributes(block);
}

inline void putParticle(const DataObjects::Particle& p, char* row)
{
    const float values[4] = {p.GetX(), p.GetY(), p.GetZ(), p.GetIntensity()};
    std::memcpy(row, values, sizeof values);
}

// Rows (x, y, z, intensity), or (track id, (x, y, z, intensity)) with tracks.
inline void copyParticles(const DataObjects::ParticleSnapshot& snapshot, bool withTracks, char* rows)
{
    const unsigned int n = snapshot.GetParticleCount();
    for (unsigned int i = 0; i < n; ++i) {
        const DataObjects::Particle& p = snapshot.GetParticle(i);
        if (withTracks) {
            const std::uint64_t id = p.GetTrackId();
            std::memcpy(rows, &id, sizeof id);
            putParticle(p, rows + sizeof id);
            rows += ParticleWithTrackRowSize;
        } else {
            putParticle(p, rows);
            rows += ParticleRowSize;
        }
    }
}

// One scalar of a snapshot, read from the snapshot's column once GetScalar has accepted the
// scalar index; a particle past the column still goes through GetScalar, which refuses it.
class ScalarColumn
{
public:
    explicit ScalarColumn(unsigned int index) : m_index(index) {}

    float at(const DataObjects::ParticleSnapshot& snapshot, unsigned int particle)
    {
        if (particle < m_size)
            return m_values[particle];
        const float value = snapshot.GetScalar(particle, m_index);
        const std::vector<float>& column = snapshot.dataScalars(m_index);
        m_values = column.data();
        m_size = column.size();
        return value;
    }

private:
    unsigned int m_index;
    const float* m_values = nullptr;
    std::size_t m_size = 0;
};

// The values of one scalar, or rows (track id, value) with tracks. The snapshot checks the
// scalar index.
inline void copyScalar(const DataObjects::ParticleSnapshot& snapshot, unsigned int scalar, bool withTracks,
                       char* rows)
{
    const unsigned int n = snapshot.GetParticleCount();
    ScalarColumn column(scalar);
    for (unsigned int i = 0; i < n; ++i) {
        const float value = column.at(snapshot, i);
        if (withTracks) {
            const std::uint64_t id = snapshot.GetParticle(i).GetTrackId();
            std::memcpy(rows, &id, sizeof id);
            std::memcpy(rows + sizeof id, &value, sizeof value);
            rows += ScalarWithTrackRowSize;
        } else {
            std::memcpy(rows, &value, sizeof value);
            rows += sizeof value;
        }
    }
}

// The rows that one decoded snapshot is copied into: its particles and, per scalar, the
// field's index of the scalar and its values.
struct SnapshotRows
{
    char* particles = nullptr;
    std::vector<std::pair<unsigned int, char*>> scalars;

    void addScalar(unsigned int index, char* valueRows) { scalars.emplace_back(index, valueRows); }
};

// The particle count of snapshot g, which is loaded for the copy that follows.
inline unsigned int snapshotParticleCount(const DataObjects::ParticleField& field, std::uint64_t g,
                                          std::uint32_t pulses, std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    return snapshotAt(field, g, pulses)->GetParticleCount();
}

// Snapshot g into rows made for `count` particles; then the snapshot is given back. Between
// the count and the copy the field may have let the snapshot go and read it again: should it
// hold another count now (its files replaced meanwhile), nothing is copied.
inline void copySnapshot(const DataObjects::ParticleField& field, std::uint64_t g, std::uint32_t pulses,
                         bool withTracks, unsigned int count, const SnapshotRows& rows, std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    const DataObjects::ParticleSnapshot& snapshot = *snapshotAt(field, g, pulses);
    if (snapshot.GetParticleCount() != count)
        throw std::runtime_error("snapshot " + std::to_string(g) + " holds " +
                                 std::to_string(snapshot.GetParticleCount()) + " particles, " +
                                 std::to_string(count) + " when it was counted");
    copyParticles(snapshot, withTracks, rows.particles);
    for (const auto& [index, valueRows] : rows.scalars)
        copyScalar(snapshot, index, withTracks, valueRows);
    releaseSnapshot(field, g, pulses);
}

// Rows of the tracks in the order of `infos`: particle rows and, per scalar, the value rows of
// every track. A track's row k belongs to snapshot first + k; a particle that the set puts
// outside its track's rows is refused, never written.
struct TrackRows
{
    std::vector<char*> particles;
    std::vector<std::vector<char*>> scalars;  // [scalar][track]
    std::vector<unsigned int> scalarIndices;  // the field's index of each scalar

    void add(char* particleRows) { particles.push_back(particleRows); }
    void addScalar(std::size_t scalar, unsigned int index, char* valueRows)
    {
        if (scalars.size() <= scalar) {
            scalars.resize(scalar + 1);
            scalarIndices.resize(scalar + 1);
        }
        scalarIndices[scalar] = index;
        scalars[scalar].push_back(valueRows);
    }
};

// The columns of the snapshot's scalars in the order of `rows`.
inline std::vector<ScalarColumn> scalarColumns(const TrackRows& rows)
{
    return std::vector<ScalarColumn>(rows.scalarIndices.begin(), rows.scalarIndices.end());
}

inline void placeParticle(const DataObjects::ParticleSnapshot& snapshot, std::vector<ScalarColumn>& columns,
                          unsigned int j, std::uint64_t k, std::uint64_t track, const TrackRows& rows)
{
    putParticle(snapshot.GetParticle(j), rows.particles[track] + k * ParticleRowSize);
    for (std::size_t s = 0; s < rows.scalars.size(); ++s) {
        const float value = columns[s].at(snapshot, j);
        std::memcpy(rows.scalars[s][track] + k * sizeof value, &value, sizeof value);
    }
}

// Every track in one pass over the snapshots, each given back to a field loaded on demand once
// its particles are placed.
inline void fillTracks(const DataObjects::ParticleField& field, std::uint32_t pulses, std::uint32_t blocks,
                       const std::vector<DataObjects::ParticleTrackInfo>& infos, const TrackRows& rows,
                       std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    const std::uint64_t count = std::uint64_t(blocks) * pulses;
    for (std::uint64_t g = 0; g < count; ++g) {
        const DataObjects::ParticleSnapshot& snapshot = *snapshotAt(field, g, pulses);
        const unsigned int n = snapshot.GetParticleCount();
        std::vector<ScalarColumn> columns = scalarColumns(rows);
        for (unsigned int j = 0; j < n; ++j) {
            const std::uint64_t track = snapshot.GetParticle(j).GetTrackId();
            if (track == DataObjects::Particle::InvalidTrackId)
                continue;
            if (track >= infos.size())
                throw std::out_of_range("particle " + std::to_string(j) + " of snapshot " + std::to_string(g) +
                                        " names track " + std::to_string(track) + " of " +
                                        std::to_string(infos.size()));
            const DataObjects::ParticleTrackInfo& info = infos[track];
            if (g < info.firstSnapshotIndex || g - info.firstSnapshotIndex >= info.particleCount)
                throw std::out_of_range("particle " + std::to_string(j) + " of snapshot " + std::to_string(g) +
                                        " lies outside the snapshots of track " + std::to_string(track));
            placeParticle(snapshot, columns, j, g - info.firstSnapshotIndex, track, rows);
        }
        releaseSnapshot(field, g, pulses);
    }
}

// One track: in each snapshot of its run the first particle that carries its id. The snapshots
// stay loaded, as the next track asked for most likely runs through them too.
inline void fillSingleTrack(const DataObjects::ParticleField& field, std::uint32_t pulses, std::uint64_t track,
                            const DataObjects::ParticleTrackInfo& info, const TrackRows& rows, std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (std::uint64_t k = 0; k < info.particleCount; ++k) {
        const DataObjects::ParticleSnapshot& snapshot = *snapshotAt(field, info.firstSnapshotIndex + k, pulses);
        const unsigned int n = snapshot.GetParticleCount();
        std::vector<ScalarColumn> columns = scalarColumns(rows);
        for (unsigned int j = 0; j < n; ++j)
            if (snapshot.GetParticle(j).GetTrackId() == track) {
                placeParticle(snapshot, columns, j, k, 0, rows);
                break;
            }
    }
}

// A field read from a set, stored as the set at `path`, which the caller named `given`: a failure
// names the set and its folder as given.
inline void storeLoadedField(const QString& path, const QString& given, const DataObjects::ParticleField& field,
                             const DataObjects::Attributes& added, std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    try {
        SetApi::C_ParticleFieldSet::Store(path, field, 0, added);
    } catch (...) {
        RTE::FileSystem::NameGivenPathInFailure(path, given);
        throw;
    }
}

// A custom field stored with the particles of `particles`, as storeLoadedField stores a field read.
inline void storeGivenParticles(const QString& path, const QString& given, const DataObjects::ParticleField& field,
                                SetApi::I_StoredParticles& particles, const DataObjects::Attributes& added)
{
    try {
        SetApi::C_ParticleFieldSet::Store(path, field, particles, added);
    } catch (...) {
        RTE::FileSystem::NameGivenPathInFailure(path, given);
        throw;
    }
}

// The box around the positions given so far. A position with a NaN or infinite coordinate has
// no place in it: such a position is refused instead, and the box stays as it was.
struct Extent
{
    double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity()};

    // False for a non-finite position.
    bool widen(double x, double y, double z)
    {
        const double point[3] = {x, y, z};
        for (const double value : point)
            if (!std::isfinite(value))
                return false;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], point[a]);
            high[a] = std::max(high[a], point[a]);
        }
        return true;
    }

    bool empty() const { return low[0] > high[0]; }
};

// A particle's record in a snapshot data file (DataObjects::Particle as it lies in memory).
constexpr std::size_t ParticleRecordSize = 32;
static_assert(std::endian::native == std::endian::little, "particle records are written as they lie in memory");

inline void putRecord(char* record, std::uint64_t track, const float* position, std::uint32_t previous,
                      std::uint32_t next)
{
    std::memcpy(record, &track, sizeof track);
    std::memcpy(record + 8, position, 4 * sizeof(float));
    std::memcpy(record + 24, &previous, sizeof previous);
    std::memcpy(record + 28, &next, sizeof next);
}

// The particles of a run where an array holds them: x, y, z and intensity of row r are the floats
// of the machine's byte order at base + r * rowStride + columns[c], of 32 bits, or of 64 (wide),
// which are rounded to 32 as they are read.
struct GivenRows
{
    const char* base = nullptr;
    std::ptrdiff_t rowStride = 4 * sizeof(float);
    std::ptrdiff_t columns[4] = {0, 4, 8, 12};
    std::size_t count = 0;
    bool wide = false;

    // Whether each row holds x, y, z and intensity one after the other as 32-bit floats.
    bool packed() const
    {
        return !wide && columns[0] == 0 && columns[1] == 4 && columns[2] == 8 && columns[3] == 12;
    }

    // x, y, z and intensity of row r.
    void row(std::size_t r, float* values) const
    {
        const char* at = base + std::ptrdiff_t(r) * rowStride;
        if (packed()) {
            std::memcpy(values, at, 4 * sizeof(float));
            return;
        }
        // All four are read before any is stored: a store through `values` between the reads
        // holds each next read back until it is done.
        float read[4];
        if (wide)
            for (int c = 0; c < 4; ++c)
                read[c] = narrowed(at + columns[c]);
        else
            for (int c = 0; c < 4; ++c)
                read[c] = given(at + columns[c]);
        std::memcpy(values, read, sizeof read);
    }

    static float given(const char* at)
    {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    static float narrowed(const char* at)
    {
        double value;
        std::memcpy(&value, at, sizeof value);
        return static_cast<float>(value);
    }
};

// One value per row of a run: the float of the machine's byte order at base + r * stride, of 32
// bits, or of 64 (wide), rounded to 32.
struct GivenColumn
{
    const char* base = nullptr;
    std::ptrdiff_t stride = sizeof(float);
    bool wide = false;

    float at(std::size_t r) const
    {
        const char* value = base + std::ptrdiff_t(r) * stride;
        return wide ? GivenRows::narrowed(value) : GivenRows::given(value);
    }

    // Whether the values lie one after the other as the file holds them.
    bool inPlace() const { return !wide && stride == sizeof(float); }
};

// The rows of a run that were given one by one, taken into memory of the runs' own.
struct StagedRows
{
    std::vector<float> particles;  // x, y, z, intensity of each
    std::vector<std::vector<float>> values;  // [scalar][particle]

    void add(float x, float y, float z, float intensity)
    {
        particles.insert(particles.end(), {x, y, z, intensity});
    }
};

// x, y, z and intensity of a particle, taken in one step.
typedef float Row __attribute__((vector_size(4 * sizeof(float))));

// The particle, in its run (the run's place and first snapshot), with a non-finite position, and
// that position.
struct Refusal
{
    std::size_t run = 0;
    std::uint64_t first = 0;
    std::size_t particle = 0;
    float position[3] = {};
};

// Runs of particles, each with one column per scalar, that a store writes in place of a field's
// own; the arrays they lie in are held by the caller until the store is done.
class GivenRuns : public SetApi::I_StoredParticles
{
public:
    GivenRuns(std::size_t scalarCount, std::uint64_t snapshotCount)
        : m_scalarCount(scalarCount), m_snapshotCount(snapshotCount)
    {
    }

    // A run whose first particle lies in snapshot `first`, with a column per scalar.
    void add(std::uint64_t first, const GivenRows& rows, const std::vector<GivenColumn>& columns)
    {
        if (columns.size() != m_scalarCount)
            throw std::invalid_argument("a run of particles has " + std::to_string(columns.size()) +
                                        " scalar columns for " + std::to_string(m_scalarCount) + " scalars");
        if (first >= m_snapshotCount || snapshotsOf(rows) > m_snapshotCount - first)
            throw std::out_of_range("a run of " + std::to_string(rows.count) + " particles from snapshot " +
                                    std::to_string(first) + " runs past the field's " +
                                    std::to_string(m_snapshotCount) + " snapshots");
        m_runs.push_back({first, rows});
        m_columns.insert(m_columns.end(), columns.begin(), columns.end());
    }

    // Memory for rows given one by one, held as long as the runs.
    StagedRows& stage()
    {
        StagedRows& staged = m_staged.emplace_back();
        staged.values.resize(m_scalarCount);
        return staged;
    }

    // The staged rows as a run.
    void addStaged(std::uint64_t first, const StagedRows& staged)
    {
        GivenRows rows;
        rows.base = reinterpret_cast<const char*>(staged.particles.data());
        rows.count = staged.particles.size() / 4;
        std::vector<GivenColumn> columns;
        for (const std::vector<float>& values : staged.values)
            columns.push_back({reinterpret_cast<const char*>(values.data()), sizeof(float)});
        add(first, rows, columns);
    }

    std::uint64_t particleCount() const override
    {
        std::uint64_t count = 0;
        for (const Run& run : m_runs)
            count += run.rows.count;
        return count;
    }

    // The positions of the runs added since the last call widen the extent, run after run; false,
    // with `refused` naming it, at the first non-finite one.
    bool widen(Extent& extent, Refusal& refused)
    {
        for (std::size_t& r = m_widened; r < m_runs.size(); ++r) {
            const GivenRows& rows = m_runs[r].rows;
            constexpr float Infinity = std::numeric_limits<float>::infinity();
            Row low = {Infinity, Infinity, Infinity, Infinity};
            Row high = -low;
            // A NaN or an infinity makes the sum of the differences of each coordinate with itself NaN.
            Row unfinite = {0, 0, 0, 0};
            for (std::size_t i = 0; i < rows.count; ++i) {
                float given[4];
                rows.row(i, given);
                Row p;
                std::memcpy(&p, given, sizeof p);
                unfinite += p - p;
                low = p < low ? p : low;
                high = p > high ? p : high;
            }
            if (unfinite[0] != 0 || unfinite[1] != 0 || unfinite[2] != 0)
                for (std::size_t i = 0; i < rows.count; ++i) {
                    float p[4];
                    rows.row(i, p);
                    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) {
                        refused.run = r;
                        refused.first = m_runs[r].first;
                        refused.particle = i;
                        std::copy(p, p + 3, refused.position);
                        return false;
                    }
                }
            if (rows.count != 0) {
                extent.widen(low[0], low[1], low[2]);
                extent.widen(high[0], high[1], high[2]);
            }
        }
        return true;
    }

protected:
    struct Run
    {
        std::uint64_t first;
        GivenRows rows;
    };

    // The number of snapshots that a run's particles take.
    virtual std::uint64_t snapshotsOf(const GivenRows& rows) const = 0;

    const GivenColumn& column(std::size_t run, unsigned int scalar) const
    {
        return m_columns[run * m_scalarCount + scalar];
    }

    std::size_t m_scalarCount;
    std::uint64_t m_snapshotCount;
    std::vector<Run> m_runs;
    std::vector<GivenColumn> m_columns;  // [run * scalar count + scalar]
    std::deque<StagedRows> m_staged;
    std::size_t m_widened = 0;
};

// Runs that are tracks, track j the j-th run: in each snapshot their particles lie in the order of
// the tracks, each linked to its track's particles in the snapshots before and after it. Gathering
// a snapshot also lays out the next one: the tracks that go on, merged in track order with those
// that start there.
class GivenTracks : public GivenRuns
{
public:
    using GivenRuns::GivenRuns;

    unsigned int nextSnapshot(std::uint64_t index) override
    {
        if (index != m_snapshot + 1 || index >= m_snapshotCount || m_gathered != m_current.size())
            throw std::logic_error("snapshot " + std::to_string(index) + " of tracks asked for after " +
                                   std::to_string(m_gathered) + " particles of snapshot " + std::to_string(m_snapshot));
        if (index == 0) {
            start();
            startNext(0);
        }
        // The tracks that start in this snapshot after the last that went on into it.
        while (m_start != m_startsEnd)
            takeStart();
        m_current.swap(m_next);
        m_snapshot = index;
        m_gathered = 0;
        startNext(index + 1);
        return static_cast<unsigned int>(m_current.size());
    }

    const char* scalarsInPlace(unsigned int) const override { return nullptr; }

    void gather(unsigned int first, unsigned int count, char* records, float* values) override
    {
        if (first != m_gathered || count > m_current.size() - first)
            throw std::logic_error("particles " + std::to_string(first) + " to " + std::to_string(first + count) +
                                   " of snapshot " + std::to_string(m_snapshot) + " gathered out of turn");
        for (unsigned int j = first; j < first + count; ++j, records += ParticleRecordSize) {
            if (j + Ahead < m_current.size())
                fetch(m_current[j + Ahead].track);
            const Member member = m_current[j];
            while (m_start != m_startsEnd && *m_start < member.track)
                takeStart();
            std::uint32_t next = NoIndex;
            if (member.end > m_snapshot + 1)
                next = place({member.track, j, member.end});
            const Cursor& cursor = m_cursors[member.track];
            const std::uint64_t k = m_snapshot - cursor.first;
            float p[4];
            if (m_packed)
                std::memcpy(p, cursor.base + std::ptrdiff_t(k) * cursor.rowStride, sizeof p);
            else
                m_runs[member.track].rows.row(k, p);
            putRecord(records, member.track, p, member.previous, next);
            for (std::size_t s = 0; s < m_scalarCount; ++s)
                values[s * count + (j - first)] = column(member.track, static_cast<unsigned int>(s)).at(k);
        }
        m_gathered += count;
    }

    std::vector<DataObjects::ParticleTrackInfo> trackInfo() const override
    {
        std::vector<DataObjects::ParticleTrackInfo> infos;
        infos.reserve(m_runs.size());
        for (std::size_t t = 0; t < m_runs.size(); ++t)
            infos.emplace_back(static_cast<std::uint32_t>(m_runs[t].first),
                               t < m_firstIndices.size() ? m_firstIndices[t] : NoIndex,
                               static_cast<std::uint32_t>(m_runs[t].rows.count));
        return infos;
    }

private:
    static constexpr std::uint32_t NoIndex = DataObjects::Particle::InvalidParticleIndex;
    // Members this far ahead have their rows fetched while the gathering goes on.
    static constexpr unsigned int Ahead = 32;

    // A track's particle in a snapshot: its track, its place in the snapshot before, and the
    // snapshot after the track's last.
    struct Member
    {
        std::uint64_t track;
        std::uint32_t previous;
        std::uint32_t end;
    };

    // What the gathering reads of a track: where its rows begin and lie apart, its first snapshot
    // and its particle count.
    struct Cursor
    {
        const char* base;
        std::ptrdiff_t rowStride;
        std::uint64_t first;
        std::uint64_t count;
    };

    std::uint64_t snapshotsOf(const GivenRows& rows) const override { return rows.count; }

    // The tracks by their first snapshot, each snapshot's in the order of the tracks.
    void start()
    {
        m_startsAt.assign(m_snapshotCount + 1, 0);
        m_cursors.clear();
        m_cursors.reserve(m_runs.size());
        m_packed = true;
        for (const Run& run : m_runs) {
            if (run.rows.count != 0)
                ++m_startsAt[run.first + 1];
            m_cursors.push_back({run.rows.base, run.rows.rowStride, run.first, run.rows.count});
            m_packed = m_packed && run.rows.packed();
        }
        for (std::uint64_t g = 0; g < m_snapshotCount; ++g)
            m_startsAt[g + 1] += m_startsAt[g];
        m_starts.resize(m_startsAt[m_snapshotCount]);
        std::vector<std::size_t> filled(m_startsAt.begin(), m_startsAt.end() - 1);
        for (std::size_t t = 0; t < m_runs.size(); ++t)
            if (m_runs[t].rows.count != 0)
                m_starts[filled[m_runs[t].first]++] = t;
        m_firstIndices.assign(m_runs.size(), NoIndex);
    }

    // The layout of snapshot g begins, empty, with the tracks that start there still to take.
    void startNext(std::uint64_t g)
    {
        m_next.clear();
        m_nextSnapshot = g;
        const bool inField = g < m_snapshotCount;
        m_start = m_starts.data() + (inField ? m_startsAt[g] : 0);
        m_startsEnd = inField ? m_starts.data() + m_startsAt[g + 1] : m_start;
    }

    void takeStart()
    {
        const std::size_t track = *m_start++;
        m_firstIndices[track] = place({track, NoIndex, static_cast<std::uint32_t>(m_nextSnapshot + m_cursors[track].count)});
    }

    // The member's place in the next snapshot.
    std::uint32_t place(const Member& member)
    {
        if (m_next.size() >= NoIndex)
            throw std::length_error("snapshot " + std::to_string(m_nextSnapshot) + " would hold more than " +
                                    std::to_string(NoIndex) + " particles");
        m_next.push_back(member);
        return static_cast<std::uint32_t>(m_next.size() - 1);
    }

    // Asks for the track's row and values of the snapshot ahead of their use: each lies apart from
    // the others, where the processor does not foresee it.
    void fetch(std::uint64_t track) const
    {
        const Cursor& cursor = m_cursors[track];
        const std::ptrdiff_t k = std::ptrdiff_t(m_snapshot - cursor.first);
        __builtin_prefetch(cursor.base + k * cursor.rowStride);
        for (std::size_t s = 0; s < m_scalarCount; ++s) {
            const GivenColumn& values = column(track, static_cast<unsigned int>(s));
            __builtin_prefetch(values.base + k * values.stride);
        }
    }

    std::uint64_t m_snapshot = std::uint64_t(-1);
    std::size_t m_gathered = 0;
    std::vector<Cursor> m_cursors;  // [track]
    // Whether every track's rows hold x, y, z and intensity one after the other.
    bool m_packed = true;
    std::vector<std::size_t> m_startsAt;  // [g]: where the tracks starting at g begin in m_starts
    std::vector<std::size_t> m_starts;
    std::vector<std::uint32_t> m_firstIndices;
    std::vector<Member> m_current;  // the particles of the snapshot
    std::vector<Member> m_next;     // those of the next one laid out so far
    std::uint64_t m_nextSnapshot = 0;
    const std::size_t* m_start = nullptr;  // the next track to start in it
    const std::size_t* m_startsEnd = nullptr;
};

// Runs that are snapshots, each the particles of one snapshot without track, given in any order.
class GivenSnapshots : public GivenRuns
{
public:
    using GivenRuns::GivenRuns;

    unsigned int nextSnapshot(std::uint64_t index) override
    {
        if (index == 0) {
            m_runOf.assign(m_snapshotCount, NoRun);
            for (std::size_t r = 0; r < m_runs.size(); ++r) {
                if (m_runOf[m_runs[r].first] != NoRun)
                    throw std::invalid_argument("snapshot " + std::to_string(m_runs[r].first) + " is given twice");
                m_runOf[m_runs[r].first] = r;
            }
        }
        m_run = index < m_runOf.size() ? m_runOf[index] : NoRun;
        const std::size_t count = m_run == NoRun ? 0 : m_runs[m_run].rows.count;
        if (count > DataObjects::Particle::InvalidParticleIndex)
            throw std::length_error("snapshot " + std::to_string(index) + " would hold " + std::to_string(count) +
                                    " particles");
        return static_cast<unsigned int>(count);
    }

    const char* scalarsInPlace(unsigned int scalar) const override
    {
        if (m_run == NoRun)
            return nullptr;
        const GivenColumn& values = column(m_run, scalar);
        return values.inPlace() ? values.base : nullptr;
    }

    void gather(unsigned int first, unsigned int count, char* records, float* values) override
    {
        if (count == 0)
            return;
        const GivenRows& rows = m_runs[m_run].rows;
        for (unsigned int j = first; j < first + count; ++j, records += ParticleRecordSize) {
            float p[4];
            rows.row(j, p);
            putRecord(records, DataObjects::Particle::InvalidTrackId, p, DataObjects::Particle::InvalidParticleIndex,
                      DataObjects::Particle::InvalidParticleIndex);
        }
        for (unsigned int s = 0; s < m_scalarCount; ++s) {
            const GivenColumn& given = column(m_run, s);
            if (given.inPlace())
                values += count;
            else
                for (unsigned int j = first; j < first + count; ++j)
                    *values++ = given.at(j);
        }
    }

    std::vector<DataObjects::ParticleTrackInfo> trackInfo() const override { return {}; }

private:
    std::uint64_t snapshotsOf(const GivenRows&) const override { return 1; }

    static constexpr std::size_t NoRun = std::size_t(-1);
    std::vector<std::size_t> m_runOf;
    std::size_t m_run = NoRun;
};

} // namespace brindle::io
