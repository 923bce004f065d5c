/*
 * Copies particle fields into sets on disk, reopens those sets and compares what comes back with
 * the source. The sources are built in memory with positions and scalars that encode their block
 * or pulse, so a misplaced particle shows up in the values. Successful copies go through the
 * fixture's copy helper, while tests of errors or cancellation create the target themselves,
 * because they need to look at what a stopped copy leaves on disk. Ranges are given as first
 * block, last block and step, both ends included.
 */
#include "Cohort/CopyParticleFields.h"
#include "Cohort/ParticleFieldSet.h"

#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/IndexRange.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/ParticleField.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace copy_particle_fields_test_file {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;

class CopyParticleFieldsTest : public ParticleMemoryTest
{
protected:
    // The flag is assigned after the base SetUp so that this value stands whatever the base chose.
    // A fatal assertion here keeps the test body from running without a usable folder.
    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        Manager::m_memoryManagerActive = false;
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Copies into a new set at the path and loads it back.
    std::shared_ptr<const ParticleField> copy(const ParticleField& source, const RTE::IndexRange& range,
                                              const QString& name)
    {
        std::unique_ptr<C_ParticleFieldSet> target = C_ParticleFieldSet::Create(in(name), QString());
        SetApi::copyParticleFields(source, range, *target, control, feedback);
        // The reopened set is kept so that a test can still ask sets.back() about its storage
        // after the field is loaded. The target is still alive at this point, so reading relies on
        // copyParticleFields having finished the files itself.
        sets.push_back(C_ParticleFieldSet::Open(in(name)));
        return sets.back()->LoadParticleField(control, nullptr);
    }

    // Declared before the sets because members are destroyed in reverse order: the open sets go
    // first, then the folder that holds their files.
    QTemporaryDir dir;
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    std::vector<std::unique_ptr<C_ParticleFieldSet>> sets;
};

// A time-resolved field with one track through every block and a particle of its own per block.
std::unique_ptr<ParticleField> timeResolved(unsigned int blocks)
{
    auto field = std::make_unique<ParticleField>(blocks, 1, 0.1, 0.0, 0.0, 1);
    const std::uint64_t id = field->CreateTrack(0, 0);
    // The track's particle in block b lies at x = b and carries the scalar b, so five blocks give
    // a track from x = 0 to x = 4.
    for (unsigned int b = 0; b < blocks; ++b)
        field->AppendParticleToTrack(id, Particle(float(b), 0, 0, 1), {float(b)}, nullptr);
    // These particles sit at x = 100, away from the track, and their scalar -1 tells them from
    // tracked ones.
    for (unsigned int b = 0; b < blocks; ++b)
        field->AppendParticleToSnapshot(b, 0, Particle(100, float(b), 0, 1), {-1.0f}, nullptr);
    return field;
}

TEST_F(CopyParticleFieldsTest, TimeResolvedRefillNeedsThreeSteps)
{
    const std::unique_ptr<ParticleField> source = timeResolved(5);
    std::unique_ptr<C_ParticleFieldSet> target = C_ParticleFieldSet::Create(in(QStringLiteral("Two")), QString());
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] {
                  // The range 0 to 1 selects two blocks, one short of the three steps that the
                  // message demands.
                  SetApi::copyParticleFields(*source, RTE::IndexRange(0, 1, 1), *target, control, feedback);
              }),
              QStringLiteral("You need 3 timesteps!"));
    // The set was finished before the error: an empty field of the announced size.
    EXPECT_EQ(C_ParticleFieldSet::Open(in(QStringLiteral("Two")))->BlockCount(), 2u);

    const std::shared_ptr<const ParticleField> copied = copy(*source, RTE::IndexRange(0, 4, 1), QStringLiteral("Five"));
    ASSERT_EQ(copied->BlockCount(), 5u);
    // The source has one track and two particles in each block. Only lower bounds are checked,
    // which leaves the exact outcome of the refill open.
    EXPECT_GE(copied->TrackCount(), 1u);
    for (unsigned int b = 0; b < 5; ++b)
        EXPECT_GE(copied->GetSnapshot(b, 0).GetParticleCount(), 1u) << b;

    std::unique_ptr<C_ParticleFieldSet> beyond = C_ParticleFieldSet::Create(in(QStringLiteral("Beyond")), QString());
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] {
                  // The range selects blocks 2, 4 and 6. That is three steps, so the minimum is
                  // met and the error comes from block 6, as the source ends at block 4.
                  SetApi::copyParticleFields(*source, RTE::IndexRange(2, 6, 2), *beyond, control, feedback);
              }),
              QStringLiteral("Block 6 of the range lies beyond the 5 blocks of the particle field"));
}

