/*
 * Checks building and changing a particle field: particles appended alone, to a track or after
 * another particle, tracks restored from compact track info, blocks added and removed, and the
 * derived bounds, kinds and scales. A track stores its first snapshot and a particle index for
 * each following one, while the particles hold links to the index before and after them; many
 * checks confirm that both views agree. Appending in bulk is compared with appending one by one on
 * a second field. Refused calls are followed by a look at the field, which must be unchanged. The
 * last test ties a field to the memory manager's charge.
 */
#include "ParticleMemoryTestSupport.h"

#include "Tessera/ParticleField.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace particle_field_test_file {

using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;
using DataObjects::ParticleTrack;
using DataObjects::ParticleTrackInfo;

namespace {

constexpr std::uint32_t Invalid = Particle::InvalidParticleIndex;

// Reports cancellation from the first query on, so an operation that asks stops before its first
// piece of work.
class CancelledControl : public RTE::DummyActivityControl
{
public:
    bool isCanceled() const override { return true; }
};

TEST(ParticleField, Construction)
{
    // Zero blocks are raised to one, but zero snapshots per block are refused below, since blocks
    // and snapshots could not be numbered with them.
    const ParticleField field(0, 2, 1);
    EXPECT_EQ(field.BlockCount(), 1u);
    EXPECT_EQ(field.SnapshotsPerBlockCount(), 2u);
    EXPECT_EQ(field.ScalarsCount(), 1u);
    EXPECT_EQ(field.GetScalarName(0), "");
    EXPECT_EQ(field.GetParticleFieldMemory().RawSnapshotCount(), 2u);
    EXPECT_EQ(field.getTypeIdentifier(), "ParticleField");
    // Attributes are kept per block, so the two snapshots share one frame entry.
    EXPECT_EQ(field.getAllAttributes().frames.size(), 1u);
    EXPECT_TRUE(field.GetMeasurementVolumeBounds().IsEmpty());
    EXPECT_EQ(field.GetScaleX().getUnit(), "pixel");
    EXPECT_EQ(field.GetScaleI().getUnit(), "count");

    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { ParticleField(3, 0, 1); }),
              "snapshotsPerBlock must not be 0");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { ParticleField(std::vector<double>{0.0}, std::vector<double>{}, 1); }),
              "snapshotsPerBlock must not be 0");
    EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { field.createCopy(); }),
              "ParticleField does not support creating copies.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.getAllAttributes(1); }), "Block index out of range.");
}

TEST(ParticleField, SnapshotTimesFromTheConstructors)
{
    // Block 1 begins one block step of 0.1 after the start at 5.0. The second part of a time stamp
    // counts picoseconds, so half a second is 500000000000.
    const ParticleField stepped(2, 2, 0.1, 0.001, 5.0, 0);
    EXPECT_EQ(stepped.GetSnapshotTimeStamp(0, 0), RTE::TimeStamp(5, 0));
    // 5.1 lies just below its decimal value as a double; the fraction is truncated.
    EXPECT_EQ(stepped.GetSnapshotTimeStamp(1, 0), RTE::TimeStamp(5, 99999999999));

    const ParticleField listed(std::vector<double>{0.0, 1.0}, std::vector<double>{0.0, 0.5}, 0);
    EXPECT_EQ(listed.BlockCount(), 2u);
    EXPECT_EQ(listed.GetSnapshotTimeStamp(0, 1), RTE::TimeStamp(0, 500000000000));
    EXPECT_EQ(listed.GetSnapshotTimeStamp(1, 0), RTE::TimeStamp(1, 0));
    // A snapshot's time is its block's start plus its offset within the block, here 1.0 + 0.5.
    EXPECT_EQ(listed.GetSnapshotTimeStamp(1, 1), RTE::TimeStamp(1, 500000000000));

    // An empty list of block starts gives a single block starting at 0, so the offset alone makes
    // up the time.
    const ParticleField withoutStarts(std::vector<double>{}, std::vector<double>{0.25}, 0);
    EXPECT_EQ(withoutStarts.BlockCount(), 1u);
    EXPECT_EQ(withoutStarts.GetSnapshotTimeStamp(0, 0), RTE::TimeStamp(0, 250000000000));
}

TEST(ParticleField, LoneParticles)
{
    ParticleField field(1, 2, 0);
    Particle tracked(1, 2, 3, 4);
    // The id comes from elsewhere and means nothing in this field, so appending as a lone particle
    // drops it. The comparison below still holds, because particle equality leaves the track id
    // out.
    tracked.SetTrackId(7);
    EXPECT_EQ(field.AppendParticleToSnapshot(0, 1, tracked, {}), 0u);
    EXPECT_EQ(field.AppendParticleToSnapshot(0, 1, Particle(5, 6, 7, 8), {}), 1u);
    EXPECT_FALSE(field.GetParticle(0, 1, 0).isTrackIdValid());
    EXPECT_EQ(field.GetParticle(0, 1, 0), tracked);
    EXPECT_EQ(field.ParticleCount(), 2u);
    // A wrong snapshot and a wrong number of scalars are both refused before the particle is
    // stored, so the count stays at 2.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToSnapshot(1, 0, Particle(), {}); }),
              "Invalid snapshot index");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToSnapshot(0, 1, Particle(), {1.0f}); }),
              "Number of scalars in the particle (1) is not equal to this ParticleField (0)");
    EXPECT_EQ(field.ParticleCount(), 2u);
    EXPECT_TRUE(field.isIPR());
    // A lone particle belongs to the one placeholder track, found under the invalid id; comparing
    // addresses shows that no new track is made for it.
    EXPECT_EQ(&field.GetTrackForParticle(0, 1, 0), &field.GetTrack(Particle::InvalidTrackId));
}

// A time-resolved field of four snapshots; snapshot 1 holds a lone particle first, so
// that the track's indices differ from its positions.
struct TimeResolved
{
    ParticleField field{4, 1, 1};
    std::uint64_t track = 0;

