/*
 * Exercises the step that turns chains of candidates into tracks of a ParticleField, and the
 * helpers that build candidate lists and copy attributes. A window holds one candidate list per
 * time step, oldest first; a candidate in the newest list names its chain through predecessors,
 * one index per list. Filling writes the chain's particles into the target and marks the
 * candidates as written or connected. Because those marks stay in the window, a caller can drop
 * the oldest list, push a new one and fill again to extend the same track.
 */
#include "Tessera/TimeResolvedTrackFilling.h"

#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"
#include "Keel/IndexRange.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace time_resolved_track_filling_test_file {

using DataObjects::CandidateList;
using DataObjects::CandidateWindow;
using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;
using DataObjects::ParticleWithSuccessorCandidates;

namespace {

constexpr std::uint32_t Invalid = Particle::InvalidParticleIndex;

// A list of `count` candidates at x = tag + index, each carrying made-up source links
// that the target must not take over.
CandidateList Candidates(unsigned int count, float tag)
{
    CandidateList list(count);
    for (unsigned int i = 0; i < count; ++i) {
        list[i].particle = Particle(tag + float(i), 0, 0, 1);
        list[i].particle.SetPreviousParticleIndex(40 + i);
        list[i].particle.SetNextParticleIndex(50 + i);
        // The scalar repeats the x position, so a value found in the target tells where it came
        // from: 207 is index 7 of the list tagged 200.
        list[i].scalars = {tag + float(i)};
    }
    return list;
}

TEST(TimeResolvedTrackFilling, ANewChainBecomesATrackOverTheWindow)
{
    ParticleField target(6, 1, 1);
    // Something already in the target's snapshots, so that indices differ from positions in the lists.
    target.AppendParticleToSnapshot(2, 0, Particle(-1, 0, 0, 1), {0});
    target.AppendParticleToSnapshot(3, 0, Particle(-1, 0, 0, 1), {0});
    CandidateWindow window{Candidates(5, 100), Candidates(8, 200), Candidates(3, 300)};
    // One index per list, ending with the candidate's own: entry 4 of the first list (x = 104),
    // entry 7 of the second (207) and entry 2 of the third (302).
    window[2][2].predecessors = {4, 7, 2};
    // Too short a chain for a three-list window.
    window[2][1].predecessors = {7, 1};

    // The last argument is the target snapshot of the newest list, so three lists cover snapshots
    // 2, 3 and 4. Two candidates are passed and one track starts, hence 1.0: the result counts
    // started tracks and is not a share of the candidates.
    EXPECT_EQ(DataObjects::fillParticleFieldWithTimeResolvedSTB({1, 2}, target, window, 4), 1.0);

    ASSERT_EQ(target.TrackCount(), 1u);
    const ParticleField::ParticleRefs track = target.GetParticles(std::uint64_t(0));
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(target.GetTrack(0).GetFirstSnapshotIndex(), 2u);
    EXPECT_EQ(track[0].get().GetX(), 104.0f);
    EXPECT_EQ(track[1].get().GetX(), 207.0f);
    EXPECT_EQ(track[2].get().GetX(), 302.0f);
    // The links are the target's own, not the sources'.
    EXPECT_EQ(track[0].get().GetPreviousParticleIndex(), Invalid);
    // Snapshots 2 and 3 each held one particle beforehand, so the new ones land at index 1, while
    // snapshot 4 was empty and its particle gets index 0.
    EXPECT_EQ(track[0].get().GetNextParticleIndex(), 1u);
    EXPECT_EQ(track[1].get().GetPreviousParticleIndex(), 1u);
    EXPECT_EQ(track[2].get().GetNextParticleIndex(), Invalid);
    EXPECT_EQ(target.GetParticleScalar(4, 0, 0, 0), 302.0f);

    const ParticleWithSuccessorCandidates& first = window[0][4];
    EXPECT_TRUE(first.written);
    // The first member of a track has no member before it to be joined to, so it is written
    // without being connected.
    EXPECT_FALSE(first.connected);
    EXPECT_EQ(first.targetIndex, 1u);
    EXPECT_TRUE(window[1][7].connected && window[1][7].written);
    EXPECT_EQ(window[2][2].targetIndex, 0u);
    EXPECT_FALSE(window[2][1].written);
    EXPECT_EQ(target.GetSnapshot(4, 0).GetParticleCount(), 1u);

    // The next time step continues the track whose member is connected now, and starts
    // no track for it.
    window.pop_front();
    window.push_back(Candidates(2, 400));
    window[2][1].predecessors = {7, 2, 1};
    // The shared members are not written again; x = 401 alone is added, which makes four
    // particles. No track starts, so the result is 0.0.
    EXPECT_EQ(DataObjects::fillParticleFieldWithTimeResolvedSTB({1}, target, window, 5), 0.0);
    ASSERT_EQ(target.TrackCount(), 1u);
    EXPECT_EQ(target.GetTrack(0).GetNumberOfParticles(), 4u);
    EXPECT_EQ(target.GetParticle(std::uint64_t(0), 3).GetX(), 401.0f);
    EXPECT_TRUE(window[2][1].connected);
}

TEST(TimeResolvedTrackFilling, ErrorsOfTheTargetPassThrough)
{
    ParticleField target(4, 1, 1);
    CandidateWindow window{Candidates(1, 0), Candidates(2, 10), Candidates(2, 20)};
    window[2][0].predecessors = {0, 0, 0};
    // This call leaves entry 0 of the first list marked as written, and the second call works from
    // that mark.
    EXPECT_EQ(DataObjects::fillParticleFieldWithTimeResolvedSTB({0}, target, window, 2), 1.0);

    // A second chain from the same, already written first member is not written again;
    // continuing it a second time is refused by the target.
    window[2][1].predecessors = {0, 1, 1};
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { DataObjects::fillParticleFieldWithTimeResolvedSTB({1}, target, window, 2); }),
              "Particle is already connected in a track");
    EXPECT_EQ(target.GetSnapshot(0, 0).GetParticleCount(), 1u);
    // The exception leaves before this candidate is marked, so written stays false for a member
    // the target refused.
    EXPECT_FALSE(window[1][1].written);
}

