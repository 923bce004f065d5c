/*
 * Exercises a particle field that stores particles per snapshot and links them into tracks by
 * their position within each snapshot. Appending to a track puts the particle into the snapshot
 * after the track's last one and records its position there. Snapshots can also be filled on first
 * access by a loader callback, and the tests record those calls to see when loading happens. Later
 * tests cover memory estimates, clearing, failed loads and cutting out a snapshot range, which all
 * depend on these position links and load records.
 */
#include "Tessera/ParticleFieldManagerV1.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace particle_field_manager_v1_test_file {

using DataObjects::CreateShrinkedParticleField;
using DataObjects::ParticleFieldManagerV1;
using DataObjects::ParticleSnapshotV1;
using DataObjects::ParticleTrackV1;
using DataObjects::ParticleV1;

namespace {

// A loader that gives snapshot i counts[i] particles at x = i, y = p and records the calls.
struct RecordingLoader
{
    // Also passed as the announced particle counts when the loader is set, so the estimate and the
    // loaded amount agree.
    std::vector<unsigned int> counts;
    std::vector<unsigned int> calls;

    ParticleFieldManagerV1::SnapshotLoader Bind()
    {
        // The callback captures this object by pointer, so the object must stay in place and
        // outlive any access that may still load a snapshot.
        return [this](ParticleSnapshotV1& snapshot, unsigned int index) {
            calls.push_back(index);
            for (unsigned int p = 0; p < counts[index]; ++p)
                snapshot.Particles().emplace_back(0, float(index), float(p), 0.0f, 1.0f);
        };
    }
};

// Track k of the field covers the snapshots given, its particles at x = snapshot, y = k.
void AddTrack(ParticleFieldManagerV1& field, unsigned int first, unsigned int last)
{
    ParticleTrackV1& track = field.CreateNewTrack(first);
    const auto k = float(track.GetTrackIndex());
    // The append call takes no snapshot number; the track advances by one each time. Starting at
    // its first snapshot keeps s in step with where the particle really lands.
    for (unsigned int s = first; s <= last; ++s)
        field.AppendParticleToTrack(track, float(s), k, 0.0f, 10.0f * s);
}

TEST(ParticleV1Model, ParticlesAndTracks)
{
    const ParticleV1 particle;
    EXPECT_EQ(particle.GetTrackIndex(), 0u);
    EXPECT_EQ(particle.GetPosition(), Math::Point3T<float>(0, 0, 0));
    EXPECT_EQ(ParticleV1(1, 1, 2, 3, 4), ParticleV1(1, {1, 2, 3}, 4));
    EXPECT_NE(ParticleV1(1, 1, 2, 3, 4), ParticleV1(2, 1, 2, 3, 4));
    const ParticleV1 dark(1, 1, 2, 3, std::numeric_limits<float>::quiet_NaN());
    // Equality includes the intensity, and NaN differs from itself, so such a particle is unequal
    // even to its own copy.
    EXPECT_NE(dark, dark);

    ParticleTrackV1 track(4, 7);
    EXPECT_EQ(track.GetLastSnapshotIndex(), 3u);
    EXPECT_TRUE(track.GetBounds().IsEmpty());
    // The last snapshot is first plus count minus one. For an empty track at 0 this wraps to the
    // largest unsigned value, so check the particle count before using it as a bound.
    EXPECT_EQ(ParticleTrackV1(0, 0).GetLastSnapshotIndex(), 0xFFFFFFFFu);
    track.AppendIndexForNextSnapshot(5);
    track.AppendIndexForNextSnapshot(2);
    EXPECT_EQ(track.GetLastSnapshotIndex(), 5u);
    // The track starts at snapshot 4, so snapshot 5 is its second entry, which holds 2.
    EXPECT_EQ(track.GetParticleIndexInSnapshot(5), 2u);
    track.AddPositionToBounds({1, 2, 3});
    // A NaN coordinate is skipped while the others still extend the box: z stays at 3 although x
    // and y grow.
    track.AddPositionToBounds({-1, 5, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(track.GetBounds().GetMin(), Math::Point3T<float>(-1, 2, 3));
    EXPECT_EQ(track.GetBounds().GetMax(), Math::Point3T<float>(1, 5, 3));

    ParticleTrackV1 same(4, 7);
    same.AppendIndexForNextSnapshot(5);
    same.AppendIndexForNextSnapshot(2);
    same.SetBounds(track.GetBounds());
    EXPECT_EQ(same, track);
    // Raising the maximum x to 9 changes only the bounds, which is enough to make the tracks
    // differ.
    same.AddPositionToBounds({9, 2, 3});
    EXPECT_NE(same, track);
}

TEST(ParticleFieldV1, SnapshotTimesAndTracks)
{
    ParticleFieldManagerV1 field(5, 0.1, 2.0);
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(field.GetSnapshot(i).GetSnapshotIndex(), i);
        EXPECT_DOUBLE_EQ(field.GetSnapshot(i).GetTimeSeconds(), 2.0 + 0.1 * i);
    }
    EXPECT_TRUE(field.GetParticleBounds().IsEmpty());
    EXPECT_EQ(field.GetScaleX(), Mv::LinearScale(Mv::ScalePreset::X));

    ParticleTrackV1& first = field.CreateNewTrack(3);
    EXPECT_EQ(first.GetTrackIndex(), 0u);
    EXPECT_EQ(first.GetLastSnapshotIndex(), 2u);
    field.AppendParticleToTrack(first, 1, 2, 3, 4);
    field.AppendParticleToTrack(first, {-1, 0, 5}, 6);
    EXPECT_EQ(first.GetListOfPositionsInSnapshots(), (std::vector<unsigned int>{0, 0}));
    EXPECT_EQ(field.GetSnapshot(4).GetParticles()[0], ParticleV1(0, -1, 0, 5, 6));
    EXPECT_EQ(field.CreateNewTrack(0).GetTrackIndex(), 1u);
    AddTrack(field, 2, 3);
    // Snapshot 3 already holds a particle of the first track, so this track's particle there takes
    // position 1, while in snapshot 2 it is the first.
    EXPECT_EQ(field.GetTrack(2).GetListOfPositionsInSnapshots(), (std::vector<unsigned int>{0, 1}));

    EXPECT_EQ(field.ParticleCount(), 4u);
    EXPECT_EQ(field.GetParticleBounds().GetMin(), Math::Point3T<float>(-1, 0, 0));
    EXPECT_EQ(field.GetParticleBounds().GetMax(), Math::Point3T<float>(3, 2, 5));

    const auto particles = field.GetParticles(field.GetTrack(0));
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[1].get().GetIntensity(), 6.0f);
    // The request is clipped to the track's own range of 2 to 3, leaving just snapshot 3. An end
    // beyond the field is accepted here, unlike in a direct snapshot access.
    const auto clipped = field.GetParticlesForSnapshotRange(field.GetTrack(2), 3, 99);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].get().GetX(), 3.0f);
    // This track is empty and starts at 0, so its last index has wrapped; the result must still be
    // empty.
    EXPECT_TRUE(field.GetParticlesForSnapshotRange(field.GetTrack(1), 0, 4).empty());

    field.Clear();
    EXPECT_EQ(field.SnapshotCount(), 0u);
    EXPECT_EQ(field.TrackCount(), 0u);
    EXPECT_TRUE(field.GetParticleBounds().IsEmpty());
}