    TimeResolved()
    {
        // Snapshots 0 and 1 each get a lone particle at index 0, so the track's particles have the
        // indices 1, 1 and 0.
        field.AppendParticleToSnapshot(0, 0, Particle(9, 9, 9, 9), {0.5f});
        field.AppendParticleToSnapshot(1, 0, Particle(8, 8, 8, 8), {0.5f});
        track = field.CreateTrack(0, 0);
    }

    void AppendThree()
    {
        // The return value is the position in the track, which differs from the index in the
        // snapshot: the third particle returns 2 but has index 0.
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(field.AppendParticleToTrack(track, float(i), 0, 0, 1, {float(i)}), i);
    }

    // The particles with their links, without the tracks.
    void CopySnapshotsTo(ParticleField& copy) const
    {
        // Runs over four blocks of one snapshot, so the target must be built with the same shape.
        // Links travel with the particles, which is what lets the tracks be rebuilt later.
        for (unsigned int b = 0; b < 4; ++b)
            copy.GetDirectSnapshotAccess(b, 0) = field.GetSnapshot(b, 0);
    }
};

TEST(ParticleField, TracksBuiltByAppending)
{
    TimeResolved tr;
    tr.AppendThree();
    const ParticleTrack& track = tr.field.GetTrack(tr.track);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 0u);
    EXPECT_EQ(track.GetNumberOfParticles(), 3u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 0u);
    EXPECT_EQ(track.GetLastBlockIndex(), 2u);
    EXPECT_EQ(track.GetParticleIndex(0), 1u);
    EXPECT_EQ(track.GetParticleIndex(1), 1u);
    EXPECT_EQ(track.GetParticleIndex(2), 0u);

    const Particle& middle = tr.field.GetParticle(1, 0, 1);
    // Each particle's links have to match the track's index list: the middle one points back to
    // index 1 in snapshot 0 and on to index 0 in snapshot 2.
    EXPECT_EQ(middle.GetTrackId(), tr.track);
    EXPECT_EQ(middle.GetPreviousParticleIndex(), 1u);
    EXPECT_EQ(middle.GetNextParticleIndex(), 0u);
    EXPECT_EQ(tr.field.GetParticle(0, 0, 1).GetPreviousParticleIndex(), Invalid);
    EXPECT_EQ(tr.field.GetParticle(2, 0, 0).GetNextParticleIndex(), Invalid);
    // The compact form holds the first snapshot, the first particle's index and the length; the
    // remaining indices can be found through the links.
    EXPECT_EQ(tr.field.GetTrackInfo(), (std::vector<ParticleTrackInfo>{{0, 1, 3}}));
    EXPECT_TRUE(tr.field.isTimeResolved());
    EXPECT_EQ(&tr.field.GetTrackForParticle(1, 0, 1), &track);

    // The fourth particle fills the last snapshot. A fifth would need snapshot 4 of a field that
    // ends at 3 and is refused, leaving the length at 4.
    tr.field.AppendParticleToTrack(tr.track, Particle(3, 0, 0, 1), {3.0f});
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { tr.field.AppendParticleToTrack(tr.track, Particle(), {}); }),
              "Snapshot index out of range");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.AppendParticleToTrack(1, Particle(), {}); }),
              "Invalid track ID");
    EXPECT_EQ(tr.field.GetTrack(tr.track).GetNumberOfParticles(), 4u);
}

// Every snapshot, particle links and track of two fields alike.
void expectSameFields(const ParticleField& one, const ParticleField& other)
{
    // A fatal check, since asking the other field for a track id that it lacks would throw in the
    // loop below.
    ASSERT_EQ(one.TrackCount(), other.TrackCount());
    for (std::uint64_t t = 0; t < one.TrackCount(); ++t)
        EXPECT_EQ(one.GetTrack(t), other.GetTrack(t)) << "track " << t;
    EXPECT_EQ(one.GetTrackInfo(), other.GetTrackInfo());
    for (unsigned int b = 0; b < one.BlockCount(); ++b)
        for (unsigned int s = 0; s < one.SnapshotsPerBlockCount(); ++s) {
            const ParticleSnapshot& a = one.GetSnapshot(b, s);
            const ParticleSnapshot& z = other.GetSnapshot(b, s);
            EXPECT_EQ(a, z) << "snapshot " << b << "/" << s;
            // The snapshot comparison above does not stop the test, so the loop runs to the
            // smaller count to stay within both. The links are compared one by one because
            // particle equality does not cover the track id.
            for (unsigned int i = 0; i < std::min(a.GetParticleCount(), z.GetParticleCount()); ++i) {
                EXPECT_EQ(a.GetParticle(i).GetTrackId(), z.GetParticle(i).GetTrackId());
                EXPECT_EQ(a.GetParticle(i).GetPreviousParticleIndex(), z.GetParticle(i).GetPreviousParticleIndex());
                EXPECT_EQ(a.GetParticle(i).GetNextParticleIndex(), z.GetParticle(i).GetNextParticleIndex());
            }
        }
    const Math::BoundingBoxT<double>& a = one.GetParticleBounds();
    const Math::BoundingBoxT<double>& z = other.GetParticleBounds();
    EXPECT_EQ(a.GetMin().x, z.GetMin().x);
    EXPECT_EQ(a.GetMin().y, z.GetMin().y);
    EXPECT_EQ(a.GetMin().z, z.GetMin().z);
    EXPECT_EQ(a.GetMax().x, z.GetMax().x);
    EXPECT_EQ(a.GetMax().y, z.GetMax().y);
    EXPECT_EQ(a.GetMax().z, z.GetMax().z);
}