TEST(TimeResolvedTrackFilling, BadCandidateIndicesWriteNothing)
{
    ParticleField target(4, 1, 0);
    CandidateWindow window{Candidates(1, 0), Candidates(1, 10), Candidates(2, 20)};
    window[2][0].predecessors = {0, 5, 0};
    window[2][1].predecessors = {3, 0, 1};
    // Index 1 exists in the newest list of two, but its chain begins at entry 3 of a list of one;
    // 7 lies outside the newest list itself. Both give the same message.
    for (const std::uint64_t x : {std::uint64_t(1), std::uint64_t(7)})
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                      [&] { DataObjects::fillParticleFieldWithTimeResolvedSTB({x}, target, window, 2); }),
                  "Candidate index out of range")
            << x;
    // A predecessor past the previous list is skipped.
    EXPECT_EQ(DataObjects::fillParticleFieldWithTimeResolvedSTB({0}, target, window, 2), 0.0);
    EXPECT_EQ(target.ParticleCount(), 0u);
    const CandidateWindow one{Candidates(1, 0)};
    CandidateWindow tooSmall = one;
    // A single list leaves no earlier time step to link to, and such a window is refused with an
    // exception.
    EXPECT_THROW(DataObjects::fillParticleFieldWithTimeResolvedSTB({0}, target, tooSmall, 2), RTE::VerificationFailed);
}

TEST(TimeResolvedTrackFilling, SnapshotAsCandidates)
{
    ParticleField field(3, 1, 2);
    field.AppendParticleToSnapshot(2, 0, Particle(5, 6, 7, 1), {1, 2});
    field.AppendParticleToSnapshot(1, 0, Particle(9, 0, 0, 1), {});
    field.AppendParticleToSnapshot(1, 0, Particle(2, 0, 0, 1), {3, 4});
    // Continues particle 0 of block 1 into block 2, where it lands at index 1, behind the particle
    // appended there above.
    field.AppendParticleToParticle(1, 0, 0, Particle(0, 0, 0, 1), {});

    const CandidateList candidates = DataObjects::fillOneSnapshotOfParticleOfRange(field, 2, {1, 0, 0.5});
    ASSERT_EQ(candidates.size(), 2u);
    // The offset is subtracted: (5, 6, 7) less (1, 0, 0.5) gives (4, 6, 6.5).
    EXPECT_EQ(candidates[0].particle.GetPosition(), Math::Point3T<float>(4, 6, 6.5));
    EXPECT_EQ(candidates[0].scalars, (std::vector<float>{1, 2}));
    // The continued particle keeps its track id, but not its links.
    EXPECT_TRUE(candidates[1].particle.isTrackIdValid());
    EXPECT_EQ(candidates[1].particle.GetPreviousParticleIndex(), Invalid);
    for (const ParticleWithSuccessorCandidates& candidate : candidates) {
        EXPECT_TRUE(candidate.predecessors.empty());
        EXPECT_FALSE(candidate.written || candidate.connected);
        // All bits set stands for "no place in the target yet"; 0 could not, since it is a real
        // index.
        EXPECT_EQ(candidate.targetIndex, ~std::uint64_t(0));
    }

    const ParticleSnapshot& snapshot = field.GetSnapshot(1, 0);
    // Particle 0 was appended without scalars, yet particle 1 must still read its own 3 and 4: an
    // empty scalar list must not shift the values of later particles.
    EXPECT_EQ(DataObjects::getScalars(1, snapshot), (std::vector<float>{3, 4}));
    EXPECT_TRUE(DataObjects::getScalars(0, ParticleSnapshot(0, {}, {Particle()})).empty());
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { DataObjects::getScalars(3, snapshot); }),
              "Particle index out of range.");
}

