#pragma once

#include "Tessera/Particle.h"

#include "Keel/Point3T.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace RTE {
class IndexRange;
}

namespace DataObjects {

class ParticleField;
class ParticleSnapshot;

// One particle of a source snapshot on its way into a thinned-out time-resolved field.
struct ParticleWithSuccessorCandidates
{
    Particle particle;
    std::vector<float> scalars;
    // Entry j: the index, in list j of the window, of the particle this one descends
    // from; the last entry is its own index in the newest list.
    std::vector<std::uint64_t> predecessors;
    // Not filled by the track filling.
    std::vector<std::uint64_t> successorCandidates;
    // Written into the target as the continuation of a track.
    bool connected = false;
    // Written into the target at all.
    bool written = false;
    // The particle's index in its target snapshot once written.
    std::uint64_t targetIndex = ~std::uint64_t(0);
    // Part of the record; the track filling neither sets nor reads it.
    bool flagged = false;
};

using CandidateList = std::vector<ParticleWithSuccessorCandidates>;
// Oldest list first.
using CandidateWindow = std::deque<CandidateList>;

// Everything but the particles: scales, attributes, the snapshot time stamps of the
// source blocks of the range (target block i from source block range.Map(i)), scalar
// names and scales, volume bounds. Source blocks past the source's end are skipped.
void copyAttributesAndScales(const ParticleField& source, ParticleField& target, const RTE::IndexRange& range);

// The raw values of every scalar of the particle.
std::vector<float> getScalars(unsigned int particleIndex, const ParticleSnapshot& snapshot);

// One candidate per particle of snapshot 0 of the block, moved by -offset, without links.
CandidateList fillOneSnapshotOfParticleOfRange(const ParticleField& field, unsigned int block,
                                               const Math::Point3T<double>& offset);

// Writes the candidates of the newest list that the indices name into time step
// timeStep of the target: a candidate whose predecessor was continued before extends
// that track, any other one starts a track over the whole window. Returns the number
// of tracks started.
double fillParticleFieldWithTimeResolvedSTB(const std::vector<std::uint64_t>& indices, ParticleField& target,
                                            CandidateWindow& window, unsigned int timeStep);

} // namespace DataObjects