// The corners of the particle bounds, each with the sign of its value, so that zeros of either
// sign tell apart.
std::vector<std::pair<double, bool>> boundsCorners(const ParticleField& field)
{
    const Math::BoundingBoxT<double>& box = field.GetParticleBounds();
    std::vector<std::pair<double, bool>> result;
    // 0.0 and -0.0 compare equal as numbers, so the sign bit is stored beside each value.
    for (const double value :
         {box.GetMin().x, box.GetMin().y, box.GetMin().z, box.GetMax().x, box.GetMax().y, box.GetMax().z})
        result.emplace_back(value, std::signbit(value));
    return result;
}

TEST(ParticleField, ParticlesAppendedTogetherAsOneByOne)
{
    // Two-pulse, two scalars: tracks interleaved over the snapshots, one continued by a second
    // call, one given no columns (zeros), one given nothing.
    struct Append
    {
        unsigned int track;
        std::vector<Particle> particles;
        bool withScalars;
    };
    // With two snapshots per block these are snapshots 1, 2, 0 and 7. Track 3 starts in the very
    // last snapshot, which the refusals at the end make use of.
    const std::vector<std::pair<unsigned int, unsigned int>> starts{{0, 1}, {1, 0}, {0, 0}, {3, 1}};
    std::vector<Append> appends;
    float v = 0.0f;
    // v runs on across the calls, so no two particles are alike and a mix-up between runs shows.
    const auto particles = [&v](std::size_t n) {
        std::vector<Particle> result;
        for (std::size_t i = 0; i < n; ++i, v += 1.0f)
            result.emplace_back(v, -v, 2 * v, 10 + v);
        return result;
    };
    // Track 0 ends up in snapshots 1..5, track 1 in 2..5 and track 2 in 0..6, so several tracks
    // add to the same snapshot and the order of the calls decides the indices.
    appends.push_back({0, particles(3), true});
    appends.push_back({1, particles(4), true});
    appends.push_back({2, particles(2), false});
    appends.push_back({0, particles(2), true});
    appends.push_back({3, {}, true});
    appends.push_back({2, particles(5), true});

    ParticleField oneByOne(4, 2, 2);
    ParticleField together(4, 2, 2);
    // Both fields create the tracks in the same order, so an id means the same track in each.
    for (const auto& [block, snapshot] : starts) {
        oneByOne.CreateTrack(block, snapshot);
        together.CreateTrack(block, snapshot);
    }
    for (const Append& append : appends) {
        std::vector<float> first, second;
        for (const Particle& p : append.particles) {
            first.push_back(p.GetX() / 2);
            second.push_back(p.GetIntensity() * 3);
        }
        // The bulk call returns the position of its first particle, which is the track's length
        // before the call: 3 for the second run on track 0. An empty run returns the unchanged
        // length.
        const unsigned int before = oneByOne.GetTrack(append.track).GetNumberOfParticles();
        for (std::size_t i = 0; i < append.particles.size(); ++i)
            oneByOne.AppendParticleToTrack(append.track, append.particles[i],
                                           append.withScalars ? std::vector<float>{first[i], second[i]}
                                                              : std::vector<float>{});
        // The bulk call takes one pointer per scalar, each to as many values as there are
        // particles, whereas the single call takes one particle's scalars together.
        const std::vector<const float*> columns =
            append.withScalars ? std::vector<const float*>{first.data(), second.data()} : std::vector<const float*>{};
        EXPECT_EQ(together.AppendParticlesToTrack(append.track, append.particles.data(), append.particles.size(),
                                                  columns),
                  before);
    }
    expectSameFields(oneByOne, together);

    // Refused whole: past the last snapshot, and columns that do not match the scalars.
    const std::vector<Particle> two = particles(2);
    const std::vector<float> values{1.0f, 2.0f};
    // Track 2 ends in snapshot 6. The first of the two particles would still fit in 7 and the
    // second would not, so neither may be added.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                  together.AppendParticlesToTrack(2, two.data(), two.size(), {values.data(), values.data()});
              }),
              "Snapshot index out of range");
    // Track 3 has room for one particle, so two would also run past the end. The message shows
    // that the number of columns is checked before the range.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { together.AppendParticlesToTrack(3, two.data(), two.size(), {values.data()}); }),
              "Number of scalars in the particle (1) is not equal to this ParticleField (2)");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { together.AppendParticlesToTrack(4, two.data(), two.size(), {}); }),
              "Invalid track ID");
    // Compares the fields once more, so that a particle stored before a refusal would be noticed.
    expectSameFields(oneByOne, together);
}

