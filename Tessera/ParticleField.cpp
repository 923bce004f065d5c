/*
 * Keeps particles in snapshots, numbered block after block by one 32-bit global index, and joins
 * them into tracks by previous and next links in the particles plus a list of particle indices in
 * each track. Blocks must exist before particles are put into them; a track is created empty and
 * then grows by one particle per snapshot, at its end or its start. A track's list may know only
 * some of its indices, and ResolveParticleIndex finds the others by walking the links. Added
 * particles also widen a cached bounding box, which is rebuilt from all snapshots after direct
 * write access was handed out.
 */
#include "Tessera/ParticleField.h"

#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/TimeSpan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DataObjects {

namespace {

constexpr unsigned int maximumSnapshotCount = std::numeric_limits<unsigned int>::max();

// Returns its argument so that the check can stand inside a member initializer. A count of 0 is
// thus refused before anything divides by it to turn a global index into a block.
unsigned int VerifiedSnapshotsPerBlock(unsigned int snapshotsPerBlock)
{
    RTE_VERIFY(snapshotsPerBlock != 0, QStringLiteral("snapshotsPerBlock must not be 0"));
    return snapshotsPerBlock;
}

// Global snapshot indices are 32-bit.
unsigned int SnapshotCountOf(unsigned int blockCount, unsigned int snapshotsPerBlock)
{
    // Multiplied in 64 bits so that the limit sees the true product: 70000 blocks of 70000
    // snapshots are 4900000000 and refused, while 32 bits would wrap to 605032704 and pass. Zero
    // blocks count as one, as in the constructor.
    const std::uint64_t count = std::uint64_t(std::max(blockCount, 1u)) * VerifiedSnapshotsPerBlock(snapshotsPerBlock);
    RTE_VERIFY(count <= maximumSnapshotCount, QStringLiteral("Too many snapshots"));
    return static_cast<unsigned int>(count);
}

// seconds x 10^12 picoseconds, saturated to the signed 64-bit count.
RTE::TimeSpan SpanOfSeconds(double seconds)
{
    // NaN gives a default span. The limits are tested before the cast because converting a double
    // outside the integer's range is undefined. As a double the upper limit rounds to 2^63, one
    // more than the largest count, so equality has to saturate too. 1.5 seconds give 1500000000000
    // picoseconds.
    const double ps = seconds * 1e12;
    if (std::isnan(ps))
        return RTE::TimeSpan();
    if (ps >= 9223372036854775807.0)
        return RTE::TimeSpan::Maximum();
    if (ps <= -9223372036854775808.0)
        return RTE::TimeSpan::Minimum();
    return RTE::PicoSeconds(static_cast<std::int64_t>(ps));
}

// Marked noreturn so that the code after a failed check in ResolveParticleIndex may rely on the
// condition it tested.
[[noreturn]] void IncompleteTrackInfo()
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Incomplete track info"));
}

// Scalar columns of particles added in bulk: none, for zeros, or one for each scalar.
void VerifyScalarColumns(std::size_t columns, unsigned int scalars)
{
    RTE_VERIFY(columns == 0 || columns == scalars,
               QStringLiteral("Number of scalars in the particle (%1) is not equal to this ParticleField (%2)")
                   .arg(columns)
                   .arg(scalars));
}

} // namespace

// A block count of 0 becomes 1, so a new field has at least one block and one attribute set for
// each block. The placeholder track has the invalid id and no particles; GetTrack returns it for
// particles without a track. Scalar names start empty, which keeps unnamed scalars out of
// GetScalarInformation.
ParticleField::ParticleField(unsigned int blockCount, unsigned int snapshotsPerBlock, unsigned int scalarCount)
    : m_snapshotsPerBlock(VerifiedSnapshotsPerBlock(snapshotsPerBlock)),
      m_blockCount(std::max(blockCount, 1u)),
      m_memory(SnapshotCountOf(blockCount, snapshotsPerBlock), scalarCount),
      m_placeholderTrack(Particle::InvalidTrackId, 0, 0, 0, 0),
      m_scaleX(Mv::ScalePreset::X),
      m_scaleY(Mv::ScalePreset::Y),
      m_scaleZ(Mv::ScalePreset::Z),
      m_scaleI(Mv::ScalePreset::I),
      m_scalarScales(scalarCount),
      m_scalarNames(scalarCount),
      m_blockAttributes(m_blockCount)
{
}

ParticleField::ParticleField(unsigned int blockCount, unsigned int snapshotsPerBlock, double blockTimeStep,
                             double snapshotTimeStep, double startTime, unsigned int scalarCount)
    : ParticleField(blockCount, snapshotsPerBlock, scalarCount)
{
    // With a block step of 1.0, a snapshot step of 0.25 and a start time of 10, snapshot 3 of
    // block 2 gets 2.0 + 10 + 0.75 = 12.75.
    for (unsigned int i = 0; i < m_blockCount; ++i)
        for (unsigned int j = 0; j < m_snapshotsPerBlock; ++j)
            m_memory.GetDirectSnapshotAccess(GlobalIndex(i, j))
                .SetTimeStamp(i * blockTimeStep + startTime + j * snapshotTimeStep);
}

