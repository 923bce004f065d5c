/*
 * Copies selected blocks of a particle field into a set by way of an in-memory field that the set
 * writes from, snapshot by snapshot. copyParticleFields picks one of three ways, by whether the
 * source has tracks and how many snapshots a block holds. Each way first fills a snapshot in the
 * in-memory field and then has the set write it, so a snapshot must be final before its write. The
 * set depends on that field until it is closed or invalidated, and one of the two has to happen
 * before the field dies.
 */
#include "Cohort/CopyParticleFields.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/IndexRange.h"
#include "Tessera/ParticleField.h"
#include "Tessera/TimeResolvedTrackFilling.h"

#include <algorithm>
#include <memory>

namespace SetApi {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;

// Null stands for a particle without a shape; GetShape is asked only where HasShape confirms one.
std::shared_ptr<DataObjects::I_ParticleShape> shapeOf(const ParticleSnapshot& snapshot, unsigned int i)
{
    return snapshot.HasShape(i) ? snapshot.GetShape(i) : nullptr;
}

void copyUntracked(const ParticleField& source, const RTE::IndexRange& range, ParticleField& target,
                   C_ParticleFieldSet& set)
{
    // The smaller count wins: a range of 10 over a source of 4 blocks copies at most 4, and the
    // remaining target blocks get no particles.
    const unsigned int blocks = std::min(source.BlockCount(), range.GetCount());
    for (unsigned int i = 0; i < blocks; ++i) {
        // The block count alone does not bound the mapped index. With 10 source blocks and a range
        // of 8, 9, 10, blocks 8 and 9 are written before 10 is refused; the caller then
        // invalidates the set.
        RTE_VERIFY(range.Map(i) < source.BlockCount(),
                   QStringLiteral("Block %1 of the range lies beyond the %2 blocks of the particle field")
                       .arg(range.Map(i))
                       .arg(source.BlockCount()));
        for (unsigned int s = 0; s < source.SnapshotsPerBlockCount(); ++s) {
            const ParticleSnapshot& snapshot = source.GetSnapshot(range.Map(i), s);
            for (unsigned int k = 0; k < snapshot.GetParticleCount(); ++k)
                target.AppendParticleToSnapshot(i, s, snapshot.GetParticle(k), DataObjects::getScalars(k, snapshot),
                                                shapeOf(snapshot, k));
            set.WriteParticleFieldSnapshot(i, s);
        }
    }
}

// Blocks from kept on are dropped; the set is closed by the caller.
void keepBlocks(ParticleField& target, unsigned int kept)
{
    if (kept < target.BlockCount())
        target.RemoveBlocks(kept);
}

void copyMultiPulse(const ParticleField& source, const RTE::IndexRange& range, ParticleField& target,
                    C_ParticleFieldSet& set, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback)
{
    const unsigned int pulses = source.SnapshotsPerBlockCount();
    // The caller guarantees at least 2 pulses, so this cannot wrap below 0: two pulses give 0,
    // four give 1. A track has one particle per snapshot, so looking at this pulse alone meets a
    // track once and copies it once.
    const unsigned int middle = pulses / 2 - 1;
    unsigned int e = 0;
    for (; e < range.GetCount(); ++e) {
        // Tested before a block is begun, so on leaving the loop e is the number of finished
        // blocks and keepBlocks drops just the untouched ones.
        if (control.isCanceled())
            break;
        const unsigned int d = range.Map(e);
        const ParticleSnapshot& snapshot = source.GetSnapshot(d, middle);
        for (unsigned int k = 0; k < snapshot.GetParticleCount(); ++k) {
            // Particles without a track are not on a track that could be copied.
            if (!snapshot.GetParticle(k).isTrackIdValid())
                continue;
            const DataObjects::ParticleTrack& track = source.GetTrack(snapshot.GetParticle(k).GetTrackId());
            const unsigned int n = track.GetNumberOfParticles();
            if (n == 0)
                continue;
            const ParticleField::ParticleRefs particles = source.GetParticles(track);
            // Centres the track in its block: with 4 pulses, a track of 2 particles starts at
            // pulse 1 and one of 3 starts at pulse 0, since the division rounds down.
            const unsigned int first = (pulses - n) / 2;
            const std::uint64_t id = target.CreateTrack(e, first);
            for (unsigned int j = 0; j < n; ++j) {
                // Scalars and shape of the track's own particle j.
                const std::uint32_t global = track.GetFirstSnapshotIndex() + j;
                // The track's snapshot index runs through all blocks: with 4 pulses, index 9 is
                // block 2, pulse 1.
                const ParticleSnapshot& own = source.GetSnapshot(global / pulses, global % pulses);
                const std::uint32_t index = track.GetParticleIndex(j);
                target.AppendParticleToTrack(id, particles[j].get(), DataObjects::getScalars(index, own),
                                             shapeOf(own, index));
            }
        }
        // Tracks spread over several pulses, so no snapshot of the block is final until the
        // particle loop has ended.
        for (unsigned int s = 0; s < pulses; ++s)
            set.WriteParticleFieldSnapshot(e, s);
        feedback.reportProgress(double(e + 1) * 100.0 / double(range.GetCount()));
    }
    keepBlocks(target, e);
}

void refillTimeResolved(const ParticleField& source, const RTE::IndexRange& range, ParticleField& target,
                        C_ParticleFieldSet& set, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback)
{
    // The spacing of the first two selected blocks stands for the whole range, which therefore has
    // to be evenly spaced. Linking three selected snapshots spans 2 * step source blocks, so a
    // step of 2 needs a chain of 5 particles.
    const unsigned int step = range.Map(1) - range.Map(0);
    const unsigned int length = 1 + 2 * step;
    DataObjects::CandidateWindow window;
    // The window holds three consecutive selected snapshots while tracks are built. Two are loaded
    // up front; each pass then adds the newest and drops the oldest.
    for (unsigned int i = 0; i < 2; ++i)
        window.push_back(DataObjects::fillOneSnapshotOfParticleOfRange(source, range.Map(i),
                                                                       Math::Point3T<double>(0.0, 0.0, 0.0)));
    unsigned int n = 0;
    for (unsigned int selected = 2; selected < range.GetCount() && !control.isCanceled(); ++selected) {
        const unsigned int a = range.Map(selected);
        const ParticleSnapshot& snapshot = source.GetSnapshot(a, 0);
        DataObjects::CandidateList candidates(snapshot.GetParticleCount());
        std::vector<std::uint64_t> complete;
        for (unsigned int i = 0; i < snapshot.GetParticleCount(); ++i) {
            DataObjects::ParticleWithSuccessorCandidates& candidate = candidates[i];
            candidate.particle = snapshot.GetParticle(i);
            // The source's links point into its directly neighbouring blocks, which the selection
            // may skip, so they are cleared and the tracks are linked anew.
            candidate.particle.SetPreviousParticleIndex(Particle::InvalidParticleIndex);
            candidate.particle.SetNextParticleIndex(Particle::InvalidParticleIndex);
            for (unsigned int k = 0; k < source.ScalarsCount(); ++k)
                candidate.scalars.push_back(snapshot.GetScalar(i, k));
            // chain[k]: the particle's ancestor in snapshot a - k.
            std::vector<std::uint32_t> chain{i};
            // Walks back one source block at a time, through skipped blocks too. A particle
            // without predecessor or the start of the field ends the walk early; the particle then
            // stays a candidate in the window but is not listed in complete.
            for (unsigned int block = a; chain.size() < length && block > 0; --block) {
                const std::uint32_t previous = source.GetParticle(block, 0, chain.back()).GetPreviousParticleIndex();
                if (previous == Particle::InvalidParticleIndex)
                    break;
                chain.push_back(previous);
            }
            if (chain.size() == length) {
                // Oldest first, like the window: with a step of 2 and a = 6, these are the
                // particle's indices in source blocks 2, 4 and 6.
                candidate.predecessors = {chain[2 * step], chain[step], i};
                complete.push_back(i);
            }
        }
        window.push_back(std::move(candidates));
        // n + 2 is the target index of the newest window entry. The entry for block n leaves the
        // window after this pass, so that block is final and can be written.
        DataObjects::fillParticleFieldWithTimeResolvedSTB(complete, target, window, n + 2);
        set.WriteParticleFieldSnapshot(n, 0);
        window.pop_front();
        ++n;
        feedback.reportProgress(double(n) * 100.0 / double(range.GetCount()));
    }
    // The loop has written blocks 0 to n - 1. A full run over 5 blocks ends with n = 3, so blocks
    // 3 and 4 are still pending here.
    set.WriteParticleFieldSnapshot(n, 0);
    if (control.isCanceled()) {
        // After a cancel, the block past n is kept only if it has particles. Cancelled before the
        // first pass, n is 0 and just block 0 remains.
        const unsigned int kept = n + 1 + (target.GetSnapshot(n + 1, 0).GetParticleCount() > 0 ? 1 : 0);
        if (kept > n + 1)
            set.WriteParticleFieldSnapshot(n + 1, 0);
        keepBlocks(target, kept);
        return;
    }
    if (!set.isSnapshotStored(target.BlockCount() - 1))
        set.WriteParticleFieldSnapshot(target.BlockCount() - 1, 0);
}

} // namespace

