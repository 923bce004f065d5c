/*
 * Stores each particle in its snapshot's vector and links particles into tracks, where a track
 * holds its first snapshot and, for each following one, the particle's index there. Reading a
 * track goes from entry k to a snapshot and from there to the particle, and the installed loader
 * fills a snapshot on first use, so even const reads can change the mutable snapshots and load
 * records. AppendParticleToTrack keeps the snapshot, the track's index list and the bounds in
 * step. A loader can be installed once the snapshots exist, because the load records are sized
 * from them.
 */
#include "Tessera/ParticleFieldManagerV1.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace DataObjects {

namespace {

// Widens the box, axis by axis, to the span low .. high; an empty span (low above high,
// as in an empty box) and NaN change nothing on that axis.
void Widen(Math::BoundingBoxT<float>& box, const Math::Point3T<float>& low, const Math::Point3T<float>& high)
{
    const Math::Point3T<float> minimum = box.GetMin();
    const Math::Point3T<float> maximum = box.GetMax();
    // The current bound is passed first on purpose: std::min and std::max return their first
    // argument when the comparison is false, as it is with NaN, so a NaN coordinate leaves the
    // bound alone.
    const auto axis = [](float currentMin, float currentMax, float newLow, float newHigh, auto setBounds) {
        const float a = std::min(currentMin, newLow);
        const float b = std::max(currentMax, newHigh);
        // False when the box and the new span are both empty; the axis then stays empty instead of
        // getting reversed bounds.
        if (a <= b)
            setBounds(a, b);
    };
    axis(minimum.x, maximum.x, low.x, high.x, [&box](float a, float b) { box.SetBoundsX(a, b); });
    axis(minimum.y, maximum.y, low.y, high.y, [&box](float a, float b) { box.SetBoundsY(a, b); });
    axis(minimum.z, maximum.z, low.z, high.z, [&box](float a, float b) { box.SetBoundsZ(a, b); });
}

} // namespace

ParticleV1::ParticleV1(std::uint64_t trackIndex, const Math::Point3T<float>& position, float intensity)
    : m_trackIndex(trackIndex), m_position(position), m_intensity(intensity)
{
}

ParticleV1::ParticleV1(std::uint64_t trackIndex, float x, float y, float z, float intensity)
    : ParticleV1(trackIndex, Math::Point3T<float>(x, y, z), intensity)
{
}

bool ParticleV1::operator==(const ParticleV1& other) const
{
    return m_trackIndex == other.m_trackIndex && m_position == other.m_position && m_intensity == other.m_intensity;
}

ParticleSnapshotV1::ParticleSnapshotV1(unsigned int snapshotIndex, double timeSeconds)
    : m_snapshotIndex(snapshotIndex), m_timeSeconds(timeSeconds)
{
}

ParticleTrackV1::ParticleTrackV1(unsigned int firstSnapshotIndex, std::uint64_t trackIndex)
    : m_firstSnapshotIndex(firstSnapshotIndex), m_trackIndex(trackIndex)
{
}

bool ParticleTrackV1::operator==(const ParticleTrackV1& other) const
{
    // The bounds are compared as stored, so two tracks with the same particles differ if SetBounds
    // gave one of them another box.
    return m_firstSnapshotIndex == other.m_firstSnapshotIndex && m_trackIndex == other.m_trackIndex
        && m_particleIndices == other.m_particleIndices && m_bounds.GetMin() == other.m_bounds.GetMin()
        && m_bounds.GetMax() == other.m_bounds.GetMax();
}

void ParticleTrackV1::AddPositionToBounds(const Math::Point3T<float>& position)
{
    Widen(m_bounds, position, position);
}

// Times are computed from the index instead of being summed up, so rounding errors do not pile up
// over a long series. With step 0.5 and first time 2.0 the snapshots lie at 2.0, 2.5 and 3.0.
ParticleFieldManagerV1::ParticleFieldManagerV1(unsigned int snapshotCount, double timeStepS, double firstTimeS)
    : m_scaleX(Mv::ScalePreset::X),
      m_scaleY(Mv::ScalePreset::Y),
      m_scaleZ(Mv::ScalePreset::Z),
      m_scaleI(Mv::ScalePreset::I),
      m_timeStepS(timeStepS),
      m_firstTimeS(firstTimeS)
{
    m_snapshots.reserve(snapshotCount);
    for (unsigned int i = 0; i < snapshotCount; ++i)
        m_snapshots.emplace_back(i, i * timeStepS + firstTimeS);
}

