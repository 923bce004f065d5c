/*
 * Pins down the basic particle types: the byte layout and equality of a particle, the index
 * bookkeeping of a track, the registry that makes shapes by id, scalars looked up by name, and the
 * joined times of two frames. Track cases build a track from its id, first snapshot, first block,
 * number of entries and last block, then append, prepend or overwrite entries and read the indexes
 * back. The shape registry and the scalar map outlive a single case, so the cases that fill them
 * also clear them.
 */
#include "Tessera/I_ParticleShape.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleTrack.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace particle_test_file {

using DataObjects::DoubleFrameParticles;
using DataObjects::I_ParticleShape;
using DataObjects::Particle;
using DataObjects::ParticleTrack;
using DataObjects::ParticleTrackInfo;
using DataObjects::ParticleWithScalars;

namespace {

// Marks an unresolved particle index as well as an unknown block index. It is the largest 32-bit
// value, 4294967295, so code that takes a maximum must leave it out.
constexpr std::uint32_t Invalid = Particle::InvalidParticleIndex;

// The type of the value decides how many bytes are written, hence the explicit casts where
// integers are passed. Bytes go in host order, like those of the record they are compared with.
// The caller must keep offset plus size within 32.
template <class T>
void Put(std::array<unsigned char, 32>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(Particle, RecordLayoutIsTheStoredOne)
{
    Particle particle(1.5f, -2.0f, 3.25f, 4.0f);
    particle.SetTrackId(0x0102030405060708ull);
    particle.SetPreviousParticleIndex(5);
    particle.SetNextParticleIndex(0xA0B0C0D0u);

    // The 8-byte track id comes first, then position and intensity at 8 to 20, then the previous
    // and next index at 24 and 28. That fills 32 bytes without padding, so a reordered or widened
    // member shows up here.
    std::array<unsigned char, 32> expected{};
    Put(expected, 0, std::uint64_t(0x0102030405060708ull));
    Put(expected, 8, 1.5f);
    Put(expected, 12, -2.0f);
    Put(expected, 16, 3.25f);
    Put(expected, 20, 4.0f);
    Put(expected, 24, std::uint32_t(5));
    Put(expected, 28, std::uint32_t(0xA0B0C0D0u));

    // This has to end the test on a mismatch, because a larger Particle would make the memcpy
    // below write past the array.
    ASSERT_EQ(sizeof(Particle), 32u);
    std::array<unsigned char, 32> stored{};
    std::memcpy(stored.data(), &particle, sizeof particle);
    EXPECT_EQ(stored, expected);

    const std::array<std::uint32_t, 3> expectedInfo{7, 8, 9};
    const ParticleTrackInfo info(7, 8, 9);
    ASSERT_EQ(sizeof(ParticleTrackInfo), 12u);
    EXPECT_EQ(std::memcmp(&info, expectedInfo.data(), 12), 0);
}

TEST(Particle, DefaultParticleHasNoTrackAndNoLinks)
{
    const Particle particle;
    std::ostringstream text;
    text << particle;
    // The invalid marks have all bits set: the 64-bit track id at the front, the previous and next
    // index at the end.
    EXPECT_EQ(text.str(), "(18446744073709551615, (0,0,0), 0, 4294967295, 4294967295)");
    EXPECT_FALSE(particle.isTrackIdValid());
    // Particles without a track share the same invalid id and so count as the same track. Code
    // that needs a real track must also ask isTrackIdValid.
    EXPECT_TRUE(particle.isSameTrackId(Particle(1, 2, 3, 4)));
}

TEST(Particle, EqualityComparesPositionAndIntensityOnly)
{
    Particle linked(1, 2, 3, 4);
    linked.SetTrackId(9);
    linked.SetNextParticleIndex(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Particle withNaN(1, 2, 3, nan);

    struct Case
    {
        Particle a;
        Particle b;
        bool equal;
    };
    const Case cases[] = {
        {linked, Particle(1, 2, 3, 4), true},
        {Particle(1, 2, 3, 4), Particle(1, 2, 3.5f, 4), false},
        {Particle(1, 2, 3, 4), Particle(1, 2, 3, 5), false},
        {withNaN, withNaN, false},
    };
    for (const Case& c : cases) {
        // Both operators are tried because != has to stay the exact opposite of ==, also for the
        // particle whose NaN intensity makes it unequal to itself.
        EXPECT_EQ(c.a == c.b, c.equal) << c.a << " " << c.b;
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(ParticleTrack, ConstructionAndLastSnapshot)
{
    // With an unknown last block the track takes its first block, 2, for the last one too. Its
    // three entries start unresolved, and the last snapshot is 10 + 3 - 1 = 12.
    const ParticleTrack track(5, 10, 2, 3, Invalid);
    EXPECT_EQ(track.GetTrackId(), 5u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 2u);
    EXPECT_EQ(track.GetLastBlockIndex(), 2u);
    EXPECT_EQ(track.GetNumberOfParticles(), 3u);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(track.GetParticleIndex(i), Invalid);
    EXPECT_EQ(track.GetLastSnapshotIndex(), 12u);

    // A track without entries gives its first snapshot, 4, as its last, not 3. The first append
    // therefore leaves it at 4 and the second moves it to 5.
    ParticleTrack single(1, 4, 0, 0, 0);
    EXPECT_EQ(single.GetLastSnapshotIndex(), 4u);
    single.AppendIndexForNextSnapshot(3, Invalid);
    EXPECT_EQ(single.GetLastSnapshotIndex(), 4u);
    single.AppendIndexForNextSnapshot(6, Invalid);
    EXPECT_EQ(single.GetLastSnapshotIndex(), 5u);
    // Position 7 lies past the two entries, so the write is ignored: no entry changes and the
    // track does not grow.
    single.SetSnapshotIndexOfParticle(7, 1);
    EXPECT_EQ(single.GetParticleIndex(1), 6u);
    EXPECT_EQ(single.GetParticleIndex(2), Invalid);
}

TEST(ParticleTrack, AppendingRaisesOnlyALaterLastBlock)
{
    struct Case
    {
        std::uint32_t lastBlock;
        std::uint32_t appendedBlock;
        std::uint32_t expected;
    };
    // An unknown block is ignored, a later one raises the last block, an earlier one leaves it. A
    // plain maximum would turn the first case into Invalid.
    for (const Case c : {Case{5, Invalid, 5}, Case{5, 7, 7}, Case{9, 7, 9}}) {
        ParticleTrack track(0, 0, 0, 0, c.lastBlock);
        track.AppendIndexForNextSnapshot(4, c.appendedBlock);
        EXPECT_EQ(track.GetLastBlockIndex(), c.expected) << c.lastBlock << " " << c.appendedBlock;
        EXPECT_EQ(track.GetParticleIndex(0), 4u);
    }
}

TEST(ParticleTrack, Prepending)
{
    // The first entry of an empty track belongs to its first snapshot, so that stays 6 and only
    // the first block moves, to 1.
    ParticleTrack empty(0, 6, 3, 0, 3);
    empty.PrependIndexForPrecedingSnapshot(2, 1);
    EXPECT_EQ(empty.GetFirstSnapshotIndex(), 6u);
    EXPECT_EQ(empty.GetFirstBlockIndex(), 1u);

    // Here snapshot 3 already has an entry, so prepending moves the start back to 2 and the old
    // entry from position 0 to 1.
    ParticleTrack track(0, 3, 3, 0, 3);
    track.AppendIndexForNextSnapshot(8, 3);
    track.PrependIndexForPrecedingSnapshot(1, 2);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 2u);
    EXPECT_EQ(track.GetFirstBlockIndex(), 2u);
    EXPECT_EQ(track.GetParticleIndex(0), 1u);
    EXPECT_EQ(track.GetParticleIndex(1), 8u);

    // With an entry at snapshot 0 there is no earlier index to step to, and an unsigned one would
    // wrap around. The call must throw before it changes anything, which the comparison with the
    // earlier copy checks.
    ParticleTrack atStart(0, 0, 0, 0, 0);
    atStart.AppendIndexForNextSnapshot(8, 0);
    const ParticleTrack before = atStart;
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { atStart.PrependIndexForPrecedingSnapshot(1, 0); }),
              "Can't prepend to first snapshot");
    EXPECT_EQ(atStart, before);
}

TEST(ParticleTrack, EntriesNotSetAreUnresolvedWhereverTheyLie)
{
    // Every entry and the one past the end.
    const auto entries = [](const ParticleTrack& track) {
        std::vector<std::uint32_t> result;
        for (std::uint32_t i = 0; i <= track.GetNumberOfParticles(); ++i)
            result.push_back(track.GetParticleIndex(i));
        return result;
    };
    ParticleTrack track(0, 2, 0, 3, Invalid);
    ParticleTrack same(0, 2, 0, 3, Invalid);
    // Writing Invalid into an entry must leave the track equal to the untouched one, so the way
    // unresolved entries are stored may not show in equality.
    same.SetSnapshotIndexOfParticle(1, Invalid);
    EXPECT_EQ(track, same);
    same.SetSnapshotIndexOfParticle(2, 5);
    EXPECT_NE(track, same);
    EXPECT_EQ(entries(same), (std::vector<std::uint32_t>{Invalid, Invalid, 5, Invalid}));

    // The three unresolved entries already count, so 9 goes to position 3 and the last snapshot
    // becomes 2 + 4 - 1 = 5.
    track.AppendIndexForNextSnapshot(9, Invalid);
    EXPECT_EQ(entries(track), (std::vector<std::uint32_t>{Invalid, Invalid, Invalid, 9, Invalid}));
    EXPECT_EQ(track.GetLastSnapshotIndex(), 5u);
    track.PrependIndexForPrecedingSnapshot(4, Invalid);
    // After the prepend the entries are 0 to 4, so position 5 is one past the end and this write
    // is dropped.
    track.SetSnapshotIndexOfParticle(5, 1);
    EXPECT_EQ(track.GetFirstSnapshotIndex(), 1u);
    EXPECT_EQ(entries(track), (std::vector<std::uint32_t>{4, Invalid, Invalid, Invalid, 9, Invalid}));
}

TEST(ParticleTrack, SnapshotRanges)
{
    // Four appends make the track cover snapshots 3 to 6. Range ends are inclusive: 6..9 meets it
    // at 6 and is partial, 7..9 misses it, and 0..9 encloses it, which counts as partial too.
    ParticleTrack track(0, 3, 0, 0, 0);
    for (std::uint32_t i = 0; i < 4; ++i)
        track.AppendIndexForNextSnapshot(i, Invalid);

    struct Case
    {
        unsigned int min;
        unsigned int max;
        bool completely;
        bool partially;
    };
    for (const Case c : {Case{3, 6, true, true}, Case{6, 9, false, true}, Case{0, 3, false, true},
                         Case{7, 9, false, false}, Case{0, 2, false, false}, Case{0, 9, true, true}}) {
        const RTE::RangeT<unsigned int> range(c.min, c.max);
        EXPECT_EQ(track.IsCompletelyInSnapshotRange(range), c.completely) << c.min << ".." << c.max;
        EXPECT_EQ(track.IsPartiallyInSnapshotRange(range), c.partially) << c.min << ".." << c.max;
    }
}

class Dot : public I_ParticleShape
{
public:
    // The id can be chosen freely so that a test can tell which creator made a shape.
    explicit Dot(unsigned short id) : m_id(id) {}
    unsigned short GetShapeId() const override { return m_id; }
    QByteArray Serialize() const override { return m_state; }
    void Deserialize(const QByteArray& data) override { m_state = data; }

private:
    unsigned short m_id;
    QByteArray m_state;
};

TEST(ParticleShape, Registry)
{
    const I_ParticleShape::Creator dot3 = [] { return std::make_unique<Dot>(3); };
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { I_ParticleShape::Register(0, dot3); }),
              "Shape of id 0 not allowed");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { I_ParticleShape::Register(0, {}); }),
              "Shape of id 0 not allowed");

    I_ParticleShape::Register(3, dot3);
    // The refused creator would make a shape of id 30, so the id check after Create shows that the
    // first registration is still in force.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { I_ParticleShape::Register(3, [] { return std::make_unique<Dot>(30); }); }),
              "Shape of id 3 already registered");
    const std::unique_ptr<I_ParticleShape> shape = I_ParticleShape::Create(3);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeId(), 3u);

    // An empty creator removes the entry, and for id 4, which is not registered here, it passes
    // without an exception. If 3 stayed registered, repeating the test in the same process would
    // fail at its first registration.
    I_ParticleShape::Register(3, {});
    I_ParticleShape::Register(4, {});
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { I_ParticleShape::Create(3); }), "Unknown shape of id 3");
}

