// Queries of the particle field over tracks, block ranges and sets of tracks. They load
// snapshots as they go and hand out references into the field.
#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace DataObjects {

namespace {

// Indices count through the whole field, block after block, with both ends included. A first above
// last means an empty range.
struct SnapshotRange
{
    std::uint64_t first;
    std::uint64_t last;
};

// Maps the selection to one continuous run, not to the same snapshots in each block. With 10
// snapshots per block, blocks 1 to 2 and snapshots 3 to 4 give 13 to 24. Nothing is limited to the
// block or the field here.
SnapshotRange Unclipped(unsigned int snapshotsPerBlock, unsigned int firstBlock, unsigned int lastBlock,
                        unsigned int firstSnapshot, unsigned int lastSnapshot)
{
    // Widening before the multiplication keeps the product of two 32-bit values from wrapping
    // round to a small, valid-looking index.
    return {std::uint64_t(firstBlock) * snapshotsPerBlock + firstSnapshot,
            std::uint64_t(lastBlock) * snapshotsPerBlock + lastSnapshot};
}

// Every particle of every snapshot of the range, snapshot by snapshot; the range must
// lie inside the field.
template <class Visit>
void VisitParticles(const ParticleFieldMemoryManager& memory, const SnapshotRange& range, const Visit& visit)
{
    // Comes before the range check, so a reversed range past the field yields nothing instead of
    // failing.
    if (range.first > range.last)
        return;
    // One test of the last index covers the whole run before the first visit, and it makes the
    // narrowing of range.first below lossless.
    RTE_VERIFY(range.last < memory.RawSnapshotCount(), QStringLiteral("Snapshot index out of range"));
    for (auto g = static_cast<unsigned int>(range.first); g <= range.last; ++g) {
        const ParticleSnapshot& snapshot = memory.GetSnapshot(g);
        for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p)
            visit(snapshot, p);
    }
}

} // namespace

// Cuts the selection to the field, which Unclipped does not do. With 3 blocks of 10 snapshots,
// blocks 1 to 5 and snapshots 2 to 20 give 12 to 29. A last value below its first is raised to it,
// so blocks 2 to 0 mean block 2 alone.
std::pair<unsigned int, unsigned int> ParticleField::ClippedRange(unsigned int firstBlock, unsigned int lastBlock,
                                                                  unsigned int firstSnapshot,
                                                                  unsigned int lastSnapshot) const
{
    const unsigned int lastInBlock = m_snapshotsPerBlock - 1;
    // The first block is not cut, so a selection starting after the field is recognised below
    // instead of sliding onto the last block.
    const std::uint64_t start = std::uint64_t(std::min(firstSnapshot, lastInBlock)) +
                                std::uint64_t(firstBlock) * m_snapshotsPerBlock;
    const std::uint64_t end =
        std::uint64_t(std::min(std::max(firstSnapshot, lastSnapshot), lastInBlock)) +
        std::uint64_t(std::min(std::max(firstBlock, lastBlock), m_blockCount - 1)) * m_snapshotsPerBlock;
    // A start past the field gives an empty range.
    if (start >= SnapshotCount() || end < start)
        return {1, 0};
    return {static_cast<unsigned int>(start), static_cast<unsigned int>(end)};
}

float ParticleField::Scaled(unsigned int scalarIndex, float raw) const
{
    return static_cast<float>(m_scalarScales[scalarIndex].getScaled(raw));
}

// A track from snapshot 4 to 7 has span 3 and gives four entries, read at positions 0 to 3 within
// the track. The result holds references, not copies, so it is usable only while those particles
// stay in memory.
ParticleField::ParticleRefs ParticleField::GetParticles(const ParticleTrack& track) const
{
    // A track after the field's last snapshot has no particles in it.
    RTE_VERIFY(track.GetLastSnapshotIndex() < SnapshotCount(), QStringLiteral("Incomplete track info"));
    ParticleRefs particles;
    const unsigned int span = track.GetLastSnapshotIndex() - track.GetFirstSnapshotIndex();
    particles.reserve(std::size_t(span) + 1);
    for (unsigned int i = 0; i <= span; ++i)
        particles.push_back(std::cref(GetParticle(track, i)));
    return particles;
}