ParticleFieldManagerV1::~ParticleFieldManagerV1()
{
    ClearSnapshots();
}

// Hands out a writable snapshot from a const method, which the mutable vector allows; lazy loading
// and ClearSnapshot depend on this.
ParticleSnapshotV1& ParticleFieldManagerV1::SnapshotAt(unsigned int index) const
{
    RTE_VERIFY(index < m_snapshots.size(), QStringLiteral("Snapshot index out of range"));
    return m_snapshots[index];
}

void ParticleFieldManagerV1::LoadIfNeeded(unsigned int index) const
{
    // The range check comes first and also covers m_loadRecords below, which has one record per
    // snapshot once a loader is set.
    ParticleSnapshotV1& snapshot = SnapshotAt(index);
    if (!m_loader || m_loadRecords[index].loaded)
        return;
    // Marked only once the loader returned: a loader that throws leaves the snapshot to load again.
    m_loader(snapshot, index);
    // The size really loaded replaces the estimate from SetSnapshotLoader.
    m_loadRecords[index] = LoadRecord{true, snapshot.GetSizeOfData()};
}

const ParticleSnapshotV1& ParticleFieldManagerV1::GetSnapshot(unsigned int index) const
{
    LoadIfNeeded(index);
    return m_snapshots[index];
}

// Does not call the loader, unlike GetSnapshot: a snapshot not loaded yet is returned as it
// stands, and the loader later receives whatever was put into it.
ParticleSnapshotV1& ParticleFieldManagerV1::GetDirectSnapshotAccess(unsigned int index)
{
    return SnapshotAt(index);
}

const ParticleTrackV1& ParticleFieldManagerV1::GetTrack(std::uint64_t index) const
{
    RTE_VERIFY(index < m_tracks.size(), QStringLiteral("Track index out of range"));
    return m_tracks[index];
}

ParticleTrackV1& ParticleFieldManagerV1::GetDirectTrackAccess(std::uint64_t index)
{
    RTE_VERIFY(index < m_tracks.size(), QStringLiteral("Track index out of range"));
    return m_tracks[index];
}

ParticleTrackV1& ParticleFieldManagerV1::CreateNewTrack(unsigned int firstSnapshot)
{
    return m_tracks.emplace_back(firstSnapshot, m_tracks.size());
}

void ParticleFieldManagerV1::AppendParticleToTrack(ParticleTrackV1& track, const Math::Point3T<float>& position,
                                                   float intensity)
{
    // For a track without particles the last index is first - 1, and the addition undoes this even
    // when it wrapped: first 0 gives 4294967295, and adding 1 gives 0 again.
    const unsigned int target = track.GetLastSnapshotIndex() + 1u;
    // Loading must come before the append, so that the new particle is placed behind the loaded
    // ones and its index stays right. It also rejects a snapshot past the end before the track is
    // changed.
    LoadIfNeeded(target);
    std::vector<ParticleV1>& particles = m_snapshots[target].Particles();
    // The size before the insertion is the index the new particle will get, so this line must stay
    // ahead of emplace_back.
    track.AppendIndexForNextSnapshot(static_cast<unsigned int>(particles.size()));
    particles.emplace_back(track.GetTrackIndex(), position, intensity);
    track.AddPositionToBounds(position);
    m_particleBoundsStale = true;
}

void ParticleFieldManagerV1::AppendParticleToTrack(ParticleTrackV1& track, float x, float y, float z,
                                                   float intensity)
{
    AppendParticleToTrack(track, Math::Point3T<float>(x, y, z), intensity);
}