TEST(ParticleFieldV1, PositionsPastWhatIsHeldAreRefused)
{
    ParticleFieldManagerV1 field(2, 1.0, 0.0);
    AddTrack(field, 0, 1);
    ParticleTrackV1& full = field.GetDirectTrackAccess(0);
    // The track already fills both snapshots, so the next particle would need snapshot 2, which
    // does not exist.
    EXPECT_THROW(field.AppendParticleToTrack(full, 0, 0, 0, 0), RTE::VerificationFailed);
    EXPECT_THROW(field.GetSnapshot(2), RTE::VerificationFailed);
    EXPECT_THROW(field.GetTrack(1), RTE::VerificationFailed);
    EXPECT_THROW(field.GetParticle(full, 2), RTE::VerificationFailed);
    // The count list must have one entry per snapshot; here one entry meets two snapshots.
    EXPECT_THROW(field.SetSnapshotLoader([](ParticleSnapshotV1&, unsigned int) {}, {1}), RTE::VerificationFailed);
}

TEST(ParticleFieldV1, MemoryEstimatesFromTheLoadRecords)
{
    ParticleFieldManagerV1 field(4, 1.0, 0.0);
    RecordingLoader loader{{100, 50, 200, 10}, {}};
    field.SetSnapshotLoader(loader.Bind(), loader.counts);
    // The estimate is the largest sum over consecutive snapshots at 24 bytes per particle. For two
    // snapshots the sums are 150, 250 and 210, so 250 * 24 = 6000. A length of 9 is cut to the
    // four available: 360 * 24 = 8640.
    EXPECT_EQ(field.GetMaxMemoryForSnapshotSeries(2), 6000u);
    EXPECT_EQ(field.GetMaxMemoryForSnapshotSeries(1), 4800u);
    EXPECT_EQ(field.GetMaxMemoryForSnapshotSeries(9), 8640u);
    EXPECT_EQ(field.GetMaxMemoryForSnapshotSeries(0), 0u);
    EXPECT_EQ(field.GetUsedMemoryForSnapshots(), 0u);
    // The announced counts are enough for the estimate, so asking for it does not trigger a load.
    EXPECT_TRUE(loader.calls.empty());

    ParticleFieldManagerV1 unloaded(3, 1.0, 0.0);
    AddTrack(unloaded, 1, 2);
    // Without a loader the particles actually held are counted: one in the fullest snapshot and
    // two in total.
    EXPECT_EQ(unloaded.GetMaxMemoryForSnapshotSeries(1), 24u);
    EXPECT_EQ(unloaded.GetUsedMemoryForSnapshots(), 48u);
    EXPECT_EQ(ParticleFieldManagerV1(0, 1.0, 0.0).GetMaxMemoryForSnapshotSeries(3), 0u);
}

