#pragma once

#include "Tessera/AttributesContainer.h"

#include "Keel/BoundingBoxT.h"
#include "Keel/Point3T.h"
#include "Trellis/LinearScale.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The older particle model, kept for particle-field sets of the older form: a fixed series
// of snapshots at equal time steps, and tracks that list their particle in each snapshot
// they cross.
namespace DataObjects {

// One particle; it counts as 24 bytes in memory estimates.
class ParticleV1
{
public:
    static constexpr std::uint64_t SizeInBytes = 24;

    ParticleV1() = default;
    ParticleV1(std::uint64_t trackIndex, const Math::Point3T<float>& position, float intensity);
    ParticleV1(std::uint64_t trackIndex, float x, float y, float z, float intensity);

    // A NaN intensity is never equal.
    bool operator==(const ParticleV1& other) const;
    bool operator!=(const ParticleV1& other) const { return !(*this == other); }

    std::uint64_t GetTrackIndex() const { return m_trackIndex; }
    const Math::Point3T<float>& GetPosition() const { return m_position; }
    float GetX() const { return m_position.x; }
    float GetY() const { return m_position.y; }
    float GetZ() const { return m_position.z; }
    float GetIntensity() const { return m_intensity; }
    void SetPosition(const Math::Point3T<float>& position) { m_position = position; }
    void SetPosition(float x, float y, float z) { m_position = Math::Point3T<float>(x, y, z); }
    void SetIntensity(float intensity) { m_intensity = intensity; }

private:
    std::uint64_t m_trackIndex = 0;
    Math::Point3T<float> m_position{0.0f, 0.0f, 0.0f};
    float m_intensity = 0.0f;
};

class ParticleSnapshotV1
{
public:
    explicit ParticleSnapshotV1(unsigned int snapshotIndex = 0, double timeSeconds = 0.0);

    unsigned int GetSnapshotIndex() const { return m_snapshotIndex; }
    double GetTimeSeconds() const { return m_timeSeconds; }
    std::size_t GetParticleCount() const { return m_particles.size(); }
    const std::vector<ParticleV1>& GetParticles() const { return m_particles; }
    // For loaders and the field, which fill and empty the snapshot.
    std::vector<ParticleV1>& Particles() { return m_particles; }
    std::uint64_t GetSizeOfData() const { return m_particles.size() * ParticleV1::SizeInBytes; }

private:
    std::vector<ParticleV1> m_particles;
    unsigned int m_snapshotIndex;
    double m_timeSeconds;
};

// Entry k is the track's particle in snapshot first + k; the bounds enclose its positions.
class ParticleTrackV1
{
public:
    explicit ParticleTrackV1(unsigned int firstSnapshotIndex = 0, std::uint64_t trackIndex = 0);

    bool operator==(const ParticleTrackV1& other) const;
    bool operator!=(const ParticleTrackV1& other) const { return !(*this == other); }

    void AppendIndexForNextSnapshot(unsigned int particleIndex) { m_particleIndices.push_back(particleIndex); }
    // NaN coordinates change nothing.
    void AddPositionToBounds(const Math::Point3T<float>& position);
    void SetBounds(const Math::BoundingBoxT<float>& box) { m_bounds = box; }
    const Math::BoundingBoxT<float>& GetBounds() const { return m_bounds; }

    unsigned int GetFirstSnapshotIndex() const { return m_firstSnapshotIndex; }
    std::uint64_t GetTrackIndex() const { return m_trackIndex; }
    unsigned int GetNumberOfParticles() const { return static_cast<unsigned int>(m_particleIndices.size()); }
    const std::vector<unsigned int>& GetListOfPositionsInSnapshots() const { return m_particleIndices; }
    // In 32-bit arithmetic: first - 1 for a track without particles.
    unsigned int GetLastSnapshotIndex() const { return m_firstSnapshotIndex + GetNumberOfParticles() - 1u; }
    unsigned int GetSnapshotIndex(unsigned int k) const { return m_firstSnapshotIndex + k; }
    // Not checked against the track's snapshots.
    unsigned int GetParticleIndexInSnapshot(unsigned int snapshot) const
    {
        return m_particleIndices[snapshot - m_firstSnapshotIndex];
    }

private:
    unsigned int m_firstSnapshotIndex;
    std::uint64_t m_trackIndex;
    std::vector<unsigned int> m_particleIndices;
    Math::BoundingBoxT<float> m_bounds;
};

// The field: snapshots i = 0 .. count - 1 at i x time step + first time, loaded lazily
// through a loader when one is installed. Snapshot, track and particle positions are
// checked: a position past what is held throws RTE::VerificationFailed. Not copyable;
// handed around by pointer. Only the refresh of the particle bounds is guarded.
class ParticleFieldManagerV1
{
public:
    using ParticleRefs = std::vector<std::reference_wrapper<const ParticleV1>>;
    using SnapshotLoader = std::function<void(ParticleSnapshotV1&, unsigned int)>;

