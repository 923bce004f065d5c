/*
 * These tests pin down how a ParticleField turns the time stamps of its snapshots into seconds.
 * Each test builds a field, writes snapshot times or stamps, and reads them back as snapshot
 * times, differences, block start times and intra-block times. The zero point varies: it can be
 * the zero time stamp, the first snapshot, or a recording stamp stored as an attribute on the
 * field or on a block. Several tests change a stamp after a read, so later expectations depend on
 * the earlier writes.
 */
#include "Tessera/ParticleField.h"

#include "Keel/AttributeNames.h"
#include "Keel/TimeStamp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace particle_field_times_test_file {

using DataObjects::ParticleField;

namespace {

void SetRecordingStamp(DataObjects::AttributesContainer& attributes, const RTE::TimeStamp& stamp)
{
    // The stamp is stored as ISO 8601 text in UTC, so the field has to parse it back before using
    // it as a reference.
    attributes.setAttributeValue(Attr::timestamp, stamp.ToISO8601String(RTE::TimeStamp::UTC));
}

TEST(ParticleFieldTimes, TwoPulseFieldReportsTheStoredSeconds)
{
    ParticleField field(2, 2, 0);
    field.SetSnapshotTime(0, 0, 0.5);
    field.SetSnapshotTime(0, 1, 0.502);
    field.SetSnapshotTime(1, 0, 1.5);
    field.SetSnapshotTime(1, 1, 1.502);
    EXPECT_DOUBLE_EQ(field.GetSnapshotTime(0, 1), 0.502);
    EXPECT_DOUBLE_EQ(field.GetSnapshotRelativeTime(0, 1), 0.002);
    EXPECT_DOUBLE_EQ(field.GetDifferentialTime(0, 0), 0.002);
    // The last snapshot of a block is measured against the first of the next block: 1.5 - 0.502 =
    // 0.998.
    EXPECT_DOUBLE_EQ(field.GetDifferentialTime(0, 1), 1.0 - 0.002);
    // The very last snapshot has no successor, and a block index out of range also gives 0 instead
    // of throwing.
    EXPECT_EQ(field.GetDifferentialTime(1, 1), 0.0);
    EXPECT_EQ(field.GetDifferentialTime(5, 0), 0.0);
    EXPECT_EQ(field.GetBlockStartTimes(), (std::vector<double>{0.5, 1.5}));

    // Negative times keep their sign and value.
    field.SetSnapshotTime(0, 0, -0.25);
    EXPECT_EQ(field.GetSnapshotTime(0, 0), -0.25);

    const ParticleField single(1, 1, 0);
    EXPECT_EQ(single.GetDifferentialTime(0, 0), 0.0);
}

TEST(ParticleFieldTimes, TimeResolvedFieldCountsFromItsFirstSnapshot)
{
    ParticleField field(4, 1, 0);
    for (unsigned int b = 0; b < 4; ++b)
        field.SetSnapshotTime(b, 0, 10.0 + 0.1 * b);
    // With one snapshot per block, times count from the first snapshot: 10.3 - 10.0 = 0.3. The
    // two-pulse field above reports its stored seconds unshifted.
    EXPECT_NEAR(field.GetSnapshotTime(3, 0), 0.3, 1e-9);
    const std::vector<double>& starts = field.GetBlockStartTimes();
    ASSERT_EQ(starts.size(), 4u);
    for (unsigned int b = 0; b < 4; ++b)
        EXPECT_NEAR(starts[b], 0.1 * b, 1e-9);
    EXPECT_FALSE(field.AreAllIntraBlockTimesEqual());

    // The cache follows a changed stamp.
    field.SetSnapshotTimeStamp(2, 0, RTE::TimeStamp(11, 0));
    // Block 2 now lies at 11 s and the first snapshot at 10 s, hence 1.0.
    EXPECT_DOUBLE_EQ(field.GetBlockStartTimes()[2], 1.0);
}

TEST(ParticleFieldTimes, RecordingStampIsTheReference)
{
    struct Case
    {
        const char* name;
        bool global;
        double stampOffset; // seconds from snapshot 0 to the recording stamp
        double expected;
    };
    const Case cases[] = {
        {"global stamp before", true, -5.0, 5.0},
        {"block stamp before", false, -5.0, 5.0},
        // A snapshot before the reference reports its seconds since the zero time stamp.
        {"global stamp after", true, 5.0, 10.0},
    };
    for (const Case& c : cases) {
        ParticleField field(2, 1, 1.0, 0.0, 10.0, 0);
        DataObjects::AttributesContainer& attributes = c.global ? field.Attributes() : field.BlockAttributes(0);
        // Snapshot 0 lies at 10 s, so an offset of -5 puts the stamp at 5 s and the snapshot reads
        // 10 - 5 = 5.
        SetRecordingStamp(attributes, RTE::TimeStamp(10 + static_cast<std::int64_t>(c.stampOffset), 0));
        EXPECT_DOUBLE_EQ(field.GetSnapshotTime(0, 0), c.expected) << c.name;
    }

    // Block start times take the stamp of block 0 only, for one snapshot per block.
    ParticleField field(2, 1, 1.0, 0.0, 10.0, 0);
    SetRecordingStamp(field.BlockAttributes(0), RTE::TimeStamp(8, 0));
    EXPECT_EQ(field.GetBlockStartTimes(), (std::vector<double>{2.0, 3.0}));
    ParticleField global(2, 1, 1.0, 0.0, 10.0, 0);
    SetRecordingStamp(global.Attributes(), RTE::TimeStamp(8, 0));
    // The same stamp set globally is ignored here, so the starts count from the first snapshot
    // instead of giving 2 and 3.
    EXPECT_EQ(global.GetBlockStartTimes(), (std::vector<double>{0.0, 1.0}));
}

TEST(ParticleFieldTimes, FourPulseIntraBlockTimes)
{
    ParticleField field(2, 4, 1.0, 0.25, 0.0, 0);
    EXPECT_EQ(field.GetBlockStartTimes(), (std::vector<double>{0.0, 1.0}));
    const std::vector<double> quarters{0.0, 0.25, 0.5, 0.75};
    EXPECT_EQ(field.GetIntraBlockTimes(), (std::vector<std::vector<double>>{quarters, quarters}));
    EXPECT_EQ(field.GetIntraBlockTimesForBlockIndex(1), quarters);
    EXPECT_THROW(field.GetIntraBlockTimesForBlockIndex(2), std::out_of_range);
    EXPECT_TRUE(field.AreAllIntraBlockTimesEqual());

    field.SetSnapshotTime(1, 2, 1.6);
    EXPECT_FALSE(field.AreAllIntraBlockTimesEqual());
    EXPECT_DOUBLE_EQ(field.GetIntraBlockTimes()[1][2], 0.6);

    // Exact to the picosecond.
    ParticleField close(2, 2, 1.0, 0.5, 0.0, 0);
    EXPECT_TRUE(close.AreAllIntraBlockTimesEqual());
    // The second argument is in picoseconds, which puts this pulse 0.5 s plus 1 ps after its block
    // start, against exactly 0.5 s in block 0.
    close.SetSnapshotTimeStamp(1, 1, RTE::TimeStamp(1, 500000000001));
    EXPECT_FALSE(close.AreAllIntraBlockTimesEqual());

    EXPECT_TRUE(ParticleField(1, 4, 0).AreAllIntraBlockTimesEqual());
}

TEST(ParticleFieldTimes, FarBlocksStartAtZero)
{
    ParticleField field(3, 2, 0);
    // 34560000 s is 400 days of 86400 s. A start at exactly that distance is kept, while one
    // second more is reported as 0.
    field.SetSnapshotTimeStamp(1, 0, RTE::TimeStamp(34560000, 0));
    field.SetSnapshotTimeStamp(2, 0, RTE::TimeStamp(34560001, 0));
    EXPECT_EQ(field.GetBlockStartTimes(), (std::vector<double>{0.0, 34560000.0, 0.0}));
}

TEST(ParticleFieldTimes, StampsOfARecordingDayReadAsSecondsSinceTheZeroStamp)
{
    // Stamps decades after the zero time stamp, as recordings carry them.
    const RTE::TimeStamp recorded = RTE::TimeStamp::FromISO8601String("2024-05-01T10:00:00,25Z");
    ParticleField field(1, 2, 0);
    field.SetSnapshotTimeStamp(0, 0, recorded);
    field.SetSnapshotTimeStamp(0, 1, recorded + RTE::PicoSeconds(1000000000));
    EXPECT_DOUBLE_EQ(field.GetSnapshotTime(0, 0), double(recorded.GetSecondsSinceEpoch()) + 0.25);
    // Doubles of this size are spaced about 0.2 microseconds apart, so the difference must be
    // taken between stamps, before conversion to seconds, to match 0.001.
    EXPECT_DOUBLE_EQ(field.GetDifferentialTime(0, 0), 0.001);
    EXPECT_DOUBLE_EQ(field.GetBlockStartTimes()[0], double(recorded.GetSecondsSinceEpoch()) + 0.25);

    SetRecordingStamp(field.Attributes(), RTE::TimeStamp::FromISO8601String("2024-05-01T10:00:00Z"));
    EXPECT_DOUBLE_EQ(field.GetSnapshotTime(0, 1), 0.251);
}

} // namespace

} // namespace particle_field_times_test_file