TEST(ParticleFieldV1, SnapshotsLoadOnceAndStayEmptyAfterClearing)
{
    ParticleFieldManagerV1 field(3, 1.0, 0.0);
    AddTrack(field, 0, 2);
    // The loader adds particles behind the ones the track already placed.
    RecordingLoader loader{{2, 2, 2}, {}};
    field.SetSnapshotLoader(loader.Bind(), loader.counts);
    // One particle from the track plus two from the loader. The second read gives the same number
    // because the loader does not run again.
    EXPECT_EQ(field.GetSnapshot(1).GetParticleCount(), 3u);
    EXPECT_EQ(field.GetSnapshot(1).GetParticleCount(), 3u);
    EXPECT_EQ(loader.calls, (std::vector<unsigned int>{1}));

    field.ClearSnapshot(1);
    EXPECT_EQ(field.GetSnapshot(1).GetParticleCount(), 0u);
    EXPECT_EQ(loader.calls, (std::vector<unsigned int>{1}));
    // The track's particle in the emptied snapshot is gone: reading it fails instead of reading past it.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field.GetParticles(field.GetTrack(0)); }),
              "Particle index out of range");
    // Reading the track starts at snapshot 0 and loads it before failing at the emptied snapshot
    // 1, so the failed call still leaves a load behind.
    EXPECT_EQ(loader.calls, (std::vector<unsigned int>{1, 0}));

    // A snapshot cleared before it was loaded is still loaded on its next use.
    field.ClearSnapshot(2);
    // Clearing removed the track's particle, so only the loader's two remain. The total is then 3
    // + 0 + 2 = 5.
    EXPECT_EQ(field.GetSnapshot(2).GetParticleCount(), 2u);
    EXPECT_EQ(field.ParticleCount(), 5u);
    EXPECT_EQ(loader.calls, (std::vector<unsigned int>{1, 0, 2}));

    // A new loader keeps the records of loaded snapshots.
    RecordingLoader second{{7, 7, 7}, {}};
    field.SetSnapshotLoader(second.Bind(), second.counts);
    field.ParticleCount();
    // Each of the three snapshots has had its load by now, so the replacement loader has nothing
    // to do.
    EXPECT_TRUE(second.calls.empty());
}

