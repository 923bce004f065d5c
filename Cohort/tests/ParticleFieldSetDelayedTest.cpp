/*
 * Checks the delayed storage of particle fields, where a set first takes the field's frame and
 * then its snapshots one at a time in any order. WriteParticleFieldWithDelayedSnapshotStorage must
 * come first, WriteParticleFieldSnapshot then moves single snapshots from the field to disk, and
 * FinishParticleFieldWriter can end the set after fewer blocks. The field must stay alive until
 * then, because the later calls take their particles from it. Results are checked in the bytes of
 * the files and by loading the set again, both on demand and all at once.
 */
#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/ParticleField.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace particle_field_set_delayed_test_file {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;

class ParticleFieldSetDelayedTest : public ParticleMemoryTest
{
protected:
    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        // The switch is shared state, so it is set before each test: off loads a field at once, on
        // loads its particles on demand. Tests that need the other way change it just before
        // opening a set.
        Manager::m_memoryManagerActive = false;
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // The opened set is kept in the fixture, so it is still there when a field loaded on demand is
    // asked for particles later.
    std::shared_ptr<const ParticleField> load(const QString& path)
    {
        sets.push_back(C_ParticleFieldSet::Open(path));
        return sets.back()->LoadParticleField(control, nullptr);
    }

    QTemporaryDir dir;
    RTE::DummyActivityControl control;
    // Declared after the directory and therefore destroyed before it, so the sets are gone when
    // their files are removed.
    std::vector<std::unique_ptr<C_ParticleFieldSet>> sets;
};

// Reads four bytes with the lowest first: 05 01 00 00 gives 0x105, which is 261. The cast to
// unsigned char matters, since a negative char would be sign-extended and set the upper bits of
// the result.
std::uint32_t u32At(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + b]);
    return value;
}

// Blocks of one snapshot: a track through blocks 0 and 1, one through blocks 3 and 4, and a
// particle of its own (at x = 10 b) in every block.
std::unique_ptr<ParticleField> makeField(unsigned int blocks)
{
    // Needs at least two blocks. With one snapshot per block, each particle appended to a track
    // lands one block further on, so the early track fills blocks 0 and 1.
    auto field = std::make_unique<ParticleField>(blocks, 1, 0.25, 0.0, 0.0, 0);
    const std::uint64_t early = field->CreateTrack(0, 0);
    field->AppendParticleToTrack(early, Particle(1, 1, 1, 1), {}, nullptr);
    field->AppendParticleToTrack(early, Particle(2, 2, 2, 2), {}, nullptr);
    // The late track ends in block 4, so smaller fields go without it and hold a single track.
    if (blocks >= 5) {
        const std::uint64_t late = field->CreateTrack(3, 0);
        field->AppendParticleToTrack(late, Particle(3, 3, 3, 3), {}, nullptr);
        field->AppendParticleToTrack(late, Particle(4, 4, 4, 4), {}, nullptr);
    }
    // Appended after the tracks, so the particle has index 1 in a block that a track passes
    // through and index 0 in block 2, which no track touches.
    for (unsigned int b = 0; b < blocks; ++b)
        field->AppendParticleToSnapshot(b, 0, Particle(10.0f * b, 0, 0, 5), {}, nullptr);
    return field;
}