TEST(ParticleField, ParticlesAppendedTogetherGrowTheBoundsAsOneByOne)
{
    // Runs of one track each, in turn: NaN on some axes or on all, infinities, an axis
    // without a number in one run, an empty run, zeros of either sign.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // In the second case x and z hold no number at all while y runs from -1 to 1, so each axis has
    // to be handled apart from the others. The last case starts from 0 and then meets -0.0, where
    // the order of comparing decides which sign stays.
    const std::vector<std::vector<std::vector<Particle>>> cases{
        {{{1, 2, 3, 1}, {-4, 5, nan, 1}, {2, -6, 7, 1}}},
        {{{nan, nan, nan, 1}}, {{nan, 1, nan, 1}, {nan, -1, nan, 1}}},
        {{}, {{inf, -inf, 0, 1}, {0, 0, -0.0f, 1}}, {{-inf, 5, nan, 1}}},
        {{{0, 0, 0, 1}}, {{-0.0f, 2, 2, 1}, {nan, nan, 9, 1}, {-0.0f, 1, 2, 1}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ParticleField oneByOne(4, 1, 0);
        ParticleField together(4, 1, 0);
        for (const std::vector<Particle>& run : cases[c]) {
            // Each run gets a new track from snapshot 0, so a run may hold up to four particles.
            // Both fields create their tracks in step, which makes the id valid for both.
            const std::uint64_t track = oneByOne.CreateTrack(0, 0);
            together.CreateTrack(0, 0);
            for (const Particle& particle : run)
                oneByOne.AppendParticleToTrack(track, particle, {});
            together.AppendParticlesToTrack(track, run.data(), run.size(), {});
        }
        // The corners with the sign of a zero (the snapshots, holding NaN, never compare equal).
        EXPECT_EQ(boundsCorners(oneByOne), boundsCorners(together));
    }
}

// Byte for byte, so that NaN compares; empty ranges, whose data may be null, are alike.
bool sameBytes(const void* x, const void* y, std::size_t bytes)
{
    // The size is tested first because memcmp must not be given null pointers, even for zero
    // bytes.
    return bytes == 0 || std::memcmp(x, y, bytes) == 0;
}

// The particles (bytes), scalar columns and bounds of two fields alike.
void expectSameSnapshotBytes(const ParticleField& one, const ParticleField& other)
{
    for (unsigned int b = 0; b < one.BlockCount(); ++b)
        for (unsigned int s = 0; s < one.SnapshotsPerBlockCount(); ++s) {
            SCOPED_TRACE(testing::Message() << "snapshot " << b << "/" << s);
            const ParticleSnapshot& a = one.GetSnapshot(b, s);
            const ParticleSnapshot& z = other.GetSnapshot(b, s);
            // Equal counts are required before the bytes are compared, since the size is taken
            // from one side and would otherwise reach past the end of the other.
            ASSERT_EQ(a.GetParticleCount(), z.GetParticleCount());
            // Comparing whole particles also covers the track id and the links, which particle
            // equality does not fully do.
            EXPECT_TRUE(sameBytes(a.data(), z.data(), a.size() * sizeof(Particle)));
            // A snapshot without particles holds no columns.
            for (unsigned int k = 0; k < one.ScalarsCount() && !a.empty(); ++k) {
                const std::vector<float>& x = a.dataScalars(k);
                const std::vector<float>& y = z.dataScalars(k);
                ASSERT_EQ(x.size(), y.size());
                EXPECT_TRUE(sameBytes(x.data(), y.data(), x.size() * sizeof(float)));
            }
        }
    EXPECT_EQ(boundsCorners(one), boundsCorners(other));
}

TEST(ParticleField, ParticlesAppendedToASnapshotTogetherAsOneByOne)
{
    // Two-pulse, two scalars: odd counts, an empty run, a second run onto a snapshot, NaN, a run
    // without columns (zeros); the given track ids and links are dropped or kept as one by one.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Run
    {
        unsigned int block;
        unsigned int snapshot;
        std::vector<Particle> particles;
        bool withScalars;
    };
    // Carries a track id and a next link into the field, so the byte comparison shows whether both
    // ways of appending treat them alike.
    Particle linked(1, 2, 3, 4);
    linked.SetTrackId(7);
    linked.SetNextParticleIndex(2);
    const std::vector<Run> runs{
        {0, 1, {{1, -2, 3, 4}, {nan, 5, -6, 7}, {-0.0f, 8, 9, nan}}, true},
        {1, 0, {}, true},
        {2, 1, {{4, 4, 4, 4}, linked, {-1, -1, -1, 0}, {nan, nan, nan, nan}, {2, 3, 0, 1}}, false},
        {0, 1, {{10, 11, 12, 13}}, true},
    };
    ParticleField oneByOne(3, 2, 2);
    ParticleField together(3, 2, 2);
    float v = 0.5f;
    for (const Run& run : runs) {
        std::vector<float> first, second;
        // The two scalars are v and -v, and v runs on over the runs, so swapped columns or shifted
        // rows would be visible.
        for (std::size_t i = 0; i < run.particles.size(); ++i, v += 1.0f) {
            first.push_back(v);
            second.push_back(-v);
        }
        // The return value is the index of the first new particle in the snapshot: 3 for the
        // second run onto block 0, snapshot 1, and 0 for the empty run.
        const unsigned int before = oneByOne.GetSnapshot(run.block, run.snapshot).GetParticleCount();
        for (std::size_t i = 0; i < run.particles.size(); ++i)
            oneByOne.AppendParticleToSnapshot(run.block, run.snapshot, run.particles[i],
                                              run.withScalars ? std::vector<float>{first[i], second[i]}
                                                              : std::vector<float>{});
        const std::vector<const float*> columns =
            run.withScalars ? std::vector<const float*>{first.data(), second.data()} : std::vector<const float*>{};
        EXPECT_EQ(together.AppendParticlesToSnapshot(run.block, run.snapshot, run.particles.data(),
                                                     run.particles.size(), columns),
                  before);
    }
    expectSameSnapshotBytes(oneByOne, together);

    // Refused whole: a snapshot outside the field, and columns that do not match the scalars.
    const std::vector<Particle> two{{1, 1, 1, 1}, {2, 2, 2, 2}};
    const std::vector<float> values{1.0f, 2.0f};
    // Blocks 0 to 2 exist, so block 3 is the first one outside.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { together.AppendParticlesToSnapshot(3, 0, two.data(), two.size(), {}); }),
              "Invalid snapshot index");
    // The target snapshot is still empty, so the comparison afterwards would find even a single
    // particle added before the refusal.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { together.AppendParticlesToSnapshot(1, 1, two.data(), two.size(), {values.data()}); }),
              "Number of scalars in the particle (1) is not equal to this ParticleField (2)");
    expectSameSnapshotBytes(oneByOne, together);
}