void copyParticleFields(const DataObjects::ParticleField& source, const RTE::IndexRange& range,
                        C_ParticleFieldSet& target, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback)
{
    // For tracked sources, testing the last mapped index covers the earlier ones because the range
    // is taken to ascend.
    const bool tracked = source.TrackCount() != 0;
    // A tracked copy reads every selected block: each must be in the source.
    if (tracked && range.GetCount() != 0)
        RTE_VERIFY(range.Map(range.GetCount() - 1) < source.BlockCount(),
                   QStringLiteral("Block %1 of the range lies beyond the %2 blocks of the particle field")
                       .arg(range.Map(range.GetCount() - 1))
                       .arg(source.BlockCount()));
    // Declared outside the try block so that it is still alive when the handler cuts the set off
    // from it.
    auto field = std::make_unique<ParticleField>(range.GetCount(), source.SnapshotsPerBlockCount(),
                                                 source.ScalarsCount());
    try {
        DataObjects::copyAttributesAndScales(source, *field, range);
        target.WriteParticleFieldWithDelayedSnapshotStorage(*field, 0);
        if (!tracked) {
            copyUntracked(source, range, *field, target);
        } else if (source.SnapshotsPerBlockCount() >= 2) {
            copyMultiPulse(source, range, *field, target, control, feedback);
        } else if (range.GetCount() < 3) {
            // The exception thrown next still passes through the handler below, so the set is
            // invalidated after being closed.
            target.Close();
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("You need 3 timesteps!"));
        } else {
            refillTimeResolved(source, range, *field, target, control, feedback);
        }
        target.Close();
    } catch (...) {
        // The set must never come back to the field, which ends here.
        target.Invalidate();
        throw;
    }
}

} // namespace SetApi
