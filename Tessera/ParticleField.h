#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/ParticleSnapshot.h"
#include "Tessera/ParticleTrack.h"
#include "Tessera/Variant.h"

#include "Keel/BoundingBoxT.h"
#include "Keel/TimeStamp.h"
#include "Keel/Vector3T.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace RTE {
class I_ActivityControl;
}

namespace DataObjects {

// Particle measurements: blocks x snapshots per block of particle snapshots, the tracks
// that link particles of consecutive snapshots, per-particle scalars with names and
// scales, axis scales, volume bounds and attributes. One snapshot per block with tracks
// is a time-resolved field, two or four a multi-pulse field; without tracks it is an IPR
// field. A snapshot is named by (block, snapshot in block); its global index is
// block x snapshots per block + snapshot. Filled and read by one thread at a time.
class ParticleField : public Variant
{
public:
    using ParticleRefs = std::vector<std::reference_wrapper<const Particle>>;
    using TrackRefs = std::vector<std::reference_wrapper<const ParticleTrack>>;

    struct ScalarInformation
    {
        QString name;
        Mv::LinearScale scale;
    };

    struct SimpleBounds
    {
        double min;
        double max;
    };

    // A block count of 0 gives one block.
    ParticleField(unsigned int blockCount, unsigned int snapshotsPerBlock, unsigned int scalarCount);
    // Snapshot (i, j) at i x block step + start + j x snapshot step seconds.
    ParticleField(unsigned int blockCount, unsigned int snapshotsPerBlock, double blockTimeStep,
                  double snapshotTimeStep, double startTime, unsigned int scalarCount);
    // Snapshot (i, j) at intra-block time j + block start time i seconds.
    ParticleField(const std::vector<double>& blockStartTimes, const std::vector<double>& intraBlockTimes,
                  unsigned int scalarCount);
    ParticleField(const ParticleField&) = delete;
    ParticleField& operator=(const ParticleField&) = delete;
    // Returns the field's share of the process-wide snapshot memory.
    ~ParticleField() override;

    QString getTypeIdentifier() const override;
    GlobalAndFrameAttributes getAllAttributes() const override;
    // Always refused.
    std::unique_ptr<Variant> createCopy() const override;
    GlobalAndFrameAttributes getAllAttributes(unsigned int blockIndex) const;

    unsigned int BlockCount() const { return m_blockCount; }
    unsigned int SnapshotsPerBlockCount() const { return m_snapshotsPerBlock; }
    ParticleSnapshot& GetSnapshot(unsigned int block, unsigned int snapshot);
    const ParticleSnapshot& GetSnapshot(unsigned int block, unsigned int snapshot) const;
    // Never loads. Write access drops the time caches and the particle bounds.
    ParticleSnapshot& GetDirectSnapshotAccess(unsigned int block, unsigned int snapshot);
    const ParticleSnapshot& GetDirectSnapshotAccess(unsigned int block, unsigned int snapshot) const;
    ParticleFieldMemoryManager& GetParticleFieldMemory();
    const ParticleFieldMemoryManager& GetParticleFieldMemory() const { return m_memory; }
    void ActivateMemoryForScalarsAndShapes() const;
    std::uint64_t ParticleCount() const { return m_memory.ParticleCount(); }
    std::vector<unsigned int> ParticleCountPerSnapshot() const { return m_memory.ParticleCountPerSnapshot(); }
    std::uint64_t GetMaxDataSize() const { return m_memory.GetMaxDataSize(); }
    // A new block at the times of block 0 plus the offset in seconds.
    void CreateNewBlock(double offset);
    // Only blocks without data can be removed.
    void RemoveBlocks(unsigned int kept);
    void RemoveFirstBlocks(unsigned int count);