TEST(ParticleField, TrackInfoRebuildsTheTracksFromTheLinks)
{
    TimeResolved source;
    source.AppendThree();

    ParticleField copy(4, 1, 1);
    source.CopySnapshotsTo(copy);
    // Only the first index of the track is known at this point; the others are marked invalid and
    // are looked up when the particles are asked for.
    copy.SetTrackInfo(source.field.GetTrackInfo(), RTE::DummyActivityControl());
    ASSERT_EQ(copy.TrackCount(), 1u);
    EXPECT_EQ(copy.GetTrack(0).GetParticleIndex(1), Invalid);

    // Asking for the particles follows the next links: index 1 in snapshot 0, then 1 in snapshot
    // 1, then 0 in snapshot 2.
    const ParticleField::ParticleRefs particles = copy.GetParticles(std::uint64_t(0));
    ASSERT_EQ(particles.size(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(particles[i].get(), source.field.GetParticle(source.track, i));
        EXPECT_EQ(particles[i].get().GetX(), float(i));
    }
    // The indices that were found are stored in the track, which is why it now equals the source's
    // track.
    EXPECT_EQ(copy.GetTrack(0), source.field.GetTrack(source.track));
    EXPECT_EQ(copy.GetTrack(0).GetLastBlockIndex(), 2u);
}

TEST(ParticleField, ResolutionWalksBothWays)
{
    TimeResolved source;
    source.AppendThree();

    // Only the last entry known: the walk follows the previous links.
    ParticleField backwards(4, 1, 1);
    source.CopySnapshotsTo(backwards);
    // With just the last index given, the walk starts in snapshot 2 at index 0 and goes back
    // through index 1 in snapshot 1 to index 1 in snapshot 0. The entries passed on the way are
    // filled in as well.
    backwards.SetTrack(0, 0, {Invalid, Invalid, 0});
    EXPECT_EQ(backwards.GetParticle(std::uint64_t(0), 0).GetX(), 0.0f);
    EXPECT_EQ(backwards.GetTrack(0).GetParticleIndex(1), 1u);
    EXPECT_EQ(backwards.GetTrack(0).GetParticleIndex(0), 1u);
}

TEST(ParticleField, DamagedTrackInfoIsRefused)
{
    TimeResolved source;
    source.AppendThree();

    struct Case
    {
        const char* name;
        ParticleTrackInfo info;
        // Applied to the copied snapshots before the tracks are set.
        std::function<void(ParticleField&)> damage;
        // The position to ask for, chosen so that it cannot be reached: after a missing link in
        // snapshot 1 it is 2, and after a wrong link in snapshot 0 it is 1.
        unsigned int particle;
    };
    // The failures are a track with no known entry to start from, a start or a link beyond the
    // snapshot's two particles, a chain that stops early, and a track of length zero.
    const Case cases[] = {
        {"every entry unresolved", {0, Invalid, 3}, {}, 1},
        {"first particle past the snapshot", {0, 5, 3}, {}, 0},
        {"missing next link", {0, 1, 3},
         [](ParticleField& f) { f.GetDirectSnapshotAccess(1, 0).GetParticle(1).SetNextParticleIndex(Invalid); }, 2},
        {"next link past the snapshot", {0, 1, 3},
         [](ParticleField& f) { f.GetDirectSnapshotAccess(0, 0).GetParticle(1).SetNextParticleIndex(40); }, 1},
        {"track without particles", {2, Invalid, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        ParticleField copy(4, 1, 1);
        source.CopySnapshotsTo(copy);
        // An empty function means that the track info alone is at fault and the snapshots stay as
        // copied.
        if (c.damage)
            c.damage(copy);
        // Setting the info does not throw here, because the links are not followed yet; the damage
        // appears when the particles are requested.
        copy.SetTrackInfo({c.info}, RTE::DummyActivityControl());
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { copy.GetParticles(std::uint64_t(0)); }),
                  "Incomplete track info")
            << c.name;
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { copy.GetParticle(copy.GetTrack(0), c.particle); }),
                  "Incomplete track info")
            << c.name;
    }

    ParticleField copy(4, 1, 1);
    copy.SetTrackInfo({{0, 0, 1}}, RTE::DummyActivityControl());
    // The snapshot range is checked at once, unlike the links: two particles from snapshot 3 on
    // would need snapshot 4. The valid first entry is not taken over either, and the earlier info
    // stays.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { copy.SetTrackInfo({{0, 0, 2}, {3, 0, 2}}, RTE::DummyActivityControl()); }),
              "Snapshot index out of range");
    EXPECT_EQ(copy.GetTrackInfo(), (std::vector<ParticleTrackInfo>{{0, 0, 1}}));
}

TEST(ParticleField, CancelledTrackInfoLeavesDefaultTracks)
{
    ParticleField field(4, 1, 0);
    // The list gets its full length before the control is asked, so after a cancellation both ids
    // can be looked up but lead to default tracks without content.
    field.SetTrackInfo({{0, 0, 1}, {1, 0, 2}}, CancelledControl());
    ASSERT_EQ(field.TrackCount(), 2u);
    EXPECT_EQ(field.GetTrack(1), ParticleTrack());
}

TEST(ParticleField, TrackIdsAreChecked)
{
    TimeResolved tr;
    tr.AppendThree();
    // The invalid id is a legal argument here and yields a track of length zero, so callers can
    // handle lone particles without a special case. Other ids beyond the last track throw.
    const ParticleTrack& placeholder = tr.field.GetTrack(Particle::InvalidTrackId);
    EXPECT_EQ(placeholder.GetTrackId(), Particle::InvalidTrackId);
    EXPECT_EQ(placeholder.GetNumberOfParticles(), 0u);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.GetTrack(1); }), "Invalid track ID");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.GetParticles(std::uint64_t(7)); }),
              "Invalid track ID");
    // Snapshot 0 holds the lone particle and the track's first one, so 2 is the first index
    // outside.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.GetTrackForParticle(0, 0, 2); }),
              "Invalid particle index");

    // A track id read from a damaged set.
    tr.field.GetDirectSnapshotAccess(3, 0).AddParticle(Particle(), {}, nullptr);
    // Direct access writes the id without a check, so the lookup must test it against the number
    // of tracks before using it as an index.
    tr.field.GetDirectSnapshotAccess(3, 0).GetParticle(0).SetTrackId(5);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { tr.field.GetTrackForParticle(3, 0, 0); }),
              "Invalid track ID");
}

