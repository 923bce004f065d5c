#pragma once

// What the particles module asks of particle fields and their sets in bulk: opening and
// loading, snapshots and times addressed with a check against the field, and the copying
// of particles and scalars into the rows of numpy record arrays. The module calls these
// without the interpreter lock; a field read from a set is filled and read by one thread
// at a time, so every call on such a field takes the field object's own mutex.

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/ParticleSnapshot.h"
#include "Tessera/ParticleTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// A field read from a set, stored as the set at `path`.
inline void storeLoadedField(const QString& path, const DataObjects::ParticleField& field,
                             const DataObjects::Attributes& added, std::mutex& lock)
{
    const std::lock_guard<std::mutex> guard(lock);
    SetApi::C_ParticleFieldSet::Store(path, field, 0, added);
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

// Particles given as rows (x, y, z, intensity) of 32-bit floats, each scalar as a column of
// count values: appended to a track, or to a snapshot without track.
struct ParticleRows
{
    const char* rows = nullptr;
    std::size_t count = 0;
    std::vector<const float*> scalars;

    void addScalar(const char* column) { scalars.push_back(reinterpret_cast<const float*>(column)); }

    // All the particles, in place of what `into` held; with an extent, their positions widen it.
    // The index of the first particle with a non-finite position, where taking them stops, or
    // the count.
    std::size_t particles(std::vector<DataObjects::Particle>& into, Extent* extent) const
    {
        into.clear();
        into.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            float p[4];
            std::memcpy(p, rows + i * ParticleRowSize, sizeof p);
            if (extent != nullptr && !extent->widen(p[0], p[1], p[2]))
                return i;
            into.emplace_back(p[0], p[1], p[2], p[3]);
        }
        return count;
    }
};

// The run, in the order the runs were added, and the particle in it with a non-finite position.
struct Refusal
{
    std::size_t run = 0;
    std::size_t particle = 0;
};

// Appends of runs of rows that wait until all are known. With an extent, the first run with a
// non-finite position stops them: the field, which then holds the runs before it, is to be
// dropped by the caller. The rows must live until they are appended.
template <class Run>
class Appends
{
public:
    // False, with `refused` naming the position, when the extent refuses a run.
    bool appendTo(DataObjects::ParticleField& field, Extent* extent, Refusal& refused)
    {
        std::vector<DataObjects::Particle> particles;
        for (std::size_t r = 0; r < m_runs.size(); ++r) {
            const std::size_t taken = m_runs[r].rows.particles(particles, extent);
            if (taken != m_runs[r].rows.count) {
                refused = {r, taken};
                m_runs.clear();
                return false;
            }
            m_runs[r].appendTo(field, particles);
        }
        m_runs.clear();
        return true;
    }

protected:
    std::vector<Run> m_runs;
};

struct TrackRun
{
    std::uint64_t track;
    ParticleRows rows;

    void appendTo(DataObjects::ParticleField& field, const std::vector<DataObjects::Particle>& particles) const
    {
        field.AppendParticlesToTrack(track, particles.data(), particles.size(), rows.scalars);
    }
};

// Runs of rows for tracks, appended in the order they were added, one AppendParticlesToTrack
// per run; each snapshot is given room for all the particles it gets first.
class TrackAppends : public Appends<TrackRun>
{
public:
    void add(std::uint64_t track, const ParticleRows& given) { m_runs.push_back({track, given}); }

    bool appendTo(DataObjects::ParticleField& field, Extent* extent, Refusal& refused)
    {
        reserve(field);
        return Appends::appendTo(field, extent, refused);
    }

private:
    void reserve(DataObjects::ParticleField& field) const
    {
        const unsigned int pulses = field.SnapshotsPerBlockCount();
        const std::uint64_t snapshots = std::uint64_t(field.BlockCount()) * pulses;
        // Particles gained per snapshot, as steps up at a run's first snapshot and down after its last.
        std::vector<std::int64_t> gained(snapshots + 1);
        for (const TrackRun& run : m_runs) {
            if (run.track >= field.TrackCount())
                continue;
            const DataObjects::ParticleTrack& track = field.GetTrack(run.track);
            const std::uint64_t first = std::uint64_t(track.GetFirstSnapshotIndex()) + track.GetNumberOfParticles();
            const std::uint64_t end = std::min(first + run.rows.count, snapshots);
            if (first < end) {
                ++gained[first];
                --gained[end];
            }
        }
        std::int64_t count = 0;
        for (std::uint64_t g = 0; g < snapshots; ++g) {
            count += gained[g];
            if (count > 0)
                field.ReserveParticles(static_cast<unsigned int>(g / pulses), static_cast<unsigned int>(g % pulses),
                                       static_cast<std::size_t>(count));
        }
    }
};

struct SnapshotRun
{
    unsigned int block;
    unsigned int snapshot;
    ParticleRows rows;

    void appendTo(DataObjects::ParticleField& field, const std::vector<DataObjects::Particle>& particles) const
    {
        field.AppendParticlesToSnapshot(block, snapshot, particles.data(), particles.size(), rows.scalars);
    }
};

// Rows for snapshots without tracks.
class SnapshotAppends : public Appends<SnapshotRun>
{
public:
    void add(unsigned int block, unsigned int snapshot, const ParticleRows& given)
    {
        m_runs.push_back({block, snapshot, given});
    }
};

} // namespace brindle::io
