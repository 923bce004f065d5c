/*
 * Writes tracks into a time-resolved target field from a window of candidate lists, one list per
 * time step. A source snapshot first becomes a list of fresh candidates; the caller then has to
 * fill in their predecessors, since nothing here does, before the chosen ones are written. The
 * connected, written and targetIndex marks stay in the window between calls and decide whether a
 * later call extends a track or starts one. Scales, attributes and time stamps are copied by a
 * separate function that does not touch the window.
 */
#include "Tessera/TimeResolvedTrackFilling.h"

#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"
#include "Keel/IndexRange.h"

#include <algorithm>

namespace DataObjects {

namespace {

// The target's links follow from the appends alone, never from the source's.
Particle Unlinked(const Particle& particle)
{
    // Works on a copy, so the source particle keeps its own links. Those are indices into the
    // source's snapshots and would name unrelated particles in the target.
    Particle unlinked = particle;
    unlinked.SetPreviousParticleIndex(Particle::InvalidParticleIndex);
    unlinked.SetNextParticleIndex(Particle::InvalidParticleIndex);
    return unlinked;
}

// Hands out a reference into the list, so marks set through it stay in the window for later calls.
ParticleWithSuccessorCandidates& Candidate(CandidateList& list, std::uint64_t index)
{
    RTE_VERIFY(index < list.size(), QStringLiteral("Candidate index out of range"));
    return list[index];
}

// Appends the candidate behind a particle that is already in the target. timeStep is the step of
// that earlier particle, not of the candidate; the index that comes back is what the next
// descendant links to.
void Continue(ParticleField& target, unsigned int timeStep, std::uint64_t previousIndex,
              ParticleWithSuccessorCandidates& candidate)
{
    candidate.targetIndex = target.AppendParticleToParticle(timeStep, 0, static_cast<unsigned int>(previousIndex),
                                                            Unlinked(candidate.particle), candidate.scalars, nullptr);
    candidate.connected = true;
    candidate.written = true;
}

} // namespace

void copyAttributesAndScales(const ParticleField& source, ParticleField& target, const RTE::IndexRange& range)
{
    target.SetScaleI(source.GetScaleI());
    target.SetScaleX(source.GetScaleX());
    target.SetScaleY(source.GetScaleY());
    target.SetScaleZ(source.GetScaleZ());
    // With one field as both source and target, clear() would empty the attributes before merge
    // could read them.
    if (&source != &target) {
        target.Attributes().clear();
        target.Attributes().merge(source.GetAttributes(), true);
    }
    // Only the snapshots and scalars that both fields have.
    const unsigned int snapshotsPerBlock = std::min(source.SnapshotsPerBlockCount(), target.SnapshotsPerBlockCount());
    for (unsigned int i = 0; i < target.BlockCount(); ++i) {
        const unsigned int sourceBlock = range.Map(i);
        // The target block then keeps the attributes and time stamps it has.
        if (sourceBlock >= source.BlockCount())
            continue;
        // The same guard for each block: the addresses are equal when a block of one field maps to
        // itself.
        if (&source.GetBlockAttributes(sourceBlock) != &target.GetBlockAttributes(i)) {
            target.BlockAttributes(i).clear();
            target.BlockAttributes(i).merge(source.GetBlockAttributes(sourceBlock), true);
        }
        for (unsigned int j = 0; j < snapshotsPerBlock; ++j)
            target.SetSnapshotTimeStamp(i, j, source.GetSnapshot(sourceBlock, j).GetTimeStamp());
    }
    // With 5 scalars in the source and 3 in the target, only 0 to 2 are copied; surplus target
    // scalars keep their names and scales.
    const unsigned int scalarCount = std::min(source.ScalarsCount(), target.ScalarsCount());
    for (unsigned int k = 0; k < scalarCount; ++k) {
        target.SetScalarName(k, source.GetScalarName(k));
        target.SetScalarScale(k, source.GetScalarScale(k));
    }
    target.SetMeasurementVolumeBounds(source.GetMeasurementVolumeBounds());
    target.SetCalibrationVolumeBounds(source.GetCalibrationVolumeBounds());
}

std::vector<float> getScalars(unsigned int particleIndex, const ParticleSnapshot& snapshot)
{
    std::vector<float> scalars;
    scalars.reserve(snapshot.GetParticleScalarCount());
    for (unsigned int k = 0; k < snapshot.GetParticleScalarCount(); ++k)
        scalars.push_back(snapshot.GetScalar(particleIndex, k));
    return scalars;
}

CandidateList fillOneSnapshotOfParticleOfRange(const ParticleField& field, unsigned int block,
                                               const Math::Point3T<double>& offset)
{
    const ParticleSnapshot& snapshot = field.GetSnapshot(block, 0);
    CandidateList candidates;
    candidates.reserve(snapshot.GetParticleCount());
    for (unsigned int i = 0; i < snapshot.GetParticleCount(); ++i) {
        ParticleWithSuccessorCandidates& candidate = candidates.emplace_back();
        // The new candidate has no predecessors and no marks set. Until its chain has an entry for
        // each list of the window, the track filling passes over it.
        candidate.particle = Unlinked(snapshot.GetParticle(i));
        const Math::Point3T<float>& position = candidate.particle.GetPosition();
        // The difference is formed in double and rounded to float once: 12.5 with an offset of 10
        // becomes 2.5. All three arguments are computed before SetPosition changes the particle.
        candidate.particle.SetPosition(static_cast<float>(double(position.x) - offset.x),
                                       static_cast<float>(double(position.y) - offset.y),
                                       static_cast<float>(double(position.z) - offset.z));
        candidate.scalars.reserve(field.ScalarsCount());
        for (unsigned int k = 0; k < field.ScalarsCount(); ++k)
            candidate.scalars.push_back(snapshot.GetScalar(i, k));
    }
    return candidates;
}

double fillParticleFieldWithTimeResolvedSTB(const std::vector<std::uint64_t>& indices, ParticleField& target,
                                            CandidateWindow& window, unsigned int timeStep)
{
    const std::size_t lists = window.size();
    // Two is the least because the list before the newest is read for the direct predecessor.
    RTE_VERIFY(lists >= 2, QStringLiteral("Track filling needs a window of two lists or more"));
    CandidateList& newest = window[lists - 1];
    const CandidateList& previous = window[lists - 2];
    // The step of the oldest list: with four lists and timeStep 10 it is 10 - 3 = 7. The
    // subtraction is unsigned, so timeStep must be at least lists - 1.
    const auto firstStep = static_cast<unsigned int>(timeStep - (lists - 1));
    double started = 0.0;
    for (const std::uint64_t x : indices) {
        ParticleWithSuccessorCandidates& candidate = Candidate(newest, x);
        const std::vector<std::uint64_t>& chain = candidate.predecessors;
        if (chain.size() < lists)
            continue;
        // The last entry is the candidate itself, so the one before it is the direct predecessor.
        // In a window of four, the chain {5, 2, 8, 3} gives 8, an index into the second newest
        // list.
        const std::uint64_t e = chain[chain.size() - 2];
        if (e >= previous.size())
            continue;
        const ParticleWithSuccessorCandidates& predecessor = previous[e];
        // Continue sets this mark, in this call or an earlier one. The track then already reaches
        // timeStep - 1, and one more particle is enough.
        if (predecessor.connected) {
            Continue(target, timeStep - 1, predecessor.targetIndex, candidate);
            continue;
        }
        // Every member is looked up before the first write, so a bad chain writes nothing.
        std::vector<ParticleWithSuccessorCandidates*> members;
        members.reserve(lists);
        for (std::size_t j = 0; j < lists; ++j)
            members.push_back(&Candidate(window[j], chain[j]));
        ParticleWithSuccessorCandidates& first = *members.front();
        // The oldest member may already be in the target as the start of another track. It is then
        // reused through its targetIndex instead of being appended twice.
        if (!first.written) {
            first.targetIndex =
                target.AppendParticleToSnapshot(firstStep, 0, Unlinked(first.particle), first.scalars, nullptr);
            first.written = true;
        }
        // Goes forward in time, because each append needs the targetIndex of the member before it.
        // With firstStep 7, members 1, 2 and 3 are attached to particles in steps 7, 8 and 9,
        // which puts the last one in step 10.
        for (std::size_t j = 1; j < lists; ++j)
            if (!members[j]->written)
                Continue(target, static_cast<unsigned int>(firstStep + j - 1), members[j - 1]->targetIndex,
                         *members[j]);
        ++started;
    }
    return started;
}

} // namespace DataObjects