TEST(ParticleField, SetTrackNumbersFillersByPosition)
{
    ParticleField field(3, 2, 0);
    // Setting id 3 in an empty field creates tracks 0 to 2 as well, each with its position as id
    // and no particles, so that ids and positions stay the same.
    field.SetTrack(3, 3, {1, 0});
    ASSERT_EQ(field.TrackCount(), 4u);
    for (std::uint64_t id = 0; id < 3; ++id) {
        EXPECT_EQ(field.GetTrack(id).GetTrackId(), id);
        EXPECT_EQ(field.GetTrack(id).GetNumberOfParticles(), 0u);
    }
    const ParticleTrack& track = field.GetTrack(3);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 3u);
    // The blocks follow from the snapshots: the track covers 3 and 4, and with two snapshots per
    // block 3 / 2 = 1 and 4 / 2 = 2.
    EXPECT_EQ(track.GetFirstBlockIndex(), 1u);
    EXPECT_EQ(track.GetLastBlockIndex(), 2u);
    EXPECT_EQ(track.GetParticleIndex(1), 0u);
    // The invalid id is refused on writing, although GetTrack accepts it; otherwise the list would
    // be filled up towards it.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.SetTrack(Particle::InvalidTrackId, 0, {}); }),
              "Invalid track ID");
    EXPECT_EQ(field.TrackCount(), 4u);
}

TEST(ParticleField, ContinuingAParticle)
{
    ParticleField field(2, 2, 0);
    field.AppendParticleToSnapshot(0, 1, Particle(1, 1, 1, 1), {});
    field.AppendParticleToSnapshot(1, 0, Particle(5, 5, 5, 5), {});
    // The new particle goes into the next snapshot, here across the block boundary into block 1.
    // The lone particle already has index 0 there, so 1 is returned, an index in the snapshot and
    // not a position in the track.
    EXPECT_EQ(field.AppendParticleToParticle(0, 1, 0, Particle(2, 2, 2, 2), {}), 1u);
    ASSERT_EQ(field.TrackCount(), 1u);
    // Continuing a lone particle creates the track: the existing particle becomes its first entry
    // and receives the track id and the next link.
    const ParticleTrack& track = field.GetTrack(0);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 1u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 0u);
    EXPECT_EQ(track.GetLastBlockIndex(), 1u);
    EXPECT_EQ(track.GetParticleIndex(0), 0u);
    EXPECT_EQ(track.GetParticleIndex(1), 1u);
    EXPECT_EQ(field.GetParticle(0, 1, 0).GetTrackId(), 0u);
    EXPECT_EQ(field.GetParticle(0, 1, 0).GetNextParticleIndex(), 1u);
    EXPECT_EQ(field.GetParticle(1, 0, 1).GetPreviousParticleIndex(), 0u);
    EXPECT_TRUE(field.is2Pulse());

    // This particle is already the end of track 0, so that track grows and no second one is made.
    EXPECT_EQ(field.AppendParticleToParticle(1, 0, 1, Particle(3, 3, 3, 3), {}), 0u);
    EXPECT_EQ(field.GetTrack(0).GetNumberOfParticles(), 3u);
    EXPECT_EQ(field.TrackCount(), 1u);

    // A particle that has a successor cannot get another one, since there is one next link for
    // each.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToParticle(0, 1, 0, Particle(), {}); }),
              "Particle is already connected in a track");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToParticle(1, 1, 0, Particle(), {}); }),
              "Can't append particle to last snapshot in last block");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToParticle(1, 0, 2, Particle(), {}); }),
              "Invalid particle index");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { field.AppendParticleToParticle(1, 0, 0, Particle(), {1.0f}); }),
              "Number of scalars in the particle (1) is not equal to this ParticleField (0)");
    // The last refusal concerned a lone particle that could have been continued. It must not be
    // left with a link or a track of its own, which these checks would reveal.
    EXPECT_EQ(field.TrackCount(), 1u);
    EXPECT_EQ(field.GetParticle(1, 0, 0).GetNextParticleIndex(), Invalid);
    EXPECT_EQ(field.GetSnapshot(1, 1).GetParticleCount(), 1u);
}

TEST(ParticleField, Prepending)
{
    ParticleField field(6, 1, 0);
    const std::uint64_t atStart = field.CreateTrack(0, 0);
    field.AppendParticleToTrack(atStart, Particle(0, 0, 0, 1), {});
    // The track starts in snapshot 0, so nothing can come before it. The range is checked before
    // the particle is stored, as the unchanged count shows.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.PrependParticleToTrack(atStart, 1, 1, 1, 1, {}); }),
              "Snapshot index out of range");
    EXPECT_EQ(field.GetSnapshot(0, 0).GetParticleCount(), 1u);

    const std::uint64_t later = field.CreateTrack(3, 0);
    // A track without particles takes its first one in its own start snapshot, so the start stays
    // at 3 even though the call prepends.
    EXPECT_EQ(field.PrependParticleToTrack(later, 4, 4, 4, 1, {}), 0u);
    EXPECT_EQ(field.GetTrack(later).GetFirstSnapshotIndex(), 3u);
    field.AppendParticleToTrack(later, 5, 5, 5, 1, {});
    // Now the track has particles, so this one goes into snapshot 2 and becomes the new start.
    // With one snapshot per block the first block follows to 2.
    EXPECT_EQ(field.PrependParticleToTrack(later, Particle(2, 2, 2, 1), {}), 0u);
    const ParticleTrack& track = field.GetTrack(later);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 2u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 2u);
    const ParticleField::ParticleRefs particles = field.GetParticles(track);
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0].get().GetX(), 2.0f);
    // The new first particle and the old one must be linked in both directions, the old one having
    // had no previous link until now.
    EXPECT_EQ(particles[0].get().GetNextParticleIndex(), 0u);
    EXPECT_EQ(particles[1].get().GetPreviousParticleIndex(), 0u);
    EXPECT_EQ(particles[2].get().GetX(), 5.0f);
}