TEST_F(ParticleFieldSetDelayedTest, SnapshotsStoredInAnyOrderLoadBack)
{
    const std::unique_ptr<ParticleField> field = makeField(2);
    const QString path = in(QStringLiteral("Delayed"));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QString());
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(0, 0); }),
              QStringLiteral("Delayed storage of snapshots not enabled."));
    set->WriteParticleFieldWithDelayedSnapshotStorage(*field, 0);
    // Block 1 goes first although its track begins in block 0, so the link between the two is
    // written before the snapshot it points to.
    set->WriteParticleFieldSnapshot(1, 0);
    // Storing empties the snapshot in the source field, which frees its memory but also means that
    // it cannot be stored a second time.
    EXPECT_EQ(field->GetSnapshot(1, 0).GetParticleCount(), 0u);
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(1, 0); }),
              QStringLiteral("Snapshot already stored."));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(2, 0); }),
              QStringLiteral("Snapshot (2, 0) is not in the particle field"));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(0, 1); }),
              QStringLiteral("Snapshot (0, 1) is not in the particle field"));
    // Until it is finished the set has no info file and reads as corrupt.
    EXPECT_TRUE(C_ParticleFieldSet::Open(path)->IsCorrupt());
    // This is the last missing snapshot, so the set becomes complete without a call of
    // FinishParticleFieldWriter.
    set->WriteParticleFieldSnapshot(0, 0);
    set->Close();
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(0, 0); }),
              QStringLiteral("Delayed storage of snapshots not enabled."));

    const std::shared_ptr<const ParticleField> loaded = load(path);
    ASSERT_EQ(loaded->BlockCount(), 2u);
    ASSERT_EQ(loaded->GetSnapshot(0, 0).GetParticleCount(), 2u);
    ASSERT_EQ(loaded->GetSnapshot(1, 0).GetParticleCount(), 2u);
    EXPECT_EQ(loaded->GetParticle(0, 0, 0).GetPosition(), Math::Point3T<float>(1, 1, 1));
    // The particle in block 1 still names particle 0 of block 0 as its predecessor, whatever the
    // storing order was.
    EXPECT_EQ(loaded->GetParticle(1, 0, 0).GetPreviousParticleIndex(), 0u);
    EXPECT_EQ(loaded->GetParticle(1, 0, 1).GetPosition(), Math::Point3T<float>(10, 0, 0));
    // The particles appended directly to snapshots belong to no track and do not count here.
    EXPECT_EQ(loaded->TrackCount(), 1u);
}

TEST_F(ParticleFieldSetDelayedTest, FinishingEarlyKeepsTheFirstBlocks)
{
    const std::unique_ptr<ParticleField> field = makeField(5);
    const QString path = in(QStringLiteral("Early"));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QString());
    set->WriteParticleFieldWithDelayedSnapshotStorage(*field, 0);
    set->WriteParticleFieldSnapshot(0, 0);
    set->WriteParticleFieldSnapshot(1, 0);
    set->WriteParticleFieldSnapshot(2, 0);
    // Keeping two blocks would cut off block 2, which is already on disk.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->FinishParticleFieldWriter(2); }),
              QStringLiteral("Snapshot already stored."));
    // Keeping four blocks would split the late track between blocks 3 and 4. The refusal leaves
    // the writer usable, as the calls below show.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->FinishParticleFieldWriter(4); }),
              QStringLiteral("Can't store only a part of a track"));
    // Five is the full block count, so nothing is cut and the writer stays open; the next call can
    // still end the set after three blocks.
    set->FinishParticleFieldWriter(5);
    set->FinishParticleFieldWriter(3);

    // The block count in the info file, the snapshot count and the size of the position table must
    // agree on three. The table holds 49 bytes for each snapshot.
    EXPECT_EQ(u32At(FileTest::read(path + QStringLiteral("/info.bin")), 8), 3u);
    EXPECT_EQ(u32At(FileTest::read(path + QStringLiteral("/snapshots.bin")), 4), 3u);
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshotpositions.bin")).size(), 3 * 49);
    // The track of blocks 3 and 4 stays, though its blocks are gone.
    EXPECT_EQ(u32At(FileTest::read(path + QStringLiteral("/tracks.bin")), 4), 2u);
    const std::shared_ptr<const ParticleField> loaded = load(path);
    ASSERT_EQ(loaded->BlockCount(), 3u);
    EXPECT_EQ(loaded->TrackCount(), 2u);
    EXPECT_EQ(loaded->GetSnapshot(1, 0).GetParticleCount(), 2u);
    // Block 2 holds just its own particle, at x = 10 * 2.
    EXPECT_EQ(loaded->GetParticle(2, 0, 0).GetPosition(), Math::Point3T<float>(20, 0, 0));
}

// Two pulses per block over five blocks; tracks in creation order (the id is the place in the
// track file): through blocks 0 and 1, through blocks 2 and 3, in block 3 alone without particles,
// in the last block, and in block 1 created after the others.
struct TrackPlan
{
    // Block and pulse give the snapshot where the track starts. Each further x goes to the next
    // pulse, and after pulse 1 to pulse 0 of the next block.
    unsigned int block;
    unsigned int pulse;
    std::vector<float> xs;
};