    // The new particle's index in its snapshot; it is stored without a track.
    unsigned int AppendParticleToSnapshot(unsigned int block, unsigned int snapshot, const Particle& particle,
                                          const std::vector<float>& scalars,
                                          std::shared_ptr<I_ParticleShape> shape = nullptr);
    // The particles one after the other, as that many AppendParticleToSnapshot calls without
    // shape add them; scalars holds one column of count values per scalar of the field, or no
    // column for zeros. Refused before anything changes when the snapshot is not in the field or
    // the columns do not match the scalars. Returns the first new particle's index.
    unsigned int AppendParticlesToSnapshot(unsigned int block, unsigned int snapshot, const Particle* particles,
                                           std::size_t count, const std::vector<const float*>& scalars);
    // Continues the particle into the following snapshot, on its track or on a new one;
    // returns the new particle's index there.
    unsigned int AppendParticleToParticle(unsigned int block, unsigned int snapshot, unsigned int particleIndex,
                                          const Particle& particle, const std::vector<float>& scalars,
                                          std::shared_ptr<I_ParticleShape> shape = nullptr);
    // Both return the new particle's position within the track.
    unsigned int AppendParticleToTrack(std::uint64_t trackId, const Particle& particle,
                                       const std::vector<float>& scalars,
                                       std::shared_ptr<I_ParticleShape> shape = nullptr);
    unsigned int AppendParticleToTrack(std::uint64_t trackId, float x, float y, float z, float intensity,
                                       const std::vector<float>& scalars,
                                       std::shared_ptr<I_ParticleShape> shape = nullptr);
    // The particles one after the other, as that many AppendParticleToTrack calls without
    // shape add them; scalars holds one column of count values per scalar of the field, or no
    // column for zeros. Refused before anything changes when the columns do not match the
    // scalars or the last particle would lie past the last snapshot. Returns the first new
    // particle's position within the track.
    unsigned int AppendParticlesToTrack(std::uint64_t trackId, const Particle* particles, std::size_t count,
                                        const std::vector<const float*>& scalars);
    // Room for count more particles in the snapshot, so that appending them allocates once.
    void ReserveParticles(unsigned int block, unsigned int snapshot, std::size_t count);
    unsigned int PrependParticleToTrack(std::uint64_t trackId, const Particle& particle,
                                        const std::vector<float>& scalars,
                                        std::shared_ptr<I_ParticleShape> shape = nullptr);
    unsigned int PrependParticleToTrack(std::uint64_t trackId, float x, float y, float z, float intensity,
                                        const std::vector<float>& scalars,
                                        std::shared_ptr<I_ParticleShape> shape = nullptr);
    std::uint64_t CreateTrack(unsigned int block, unsigned int snapshot);
    std::uint64_t CreateTrackFromParticleList(const std::vector<Particle>& particles, unsigned int block,
                                              unsigned int snapshot);
    // Tracks between the last one and the id are filled with empty tracks of their own ids.
    void SetTrack(std::uint64_t trackId, std::uint32_t firstSnapshotIndex, const std::vector<unsigned int>& particleIndices);
    // Replaces every track; entries after the first are resolved later from the next links.
    void SetTrackInfo(const std::vector<ParticleTrackInfo>& infos, const RTE::I_ActivityControl& activityControl);
    std::vector<ParticleTrackInfo> GetTrackInfo() const;
    std::uint64_t TrackCount() const { return m_tracks.size(); }
    // The placeholder track for InvalidTrackId; other ids must name a track.
    const ParticleTrack& GetTrack(std::uint64_t trackId) const;
    const ParticleTrack& GetTrackForParticle(unsigned int block, unsigned int snapshot, unsigned int particleIndex) const;
    const Particle& GetParticle(unsigned int block, unsigned int snapshot, unsigned int particleIndex) const;
    const Particle& GetParticle(const ParticleTrack& track, unsigned int i) const;
    const Particle& GetParticle(std::uint64_t trackId, unsigned int i) const;

    unsigned int ScalarsCount() const { return static_cast<unsigned int>(m_scalarScales.size()); }
    QString GetScalarName(unsigned int i) const { return m_scalarNames[i]; }
    const std::vector<QString>& GetScalarNames() const { return m_scalarNames; }
    void SetScalarName(unsigned int i, const QString& name) { m_scalarNames[i] = name; }
    const Mv::LinearScale& GetScalarScale(unsigned int i) const { return m_scalarScales[i]; }
    const std::vector<Mv::LinearScale>& GetScalarScales() const { return m_scalarScales; }
    void SetScalarScale(unsigned int i, const Mv::LinearScale& scale) { m_scalarScales[i] = scale; }
    std::optional<unsigned int> getScalarIndex(const QString& name) const;
    bool hasDiameterInformation() const;
    // Distinct non-empty names in scalar order, each with the scale where it first occurs.
    std::vector<ScalarInformation> GetScalarInformation() const;