TEST(ParticleField, TrackFromParticleList)
{
    ParticleField field(3, 1, 2);
    const std::uint64_t id = field.CreateTrackFromParticleList({Particle(1, 0, 0, 1), Particle(2, 0, 0, 1)}, 1, 0);
    EXPECT_EQ(field.GetTrack(id).GetFirstSnapshotIndex(), 1u);
    EXPECT_EQ(field.GetParticles(id).size(), 2u);
    // No scalars are passed with the list, so the track's particle in snapshot 2 gets zeros for
    // both scalars.
    EXPECT_EQ(field.GetSnapshot(2, 0).GetScalar(0, 1), 0.0f);
}

TEST(ParticleField, Blocks)
{
    ParticleField field(3, 2, 0);
    field.SetSnapshotTime(0, 1, 0.5);
    field.AppendParticleToSnapshot(2, 1, Particle(), {});
    // The argument is the number of blocks to keep. Keeping one of three would remove snapshots 2
    // to 5, and 5 = 2 * 2 + 1 holds the particle.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.RemoveBlocks(1); }), "Can't remove snapshot #5");
    EXPECT_EQ(field.BlockCount(), 3u);

    field.CreateNewBlock(2.5);
    EXPECT_EQ(field.BlockCount(), 4u);
    EXPECT_EQ(field.GetSnapshotTimeStamp(3, 0), RTE::TimeStamp(2, 500000000000));
    // The new block takes the offsets within a block from the existing ones: 2.5 + 0.5 = 3.0 for
    // its second snapshot.
    EXPECT_EQ(field.GetSnapshotTimeStamp(3, 1), RTE::TimeStamp(3, 0));
    EXPECT_EQ(field.getAllAttributes().frames.size(), 4u);
    // Keeping three of four drops the new block, which is still empty, along with its attributes.
    field.RemoveBlocks(3);
    EXPECT_EQ(field.BlockCount(), 3u);
    EXPECT_EQ(field.getAllAttributes().frames.size(), 3u);

    ParticleField empty(3, 1, 0);
    empty.RemoveBlocks(1);
    EXPECT_EQ(empty.BlockCount(), 1u);
    EXPECT_EQ(empty.getAllAttributes().frames.size(), 1u);
    EXPECT_EQ(empty.GetParticleFieldMemory().RawSnapshotCount(), 1u);
}

TEST(ParticleField, RemovingLeadingBlocksMovesTheTracks)
{
    ParticleField field(4, 2, 0);
    field.BlockAttributes(2).setAttributeValue("Name", QStringLiteral("third"));
    // The track starts in snapshot 2 * 2 + 1 = 5 and continues in 6.
    const std::uint64_t id = field.CreateTrack(2, 1);
    field.AppendParticleToTrack(id, Particle(1, 1, 1, 1), {});
    field.AppendParticleToTrack(id, Particle(2, 2, 2, 1), {});
    // Here the argument is the number of blocks to remove. Four snapshots go, so the track's start
    // moves from 5 to 1 and its blocks from 2..3 to 0..1, and the attributes of the third block
    // become those of the first.
    field.RemoveFirstBlocks(2);
    EXPECT_EQ(field.BlockCount(), 2u);
    EXPECT_EQ(field.GetBlockAttributes(0).attributeValue("Name").value<QString>(), "third");
    const ParticleTrack& track = field.GetTrack(id);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 1u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 0u);
    EXPECT_EQ(track.GetLastBlockIndex(), 1u);
    EXPECT_EQ(field.GetParticles(track)[1].get().GetX(), 2.0f);
    // The track's first particle now lies in snapshot 1, inside the first block, so removing that
    // block is refused.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.RemoveFirstBlocks(1); }), "Can't remove snapshot #1");
}

TEST(ParticleField, Bounds)
{
    ParticleField field(3, 1, 0);
    EXPECT_TRUE(field.GetParticleBounds().IsEmpty());
    // Without particles the range is inverted, smallest above largest, so the first value that
    // arrives sets both ends.
    EXPECT_EQ(field.GetIntensityBounds().min, std::numeric_limits<double>::max());
    EXPECT_EQ(field.GetIntensityBounds().max, -std::numeric_limits<double>::max());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    field.AppendParticleToSnapshot(0, 0, Particle(1, 5, 2, 3), {});
    // The NaN in y is skipped for that axis alone: y keeps 5 to 5 from the first particle, while x
    // and the intensity still take this particle's values.
    field.AppendParticleToSnapshot(2, 0, Particle(-1, nan, 2, 8), {});
    const Math::BoundingBoxT<double>& bounds = field.GetParticleBounds();
    EXPECT_EQ(bounds.GetMin(), Math::Point3T<double>(-1, 5, 2));
    EXPECT_EQ(bounds.GetMax(), Math::Point3T<double>(1, 5, 2));
    EXPECT_EQ(field.GetIntensityBounds().min, 3.0);
    EXPECT_EQ(field.GetIntensityBounds().max, 8.0);
    // Both particles have z = 2, and a field without extent in z is not 3D.
    EXPECT_FALSE(field.is3D());

    // Changes through direct access are seen on the next request.
    field.GetDirectSnapshotAccess(2, 0).GetParticle(0).SetPosition(-1, 6, 4);
    EXPECT_EQ(field.GetParticleBounds().GetMax(), Math::Point3T<double>(1, 6, 4));
    EXPECT_TRUE(field.is3D());

    // A measurement volume set by the caller outweighs the particles: it is flat at z = 3, so the
    // field is no longer 3D although its particles reach from 2 to 4.
    field.SetMeasurementVolumeBounds(Math::BoundingBoxT<double>(0, 1, 0, 1, 3, 3));
    EXPECT_FALSE(field.is3D());
}