const std::vector<TrackPlan>& trackPlans()
{
    // The first plan starts at block 0, pulse 1, and its three particles fill (0, 1), (1, 0) and
    // (1, 1). The second fills (2, 1) and (3, 0). The index in this list equals the track id, so
    // the order must not change without the checks that rely on it.
    static const std::vector<TrackPlan> plans = {
        {0, 1, {1, 2, 3}}, {2, 1, {4, 5}}, {3, 0, {}}, {4, 0, {6, 7}}, {1, 0, {8, 9}},
    };
    return plans;
}

std::unique_ptr<ParticleField> makePulsedField()
{
    auto field = std::make_unique<ParticleField>(5, 2, 0.25, 0.001, 0.0, 0);
    for (const TrackPlan& plan : trackPlans()) {
        const std::uint64_t id = field->CreateTrack(plan.block, plan.pulse);
        for (const float x : plan.xs)
            field->AppendParticleToTrack(id, Particle(x, 0, 0, 1), {}, nullptr);
    }
    // Adds particles without a track behind those of the tracks, in the first pulse only, so the
    // kept snapshots mix both sorts.
    for (unsigned int b = 0; b < 5; ++b)
        field->AppendParticleToSnapshot(b, 0, Particle(10.0f * b, 1, 1, 1), {}, nullptr);
    return field;
}

// Ending before the first, a middle and the last block: the track file holds every track as the
// field had it, with the global snapshot indices of the dropped blocks, and the particles of the
// kept blocks still name their own tracks.
TEST_F(ParticleFieldSetDelayedTest, FinishingEarlyKeepsEveryTrack)
{
    // Only cuts that split no track can be used. Keeping one block would split the first track and
    // keeping three would split the second, and both would be refused.
    for (const unsigned int kept : {0u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << kept << " blocks kept");
        const std::unique_ptr<ParticleField> field = makePulsedField();
        // Taken before any snapshot is stored, since storing changes the field.
        const std::vector<DataObjects::ParticleTrackInfo> written = field->GetTrackInfo();
        ASSERT_EQ(written.size(), trackPlans().size());
        const QString path = in(QStringLiteral("Kept%1").arg(kept));
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QString());
        set->WriteParticleFieldWithDelayedSnapshotStorage(*field, 0);
        // Both pulses of each kept block must be stored before finishing; with 0 blocks kept the
        // loop does nothing.
        for (unsigned int b = 0; b < kept; ++b)
            for (unsigned int s = 0; s < 2; ++s)
                set->WriteParticleFieldSnapshot(b, s);
        set->FinishParticleFieldWriter(kept);

        // Each pass opens the set afresh, so both ways of loading are compared with the same
        // files.
        for (const bool demand : {false, true}) {
            Manager::m_memoryManagerActive = demand;
            const std::shared_ptr<const ParticleField> loaded = load(path);
            ASSERT_EQ(loaded->BlockCount(), kept);
            EXPECT_EQ(loaded->GetTrackInfo(), written);
            for (std::uint64_t id = 0; id < written.size(); ++id) {
                const TrackPlan& plan = trackPlans()[id];
                if (plan.xs.empty())
                    continue;
                // No track crosses the cut, so its first block decides whether its particles
                // exist. With two blocks kept, tracks 0 and 4 load, while 1 and 3 are listed but
                // refuse to give particles.
                if (plan.block >= kept) {
                    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { loaded->GetParticles(id); }),
                              QStringLiteral("Incomplete track info"));
                    continue;
                }
                const ParticleField::ParticleRefs particles = loaded->GetParticles(id);
                ASSERT_EQ(particles.size(), plan.xs.size());
                for (std::size_t i = 0; i < particles.size(); ++i) {
                    EXPECT_EQ(particles[i].get().GetPosition().x, plan.xs[i]);
                    // The id stored with each particle must still lead back to its track;
                    // renumbering the tracks on an early finish would break this.
                    EXPECT_EQ(particles[i].get().GetTrackId(), id);
                }
            }
        }
    }
}