// Takes the overlap of the track and the selection. With 10 snapshots per block, block 1 and
// snapshots 0 to 4 select 10 to 14; a track from 12 to 20 then gives snapshots 12 to 14. No
// overlap gives an empty list.
ParticleField::ParticleRefs ParticleField::GetParticles(const ParticleTrack& track, unsigned int firstBlock,
                                                        unsigned int lastBlock, unsigned int firstSnapshot,
                                                        unsigned int lastSnapshot) const
{
    const SnapshotRange range = Unclipped(m_snapshotsPerBlock, firstBlock, lastBlock, firstSnapshot, lastSnapshot);
    const std::uint64_t from = std::max<std::uint64_t>(track.GetFirstSnapshotIndex(), range.first);
    const std::uint64_t to = std::min<std::uint64_t>(track.GetLastSnapshotIndex(), range.last);
    ParticleRefs particles;
    if (from > to)
        return particles;
    // Tested after the overlap is taken, so a selection reaching past the field passes when the
    // track itself ends inside it.
    RTE_VERIFY(to < SnapshotCount(), QStringLiteral("Incomplete track info"));
    particles.reserve(to - from + 1);
    // GetParticle counts from the start of the track, hence the subtraction: snapshot 14 of a
    // track starting at 12 is position 2.
    for (std::uint64_t s = from; s <= to; ++s)
        particles.push_back(std::cref(GetParticle(track, static_cast<unsigned int>(s - track.GetFirstSnapshotIndex()))));
    return particles;
}

ParticleField::ParticleRefs ParticleField::GetParticles(std::uint64_t trackId) const
{
    return GetParticles(GetTrack(trackId));
}

ParticleField::ParticleRefs ParticleField::GetParticles(std::uint64_t trackId, unsigned int firstBlock,
                                                        unsigned int lastBlock, unsigned int firstSnapshot,
                                                        unsigned int lastSnapshot) const
{
    return GetParticles(GetTrack(trackId), firstBlock, lastBlock, firstSnapshot, lastSnapshot);
}

// The selection is not cut to the field: a last index past it fails the check in VisitParticles.
ParticleField::ParticleRefs ParticleField::GetParticles(unsigned int firstBlock, unsigned int lastBlock,
                                                        unsigned int firstSnapshot, unsigned int lastSnapshot) const
{
    ParticleRefs particles;
    VisitParticles(m_memory, Unclipped(m_snapshotsPerBlock, firstBlock, lastBlock, firstSnapshot, lastSnapshot),
                   [&](const ParticleSnapshot& snapshot, unsigned int p) {
                       particles.push_back(std::cref(snapshot.GetParticle(p)));
                   });
    return particles;
}

// Gives the first particle of each track, so entry k belongs to tracks[k].
ParticleField::ParticleRefs ParticleField::GetParticles(const TrackRefs& tracks) const
{
    ParticleRefs particles;
    particles.reserve(tracks.size());
    for (const ParticleTrack& track : tracks) {
        const std::uint32_t index = track.GetParticleIndex(0);
        const unsigned int g = track.GetFirstSnapshotIndex();
        // The order of the conditions matters: g must be known to lie in the field before
        // GetSnapshot indexes with it.
        RTE_VERIFY(g < SnapshotCount() && index < m_memory.GetSnapshot(g).GetParticleCount(),
                   QStringLiteral("Incomplete track info"));
        particles.push_back(std::cref(m_memory.GetSnapshot(g).GetParticle(index)));
    }
    return particles;
}

float ParticleField::GetParticleScalar(const ParticleTrack& track, unsigned int i, unsigned int scalarIndex) const
{
    // Must come before the snapshot is read: it marks the scalar as wanted, so that later loads
    // include it, and reads it into the snapshots already in memory. The value returned is raw,
    // without the scale that the list variants apply.
    m_memory.ActivateMemoryForScalar(scalarIndex);
    const std::uint32_t index = ResolveParticleIndex(track, i);
    return m_memory.GetSnapshot(track.GetSnapshotIndex(i)).GetScalar(index, scalarIndex);
}

float ParticleField::GetParticleScalar(unsigned int block, unsigned int snapshot, unsigned int particleIndex,
                                       unsigned int scalarIndex) const
{
    m_memory.ActivateMemoryForScalar(scalarIndex);
    return GetSnapshot(block, snapshot).GetScalar(particleIndex, scalarIndex);
}

std::vector<float> ParticleField::GetParticleScalars(const ParticleTrack& track, unsigned int scalarIndex,
                                                     unsigned int firstBlock, unsigned int lastBlock) const
{
    const std::uint64_t from =
        std::max<std::uint64_t>(track.GetFirstSnapshotIndex(), std::uint64_t(firstBlock) * m_snapshotsPerBlock);
    const std::uint64_t to =
        std::min<std::uint64_t>(track.GetLastSnapshotIndex(), std::uint64_t(lastBlock) * m_snapshotsPerBlock);
    std::vector<float> values;
    if (from > to)
        return values;
    RTE_VERIFY(to < SnapshotCount(), QStringLiteral("Incomplete track info"));
    values.reserve(to - from + 1);
    for (std::uint64_t s = from; s <= to; ++s) {
        const auto i = static_cast<unsigned int>(s - track.GetFirstSnapshotIndex());
        const std::uint32_t index = ResolveParticleIndex(track, i);
        values.push_back(Scaled(scalarIndex, m_memory.GetSnapshot(static_cast<unsigned int>(s)).GetScalar(index, scalarIndex)));
    }
    return values;
}