TEST(ParticleField, KindsFollowTheShape)
{
    struct Case
    {
        unsigned int snapshotsPerBlock;
        bool tracks;
        bool ipr, timeResolved, twoPulse, fourPulse, multiPulse;
    };
    // Without tracks a field is IPR whatever its block length. With tracks, one snapshot per block
    // means time-resolved, two or four mean multi-pulse, and lengths such as 3 and 5 match no
    // kind.
    const Case cases[] = {
        {1, false, true, false, false, false, false}, {2, false, true, false, false, false, false},
        {1, true, false, true, false, false, false},  {2, true, false, false, true, false, true},
        {3, true, false, false, false, false, false}, {4, true, false, false, false, true, true},
        {5, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        ParticleField field(1, c.snapshotsPerBlock, 0);
        // A track without particles is enough, since the kind depends on there being tracks and
        // not on their content.
        if (c.tracks)
            field.CreateTrack(0, 0);
        EXPECT_EQ(field.isIPR(), c.ipr) << c.snapshotsPerBlock << c.tracks;
        EXPECT_EQ(field.isTimeResolved(), c.timeResolved) << c.snapshotsPerBlock << c.tracks;
        EXPECT_EQ(field.is2Pulse(), c.twoPulse) << c.snapshotsPerBlock << c.tracks;
        EXPECT_EQ(field.is4Pulse(), c.fourPulse) << c.snapshotsPerBlock << c.tracks;
        EXPECT_EQ(field.isMultiPulse(), c.multiPulse) << c.snapshotsPerBlock << c.tracks;
    }
}

TEST(ParticleField, ScalarsAndScales)
{
    ParticleField field(1, 1, 4);
    field.SetScalarName(0, "Diameter");
    field.SetScalarName(1, "");
    field.SetScalarName(2, "Velocity");
    field.SetScalarName(3, "Diameter");
    field.SetScalarScale(0, Mv::LinearScale(2.0, 0.0, "mm"));
    field.SetScalarScale(3, Mv::LinearScale(3.0, 0.0, "m"));
    // The name occurs at 0 and at 3, and the first one wins. The lookup distinguishes upper and
    // lower case.
    EXPECT_EQ(field.getScalarIndex("Diameter"), 0u);
    EXPECT_FALSE(field.getScalarIndex("diameter").has_value());
    EXPECT_TRUE(field.hasDiameterInformation());
    const std::vector<ParticleField::ScalarInformation> information = field.GetScalarInformation();
    // Names that repeat are listed once with the scale of their first scalar, so the factor is 2.0
    // from scalar 0 and not 3.0 from scalar 3.
    ASSERT_EQ(information.size(), 2u);
    EXPECT_EQ(information[0].name, "Diameter");
    EXPECT_EQ(information[0].scale.getFactor(), 2.0);
    EXPECT_EQ(information[1].name, "Velocity");

    field.SetScaleX(Mv::LinearScale(1.0, 0.0, "mm"));
    field.SetScaleY(Mv::LinearScale(2.0));
    field.SetScaleZ(Mv::LinearScale(3.0));
    const Math::Vector3T<double> meters = field.getScaleFactorMeter();
    // The millimetres given for x yield 0.001. The y and z scales are set without a unit and are
    // converted in the same way, giving 0.002 and 0.003.
    EXPECT_DOUBLE_EQ(meters.x, 0.001);
    EXPECT_DOUBLE_EQ(meters.y, 0.002);
    EXPECT_DOUBLE_EQ(meters.z, 0.003);
}

TEST(ParticleField, AttributesByBlock)
{
    ParticleField field(2, 1, 0);
    field.Attributes().setAttributeValue("Global", QStringLiteral("g"));
    field.BlockAttributes(1).setAttributeValue("Block", QStringLiteral("b1"));
    const DataObjects::GlobalAndFrameAttributes all = field.getAllAttributes();
    EXPECT_TRUE(all.global.contains("Global"));
    ASSERT_EQ(all.frames.size(), 2u);
    EXPECT_FALSE(all.frames[0].contains("Block"));
    // Asking for one block returns its attributes as the single frame at index 0, together with
    // the global ones.
    const DataObjects::GlobalAndFrameAttributes second = field.getAllAttributes(1);
    ASSERT_EQ(second.frames.size(), 1u);
    EXPECT_TRUE(second.frames[0].contains("Block"));
    EXPECT_TRUE(second.global.contains("Global"));
}

using ParticleFieldMemory = ParticleMemoryTest;

TEST_F(ParticleFieldMemory, AFieldReturnsItsChargeWhenDestroyed)
{
    CountingLoader loader{{2, 3}, 1, {}};
    {
        // The inner scope ends the field before the loader, which the field still refers to, and
        // lets the charge be read after the destruction.
        ParticleField field(2, 1, 1);
        field.GetParticleFieldMemory().SetSnapshotLoader(loader.Bind(), loader.counts);
        EXPECT_EQ(field.ParticleCount(), 5u);
        // No snapshot is loaded yet, so activation only notes what later loads have to read.
        field.ActivateMemoryForScalarsAndShapes();
        EXPECT_TRUE(loader.calls.empty());
        // Reading one scalar loads snapshot 1 with the scalar and the shapes in a single call.
        // Three particles with one scalar are charged 3 * (8 + 1) * 4 = 108 bytes.
        EXPECT_EQ(field.GetParticleScalar(1, 0, 2, 0), 100.0f);
        EXPECT_EQ(loader.calls.back().mask, (std::vector<bool>{true}));
        EXPECT_TRUE(loader.calls.back().withShapes);
        EXPECT_EQ(Manager::GetMemoryUsage(), 3u * 9 * 4);
    }
    // No call to clear the snapshots was made, so the destructor itself has to return the charge;
    // otherwise it would count against later fields.
    EXPECT_EQ(Manager::GetMemoryUsage(), 0u);
}

} // namespace

} // namespace particle_field_test_file