TEST(ParticleFieldV1, ALoaderThatThrowsLeavesTheSnapshotToLoadAgain)
{
    ParticleFieldManagerV1 field(1, 1.0, 0.0);
    int calls = 0;
    field.SetSnapshotLoader(
        [&calls](ParticleSnapshotV1& snapshot, unsigned int) {
            // The first call fails before adding anything. The snapshot may count as loaded only
            // after the loader returns; otherwise the second access would find it empty.
            if (++calls == 1)
                RTE_THROW(RTE::FileReadError, QStringLiteral("truncated"));
            snapshot.Particles().emplace_back();
        },
        {1});
    EXPECT_THROW(field.GetSnapshot(0), RTE::FileReadError);
    EXPECT_EQ(field.GetSnapshot(0).GetParticleCount(), 1u);
    EXPECT_EQ(calls, 2);
}

TEST(ParticleFieldV1, ShrinkingToASnapshotRange)
{
    ParticleFieldManagerV1 field(6, 0.5, 1.0);
    AddTrack(field, 0, 3); // crosses 2..3
    AddTrack(field, 0, 1); // ends before the range
    AddTrack(field, 3, 5); // crosses 3..4
    field.CreateNewTrack(0); // no particles: counts as crossing, gives an empty track
    field.SetScaleY(Mv::LinearScale(2.0, 1.0, QStringLiteral("mm"), QStringLiteral("Y")));
    field.Attributes().setAttributeValue("Camera", QStringLiteral("A"));
    field.SetVolumeBounds(Math::BoundingBoxT<float>(0, 1, 0, 1, 0, 1));

    // The ends are inclusive and may come in either order, so 4, 2 and 2, 4 must give equal fields
    // of three snapshots. The new start time is 1.0 + 2 * 0.5 = 2.0.
    const auto shrunk = CreateShrinkedParticleField(field, 4, 2);
    const auto same = CreateShrinkedParticleField(field, 2, 4);
    ASSERT_EQ(shrunk->SnapshotCount(), 3u);
    EXPECT_DOUBLE_EQ(shrunk->GetTimeT0(), 2.0);
    EXPECT_DOUBLE_EQ(shrunk->GetTimeStepS(), 0.5);
    ASSERT_EQ(shrunk->TrackCount(), 3u);
    // Snapshot numbers are counted from the start of the range. The first track is cut to 2 to 3
    // and starts at 0; the one from 3 to 5 is cut to 3 to 4 and starts at 1.
    EXPECT_EQ(shrunk->GetTrack(0).GetFirstSnapshotIndex(), 0u);
    EXPECT_EQ(shrunk->GetTrack(0).GetNumberOfParticles(), 2u);
    EXPECT_EQ(shrunk->GetTrack(1).GetFirstSnapshotIndex(), 1u);
    EXPECT_EQ(shrunk->GetTrack(1).GetNumberOfParticles(), 2u);
    // Dropping the second track renumbers the third to 1, and its particles carry the new number.
    // Position and intensity keep their values from original snapshot 4, including y = 2 from the
    // old track number.
    EXPECT_EQ(shrunk->GetParticle(shrunk->GetTrack(1), 1), ParticleV1(1, 4, 2, 0, 40));
    EXPECT_EQ(shrunk->GetTrack(2).GetNumberOfParticles(), 0u);
    for (std::uint64_t t = 0; t < shrunk->TrackCount(); ++t)
        EXPECT_EQ(shrunk->GetTrack(t), same->GetTrack(t)) << t;
    for (unsigned int s = 0; s < 3; ++s)
        EXPECT_EQ(shrunk->GetSnapshot(s).GetParticles(), same->GetSnapshot(s).GetParticles()) << s;
    EXPECT_EQ(shrunk->GetScaleY(), field.GetScaleY());
    EXPECT_TRUE(shrunk->GetAttributes().contains("Camera"));
    // Scales and attributes are carried over, but the volume bounds are not; a caller that needs
    // them must set them on the result.
    EXPECT_TRUE(shrunk->GetVolumeBounds().IsEmpty());

    // Six snapshots end at index 5, so 6 is refused rather than clipped.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { CreateShrinkedParticleField(field, 0, 6); }),
              "Snapshot range invalid");
}

} // namespace

} // namespace particle_field_manager_v1_test_file