const ParticleV1& ParticleFieldManagerV1::GetParticle(const ParticleTrackV1& track, unsigned int k) const
{
    RTE_VERIFY(k < track.GetNumberOfParticles(), QStringLiteral("Particle of track out of range"));
    const ParticleSnapshotV1& snapshot = GetSnapshot(track.GetSnapshotIndex(k));
    const unsigned int particle = track.GetListOfPositionsInSnapshots()[k];
    // A snapshot emptied by ClearSnapshot stays loaded and empty.
    RTE_VERIFY(particle < snapshot.GetParticleCount(), QStringLiteral("Particle index out of range"));
    return snapshot.GetParticles()[particle];
}

// The references point into the snapshots' vectors, so they end when a snapshot is cleared or when
// an append makes its vector grow. Loading a further snapshot does not disturb them.
ParticleFieldManagerV1::ParticleRefs ParticleFieldManagerV1::GetParticles(const ParticleTrackV1& track) const
{
    ParticleRefs particles;
    particles.reserve(track.GetNumberOfParticles());
    for (unsigned int k = 0; k < track.GetNumberOfParticles(); ++k)
        particles.emplace_back(GetParticle(track, k));
    return particles;
}

ParticleFieldManagerV1::ParticleRefs
ParticleFieldManagerV1::GetParticlesForSnapshotRange(const ParticleTrackV1& track, unsigned int start,
                                                     unsigned int end) const
{
    ParticleRefs particles;
    // Without this exit the last index of an empty track starting at snapshot 0 would wrap to the
    // largest value, and the loop would ask for particles that do not exist.
    if (track.GetNumberOfParticles() == 0)
        return particles;
    const std::uint64_t first = std::max(start, track.GetFirstSnapshotIndex());
    const std::uint64_t last = std::min(end, track.GetLastSnapshotIndex());
    // For a track over snapshots 5 .. 8 and a request for 3 .. 6, s runs over 5 and 6 and reads
    // entries 0 and 1. If the ranges do not meet, first is above last and the result is empty. The
    // 64-bit counter cannot wrap at the largest 32-bit index.
    for (std::uint64_t s = first; s <= last; ++s)
        particles.emplace_back(GetParticle(track, static_cast<unsigned int>(s - track.GetFirstSnapshotIndex())));
    return particles;
}

// Counts what the snapshots hold, not the counts given to SetSnapshotLoader; a loaded snapshot
// emptied by ClearSnapshot adds zero.
std::uint64_t ParticleFieldManagerV1::ParticleCount() const
{
    std::uint64_t count = 0;
    for (unsigned int i = 0; i < SnapshotCount(); ++i)
        count += GetSnapshot(i).GetParticleCount();
    return count;
}

// Recomputes only when the stale flag is set, which is the case at the start and after
// AppendParticleToTrack. The mutex keeps two const callers from rebuilding the box at the same
// time.
const Math::BoundingBoxT<float>& ParticleFieldManagerV1::GetParticleBounds() const
{
    const std::lock_guard lock(m_particleBoundsMutex);
    if (m_particleBoundsStale) {
        m_particleBoundsStale = false;
        // Widen can only enlarge a box, so the rebuild has to start from an empty one.
        m_particleBounds = Math::BoundingBoxT<float>();
        for (const ParticleTrackV1& track : m_tracks)
            Widen(m_particleBounds, track.GetBounds().GetMin(), track.GetBounds().GetMax());
    }
    return m_particleBounds;
}

// Leaves the loader, scales, attributes and volume bounds in place. The box is reset here because
// ClearTracks does not mark it stale.
void ParticleFieldManagerV1::Clear()
{
    ClearSnapshots();
    ClearTracks();
    m_particleBounds = Math::BoundingBoxT<float>();
}

// Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
// Snapshots and load records go together because they share their index.
void ParticleFieldManagerV1::ClearSnapshots()
{
    std::vector<ParticleSnapshotV1>().swap(m_snapshots);
    std::vector<LoadRecord>().swap(m_loadRecords);
}

void ParticleFieldManagerV1::ClearSnapshot(unsigned int index) const
{
    std::vector<ParticleV1>().swap(SnapshotAt(index).Particles());
}

void ParticleFieldManagerV1::ClearTracks()
{
    std::vector<ParticleTrackV1>().swap(m_tracks);
}