// Block start times {5, 6} with times in the block {0, 0.1} give 5, 5.1, 6 and 6.1. The list sizes
// are clamped before they are narrowed, so that a huge list can't wrap to a small count. An empty
// list of times in the block means 0 snapshots per block and is refused.
ParticleField::ParticleField(const std::vector<double>& blockStartTimes, const std::vector<double>& intraBlockTimes,
                             unsigned int scalarCount)
    : ParticleField(static_cast<unsigned int>(std::min<std::size_t>(blockStartTimes.size(), maximumSnapshotCount)),
                    static_cast<unsigned int>(std::min<std::size_t>(intraBlockTimes.size(), maximumSnapshotCount)),
                    scalarCount)
{
    // Without block start times the one block starts at 0.
    for (unsigned int i = 0; i < m_blockCount; ++i)
        for (unsigned int j = 0; j < m_snapshotsPerBlock; ++j)
            m_memory.GetDirectSnapshotAccess(GlobalIndex(i, j))
                .SetTimeStamp(intraBlockTimes[j] + (i < blockStartTimes.size() ? blockStartTimes[i] : 0.0));
}

ParticleField::~ParticleField()
{
    m_memory.ClearSnapshots();
}

QString ParticleField::getTypeIdentifier() const
{
    return TypeIds::ParticleField;
}

GlobalAndFrameAttributes ParticleField::getAllAttributes() const
{
    GlobalAndFrameAttributes attributes;
    attributes.global = m_attributes;
    attributes.frames = m_blockAttributes;
    return attributes;
}

// Throws instead of returning null, so code that copies objects through the base class must expect
// an exception here.
std::unique_ptr<Variant> ParticleField::createCopy() const
{
    RTE_THROW(RTE::InvalidRequest, QStringLiteral("ParticleField does not support creating copies."));
}

// The result has exactly one frame entry whatever the block index: attributes of block 7 are found
// at position 0 of its frames.
GlobalAndFrameAttributes ParticleField::getAllAttributes(unsigned int blockIndex) const
{
    RTE_VERIFY(blockIndex < m_blockAttributes.size(), QStringLiteral("Block index out of range."));
    GlobalAndFrameAttributes attributes;
    attributes.global = m_attributes;
    attributes.frames.push_back(m_blockAttributes[blockIndex]);
    return attributes;
}

ParticleSnapshot& ParticleField::GetSnapshot(unsigned int block, unsigned int snapshot)
{
    return m_memory.GetSnapshot(GlobalIndex(block, snapshot));
}

const ParticleSnapshot& ParticleField::GetSnapshot(unsigned int block, unsigned int snapshot) const
{
    return m_memory.GetSnapshot(GlobalIndex(block, snapshot));
}

// The caller may change times and positions through the returned reference, so the cached times
// are dropped and the bounds marked for recomputation beforehand. Ask for the snapshot again
// before later edits: writing through a kept reference marks nothing.
ParticleSnapshot& ParticleField::GetDirectSnapshotAccess(unsigned int block, unsigned int snapshot)
{
    ClearSnapshotTimesCaches();
    m_recomputeParticleBounds = true;
    return m_memory.GetDirectSnapshotAccess(GlobalIndex(block, snapshot));
}

const ParticleSnapshot& ParticleField::GetDirectSnapshotAccess(unsigned int block, unsigned int snapshot) const
{
    return m_memory.GetDirectSnapshotAccess(GlobalIndex(block, snapshot));
}

// The manager gives write access to every snapshot, so the particle bounds can't be relied on
// afterwards and are rebuilt at the next request.
ParticleFieldMemoryManager& ParticleField::GetParticleFieldMemory()
{
    m_recomputeParticleBounds = true;
    return m_memory;
}

void ParticleField::ActivateMemoryForScalarsAndShapes() const
{
    m_memory.ActivateMemoryForScalarsAndShapes();
}

// The new block repeats the time pattern of block 0, not of the last block, moved by the offset in
// seconds. If block 0 has times 0 and 0.1, an offset of 3 gives 3 and 3.1, however many blocks lie
// between.
void ParticleField::CreateNewBlock(double offset)
{
    RTE_VERIFY(std::uint64_t(SnapshotCount()) + m_snapshotsPerBlock <= maximumSnapshotCount,
               QStringLiteral("Too many snapshots"));
    // Global index of the first new snapshot, taken before the append changes the number of
    // snapshots.
    const unsigned int first = SnapshotCount();
    m_memory.AppendSnapshots(m_snapshotsPerBlock);
    const RTE::TimeSpan span = SpanOfSeconds(offset);
    for (unsigned int j = 0; j < m_snapshotsPerBlock; ++j) {
        ParticleSnapshot& added = m_memory.GetDirectSnapshotAccess(first + j);
        added.SetTimeStamp(m_memory.GetDirectSnapshotAccess(j).GetTimeStamp() + span);
    }
    // Block count, attribute sets and snapshots have to grow together; the new block starts with
    // empty attributes.
    ++m_blockCount;
    m_blockAttributes.emplace_back();
    ClearSnapshotTimesCaches();
}

// Keeps the first blocks and drops the rest; asking for as many as there are, or more, changes
// nothing. Tracks are left as they are, so one may still reach into dropped blocks.
// ResolveParticleIndex refuses a position whose snapshot is gone.
void ParticleField::RemoveBlocks(unsigned int kept)
{
    if (kept >= m_blockCount)
        return;
    m_memory.RemoveSnapshots(GlobalIndex(kept, 0));
    m_blockCount = kept;
    m_blockAttributes.resize(kept);
    ClearSnapshotTimesCaches();
}