// The scalar map is process-wide: each test leaves it empty again.
struct ScalarMapGuard
{
    // The position of a name in the list becomes its scalar index.
    explicit ScalarMapGuard(const std::vector<QString>& names) { ParticleWithScalars::initScalarMap(names); }
    // Runs on the early return of a failed ASSERT too, so the names cannot leak into the next
    // test.
    ~ScalarMapGuard() { ParticleWithScalars::initScalarMap({}); }
};

TEST(ParticleWithScalars, ScalarsByName)
{
    const ScalarMapGuard map({"a", "b"});
    EXPECT_EQ(ParticleWithScalars::getScalarIndex("a"), 0u);
    EXPECT_EQ(ParticleWithScalars::getScalarIndex("b"), 1u);
    EXPECT_FALSE(ParticleWithScalars::getScalarIndex("c").has_value());

    // A default particle takes its length from the map, one NaN per name, so it has to be built
    // while the guard is alive.
    const ParticleWithScalars unset;
    ASSERT_EQ(unset.getScalars().size(), 2u);
    EXPECT_TRUE(std::isnan(unset.getScalars()[0]) && std::isnan(unset.getScalars()[1]));
    EXPECT_FALSE(unset.isTrackIdValid());

    ParticleWithScalars given(Particle(1, 2, 3, 4), {7.0f});
    EXPECT_EQ(given.getScalar("a"), 7.0f);
    // Fewer values than mapped names: the missing one reads as NaN, never past the values.
    EXPECT_TRUE(std::isnan(given.getScalar("b")));
    EXPECT_TRUE(std::isnan(given.getScalar("c")));

    // An unknown name stores no value, yet the call fills the list up to the two mapped names with
    // zeros. From here on b would read as 0, no longer as NaN.
    given.setScalar("c", 9.0f);
    EXPECT_EQ(given.getScalars(), (std::vector<float>{7.0f, 0.0f}));
    given.setScalar("b", 5.0f);
    EXPECT_EQ(given.getScalar("b"), 5.0f);
    EXPECT_EQ(given.GetX(), 1.0f);
}