    const Mv::LinearScale& GetScaleX() const { return m_scaleX; }
    const Mv::LinearScale& GetScaleY() const { return m_scaleY; }
    const Mv::LinearScale& GetScaleZ() const { return m_scaleZ; }
    const Mv::LinearScale& GetScaleI() const { return m_scaleI; }
    void SetScaleX(const Mv::LinearScale& scale) { m_scaleX = scale; }
    void SetScaleY(const Mv::LinearScale& scale) { m_scaleY = scale; }
    void SetScaleZ(const Mv::LinearScale& scale) { m_scaleZ = scale; }
    void SetScaleI(const Mv::LinearScale& scale) { m_scaleI = scale; }
    // The axis factors read as millimetres, in metres.
    Math::Vector3T<double> getScaleFactorMeter() const;

    const Math::BoundingBoxT<double>& GetMeasurementVolumeBounds() const { return m_measurementVolumeBounds; }
    void SetMeasurementVolumeBounds(const Math::BoundingBoxT<double>& box) { m_measurementVolumeBounds = box; }
    const Math::BoundingBoxT<double>& GetCalibrationVolumeBounds() const { return m_calibrationVolumeBounds; }
    void SetCalibrationVolumeBounds(const Math::BoundingBoxT<double>& box) { m_calibrationVolumeBounds = box; }
    // Recomputed over every snapshot after write access was handed out.
    const Math::BoundingBoxT<double>& GetParticleBounds() const;
    SimpleBounds GetIntensityBounds() const;

    const AttributesContainer& GetAttributes() const { return m_attributes; }
    AttributesContainer& Attributes() { return m_attributes; }
    const AttributesContainer& GetBlockAttributes(unsigned int block) const { return m_blockAttributes[block]; }
    AttributesContainer& BlockAttributes(unsigned int block) { return m_blockAttributes[block]; }

    bool isIPR() const;
    bool isTimeResolved() const;
    bool is2Pulse() const;
    bool is4Pulse() const;
    bool isMultiPulse() const;
    bool is3D() const;

    // Times of snapshots. Every time operation reads the stamps as they are in memory.
    void SetSnapshotTime(unsigned int block, unsigned int snapshot, double seconds);
    void SetSnapshotTimeStamp(unsigned int block, unsigned int snapshot, const RTE::TimeStamp& stamp);
    RTE::TimeStamp GetSnapshotTimeStamp(unsigned int block, unsigned int snapshot) const;
    // Seconds from the field's reference: the recording "Timestamp" (global, else of
    // block 0), else the first snapshot of a time-resolved field, else the zero time
    // stamp. A snapshot before the reference gives its seconds since the zero time stamp.
    double GetSnapshotTime(unsigned int block, unsigned int snapshot) const;
    double GetSnapshotRelativeTime(unsigned int block, unsigned int snapshot) const;
    // To the next snapshot; 0 for the last.
    double GetDifferentialTime(unsigned int block, unsigned int snapshot) const;
    const std::vector<double>& GetBlockStartTimes() const;
    const std::vector<std::vector<double>>& GetIntraBlockTimes() const;
    std::vector<double> GetIntraBlockTimesForBlockIndex(unsigned int block) const;
    bool AreAllIntraBlockTimesEqual() const;