// Drops blocks at the front and renumbers what remains, including the tracks, which keep their
// ids. The renumbering is meant for tracks that start in a kept block: with 2 snapshots per block
// and 3 blocks removed, a track starting at snapshot 8 in block 4 then starts at snapshot 2 in
// block 1.
void ParticleField::RemoveFirstBlocks(unsigned int count)
{
    if (count == 0)
        return;
    count = std::min(count, m_blockCount);
    m_memory.RemoveFirstSnapshots(GlobalIndex(count, 0));
    m_blockAttributes.erase(m_blockAttributes.begin(), m_blockAttributes.begin() + count);
    m_blockCount = static_cast<unsigned int>(m_blockAttributes.size());
    ClearSnapshotTimesCaches();
    // Can't overflow: the count was limited to the existing blocks, and their snapshots fit in 32
    // bits.
    const unsigned int removedSnapshots = count * m_snapshotsPerBlock;
    for (ParticleTrack& track : m_tracks) {
        const unsigned int lastBlock = track.GetLastBlockIndex() - count;
        // The track is rebuilt through its constructor with the shifted snapshot and block
        // numbers. Particle indices count within one snapshot, so they are carried over unchanged,
        // and entries not resolved yet stay unresolved.
        ParticleTrack moved(track.GetTrackId(), track.GetFirstSnapshotIndex() - removedSnapshots,
                            track.GetFirstBlockIndex() - count, track.GetNumberOfParticles(), lastBlock);
        for (unsigned int i = 0; i < track.GetNumberOfParticles(); ++i)
            moved.SetSnapshotIndexOfParticle(i, track.GetParticleIndex(i));
        track = std::move(moved);
    }
}

// Adds a particle that belongs to no track. The caller's track id is cleared on a copy, since
// otherwise the particle would claim a track whose list doesn't contain it. Returns the particle's
// index in the snapshot.
unsigned int ParticleField::AppendParticleToSnapshot(unsigned int block, unsigned int snapshot,
                                                     const Particle& particle, const std::vector<float>& scalars,
                                                     std::shared_ptr<I_ParticleShape> shape)
{
    ParticleSnapshot& target = SnapshotToFill(block, snapshot);
    Particle lone = particle;
    lone.SetTrackId(Particle::InvalidTrackId);
    target.AddParticle(lone, scalars, std::move(shape));
    GrowParticleBounds(particle.GetPosition());
    return target.GetParticleCount() - 1;
}

// Bulk form of AppendParticleToSnapshot: one column for each scalar, with the row chosen by the
// particle's place in the run. Returns the index of the first added particle, the others following
// without gaps. With a count of 0 it returns the index the next particle would get and doesn't
// look at the columns.
unsigned int ParticleField::AppendParticlesToSnapshot(unsigned int block, unsigned int snapshot,
                                                      const Particle* particles, std::size_t count,
                                                      const std::vector<const float*>& scalars)
{
    ParticleSnapshot& target = SnapshotToFill(block, snapshot);
    const unsigned int first = target.GetParticleCount();
    if (count == 0)
        return first;
    VerifyScalarColumns(scalars.size(), target.GetParticleScalarCount());
    // One reservation for the whole run, so that the storage need not grow step by step.
    target.reserve(target.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        Particle lone = particles[i];
        lone.SetTrackId(Particle::InvalidTrackId);
        target.AddParticle(lone, scalars, i);
    }
    GrowParticleBounds(particles, count);
    return first;
}

// Continues an existing particle into the following snapshot. If it has no track yet, a new one is
// created that holds both; otherwise its track gets longer. The checks come before the first
// change, so a refused call adds nothing. Returns the new particle's index in its snapshot, unlike
// AppendParticleToTrack, which returns the position in the track.
unsigned int ParticleField::AppendParticleToParticle(unsigned int block, unsigned int snapshot,
                                                     unsigned int particleIndex, const Particle& particle,
                                                     const std::vector<float>& scalars,
                                                     std::shared_ptr<I_ParticleShape> shape)
{
    const std::uint64_t g64 = std::uint64_t(block) * m_snapshotsPerBlock + snapshot;
    // The following snapshot may lie in the next block: with 2 snapshots per block, block 0
    // snapshot 1 is global index 1 and continues into index 2, the first of block 1.
    RTE_VERIFY(g64 + 1 < SnapshotCount(), QStringLiteral("Can't append particle to last snapshot in last block"));
    const auto g = static_cast<unsigned int>(g64);
    const ParticleSnapshot& current = m_memory.GetSnapshot(g);
    RTE_VERIFY(particleIndex < current.GetParticleCount(), QStringLiteral("Invalid particle index"));
    const Particle& old = current.GetParticle(particleIndex);
    // A particle has one successor at most; a second one would overwrite the link and cut off the
    // rest of the track.
    RTE_VERIFY(old.GetNextParticleIndex() == Particle::InvalidParticleIndex,
               QStringLiteral("Particle is already connected in a track"));
    std::uint64_t trackId = old.GetTrackId();
    RTE_VERIFY(trackId == Particle::InvalidTrackId || trackId < m_tracks.size(), QStringLiteral("Invalid track ID"));

    ParticleSnapshot& next = m_memory.GetSnapshot(g + 1);
    const unsigned int n = next.GetParticleCount();
    Particle continued = particle;
    continued.SetPreviousParticleIndex(particleIndex);
    next.AddParticle(continued, scalars, std::move(shape));

    // Fetched again: loading the next snapshot may have moved the earlier one.
    Particle& previous = m_memory.GetSnapshot(g).GetParticle(particleIndex);
    previous.SetNextParticleIndex(n);
    if (trackId == Particle::InvalidTrackId) {
        // CreateTrack gives an empty track, so the existing particle is entered first and the new
        // one after it, which keeps the list in snapshot order.
        trackId = CreateTrack(g / m_snapshotsPerBlock, g % m_snapshotsPerBlock);
        previous.SetTrackId(trackId);
        m_tracks[trackId].AppendIndexForNextSnapshot(particleIndex, Particle::InvalidParticleIndex);
    }
    m_tracks[trackId].AppendIndexForNextSnapshot(n, (g + 1) / m_snapshotsPerBlock);
    // The id goes in last because it may not exist before the track is created above; until here
    // the new particle carries the id the caller passed.
    m_memory.GetSnapshot(g + 1).GetParticle(n).SetTrackId(trackId);
    GrowParticleBounds(particle.GetPosition());
    return n;
}