TEST(TimeResolvedTrackFilling, CopyingEverythingButTheParticles)
{
    ParticleField source(9, 1, 2);
    for (unsigned int b = 0; b < 9; ++b) {
        source.SetSnapshotTime(b, 0, 10.0 + b);
        // Each block carries its own number, so a copied attribute shows which source block it
        // came from.
        source.BlockAttributes(b).setAttributeValue("Block", QString::number(b));
    }
    source.Attributes().setAttributeValue("Global", QStringLiteral("source"));
    source.SetScaleX(Mv::LinearScale(2.0, 1.0));
    source.SetScalarName(1, QStringLiteral("Diameter"));
    source.SetScalarScale(1, Mv::LinearScale(3.0, 0.0));
    source.SetMeasurementVolumeBounds(Math::BoundingBoxT<double>(0, 1, 0, 2, 0, 3));

    ParticleField target(3, 1, 3);
    target.Attributes().setAttributeValue("Stale", QStringLiteral("x"));
    // The range from 2 to 8 in steps of 3 includes its end and picks source blocks 2, 5 and 8,
    // which go to target blocks 0, 1 and 2 in turn.
    DataObjects::copyAttributesAndScales(source, target, RTE::IndexRange(2, 8, 3));
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(target.GetBlockAttributes(i).attributeValue("Block").toString(), QString::number(2 + 3 * i));
        EXPECT_EQ(target.GetSnapshotTimeStamp(i, 0), source.GetSnapshotTimeStamp(2 + 3 * i, 0)) << i;
    }
    EXPECT_TRUE(target.GetAttributes().contains("Global"));
    // Global attributes are replaced, not merged, so an entry that the target alone had
    // disappears.
    EXPECT_FALSE(target.GetAttributes().contains("Stale"));
    EXPECT_EQ(target.GetScaleX().getFactor(), 2.0);
    EXPECT_EQ(target.GetScalarName(1), QStringLiteral("Diameter"));
    EXPECT_EQ(target.GetScalarScale(1).getFactor(), 3.0);
    EXPECT_EQ(target.GetMeasurementVolumeBounds().GetDepth(), 3.0);

    // A source of six blocks has no block 8: target block 2 keeps what it had.
    ParticleField shortSource(6, 1, 0);
    ParticleField kept(3, 1, 0);
    kept.SetSnapshotTime(2, 0, 99.0);
    kept.BlockAttributes(2).setAttributeValue("Block", QStringLiteral("own"));
    DataObjects::copyAttributesAndScales(shortSource, kept, RTE::IndexRange(2, 8, 3));
    EXPECT_EQ(kept.GetBlockAttributes(2).attributeValue("Block").toString(), QStringLiteral("own"));
    EXPECT_EQ(kept.GetSnapshotTime(2, 0), 99.0);

    // Onto itself the global attributes stay as they were.
    DataObjects::copyAttributesAndScales(source, source, RTE::IndexRange(0, 8, 1));
    EXPECT_EQ(source.GetAttributes().attributeValue("Global").toString(), QStringLiteral("source"));
    EXPECT_EQ(source.GetBlockAttributes(4).attributeValue("Block").toString(), QStringLiteral("4"));

    // A target with fewer scalars takes the ones it has.
    ParticleField narrow(3, 1, 1);
    DataObjects::copyAttributesAndScales(source, narrow, RTE::IndexRange(0, 2, 1));
    // The source has two scalars and the target one; the copy does not add a slot for the second.
    EXPECT_EQ(narrow.ScalarsCount(), 1u);
}

} // namespace

} // namespace time_resolved_track_filling_test_file