    // Queries; they load snapshots as they go. Ranges are (first block, last block,
    // first snapshot in block, last snapshot in block).
    ParticleRefs GetParticles(const ParticleTrack& track) const;
    ParticleRefs GetParticles(const ParticleTrack& track, unsigned int firstBlock, unsigned int lastBlock,
                              unsigned int firstSnapshot, unsigned int lastSnapshot) const;
    ParticleRefs GetParticles(std::uint64_t trackId) const;
    ParticleRefs GetParticles(std::uint64_t trackId, unsigned int firstBlock, unsigned int lastBlock,
                              unsigned int firstSnapshot, unsigned int lastSnapshot) const;
    ParticleRefs GetParticles(unsigned int firstBlock, unsigned int lastBlock, unsigned int firstSnapshot,
                              unsigned int lastSnapshot) const;
    // The particle at entry 0 of each track, as stored.
    ParticleRefs GetParticles(const TrackRefs& tracks) const;
    // Raw values; the scalar is activated first.
    float GetParticleScalar(const ParticleTrack& track, unsigned int i, unsigned int scalarIndex) const;
    float GetParticleScalar(unsigned int block, unsigned int snapshot, unsigned int particleIndex,
                            unsigned int scalarIndex) const;
    // Scaled values; the caller activates the scalar.
    std::vector<float> GetParticleScalars(const ParticleTrack& track, unsigned int scalarIndex,
                                          unsigned int firstBlock, unsigned int lastBlock) const;
    std::vector<float> GetParticleScalars(unsigned int scalarIndex, unsigned int firstBlock, unsigned int lastBlock,
                                          unsigned int firstSnapshot, unsigned int lastSnapshot) const;
    std::vector<float> GetParticleScalarsForIPR(unsigned int scalarIndex, const TrackRefs& tracks) const;
    // Each track once, at its first particle in the clipped range.
    TrackRefs GetTracksFromBlockRange(unsigned int firstBlock, unsigned int lastBlock, unsigned int firstSnapshot,
                                      unsigned int lastSnapshot, bool excludeEarlierStart,
                                      bool excludeLaterEnd) const;
    // One-particle pseudo-tracks, valid until the next call.
    TrackRefs GetIPRTracksFromBlockRange(unsigned int firstBlock, unsigned int lastBlock, unsigned int firstSnapshot,
                                         unsigned int lastSnapshot) const;

private:
    unsigned int GlobalIndex(unsigned int block, unsigned int snapshot) const
    {
        return block * m_snapshotsPerBlock + snapshot;
    }
    unsigned int SnapshotCount() const { return m_memory.RawSnapshotCount(); }
    // The snapshot particles are added to, refused when it is not in the field.
    ParticleSnapshot& SnapshotToFill(unsigned int block, unsigned int snapshot);
    ParticleTrack& TrackToExtend(std::uint64_t trackId);
    // The index of the track's i-th particle, resolved from the links where needed.
    std::uint32_t ResolveParticleIndex(const ParticleTrack& track, unsigned int i) const;
    void GrowParticleBounds(const Math::Point3T<float>& position) const;
    // As each particle's position one after the other.
    void GrowParticleBounds(const Particle* particles, std::size_t count) const;
    void ClearSnapshotTimesCaches() const;
    // The clipped global range of the track queries.
    std::pair<unsigned int, unsigned int> ClippedRange(unsigned int firstBlock, unsigned int lastBlock,
                                                       unsigned int firstSnapshot, unsigned int lastSnapshot) const;
    float Scaled(unsigned int scalarIndex, float raw) const;

    unsigned int m_snapshotsPerBlock;
    unsigned int m_blockCount;
    ParticleFieldMemoryManager m_memory;
    mutable std::vector<double> m_blockStartTimes;
    mutable std::vector<std::vector<double>> m_intraBlockTimes;
    mutable bool m_allIntraBlockTimesEqual = false;
    mutable bool m_recomputeIntraBlockTimesEqual = true;
    std::mutex m_tracksMutex;
    std::vector<ParticleTrack> m_tracks;
    mutable std::vector<ParticleTrack> m_iprTracks;
    const ParticleTrack m_placeholderTrack;
    Math::BoundingBoxT<double> m_measurementVolumeBounds;
    Math::BoundingBoxT<double> m_calibrationVolumeBounds;
    mutable bool m_recomputeParticleBounds = false;
    mutable Math::BoundingBoxT<double> m_particleBounds;
    mutable std::mutex m_particleBoundsMutex;
    mutable std::mutex m_intensityBoundsMutex;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleZ;
    Mv::LinearScale m_scaleI;
    std::vector<Mv::LinearScale> m_scalarScales;
    std::vector<QString> m_scalarNames;
    AttributesContainer m_attributes;
    std::vector<AttributesContainer> m_blockAttributes;
};

} // namespace DataObjects