// Only the global index is checked, so a snapshot number past the end of its block runs on into
// the next one: with 4 snapshots per block, block 1 snapshot 5 is index 9, which is block 2
// snapshot 1. The 64-bit product keeps large arguments from wrapping into the valid range.
ParticleSnapshot& ParticleField::SnapshotToFill(unsigned int block, unsigned int snapshot)
{
    const std::uint64_t g = std::uint64_t(block) * m_snapshotsPerBlock + snapshot;
    RTE_VERIFY(g < SnapshotCount(), QStringLiteral("Invalid snapshot index"));
    return m_memory.GetSnapshot(static_cast<unsigned int>(g));
}

// An id is a position in the track list, so one comparison is enough; it also refuses the invalid
// id, the largest 64-bit value.
ParticleTrack& ParticleField::TrackToExtend(std::uint64_t trackId)
{
    RTE_VERIFY(trackId < m_tracks.size(), QStringLiteral("Invalid track ID"));
    return m_tracks[trackId];
}

// Tracks have no gaps, so the number of particles gives the target snapshot: a track starting at
// snapshot 7 with 3 particles continues in snapshot 10. Links are set in both directions, since
// ResolveParticleIndex may walk either way. Returns the particle's position in the track.
unsigned int ParticleField::AppendParticleToTrack(std::uint64_t trackId, const Particle& particle,
                                                  const std::vector<float>& scalars,
                                                  std::shared_ptr<I_ParticleShape> shape)
{
    ParticleTrack& track = TrackToExtend(trackId);
    const unsigned int count = track.GetNumberOfParticles();
    const std::uint64_t s = std::uint64_t(track.GetFirstSnapshotIndex()) + count;
    RTE_VERIFY(s < SnapshotCount(), QStringLiteral("Snapshot index out of range"));
    Particle appended = particle;
    appended.SetTrackId(trackId);
    std::uint32_t previousIndex = Particle::InvalidParticleIndex;
    if (count > 0) {
        // Resolved before anything changes, for tracks rebuilt from track infos.
        previousIndex = ResolveParticleIndex(track, count - 1);
        appended.SetPreviousParticleIndex(previousIndex);
    }
    ParticleSnapshot& target = m_memory.GetSnapshot(static_cast<unsigned int>(s));
    const unsigned int n = target.GetParticleCount();
    target.AddParticle(appended, scalars, std::move(shape));
    track.AppendIndexForNextSnapshot(n, static_cast<unsigned int>(s / m_snapshotsPerBlock));
    GrowParticleBounds(particle.GetPosition());
    // Done after the append because only then does the new particle exist for the link to name;
    // its predecessor is always one snapshot earlier.
    if (count > 0)
        m_memory.GetSnapshot(static_cast<unsigned int>(s - 1)).GetParticle(previousIndex).SetNextParticleIndex(n);
    return count;
}

unsigned int ParticleField::AppendParticleToTrack(std::uint64_t trackId, float x, float y, float z, float intensity,
                                                  const std::vector<float>& scalars,
                                                  std::shared_ptr<I_ParticleShape> shape)
{
    return AppendParticleToTrack(trackId, Particle(Math::Point3T<float>(x, y, z), intensity), scalars,
                                 std::move(shape));
}

