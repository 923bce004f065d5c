/*
 * Checks the read side of a particle field: picking particles, tracks and scalars by track, block
 * range and snapshot range. Two small fixtures are filled through the append methods, with x
 * values that differ between particles, so a query's result can be compared as a plain list of x
 * values or track ids. Ranges include both ends, and snapshots are numbered through the field as
 * block * snapshots per block + snapshot. Queries by track clip their range to the track, while
 * asking for the particles of blocks outside the field throws.
 */
#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace particle_field_queries_test_file {

using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleTrack;

namespace {

std::vector<std::uint64_t> Ids(const ParticleField::TrackRefs& tracks)
{
    std::vector<std::uint64_t> ids;
    for (const ParticleTrack& track : tracks)
        ids.push_back(track.GetTrackId());
    return ids;
}

// The x values stand for the particles themselves, so both the selection and its order are
// compared.
std::vector<float> Xs(const ParticleField::ParticleRefs& particles)
{
    std::vector<float> xs;
    for (const Particle& particle : particles)
        xs.push_back(particle.GetX());
    return xs;
}

// A time-resolved field of ten snapshots with one track over snapshots 3..5 (x = 3, 4, 5)
// and a lone particle in snapshot 4.
struct TimeResolved
{
    ParticleField field{10, 1, 0};
    std::uint64_t track;

    TimeResolved()
    {
        // Added before the track, so the lone particle takes index 0 in snapshot 4 and the track's
        // particle there gets index 1.
        field.AppendParticleToSnapshot(4, 0, Particle(-1, 0, 0, 1), {});
        track = field.CreateTrack(3, 0);
        for (int s = 3; s <= 5; ++s)
            field.AppendParticleToTrack(track, float(s), 0, 0, 1, {});
    }
};

TEST(ParticleFieldQueries, ParticlesOfATrack)
{
    const TimeResolved tr;
    const ParticleField::ParticleRefs all = tr.field.GetParticles(tr.field.GetTrack(tr.track));
    EXPECT_EQ(Xs(all), (std::vector<float>{3, 4, 5}));
    // Links are indices within the neighbouring snapshot, not positions in the track: the second
    // particle has index 1 in snapshot 4, its neighbours have index 0 in theirs.
    EXPECT_EQ(all[0].get().GetNextParticleIndex(), 1u);
    EXPECT_EQ(all[1].get().GetPreviousParticleIndex(), 0u);
    EXPECT_EQ(all[1].get().GetNextParticleIndex(), 0u);

    struct Case
    {
        unsigned int firstSnapshot;
        unsigned int lastSnapshot;
        std::vector<float> xs;
    };
    for (const Case& c : {Case{4, 9, {4, 5}}, Case{6, 9, {}}, Case{0, 3, {3}}, Case{0, 9, {3, 4, 5}}})
        EXPECT_EQ(Xs(tr.field.GetParticles(tr.track, 0, 0, c.firstSnapshot, c.lastSnapshot)), c.xs)
            << c.firstSnapshot << ".." << c.lastSnapshot;

    // Particles of a block range come by snapshot and then by index, so the lone -1 precedes the
    // track's 4. Unlike a track's range, a block range past the end is refused.
    EXPECT_EQ(Xs(tr.field.GetParticles(3, 4, 0, 0)), (std::vector<float>{3, -1, 4}));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.GetParticles(8, 10, 0, 0); }),
              "Snapshot index out of range");
}

// A two-pulse field of three blocks: track 0 in block 0, track 1 from block 0 into
// block 1, track 2 within block 1, track 3 in block 2, and lone particles.
struct TwoPulse
{
    ParticleField field{3, 2, 1};

    TwoPulse()
    {
        field.SetScalarScale(0, Mv::LinearScale(2.0, 1.0));
        field.AppendParticleToSnapshot(0, 0, Particle(0, 0, 0, 1), {10});
        field.AppendParticleToParticle(0, 0, 0, Particle(1, 0, 0, 1), {11});
        field.AppendParticleToSnapshot(0, 1, Particle(2, 0, 0, 1), {12});
        field.AppendParticleToParticle(0, 1, 1, Particle(3, 0, 0, 1), {13});
        field.AppendParticleToParticle(1, 0, 0, Particle(4, 0, 0, 1), {14});
        field.AppendParticleToSnapshot(1, 0, Particle(5, 0, 0, 1), {15});
        field.AppendParticleToParticle(1, 0, 1, Particle(6, 0, 0, 1), {16});
        field.AppendParticleToSnapshot(2, 0, Particle(7, 0, 0, 1), {17});
        field.AppendParticleToParticle(2, 0, 0, Particle(8, 0, 0, 1), {18});
        field.AppendParticleToSnapshot(2, 1, Particle(9, 0, 0, 1), {19});
    }
};