void ParticleFieldManagerV1::ReserveMemoryInSnapshots(std::size_t particleCount)
{
    if (particleCount == 0)
        return;
    for (ParticleSnapshotV1& snapshot : m_snapshots)
        if (snapshot.Particles().capacity() < particleCount)
            snapshot.Particles().reserve(particleCount);
}

// Reserving for all tracks up front also keeps references from CreateNewTrack valid until that
// count is passed.
void ParticleFieldManagerV1::ReserveMemoryForTracks(std::size_t trackCount)
{
    m_tracks.reserve(trackCount);
}

void ParticleFieldManagerV1::SetSnapshotLoader(SnapshotLoader loader, const std::vector<unsigned int>& particleCounts)
{
    RTE_VERIFY(particleCounts.size() >= m_snapshots.size(),
               QStringLiteral("One particle count per snapshot is needed"));
    m_loader = std::move(loader);
    m_loadRecords.resize(m_snapshots.size());
    // SizeInBytes is 64 bits wide, so the product is too: 1000 particles are estimated at 24000
    // bytes.
    for (std::size_t i = 0; i < m_loadRecords.size(); ++i)
        m_loadRecords[i].size = particleCounts[i] * ParticleV1::SizeInBytes;
}

std::uint64_t ParticleFieldManagerV1::GetUsedMemoryForSnapshots() const
{
    std::uint64_t used = 0;
    for (const ParticleSnapshotV1& snapshot : m_snapshots)
        used += snapshot.GetSizeOfData();
    return used;
}

// Slides a window over the series: sizes 10, 30, 20, 5 with n = 2 give the sums 10, 40, 50, 25 and
// the result 50. If n exceeds the snapshot count, the result is the total.
std::uint64_t ParticleFieldManagerV1::GetMaxMemoryForSnapshotSeries(unsigned int n) const
{
    if (n == 0)
        return 0;
    const auto size = [this](std::size_t i) {
        return m_loadRecords.empty() ? m_snapshots[i].GetSizeOfData() : m_loadRecords[i].size;
    };
    std::uint64_t sum = 0;
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < m_snapshots.size(); ++i) {
        sum += size(i);
        if (i >= n)
            sum -= size(i - n);
        largest = std::max(largest, sum);
    }
    return largest;
}

// Copies the particles through the normal append path, so the new field gets its own track
// numbers, particle indices and bounds. Its first time is that of the first snapshot kept.
std::unique_ptr<ParticleFieldManagerV1> CreateShrinkedParticleField(const ParticleFieldManagerV1& field,
                                                                    unsigned int a, unsigned int b)
{
    RTE_VERIFY(a < field.SnapshotCount() && b < field.SnapshotCount(), QStringLiteral("Snapshot range invalid"));
    const unsigned int first = std::min(a, b);
    const unsigned int last = std::max(a, b);
    auto result = std::make_unique<ParticleFieldManagerV1>(last - first + 1, field.GetTimeStepS(),
                                                           field.GetSnapshot(first).GetTimeSeconds());
    for (std::uint64_t t = 0; t < field.TrackCount(); ++t) {
        const ParticleTrackV1& source = field.GetTrack(t);
        const unsigned int sourceFirst = source.GetFirstSnapshotIndex();
        if (sourceFirst > last || source.GetLastSnapshotIndex() < first)
            continue;
        // Snapshot numbers are shifted to start at 0: for the range 4 .. 9, a track over 2 .. 6
        // starts at 0 and its particles from 4, 5, 6 go to 0, 1, 2. The reference stays valid
        // because the next track is created only after this one is filled.
        ParticleTrackV1& target = result->CreateNewTrack(std::max(sourceFirst, first) - first);
        for (const ParticleV1& particle : field.GetParticlesForSnapshotRange(source, first, last))
            result->AppendParticleToTrack(target, particle.GetPosition(), particle.GetIntensity());
    }
    result->SetScaleX(field.GetScaleX());
    result->SetScaleY(field.GetScaleY());
    result->SetScaleZ(field.GetScaleZ());
    result->SetScaleI(field.GetScaleI());
    result->Attributes().merge(field.GetAttributes(), true);
    return result;
}

} // namespace DataObjects