// Builds the same links as appending the particles one by one, but checks the range for the whole
// run first, so a run that doesn't fit adds nothing. Returns the track position of the first added
// particle.
unsigned int ParticleField::AppendParticlesToTrack(std::uint64_t trackId, const Particle* particles,
                                                   std::size_t count, const std::vector<const float*>& scalars)
{
    ParticleTrack& track = TrackToExtend(trackId);
    const unsigned int first = track.GetNumberOfParticles();
    if (count == 0)
        return first;
    VerifyScalarColumns(scalars.size(), ScalarsCount());
    const std::uint64_t start = std::uint64_t(track.GetFirstSnapshotIndex()) + first;
    // Comparing with the remaining snapshots avoids a sum that could wrap, and the first test
    // keeps the subtraction from going below zero. With 10 snapshots and a start at 7, a count of
    // 3 is accepted and 4 refused.
    RTE_VERIFY(start < SnapshotCount() && count <= SnapshotCount() - start,
               QStringLiteral("Snapshot index out of range"));
    // Each particle links to the one appended before it, the first to the track's last.
    std::uint32_t previousIndex = first > 0 ? ResolveParticleIndex(track, first - 1) : Particle::InvalidParticleIndex;
    for (std::size_t i = 0; i < count; ++i) {
        const auto s = static_cast<unsigned int>(start + i);
        // Only the first particle of an empty track has no predecessor.
        const bool linked = first + i > 0;
        Particle appended = particles[i];
        appended.SetTrackId(trackId);
        if (linked)
            appended.SetPreviousParticleIndex(previousIndex);
        ParticleSnapshot& target = m_memory.GetSnapshot(s);
        const unsigned int n = target.GetParticleCount();
        target.AddParticle(appended, scalars, i);
        track.AppendIndexForNextSnapshot(n, s / m_snapshotsPerBlock);
        if (linked)
            m_memory.GetSnapshot(s - 1).GetParticle(previousIndex).SetNextParticleIndex(n);
        // The index just given becomes the predecessor of the next pass, so the track's list needs
        // no further lookup.
        previousIndex = n;
    }
    GrowParticleBounds(particles, count);
    return first;
}

void ParticleField::ReserveParticles(unsigned int block, unsigned int snapshot, std::size_t count)
{
    ParticleSnapshot& target = SnapshotToFill(block, snapshot);
    // The count is in addition to what the snapshot holds: 100 particles present and a count of 50
    // reserve room for 150.
    target.reserve(target.size() + count);
}

// Mirror of AppendParticleToTrack: the particle goes into the snapshot before the track's first
// one, or into the first one itself while the track is empty. The new particle takes position 0,
// so positions noted earlier move up by one.
unsigned int ParticleField::PrependParticleToTrack(std::uint64_t trackId, const Particle& particle,
                                                   const std::vector<float>& scalars,
                                                   std::shared_ptr<I_ParticleShape> shape)
{
    ParticleTrack& track = TrackToExtend(trackId);
    const unsigned int count = track.GetNumberOfParticles();
    // A track starting at snapshot 0 wraps past the end and is refused.
    const unsigned int s = count == 0 ? track.GetFirstSnapshotIndex() : track.GetFirstSnapshotIndex() - 1;
    // For a track starting at 0 the index wraps to 4294967295, which can't be below a snapshot
    // count limited to that same number.
    RTE_VERIFY(s < SnapshotCount(), QStringLiteral("Snapshot index out of range"));
    Particle prepended = particle;
    prepended.SetTrackId(trackId);
    std::uint32_t followingIndex = Particle::InvalidParticleIndex;
    if (count > 0) {
        followingIndex = ResolveParticleIndex(track, 0);
        prepended.SetNextParticleIndex(followingIndex);
    }
    ParticleSnapshot& target = m_memory.GetSnapshot(s);
    const unsigned int n = target.GetParticleCount();
    target.AddParticle(prepended, scalars, std::move(shape));
    track.PrependIndexForPrecedingSnapshot(n, s / m_snapshotsPerBlock);
    GrowParticleBounds(particle.GetPosition());
    // The former first particle now has a predecessor, and its backward link must say so for walks
    // towards the start.
    if (count > 0)
        m_memory.GetSnapshot(s + 1).GetParticle(followingIndex).SetPreviousParticleIndex(n);
    return 0;
}

unsigned int ParticleField::PrependParticleToTrack(std::uint64_t trackId, float x, float y, float z,
                                                   float intensity, const std::vector<float>& scalars,
                                                   std::shared_ptr<I_ParticleShape> shape)
{
    return PrependParticleToTrack(trackId, Particle(Math::Point3T<float>(x, y, z), intensity), scalars,
                                  std::move(shape));
}

// Adds an empty track that starts at the given snapshot; its particles come from the append and
// prepend methods. The id is the position the track takes in the list, so reading the size and
// adding happen under one lock, or two callers could get the same id.
std::uint64_t ParticleField::CreateTrack(unsigned int block, unsigned int snapshot)
{
    std::lock_guard<std::mutex> lock(m_tracksMutex);
    const std::uint64_t id = m_tracks.size();
    m_tracks.emplace_back(id, GlobalIndex(block, snapshot), block, 0, block);
    return id;
}

// Particle number i lands i snapshots after the start, without scalars or shape. An empty list
// gives an empty track. If the list runs past the last snapshot, the append throws and the
// particles added before it stay.
std::uint64_t ParticleField::CreateTrackFromParticleList(const std::vector<Particle>& particles, unsigned int block,
                                                         unsigned int snapshot)
{
    const std::uint64_t id = CreateTrack(block, snapshot);
    for (const Particle& particle : particles)
        AppendParticleToTrack(id, particle, {}, nullptr);
    return id;
}