    ParticleFieldManagerV1(unsigned int snapshotCount, double timeStepS, double firstTimeS);
    ParticleFieldManagerV1(const ParticleFieldManagerV1&) = delete;
    ParticleFieldManagerV1& operator=(const ParticleFieldManagerV1&) = delete;
    ~ParticleFieldManagerV1();

    unsigned int SnapshotCount() const { return static_cast<unsigned int>(m_snapshots.size()); }
    std::uint64_t TrackCount() const { return m_tracks.size(); }
    double GetTimeStepS() const { return m_timeStepS; }
    double GetTimeT0() const { return m_firstTimeS; }

    // Loaded first when a loader is installed and it was not loaded yet.
    const ParticleSnapshotV1& GetSnapshot(unsigned int index) const;
    ParticleSnapshotV1& GetDirectSnapshotAccess(unsigned int index);
    const ParticleTrackV1& GetTrack(std::uint64_t index) const;
    ParticleTrackV1& GetDirectTrackAccess(std::uint64_t index);

    // The new track's index is the track count before; the reference lasts until the next track.
    ParticleTrackV1& CreateNewTrack(unsigned int firstSnapshot);
    // Into the snapshot after the track's last one (its first, for a track without particles).
    void AppendParticleToTrack(ParticleTrackV1& track, const Math::Point3T<float>& position, float intensity);
    void AppendParticleToTrack(ParticleTrackV1& track, float x, float y, float z, float intensity);

    // The track's particle in snapshot first + k.
    const ParticleV1& GetParticle(const ParticleTrackV1& track, unsigned int k) const;
    ParticleRefs GetParticles(const ParticleTrackV1& track) const;
    // Restricted to the snapshots start .. end of the track.
    ParticleRefs GetParticlesForSnapshotRange(const ParticleTrackV1& track, unsigned int start,
                                              unsigned int end) const;
    // Loads every snapshot that is not loaded yet.
    std::uint64_t ParticleCount() const;

    // The box around the bounds of all tracks, recomputed after particles were appended.
    const Math::BoundingBoxT<float>& GetParticleBounds() const;
    void SetVolumeBounds(const Math::BoundingBoxT<float>& box) { m_volumeBounds = box; }
    const Math::BoundingBoxT<float>& GetVolumeBounds() const { return m_volumeBounds; }

    void Clear();
    void ClearSnapshots();
    // Empties the snapshot; it keeps its index, time and load state, so a loaded snapshot
    // stays empty and a track read through it fails instead of reading past it.
    void ClearSnapshot(unsigned int index) const;
    void ClearTracks();
    void ReserveMemoryInSnapshots(std::size_t particleCount);
    void ReserveMemoryForTracks(std::size_t trackCount);

    void SetScaleX(const Mv::LinearScale& scale) { m_scaleX.set(scale); }
    void SetScaleY(const Mv::LinearScale& scale) { m_scaleY.set(scale); }
    void SetScaleZ(const Mv::LinearScale& scale) { m_scaleZ.set(scale); }
    void SetScaleI(const Mv::LinearScale& scale) { m_scaleI.set(scale); }
    const Mv::LinearScale& GetScaleX() const { return m_scaleX; }
    const Mv::LinearScale& GetScaleY() const { return m_scaleY; }
    const Mv::LinearScale& GetScaleZ() const { return m_scaleZ; }
    const Mv::LinearScale& GetScaleI() const { return m_scaleI; }

    AttributesContainer& Attributes() { return m_attributes; }
    const AttributesContainer& GetAttributes() const { return m_attributes; }

    // particleCounts gives each snapshot's count for the memory estimate before it is
    // loaded; it needs one count per snapshot. Snapshots that were loaded stay loaded.
    void SetSnapshotLoader(SnapshotLoader loader, const std::vector<unsigned int>& particleCounts);
    std::uint64_t GetUsedMemoryForSnapshots() const;
    // The largest size of up to n consecutive snapshots, from the load records where there are.
    std::uint64_t GetMaxMemoryForSnapshotSeries(unsigned int n) const;

private:
    struct LoadRecord
    {
        bool loaded = false;
        std::uint64_t size = 0;
    };

    ParticleSnapshotV1& SnapshotAt(unsigned int index) const;
    void LoadIfNeeded(unsigned int index) const;

    Math::BoundingBoxT<float> m_volumeBounds;
    mutable bool m_particleBoundsStale = true;
    mutable Math::BoundingBoxT<float> m_particleBounds;
    mutable std::mutex m_particleBoundsMutex;
    mutable std::vector<ParticleSnapshotV1> m_snapshots;
    std::vector<ParticleTrackV1> m_tracks;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleZ;
    Mv::LinearScale m_scaleI;
    AttributesContainer m_attributes;
    double m_timeStepS;
    double m_firstTimeS;
    SnapshotLoader m_loader;
    mutable std::vector<LoadRecord> m_loadRecords;
};

// A new field of the snapshots min(a, b) .. max(a, b) with the tracks that cross them;
// both must be below the snapshot count.
std::unique_ptr<ParticleFieldManagerV1> CreateShrinkedParticleField(const ParticleFieldManagerV1& field,
                                                                    unsigned int a, unsigned int b);

} // namespace DataObjects