TEST(ParticleWithScalars, RepeatedNameKeepsItsLastPosition)
{
    // The second a replaces index 0 by 2, so the map holds two names while its highest index is 2.
    const ScalarMapGuard map({"a", "b", "a"});
    EXPECT_EQ(ParticleWithScalars::scalarMap.size(), 2u);
    EXPECT_EQ(ParticleWithScalars::getScalarIndex("a"), 2u);
    ParticleWithScalars particle(1, 2, 3, 4, {1.0f, 2.0f});
    // Index 2 lies beyond the two values and the list is not grown for it, so the write is dropped
    // and reading a gives NaN.
    particle.setScalar("a", 3.0f);
    EXPECT_EQ(particle.getScalars(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(std::isnan(particle.getScalar("a")));
}

TEST(DoubleFrameParticles, TimesWithOffset)
{
    DoubleFrameParticles frames;
    frames.first.times = {0.0, 1.0};
    frames.second.times = {5.0};
    frames.first.particles.emplace_back(Particle(1, 1, 1, 1), std::vector<float>{2.0f});
    // A negative offset moves the times up by its size, so 0, 1 and 5 become 2, 3 and 7, while a
    // positive one changes nothing. The first frame's times come before the second's.
    EXPECT_EQ(frames.getTimes(-2.0), (std::vector<double>{2.0, 3.0, 7.0}));
    EXPECT_EQ(frames.getTimes(2.0), (std::vector<double>{0.0, 1.0, 5.0}));
    EXPECT_EQ(frames.first.size(), 1u);
    EXPECT_TRUE(frames.second.empty());
    // Reading by position goes through no name, so this test needs no ScalarMapGuard.
    EXPECT_EQ(frames.first[0].getScalar(0u), 2.0f);
}

} // namespace

} // namespace particle_test_file