// Replaces a track's list by indices the caller already knows. Track ids and links inside the
// particles are not touched, so they have to agree with the list already.
void ParticleField::SetTrack(std::uint64_t trackId, std::uint32_t firstSnapshotIndex,
                             const std::vector<unsigned int>& particleIndices)
{
    RTE_VERIFY(trackId != Particle::InvalidTrackId, QStringLiteral("Invalid track ID"));
    // Setting track 5 in a field with 2 tracks grows the list to 6 and leaves tracks 2, 3 and 4
    // empty but with their right ids.
    if (trackId >= m_tracks.size()) {
        const std::uint64_t filled = m_tracks.size();
        m_tracks.resize(trackId + 1);
        // A track's id is its position, also for the empty tracks in between.
        for (std::uint64_t id = filled; id < trackId; ++id)
            m_tracks[id] = ParticleTrack(id, 0, 0, 0, 0);
    }
    const auto count = static_cast<std::uint32_t>(particleIndices.size());
    // An empty track ends where it starts, which keeps count - 1 from wrapping. Four particles
    // from snapshot 6 end at snapshot 9; with 4 snapshots per block the track spans blocks 1 to 2.
    const std::uint32_t last = count == 0 ? firstSnapshotIndex : firstSnapshotIndex + count - 1;
    ParticleTrack track(trackId, firstSnapshotIndex, firstSnapshotIndex / m_snapshotsPerBlock, count,
                        last / m_snapshotsPerBlock);
    for (std::uint32_t i = 0; i < count; ++i)
        track.SetSnapshotIndexOfParticle(i, particleIndices[i]);
    m_tracks[trackId] = std::move(track);
}

// Replaces all tracks by ones built from a compact form: first snapshot, particle count and the
// index of the first particle. The other indices stay unknown until ResolveParticleIndex follows
// the next links, so the particles have to carry their links by then.
void ParticleField::SetTrackInfo(const std::vector<ParticleTrackInfo>& infos,
                                 const RTE::I_ActivityControl& activityControl)
{
    // A track lies within the field's snapshots or wholly after them (a set finished before its
    // last blocks keeps their tracks), its snapshot indices 32-bit; one that starts inside and runs
    // past the end is refused before anything changes.
    const std::uint64_t snapshots = SnapshotCount();
    for (const ParticleTrackInfo& info : infos) {
        const std::uint64_t end = std::uint64_t(info.firstSnapshotIndex) + info.particleCount;
        // With 10 snapshots, a track of 2 starting at 8 ends exactly at the limit and is accepted,
        // one of 3 is refused, and one starting at 12 counts as lying wholly behind the field.
        RTE_VERIFY((info.firstSnapshotIndex >= snapshots || end <= snapshots) &&
                       end <= std::uint64_t(maximumSnapshotCount) + 1,
                   QStringLiteral("Snapshot index out of range"));
    }
    std::lock_guard<std::mutex> lock(m_tracksMutex);
    m_tracks.assign(infos.size(), ParticleTrack());
    m_tracks.shrink_to_fit();
    for (std::size_t j = 0; j < infos.size(); ++j) {
        // The list already has its full length here, so cancelling leaves default tracks at the
        // remaining positions; the number of tracks doesn't tell whether the work was finished.
        if (activityControl.isCanceled())
            break;
        const ParticleTrackInfo& info = infos[j];
        const std::uint32_t first = info.firstSnapshotIndex;
        const std::uint32_t last = info.particleCount == 0 ? first : first + info.particleCount - 1;
        ParticleTrack track(j, first, first / m_snapshotsPerBlock, info.particleCount, last / m_snapshotsPerBlock);
        track.SetSnapshotIndexOfParticle(0, info.firstParticleIndex);
        m_tracks[j] = std::move(track);
    }
}

// Counterpart of SetTrackInfo. Only each track's first particle index is passed on, so the tracks
// can be restored only together with particles that kept their links.
std::vector<ParticleTrackInfo> ParticleField::GetTrackInfo() const
{
    std::vector<ParticleTrackInfo> infos;
    infos.reserve(m_tracks.size());
    for (const ParticleTrack& track : m_tracks)
        infos.emplace_back(track.GetFirstSnapshotIndex(), track.GetParticleIndex(0), track.GetNumberOfParticles());
    return infos;
}

// A particle without a track gets the shared empty placeholder instead of an error, so
// GetTrackForParticle can be called for loose particles as well. Other ids past the list are
// refused.
const ParticleTrack& ParticleField::GetTrack(std::uint64_t trackId) const
{
    if (trackId == Particle::InvalidTrackId)
        return m_placeholderTrack;
    RTE_VERIFY(trackId < m_tracks.size(), QStringLiteral("Invalid track ID"));
    return m_tracks[trackId];
}

const ParticleTrack& ParticleField::GetTrackForParticle(unsigned int block, unsigned int snapshot,
                                                        unsigned int particleIndex) const
{
    const ParticleSnapshot& loaded = GetSnapshot(block, snapshot);
    RTE_VERIFY(particleIndex < loaded.GetParticleCount(), QStringLiteral("Invalid particle index"));
    return GetTrack(loaded.GetParticle(particleIndex).GetTrackId());
}

const Particle& ParticleField::GetParticle(unsigned int block, unsigned int snapshot, unsigned int particleIndex) const
{
    return GetSnapshot(block, snapshot).GetParticle(particleIndex);
}

// Here i is the position along the track, not an index in a snapshot; the snapshot follows from
// the track's start.
const Particle& ParticleField::GetParticle(const ParticleTrack& track, unsigned int i) const
{
    const std::uint32_t index = ResolveParticleIndex(track, i);
    return m_memory.GetSnapshot(track.GetSnapshotIndex(i)).GetParticle(index);
}

