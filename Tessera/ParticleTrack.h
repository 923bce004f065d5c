#pragma once

#include "Tessera/Particle.h"

#include "Keel/RangeT.h"

#include <cstdint>
#include <vector>

namespace DataObjects {

// The particles of one track, one index per snapshot from the first snapshot on
// (snapshot indices count over the whole field). An entry may still be unresolved
// (Particle::InvalidParticleIndex): the field fills it on demand from the particles'
// links, also through a const track, so the entries are a cache. Only the entries up to
// the last one set are held, so that a track rebuilt from its info allocates nothing.
class ParticleTrack
{
public:
    ParticleTrack();
    // count unresolved entries; a last block of InvalidParticleIndex means the first block.
    ParticleTrack(std::uint64_t trackId, std::uint32_t firstSnapshotIndex, std::uint32_t firstBlockIndex,
                  std::uint32_t particleCount, std::uint32_t lastBlockIndex);

    std::uint64_t GetTrackId() const { return m_trackId; }
    std::uint32_t GetFirstSnapshotIndex() const { return m_firstSnapshotIndex; }
    std::uint32_t GetFirstBlockIndex() const { return m_firstBlockIndex; }
    std::uint32_t GetLastBlockIndex() const { return m_lastBlockIndex; }
    std::uint32_t GetNumberOfParticles() const { return m_particleCount; }
    // The first snapshot for tracks of fewer than two particles.
    std::uint32_t GetLastSnapshotIndex() const;
    std::uint32_t GetSnapshotIndex(std::uint32_t i) const { return m_firstSnapshotIndex + i; }
    // InvalidParticleIndex past the end.
    std::uint32_t GetParticleIndex(std::uint32_t i) const;

    void SetFirstSnapshotIndex(std::uint32_t index) { m_firstSnapshotIndex = index; }
    // Ignored past the end.
    void SetSnapshotIndexOfParticle(std::uint32_t i, std::uint32_t particleIndex) const;
    // A block index of InvalidParticleIndex leaves the block range alone. Inline: tracks grow
    // by one particle at a time.
    void AppendIndexForNextSnapshot(std::uint32_t particleIndex, std::uint32_t blockIndex)
    {
        m_particleIndices.resize(m_particleCount, Particle::InvalidParticleIndex);
        m_particleIndices.push_back(particleIndex);
        ++m_particleCount;
        if (blockIndex != Particle::InvalidParticleIndex && blockIndex > m_lastBlockIndex)
            m_lastBlockIndex = blockIndex;
    }
    void PrependIndexForPrecedingSnapshot(std::uint32_t particleIndex, std::uint32_t blockIndex);

    bool IsCompletelyInSnapshotRange(const RTE::RangeT<unsigned int>& range) const;
    bool IsPartiallyInSnapshotRange(const RTE::RangeT<unsigned int>& range) const;

    bool operator==(const ParticleTrack& other) const;
    bool operator!=(const ParticleTrack& other) const { return !(*this == other); }

private:
    std::uint64_t m_trackId;
    std::uint32_t m_firstSnapshotIndex;
    std::uint32_t m_firstBlockIndex;
    std::uint32_t m_lastBlockIndex;
    std::uint32_t m_particleCount;
    // The first entries; those past them are unresolved.
    mutable std::vector<std::uint32_t> m_particleIndices;
};

// The compact form in which sets store a track: with the particles' next links it
// rebuilds the whole track.
struct ParticleTrackInfo
{
    ParticleTrackInfo() = default;
    ParticleTrackInfo(std::uint32_t firstSnapshot, std::uint32_t firstParticle, std::uint32_t count)
        : firstSnapshotIndex(firstSnapshot), firstParticleIndex(firstParticle), particleCount(count)
    {
    }

    bool operator==(const ParticleTrackInfo& other) const = default;

    std::uint32_t firstSnapshotIndex = 0;
    // InvalidParticleIndex for a track without particles.
    std::uint32_t firstParticleIndex = 0;
    std::uint32_t particleCount = 0;
};

static_assert(sizeof(ParticleTrackInfo) == 12, "sets store track infos as three 32-bit numbers");

} // namespace DataObjects