TEST_F(ParticleFieldSetDelayedTest, RemovingTheFirstSnapshotPositionsMovesTheRestToTheFront)
{
    const std::unique_ptr<ParticleField> field = makeField(5);
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(in(QStringLiteral("Moved")), QString());
    set->WriteParticleFieldWithDelayedSnapshotStorage(*field, 0);
    set->WriteParticleFieldSnapshot(1, 0);
    set->WriteParticleFieldSnapshot(4, 0);
    // The index runs over all snapshots of the field. It equals the block number here because
    // makeField uses one snapshot per block.
    auto stored = [&](unsigned int count) {
        std::vector<bool> flags;
        for (unsigned int i = 0; i < count; ++i)
            flags.push_back(set->isSnapshotStored(i));
        return flags;
    };
    ASSERT_EQ(stored(5), (std::vector<bool>{false, true, false, false, true}));
    // Nothing for 0 or more records than the table holds.
    set->removeFirstSnapshotPositions(0);
    set->removeFirstSnapshotPositions(6);
    EXPECT_EQ(stored(5), (std::vector<bool>{false, true, false, false, true}));
    set->removeFirstSnapshotPositions(1);
    // The flags move down by one place: block 1 is now found at index 0 and block 4 at index 3.
    EXPECT_EQ(stored(4), (std::vector<bool>{true, false, false, true}));
    // Four records are left, so index 4 is past the end and is refused instead of being reported
    // as not stored.
    EXPECT_THROW(set->isSnapshotStored(4), RTE::PreconditionFailed);
    // Removing exactly as many records as are left is allowed and empties the table, so even index
    // 0 is refused afterwards.
    set->removeFirstSnapshotPositions(4);
    EXPECT_THROW(set->isSnapshotStored(0), RTE::PreconditionFailed);
    set->Invalidate();
}

// A set finished before its first block is as complete as any other: it loads as a field of no
// blocks, on demand and all at once.
TEST_F(ParticleFieldSetDelayedTest, FinishingWithNoBlocksLoadsAFieldOfNoBlocks)
{
    struct Case
    {
        const char* name;
        unsigned int perBlock;
        unsigned int scalars;
        bool onDemand;
    };
    const Case cases[] = {
        {"time-resolved", 1, 0, true},
        {"two pulses and a scalar", 2, 1, false},
        {"four pulses and two scalars", 4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the set and so destroyed after it, which keeps the field valid for as
        // long as the writer may use it.
        ParticleField field(3, c.perBlock, c.scalars);
        for (unsigned int k = 0; k < c.scalars; ++k)
            field.SetScalarName(k, QStringLiteral("s%1").arg(k));
        field.Attributes().setAttributeValue("Operator", QStringLiteral("Ada"));
        // This particle lies in a block that is dropped, so the loaded particle count of 0 shows
        // that nothing of it was kept.
        field.AppendParticleToSnapshot(1, 0, Particle(1, 2, 3, 4), std::vector<float>(c.scalars, 1.0f), nullptr);
        // Each case gets its own directory, named after the case with underscores for the blanks.
        const QString path = in(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QString());
        set->WriteParticleFieldWithDelayedSnapshotStorage(field, 0);
        // Finishes before a single snapshot is stored, so what loads below can only come from the
        // data written apart from the snapshots.
        set->FinishParticleFieldWriter(0);

        EXPECT_EQ(u32At(FileTest::read(path + QStringLiteral("/info.bin")), 8), 0u);
        EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshotpositions.bin")).size(), 0);
        Manager::m_memoryManagerActive = c.onDemand;
        // Opened here and not through load, because the check for corruption has to come before
        // the loading.
        sets.push_back(C_ParticleFieldSet::Open(path));
        EXPECT_FALSE(sets.back()->IsCorrupt());
        const std::shared_ptr<const ParticleField> loaded = sets.back()->LoadParticleField(control, nullptr);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->BlockCount(), 0u);
        // The layout, scalar names and attributes must survive even though no block is left to use
        // them.
        EXPECT_EQ(loaded->SnapshotsPerBlockCount(), c.perBlock);
        EXPECT_EQ(loaded->ScalarsCount(), c.scalars);
        EXPECT_EQ(loaded->ParticleCount(), 0u);
        for (unsigned int k = 0; k < c.scalars; ++k)
            EXPECT_EQ(loaded->GetScalarName(k), QStringLiteral("s%1").arg(k));
        EXPECT_EQ(loaded->GetAttributes().attributeValue("Operator").toString(), QStringLiteral("Ada"));
    }
}

} // namespace

} // namespace particle_field_set_delayed_test_file