// The invalid id leads to the placeholder track, whose particle count of 0 makes resolving any
// position throw.
const Particle& ParticleField::GetParticle(std::uint64_t trackId, unsigned int i) const
{
    return GetParticle(GetTrack(trackId), i);
}

// Turns a position in a track into the particle's index in its snapshot. A known entry is only
// checked; otherwise the search spreads outwards to the nearest known entry and follows the links
// from there to i. Each index found on the way is stored in the track, although it is passed as
// const, so later calls get by with shorter walks. No lock is taken here.
std::uint32_t ParticleField::ResolveParticleIndex(const ParticleTrack& track, unsigned int i) const
{
    const std::uint32_t count = track.GetNumberOfParticles();
    if (i >= count)
        IncompleteTrackInfo();
    const std::uint64_t first = track.GetFirstSnapshotIndex();
    // Each particle on the way must exist, and so must its link in the walking direction.
    const auto linked = [&](std::uint32_t entry, std::uint32_t index, bool forward) {
        if (first + entry >= SnapshotCount())
            IncompleteTrackInfo();
        const ParticleSnapshot& snapshot = m_memory.GetSnapshot(static_cast<unsigned int>(first + entry));
        if (index >= snapshot.GetParticleCount())
            IncompleteTrackInfo();
        const Particle& particle = snapshot.GetParticle(index);
        const std::uint32_t link = forward ? particle.GetNextParticleIndex() : particle.GetPreviousParticleIndex();
        if (link == Particle::InvalidParticleIndex)
            IncompleteTrackInfo();
        return link;
    };

    std::uint32_t index = track.GetParticleIndex(i);
    if (index == Particle::InvalidParticleIndex) {
        for (std::uint32_t d = 1;; ++d) {
            // Gives up once both directions have left the track: for position 3 of 5 particles
            // that is distance 4, as 3 - 4 lies before the start and 3 + 4 past the end. The
            // 64-bit sum can't wrap.
            if (d > i && i + std::uint64_t(d) >= count)
                IncompleteTrackInfo();
            // The earlier side is tried first, so at equal distance the walk goes forward. If only
            // entry 0 of 6 is known and position 3 is wanted, distance 3 finds it, and the next
            // links fill in entries 1, 2 and 3.
            if (d <= i && track.GetParticleIndex(i - d) != Particle::InvalidParticleIndex) {
                index = track.GetParticleIndex(i - d);
                for (std::uint32_t b = i - d; b < i; ++b) {
                    index = linked(b, index, true);
                    track.SetSnapshotIndexOfParticle(b + 1, index);
                }
                break;
            }
            // The same from the later side, walking back along the previous links, as happens when
            // a known entry behind i is nearer.
            if (i + std::uint64_t(d) < count && track.GetParticleIndex(i + d) != Particle::InvalidParticleIndex) {
                index = track.GetParticleIndex(i + d);
                for (std::uint32_t b = i + d; b > i; --b) {
                    index = linked(b, index, false);
                    track.SetSnapshotIndexOfParticle(b - 1, index);
                }
                break;
            }
        }
    }
    // Checked also for an entry that was known from the start, since the track may reach past the
    // field's snapshots. The links can't be tested here: the last particle of a track rightly has
    // no next one.
    if (first + i >= SnapshotCount() ||
        index >= m_memory.GetSnapshot(static_cast<unsigned int>(first + i)).GetParticleCount())
        IncompleteTrackInfo();
    return index;
}

// The first match wins if a name occurs twice, and the comparison is case-sensitive.
std::optional<unsigned int> ParticleField::getScalarIndex(const QString& name) const
{
    const auto found = std::find(m_scalarNames.begin(), m_scalarNames.end(), name);
    if (found == m_scalarNames.end())
        return std::nullopt;
    return static_cast<unsigned int>(found - m_scalarNames.begin());
}

bool ParticleField::hasDiameterInformation() const
{
    return getScalarIndex(QStringLiteral("Diameter")).has_value();
}

// Lists named scalars once each, with the scale of the first occurrence: names A, unnamed, B, A
// give A and B. Positions in the result are therefore not scalar indices; getScalarIndex gives
// those.
std::vector<ParticleField::ScalarInformation> ParticleField::GetScalarInformation() const
{
    std::vector<ScalarInformation> information;
    for (unsigned int k = 0; k < ScalarsCount(); ++k) {
        const QString& name = m_scalarNames[k];
        const bool seen = std::any_of(information.begin(), information.end(),
                                      [&name](const ScalarInformation& entry) { return entry.name == name; });
        if (!name.isEmpty() && !seen)
            information.push_back({name, m_scalarScales[k]});
    }
    return information;
}

// Takes the axis factors as millimetres, so a factor of 0.05 becomes 0.00005 metres.
Math::Vector3T<double> ParticleField::getScaleFactorMeter() const
{
    return Math::Vector3T<double>(m_scaleX.getFactor() / 1000.0, m_scaleY.getFactor() / 1000.0,
                                  m_scaleZ.getFactor() / 1000.0);
}

