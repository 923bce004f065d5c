/*
 * Ties a track's particles to consecutive snapshots: entry i belongs to the first snapshot plus i.
 * The particle count gives the track's length, while the index vector may be shorter, so
 * GetParticleIndex stands between the two and reports missing entries as unresolved. Growing at
 * the front moves the first snapshot back, and the range tests and equality build on these same
 * values.
 */
#include "Tessera/ParticleTrack.h"

#include "Tessera/Particle.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace DataObjects {

ParticleTrack::ParticleTrack()
    : m_trackId(0), m_firstSnapshotIndex(0), m_firstBlockIndex(0), m_lastBlockIndex(0), m_particleCount(0)
{
}

ParticleTrack::ParticleTrack(std::uint64_t trackId, std::uint32_t firstSnapshotIndex, std::uint32_t firstBlockIndex,
                             std::uint32_t particleCount, std::uint32_t lastBlockIndex)
    : m_trackId(trackId),
      m_firstSnapshotIndex(firstSnapshotIndex),
      m_firstBlockIndex(firstBlockIndex),
      m_lastBlockIndex(lastBlockIndex == Particle::InvalidParticleIndex ? firstBlockIndex : lastBlockIndex),
      m_particleCount(particleCount)
{
}

std::uint32_t ParticleTrack::GetLastSnapshotIndex() const
{
    // Guards the subtraction below: a count of 0 with first snapshot 0 would wrap to the largest
    // 32-bit value. First snapshot 10 with 5 particles gives 14.
    if (m_particleCount < 2)
        return m_firstSnapshotIndex;
    return m_firstSnapshotIndex + GetNumberOfParticles() - 1;
}

std::uint32_t ParticleTrack::GetParticleIndex(std::uint32_t i) const
{
    return i < m_particleIndices.size() ? m_particleIndices[i] : Particle::InvalidParticleIndex;
}

void ParticleTrack::SetSnapshotIndexOfParticle(std::uint32_t i, std::uint32_t particleIndex) const
{
    if (i >= m_particleCount)
        return;
    // Entries skipped on the way are marked unresolved: with 2 held and i = 5, entries 2 to 4 are
    // filled in.
    if (i >= m_particleIndices.size())
        m_particleIndices.resize(std::size_t(i) + 1, Particle::InvalidParticleIndex);
    m_particleIndices[i] = particleIndex;
}

void ParticleTrack::PrependIndexForPrecedingSnapshot(std::uint32_t particleIndex, std::uint32_t blockIndex)
{
    // The first particle of an empty track takes the first snapshot index as it stands; only later
    // ones move it back by one.
    if (m_particleCount == 0) {
        m_particleIndices.assign(1, particleIndex);
    } else {
        RTE_VERIFY(m_firstSnapshotIndex != 0, QStringLiteral("Can't prepend to first snapshot"));
        --m_firstSnapshotIndex;
        // No padding is needed, since held entries shift by one and those past them stay
        // unresolved.
        m_particleIndices.insert(m_particleIndices.begin(), particleIndex);
    }
    ++m_particleCount;
    if (blockIndex != Particle::InvalidParticleIndex && blockIndex < m_firstBlockIndex)
        m_firstBlockIndex = blockIndex;
}

bool ParticleTrack::IsCompletelyInSnapshotRange(const RTE::RangeT<unsigned int>& range) const
{
    return m_firstSnapshotIndex >= range.min && GetLastSnapshotIndex() <= range.max;
}

bool ParticleTrack::IsPartiallyInSnapshotRange(const RTE::RangeT<unsigned int>& range) const
{
    // Both range ends are inclusive. A track over snapshots 10 to 14 is partially, but not
    // completely, in 12 to 20.
    return m_firstSnapshotIndex <= range.max && GetLastSnapshotIndex() >= range.min;
}

bool ParticleTrack::operator==(const ParticleTrack& other) const
{
    if (m_firstSnapshotIndex != other.m_firstSnapshotIndex || m_firstBlockIndex != other.m_firstBlockIndex ||
        m_lastBlockIndex != other.m_lastBlockIndex || m_particleCount != other.m_particleCount ||
        m_trackId != other.m_trackId)
        return false;
    // Entries not held are unresolved.
    const std::size_t held = std::max(m_particleIndices.size(), other.m_particleIndices.size());
    // Goes through GetParticleIndex so that a held unresolved entry equals one that is not held:
    // {7} matches {7, InvalidParticleIndex}.
    for (std::size_t i = 0; i < held; ++i)
        if (GetParticleIndex(static_cast<std::uint32_t>(i)) != other.GetParticleIndex(static_cast<std::uint32_t>(i)))
            return false;
    return true;
}

} // namespace DataObjects
