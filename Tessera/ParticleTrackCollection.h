#pragma once

#include "Tessera/Particle.h"

#include "Keel/BoundingBoxT.h"
#include "Keel/RangeT.h"
#include "Keel/Vector3T.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DataObjects {

class ParticleField;

// The tracks of one particle field ready to be shown: per kept track its particles, one
// scalar and one radius per particle, its filtered positions and its head particle, with
// copies of the field's scales, a scale for the scalar and the volume bounds. The particle
// references point into the field's snapshots: the collection keeps the field alive, not
// its snapshots in memory.
class ParticleTrackCollection
{
public:
    using ParticleRefs = std::vector<std::reference_wrapper<const Particle>>;

    ParticleTrackCollection(std::shared_ptr<const ParticleField> field, const QString& scalarAlgorithmIdentifier,
                            bool hasTracks);
    ParticleTrackCollection(const ParticleTrackCollection&) = default;
    ParticleTrackCollection(ParticleTrackCollection&&) noexcept = default;
    ParticleTrackCollection& operator=(const ParticleTrackCollection&) = default;
    ParticleTrackCollection& operator=(ParticleTrackCollection&&) = default;
    ~ParticleTrackCollection();

    // Finite scalars widen the scalar range even when no entry is added (no particles).
    // The diameters are kept as radii.
    void AddTrack(std::uint64_t trackId, ParticleRefs&& particles, std::vector<float>&& scalars,
                  std::vector<float>&& diameters, std::vector<Math::Vector3T<double>> filteredPositions,
                  unsigned int headParticleIndex);
    void ReserveTrackEntries(std::size_t count);
    // Keeps the field, the flags, the identifier and the volume bounds.
    void Clear();

    // Entries in the order of addition; positions are not checked.
    std::uint64_t GetTrackID(std::size_t track) const { return m_tracks[track].trackId; }
    const ParticleRefs& GetParticlesForTrack(std::size_t track) const { return m_tracks[track].particles; }
    const std::vector<float>& GetScalarsForTrack(std::size_t track) const { return m_tracks[track].scalars; }
    const std::vector<float>& GetRadiiForTrack(std::size_t track) const { return m_tracks[track].radii; }
    const std::vector<Math::Vector3T<double>>& GetFilteredPositionsForTrack(std::size_t track) const
    {
        return m_tracks[track].filteredPositions;
    }
    unsigned int GetHeadParticleIndex(std::size_t track) const { return m_tracks[track].headParticleIndex; }
    std::size_t ParticleCountForTrack(std::size_t track) const { return m_tracks[track].particles.size(); }

    std::size_t TrackCount() const { return m_tracks.size(); }
    bool HasTracks() const { return m_hasTracks; }
    bool hasDiameterInformation() const { return m_hasDiameter; }
    unsigned int SnapshotsPerBlockCount() const { return m_snapshotsPerBlock; }
    // False for a collection that was moved from.
    bool isTimeResolved() const;

    const Mv::LinearScale& GetScaleX() const { return m_scaleX; }
    const Mv::LinearScale& GetScaleY() const { return m_scaleY; }
    const Mv::LinearScale& GetScaleZ() const { return m_scaleZ; }
    const Mv::LinearScale& GetScaleI() const { return m_scaleI; }
    const Mv::LinearScale& GetScaleScalar() const { return m_scaleScalar; }
    void SetScaleScalar(const Mv::LinearScale& scale) { m_scaleScalar.set(scale); }

    // In the field's raw units.
    const Math::BoundingBoxT<double>& GetVolumeBounds() const { return m_volumeBounds; }
    void SetVolumeBounds(const Math::BoundingBoxT<double>& box) { m_volumeBounds = box; }
    // Through the X, Y and Z scales, each coordinate at single precision, ordered per axis.
    Math::BoundingBoxT<double> GetScaledVolumeBounds() const;

    QString GetScalarAlgorithmIdentifier() const { return m_scalarAlgorithmIdentifier; }
    // Exact and case-sensitive.
    bool IsProcessedBy(const QString& identifier) const { return identifier == m_scalarAlgorithmIdentifier; }

    // The scalar range that a colour map should span when it keeps percentage per cent of the
    // values, cut evenly at both ends from a 512-bin histogram: NaN at both ends for 0 or less
    // and when no value was counted, the full range for 100 or more.
    RTE::RangeT<float> GetScalarRangeWithHistogram(double percentage) const;

private:
    struct TrackEntry
    {
        std::uint64_t trackId;
        ParticleRefs particles;
        std::vector<float> scalars;
        std::vector<float> radii;
        std::vector<Math::Vector3T<double>> filteredPositions;
        unsigned int headParticleIndex;
    };

    void BuildHistogram() const;

    std::shared_ptr<const ParticleField> m_field;
    float m_scalarMinimum;
    float m_scalarMaximum;
    mutable std::vector<unsigned int> m_histogram;
    mutable unsigned int m_histogramCount = 0;
    mutable float m_binWidth = 0.0f;
    std::vector<TrackEntry> m_tracks;
    bool m_hasTracks;
    bool m_hasDiameter;
    unsigned int m_snapshotsPerBlock;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleZ;
    Mv::LinearScale m_scaleI;
    Mv::LinearScale m_scaleScalar;
    QString m_scalarAlgorithmIdentifier;
    Math::BoundingBoxT<double> m_volumeBounds;
};

// A track's identifier with one value per particle.
class ParticleTrackScalars
{
public:
    explicit ParticleTrackScalars(std::uint64_t trackId = Particle::InvalidTrackId, std::size_t count = 0);

    std::uint64_t GetTrackId() const { return m_trackId; }
    const std::vector<float>& GetScalars() const { return m_scalars; }
    // The position is not checked.
    void SetScalar(std::size_t index, float value) { m_scalars[index] = value; }
    // The smallest and largest value; without values the widest float range.
    RTE::RangeT<float> GetValueRange() const;

private:
    std::uint64_t m_trackId;
    std::vector<float> m_scalars;
};

} // namespace DataObjects