// Widens the cached box, never shrinks it: a range of 0 to 5 becomes 0 to 7 for a value of 7 and
// stays for 3. It takes no lock itself, because GetParticleBounds calls it with the mutex held and
// a second lock on it would deadlock.
void ParticleField::GrowParticleBounds(const Math::Point3T<float>& position) const
{
    const Math::Point3T<double>& low = m_particleBounds.GetMin();
    const Math::Point3T<double>& high = m_particleBounds.GetMax();
    // Axis by axis, so that an axis without any coordinate yet stays empty; NaN changes nothing.
    const auto grow = [](double value, double minimum, double maximum, auto setBounds) {
        if (value < minimum || value > maximum)
            setBounds(std::min(value, minimum), std::max(value, maximum));
    };
    grow(position.x, low.x, high.x, [this](double a, double b) { m_particleBounds.SetBoundsX(a, b); });
    grow(position.y, low.y, high.y, [this](double a, double b) { m_particleBounds.SetBoundsY(a, b); });
    grow(position.z, low.z, high.z, [this](double a, double b) { m_particleBounds.SetBoundsZ(a, b); });
}

void ParticleField::GrowParticleBounds(const Particle* particles, std::size_t count) const
{
    // The run's own extent first. Only a smaller (larger) value replaces the minimum (maximum),
    // as when growing point by point, and NaN never does; an axis left without a number (its
    // minimum above its maximum) is passed on as NaN, which changes nothing.
    constexpr float infinity = std::numeric_limits<float>::infinity();
    float low[3] = {infinity, infinity, infinity};
    float high[3] = {-infinity, -infinity, -infinity};
    for (std::size_t i = 0; i < count; ++i) {
        const Math::Point3T<float>& position = particles[i].GetPosition();
        const float values[3] = {position.x, position.y, position.z};
        for (int a = 0; a < 3; ++a) {
            low[a] = values[a] < low[a] ? values[a] : low[a];
            high[a] = values[a] > high[a] ? values[a] : high[a];
        }
    }
    for (int a = 0; a < 3; ++a)
        if (low[a] > high[a])
            low[a] = high[a] = std::numeric_limits<float>::quiet_NaN();
    // The corner of the minima and the corner of the maxima carry the whole extent, so two calls
    // replace one per particle. For x values 4, NaN and 1 they pass 1 and 4.
    GrowParticleBounds(Math::Point3T<float>(low[0], low[1], low[2]));
    GrowParticleBounds(Math::Point3T<float>(high[0], high[1], high[2]));
}

// Rebuilds the box only when it is marked as outdated, which visits every particle of every
// snapshot; otherwise the stored box is returned at once. The returned reference outlives the
// lock, and later appends change the box behind it, so copy it if it has to stay as it is.
const Math::BoundingBoxT<double>& ParticleField::GetParticleBounds() const
{
    std::lock_guard<std::mutex> lock(m_particleBoundsMutex);
    if (m_recomputeParticleBounds) {
        m_recomputeParticleBounds = false;
        m_particleBounds = Math::BoundingBoxT<double>();
        for (unsigned int g = 0; g < SnapshotCount(); ++g) {
            const ParticleSnapshot& snapshot = m_memory.GetSnapshot(g);
            for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p)
                GrowParticleBounds(snapshot.GetParticle(p).GetPosition());
        }
    }
    return m_particleBounds;
}

// Nothing is cached, so each call walks all particles. Without an intensity to compare, the
// minimum stays the largest double and the maximum its negative; a minimum above the maximum thus
// means there was no value.
ParticleField::SimpleBounds ParticleField::GetIntensityBounds() const
{
    std::lock_guard<std::mutex> lock(m_intensityBoundsMutex);
    SimpleBounds bounds{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    for (unsigned int g = 0; g < SnapshotCount(); ++g) {
        const ParticleSnapshot& snapshot = m_memory.GetSnapshot(g);
        for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p) {
            const double intensity = snapshot.GetParticle(p).GetIntensity();
            // Two separate tests, because the first value has to set both ends. NaN fails both
            // comparisons and is passed over.
            if (intensity < bounds.min)
                bounds.min = intensity;
            if (intensity > bounds.max)
                bounds.max = intensity;
        }
    }
    return bounds;
}

// This and the next methods sort the field by two facts: whether it has tracks, and its snapshots
// per block. An empty track counts as a track too. With tracks, 1 snapshot per block is
// time-resolved and 2 or 4 are multi-pulse, while a count such as 3 makes all of them false.
bool ParticleField::isIPR() const
{
    return m_tracks.empty();
}

bool ParticleField::isTimeResolved() const
{
    return !m_tracks.empty() && m_snapshotsPerBlock == 1;
}

bool ParticleField::is2Pulse() const
{
    return !m_tracks.empty() && m_snapshotsPerBlock == 2;
}

bool ParticleField::is4Pulse() const
{
    return !m_tracks.empty() && m_snapshotsPerBlock == 4;
}

bool ParticleField::isMultiPulse() const
{
    return is2Pulse() || is4Pulse();
}

bool ParticleField::is3D() const
{
    // A measurement volume that was set takes precedence. Only without one are the particles
    // asked, which can mean a walk over all snapshots. A box of depth 0 counts as flat.
    const Math::BoundingBoxT<double>& box =
        m_measurementVolumeBounds.IsEmpty() ? GetParticleBounds() : m_measurementVolumeBounds;
    return box.GetDepth() > 0.0;
}

} // namespace DataObjects