// Walks the range exactly as the GetParticles overload with the same four bounds does, so entry k
// here is the scaled value of particle k there.
std::vector<float> ParticleField::GetParticleScalars(unsigned int scalarIndex, unsigned int firstBlock,
                                                     unsigned int lastBlock, unsigned int firstSnapshot,
                                                     unsigned int lastSnapshot) const
{
    std::vector<float> values;
    VisitParticles(m_memory, Unclipped(m_snapshotsPerBlock, firstBlock, lastBlock, firstSnapshot, lastSnapshot),
                   [&](const ParticleSnapshot& snapshot, unsigned int p) {
                       values.push_back(Scaled(scalarIndex, snapshot.GetScalar(p, scalarIndex)));
                   });
    return values;
}

std::vector<float> ParticleField::GetParticleScalarsForIPR(unsigned int scalarIndex, const TrackRefs& tracks) const
{
    std::vector<float> values;
    values.reserve(tracks.size());
    for (const ParticleTrack& track : tracks) {
        const unsigned int g = track.GetFirstSnapshotIndex();
        RTE_VERIFY(g < SnapshotCount(), QStringLiteral("Incomplete track info"));
        const float raw = m_memory.GetSnapshot(g).GetScalar(track.GetParticleIndex(0), scalarIndex);
        values.push_back(Scaled(scalarIndex, raw));
    }
    return values;
}

// Finds tracks through the particles of the clipped range: a particle's track id serves as an
// index into m_tracks, and ids beyond its end are passed over.
ParticleField::TrackRefs ParticleField::GetTracksFromBlockRange(unsigned int firstBlock, unsigned int lastBlock,
                                                                unsigned int firstSnapshot, unsigned int lastSnapshot,
                                                                bool excludeEarlierStart, bool excludeLaterEnd) const
{
    const auto [start, end] = ClippedRange(firstBlock, lastBlock, firstSnapshot, lastSnapshot);
    TrackRefs tracks;
    for (std::uint64_t g = start; g <= end; ++g) {
        const ParticleSnapshot& snapshot = m_memory.GetSnapshot(static_cast<unsigned int>(g));
        for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p) {
            const std::uint64_t id = snapshot.GetParticle(p).GetTrackId();
            if (id >= m_tracks.size())
                continue;
            const ParticleTrack& track = m_tracks[id];
            // Keeps a track from being listed again in later snapshots. After the first snapshot
            // of the range, a track counts only where it starts: for the range 10 to 14, a track
            // from 8 to 12 is taken at 10, and one from 12 to 20 is taken at 12 but not at 13 or
            // 14.
            if (g > start && track.GetFirstSnapshotIndex() != g)
                continue;
            if (excludeEarlierStart && track.GetFirstSnapshotIndex() < start)
                continue;
            if (excludeLaterEnd && track.GetLastSnapshotIndex() > end)
                continue;
            tracks.push_back(std::cref(track));
        }
    }
    return tracks;
}

// Makes a separate track for every particle in the clipped range, whatever real track it belongs
// to. These tracks live in m_iprTracks, which the next call empties, so a result may be used only
// until then.
ParticleField::TrackRefs ParticleField::GetIPRTracksFromBlockRange(unsigned int firstBlock, unsigned int lastBlock,
                                                                   unsigned int firstSnapshot,
                                                                   unsigned int lastSnapshot) const
{
    const auto [start, end] = ClippedRange(firstBlock, lastBlock, firstSnapshot, lastSnapshot);
    m_iprTracks.clear();
    std::size_t total = 0;
    for (std::uint64_t g = start; g <= end; ++g)
        total += m_memory.GetSnapshot(static_cast<unsigned int>(g)).GetParticleCount();
    // Reserved up front, so that no reference handed out moves while filling.
    m_iprTracks.reserve(total);
    TrackRefs tracks;
    tracks.reserve(total);
    for (std::uint64_t g = start; g <= end; ++g) {
        const unsigned int count = m_memory.GetSnapshot(static_cast<unsigned int>(g)).GetParticleCount();
        for (unsigned int k = 0; k < count; ++k) {
            ParticleTrack& pseudo =
                m_iprTracks.emplace_back(0, static_cast<unsigned int>(g), firstBlock, 0, firstBlock);
            // k is the particle's place in its snapshot, which the queries over sets of tracks
            // read back at position 0.
            pseudo.AppendIndexForNextSnapshot(k, Particle::InvalidParticleIndex);
            tracks.push_back(std::cref(pseudo));
        }
    }
    return tracks;
}

} // namespace DataObjects