TEST_F(CopyParticleFieldsTest, MultiPulseTracksAreCentredInTheirBlock)
{
    // The expected first pulse is (pulses - trackLength) / 2, rounded down: 4 pulses and a length
    // of 2 give 1, while 2 pulses and a length of 1 give 0.
    struct Case
    {
        unsigned int pulses;
        unsigned int trackLength;
        unsigned int firstPulse;
        unsigned int expectedPulse;
    };
    // The first two cases differ only in where the track starts; both must end up at pulse 1, so
    // the second one has to be shifted.
    for (const Case& c : std::vector<Case>{{4, 2, 1, 1}, {4, 2, 0, 1}, {4, 4, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.pulses << " pulses, track of " << c.trackLength);
        ParticleField source(2, c.pulses, 1.0, 0.01, 0.0, 1);
        // Block 1 holds the track, and a particle without track in the middle pulse.
        const std::uint64_t id = source.CreateTrack(1, c.firstPulse);
        for (unsigned int j = 0; j < c.trackLength; ++j)
            source.AppendParticleToTrack(id, Particle(float(j), 1, 1, 1), {10.0f + j}, nullptr);
        // The pulse index is 1 for four pulses and 0 for two. The particle count expected below
        // equals the track length, so this particle must be missing from the copy.
        source.AppendParticleToSnapshot(1, c.pulses / 2 - 1, Particle(9, 9, 9, 9), {0.0f}, nullptr);
        const QString name = QStringLiteral("Pulses%1Length%2").arg(c.pulses).arg(c.trackLength);
        // Only source block 1 is selected, and it becomes block 0 of the copy.
        const std::shared_ptr<const ParticleField> copied = copy(source, RTE::IndexRange(1, 1, 1), name);
        ASSERT_EQ(copied->BlockCount(), 1u);
        ASSERT_EQ(copied->TrackCount(), 1u);
        EXPECT_EQ(copied->GetTrack(0).GetFirstSnapshotIndex(), c.expectedPulse);
        EXPECT_EQ(copied->GetTrack(0).GetNumberOfParticles(), c.trackLength);
        EXPECT_EQ(copied->ParticleCount(), c.trackLength);
        // For a length of 2 centred at pulse 1 this is pulse 2, whose scalar must be 11: the order
        // along the track survives the shift.
        const DataObjects::ParticleSnapshot& last = copied->GetSnapshot(0, c.expectedPulse + c.trackLength - 1);
        EXPECT_EQ(last.GetScalar(0, 0), 10.0f + float(c.trackLength - 1));
    }
}

TEST_F(CopyParticleFieldsTest, UntrackedSourceShorterThanTheRangeCopiesItsOwnBlocks)
{
    ParticleField source(2, 1, 1.0, 0.0, 0.0, 0);
    source.AppendParticleToSnapshot(0, 0, Particle(1, 2, 3, 4), {}, nullptr);
    source.AppendParticleToSnapshot(1, 0, Particle(5, 6, 7, 8), {}, nullptr);
    source.AppendParticleToSnapshot(1, 0, Particle(9, 9, 9, 9), {}, nullptr);
    // The range asks for four blocks of a source that has two. Without tracks this is no error:
    // the copy gets four blocks, of which the last two stay empty.
    const std::shared_ptr<const ParticleField> copied = copy(source, RTE::IndexRange(0, 3, 1), QStringLiteral("Short"));
    ASSERT_EQ(copied->BlockCount(), 4u);
    EXPECT_EQ(copied->GetParticle(1, 0, 1).GetPosition(), Math::Point3T<float>(9, 9, 9));
    EXPECT_EQ(copied->GetSnapshot(2, 0).GetParticleCount(), 0u);
    // With one snapshot per block the snapshot index equals the block index. Block 2 reads as
    // empty because nothing was stored for it, not because an empty snapshot was written.
    EXPECT_FALSE(sets.back()->isSnapshotStored(2));
    EXPECT_TRUE(sets.back()->isSnapshotStored(1));
}

TEST_F(CopyParticleFieldsTest, CancelledMultiPulseCopyKeepsNoBlock)
{
    ParticleField source(3, 2, 1.0, 0.01, 0.0, 0);
    const std::uint64_t id = source.CreateTrack(0, 0);
    source.AppendParticleToTrack(id, Particle(1, 1, 1, 1), {}, nullptr);
    RTE::ActivityControl cancelled;
    // Cancelled before the copy starts, so the outcome does not depend on timing.
    cancelled.cancel();
    std::unique_ptr<C_ParticleFieldSet> target = C_ParticleFieldSet::Create(in(QStringLiteral("None")), QString());
    SetApi::copyParticleFields(source, RTE::IndexRange(0, 2, 1), *target, cancelled, feedback);
    // The same files are loaded with the memory manager off and then on; both ways must yield a
    // valid field without blocks that still knows its two snapshots per block.
    for (const bool onDemand : {false, true}) {
        Manager::m_memoryManagerActive = onDemand;
        std::unique_ptr<C_ParticleFieldSet> written = C_ParticleFieldSet::Open(in(QStringLiteral("None")));
        EXPECT_FALSE(written->IsCorrupt());
        EXPECT_EQ(written->RawSnapshotCount(), 0u);
        const std::shared_ptr<const ParticleField> copied = written->LoadParticleField(control, nullptr);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->BlockCount(), 0u);
        EXPECT_EQ(copied->SnapshotsPerBlockCount(), 2u);
        EXPECT_EQ(copied->ParticleCount(), 0u);
    }
}

TEST_F(CopyParticleFieldsTest, InvalidatedSetWritesNothingMore)
{
    ParticleField field(2, 1, 0);
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(in(QStringLiteral("Dropped")), QString());
    set->WriteParticleFieldWithDelayedSnapshotStorage(field, 0);
    // Invalidating comes before closing, and Close must then leave no info.bin behind. It also
    // ends the delayed storage begun above, so the later snapshot write is refused with an
    // exception.
    set->Invalidate();
    set->Close();
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("Dropped/info.bin"))));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->WriteParticleFieldSnapshot(0, 0); }),
              QStringLiteral("Delayed storage of snapshots not enabled."));
}

} // namespace

} // namespace copy_particle_fields_test_file