TEST(ParticleFieldQueries, TracksOfABlockRange)
{
    // Counted through the field, track 0 covers snapshots 0 and 1, track 1 covers 1 to 3, track 2
    // covers 2 and 3, and track 3 covers 4 and 5.
    const TwoPulse tp;
    ASSERT_EQ(tp.field.TrackCount(), 4u);
    struct Case
    {
        unsigned int firstBlock, lastBlock, firstSnapshot, lastSnapshot;
        bool excludeEarlierStart, excludeLaterEnd;
        std::vector<std::uint64_t> ids;
    };
    // Block 1 means snapshots 2..3. Track 1 starts in snapshot 1, so the first exclusion removes
    // it there; it runs on to 3, so the second removes it from block 0. For the reversed range,
    // swapping the ends would give 0..3 and bring in track 0, which the expected ids rule out.
    const Case cases[] = {
        {1, 1, 0, 1, false, false, {1, 2}},
        {1, 1, 0, 1, true, false, {2}},
        {0, 0, 0, 1, false, true, {0}},
        {0, 0, 0, 1, false, false, {0, 1}},
        // Clipped to the field: snapshots 0..5.
        {0, 99, 0, 99, false, false, {0, 1, 2, 3}},
        {0, 99, 0, 99, true, true, {0, 1, 2, 3}},
        {1, 0, 1, 0, false, false, {1, 2}},
        {5, 9, 0, 1, false, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(tp.field.GetTracksFromBlockRange(c.firstBlock, c.lastBlock, c.firstSnapshot, c.lastSnapshot,
                                                       c.excludeEarlierStart, c.excludeLaterEnd)),
                  c.ids)
            << c.firstBlock << " " << c.lastBlock << " " << c.firstSnapshot << " " << c.lastSnapshot << " "
            << c.excludeEarlierStart << c.excludeLaterEnd;

    const ParticleField::TrackRefs inBlockOne = tp.field.GetTracksFromBlockRange(1, 1, 0, 1, false, false);
    // Each track contributes its first particle, even one that lies before the range: 2 is in
    // snapshot 1, outside block 1.
    EXPECT_EQ(Xs(tp.field.GetParticles(inBlockOne)), (std::vector<float>{2, 5}));
}

TEST(ParticleFieldQueries, PseudoTracksOfAnIprField)
{
    // No tracks are created here; the query makes a track of length one for each particle, so code
    // written for tracks can also handle such a field.
    ParticleField field(2, 1, 1);
    for (int p = 0; p < 4; ++p)
        field.AppendParticleToSnapshot(0, 0, Particle(float(p), 0, 0, 1), {float(10 * p)});
    field.AppendParticleToSnapshot(1, 0, Particle(7, 0, 0, 1), {70});

    const ParticleField::TrackRefs first = field.GetIPRTracksFromBlockRange(0, 0, 0, 0);
    ASSERT_EQ(first.size(), 4u);
    for (unsigned int k = 0; k < 4; ++k) {
        EXPECT_EQ(first[k].get().GetParticleIndex(0), k);
        EXPECT_EQ(first[k].get().GetFirstSnapshotIndex(), 0u);
        EXPECT_EQ(first[k].get().GetNumberOfParticles(), 1u);
    }
    EXPECT_EQ(Xs(field.GetParticles(first)), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(field.GetParticleScalarsForIPR(0, first), (std::vector<float>{0, 10, 20, 30}));

    const ParticleField::TrackRefs both = field.GetIPRTracksFromBlockRange(0, 5, 0, 0);
    ASSERT_EQ(both.size(), 5u);
    EXPECT_EQ(both[4].get().GetFirstSnapshotIndex(), 1u);
    // The block index stays 0 although the particle is in block 1, so such a track is located by
    // its snapshot index.
    EXPECT_EQ(both[4].get().GetFirstBlockIndex(), 0u);
    EXPECT_EQ(Xs(field.GetParticles(both)), (std::vector<float>{0, 1, 2, 3, 7}));
    EXPECT_EQ(Xs(field.GetParticles(both[4].get())), (std::vector<float>{7}));
    EXPECT_TRUE(field.GetIPRTracksFromBlockRange(4, 5, 0, 0).empty());
}

TEST(ParticleFieldQueries, ScalarsRawAndScaled)
{
    // The scale is 2 * raw + 1. The single-value queries return the raw number, such as 14, while
    // the list queries return scaled ones: 12 and 13 become 25 and 27.
    const TwoPulse tp;
    const ParticleTrack& crossing = tp.field.GetTrack(1);
    EXPECT_EQ(tp.field.GetParticleScalar(crossing, 2, 0), 14.0f);
    EXPECT_EQ(tp.field.GetParticleScalar(1, 0, 1, 0), 15.0f);
    // From the track's first snapshot to the first snapshot of the last block.
    EXPECT_EQ(tp.field.GetParticleScalars(crossing, 0, 0, 1), (std::vector<float>{25, 27}));
    EXPECT_EQ(tp.field.GetParticleScalars(crossing, 0, 0, 2), (std::vector<float>{25, 27, 29}));
    // The track ends in snapshot 3 and block 2 starts at 4, so nothing is left, which is not an
    // error.
    EXPECT_TRUE(tp.field.GetParticleScalars(crossing, 0, 2, 2).empty());
    EXPECT_EQ(tp.field.GetParticleScalars(0, 2, 2, 0, 1), (std::vector<float>{35, 37, 39}));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tp.field.GetParticleScalar(crossing, 0, 3); }),
              "Scalar index out of range.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tp.field.GetParticleScalar(2, 1, 4, 0); }),
              "Particle index out of range.");
}

} // namespace

} // namespace particle_field_queries_test_file
