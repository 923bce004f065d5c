/*
 * Checks how a particle snapshot keeps three parallel stores in step: the particle records, one
 * float column per scalar, and optional shape slots. Most cases start from the same snapshot of
 * three particles and two zeroed columns, change it and read it back through the accessors.
 * Columns and shape slots may lag behind the particle count after a bare resize, and several
 * checks pin down what the accessors do in that state. Failing calls are checked by their
 * exception message and, where state could be lost, by the snapshot staying as it was.
 */
#include "Tessera/ParticleSnapshot.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace particle_snapshot_test_file {

using DataObjects::I_ParticleShape;
using DataObjects::Particle;
using DataObjects::ParticleSnapshot;

namespace {

// Empty serialisation will do, because the cases only ask whether a shape is present and whether
// the same pointer comes back.
class Marker : public I_ParticleShape
{
public:
    unsigned short GetShapeId() const override { return 1; }
    QByteArray Serialize() const override { return {}; }
    void Deserialize(const QByteArray&) override {}
};

// All four values of particle i are i + 1, so a mixed-up index shows at once. No scalar values are
// passed, so both columns start as zeros.
ParticleSnapshot ThreeParticlesTwoScalars()
{
    return ParticleSnapshot(2, RTE::TimeStamp(), {Particle(1, 1, 1, 1), Particle(2, 2, 2, 2), Particle(3, 3, 3, 3)});
}

TEST(ParticleSnapshot, ConstructionSizesShapesAndScalars)
{
    const ParticleSnapshot snapshot = ThreeParticlesTwoScalars();
    EXPECT_EQ(snapshot.GetParticleCount(), 3u);
    EXPECT_EQ(snapshot.GetParticleScalarCount(), 2u);
    // A particle counts 40 bytes, a 32-byte record plus two 4-byte scalars, so three give 120.
    EXPECT_EQ(snapshot.GetSizeOfData(), 120u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_FALSE(snapshot.HasShape(i));
        EXPECT_EQ(snapshot.GetShape(i), nullptr);
    }
    EXPECT_EQ(snapshot.dataScalars(0), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(snapshot.dataScalars(1), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(snapshot.GetTimeStamp(), RTE::TimeStamp());
    EXPECT_EQ(snapshot.GetParticles()[2].get(), Particle(3, 3, 3, 3));
}

TEST(ParticleSnapshot, AddParticle)
{
    struct Case
    {
        unsigned int scalarCount;
        std::vector<float> values;
        std::vector<float> expectedLast; // per scalar column; empty for no columns
    };
    // An empty value list is accepted with or without columns and fills the new row with zeros. A
    // list that is not empty needs one value per column.
    const Case cases[] = {
        {2, {}, {0.0f, 0.0f}},
        {2, {4.0f, 5.0f}, {4.0f, 5.0f}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        ParticleSnapshot snapshot(c.scalarCount, RTE::TimeStamp(), {Particle(1, 1, 1, 1)});
        Particle added(7, 8, 9, 10);
        // Particle equality ignores track id and links, so they are set here and checked one by
        // one after the add.
        added.SetTrackId(3);
        added.SetNextParticleIndex(4);
        snapshot.AddParticle(added, c.values, nullptr);
        ASSERT_EQ(snapshot.GetParticleCount(), 2u);
        EXPECT_EQ(snapshot.GetParticle(1).GetTrackId(), 3u);
        EXPECT_EQ(snapshot.GetParticle(1).GetNextParticleIndex(), 4u);
        EXPECT_FALSE(snapshot.HasShape(1));
        for (unsigned int k = 0; k < c.expectedLast.size(); ++k)
            EXPECT_EQ(snapshot.GetScalar(1, k), c.expectedLast[k]);
    }

    ParticleSnapshot snapshot = ThreeParticlesTwoScalars();
    const ParticleSnapshot before = snapshot;
    // One value for two columns must be refused before any store grows. Equality ignores shapes,
    // so the slot of the would-be fourth particle needs a check of its own.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { snapshot.AddParticle(Particle(), {1.0f}, std::make_shared<Marker>()); }),
              "Number of scalars in the particle (1) is not equal to this ParticleField (2)");
    EXPECT_EQ(snapshot, before);
    EXPECT_FALSE(snapshot.HasShape(3));
}

TEST(ParticleSnapshot, ScalarAccessChecks)
{
    ParticleSnapshot snapshot = ThreeParticlesTwoScalars();
    snapshot.SetScalar(2, 1, 6.5f);
    EXPECT_EQ(snapshot.GetScalar(2, 1), 6.5f);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.GetScalar(0, 5); }), "Scalar index out of range.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.GetScalar(7, 0); }),
              "Particle index out of range.");

    // Clearing drops the columns but keeps the scalar count of 2, so GetScalar(0, 0) fails on the
    // column index although two scalars are still reported.
    snapshot.clear();
    EXPECT_TRUE(snapshot.empty());
    EXPECT_EQ(snapshot.GetSizeOfData(), 0u);
    EXPECT_EQ(snapshot.GetParticleScalarCount(), 2u);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.GetScalar(0, 0); }), "Scalar index out of range.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.dataScalars(0); }), "");

    // The loader's way of filling a snapshot.
    snapshot.createDataScalars();
    // With false, resize adds particles alone and leaves the columns empty. The non-const
    // dataScalars(1) then grows its own column to four zeros, while column 0 stays empty, as the
    // const overload shows.
    snapshot.resize(4, false);
    EXPECT_EQ(snapshot.dataScalars(1), (std::vector<float>{0, 0, 0, 0}));
    const ParticleSnapshot& loaded = snapshot;
    EXPECT_TRUE(loaded.dataScalars(0).empty());
    // Particle 3 exists, but column 0 has no entry for it. The check therefore has to go by the
    // column's length, not by the particle count.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.GetScalar(3, 0); }),
              "Particle index out of range.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.GetParticleWithScalars(3); }),
              "Particle index out of range.");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loaded.dataScalars(2); }), "");
    // The size goes by the particle count: ten 4-byte words each, eight for the record and two for
    // scalars, make 160 although column 0 holds nothing yet.
    EXPECT_EQ(snapshot.GetSizeOfData(), 4u * 10 * 4);
}

TEST(ParticleSnapshot, ParticleWithScalars)
{
    ParticleSnapshot snapshot = ThreeParticlesTwoScalars();
    snapshot.SetScalar(1, 0, 3.0f);
    snapshot.SetScalar(1, 1, 4.0f);
    const DataObjects::ParticleWithScalars particle = snapshot.GetParticleWithScalars(1);
    EXPECT_EQ(static_cast<const Particle&>(particle), Particle(2, 2, 2, 2));
    EXPECT_EQ(particle.getScalars(), (std::vector<float>{3.0f, 4.0f}));
}

TEST(ParticleSnapshot, Shapes)
{
    // Five particles without shape slots, as a loader leaves them.
    ParticleSnapshot snapshot;
    snapshot.resize(5, false);
    EXPECT_FALSE(snapshot.HasShape(0));
    const auto shape = std::make_shared<Marker>();
    // Setting a shape creates the missing slots. Indexes without a shape report none instead of
    // throwing, even 9 with only five particles.
    snapshot.SetShape(2, shape);
    EXPECT_TRUE(snapshot.HasShape(2));
    EXPECT_FALSE(snapshot.HasShape(3));
    EXPECT_FALSE(snapshot.HasShape(9));
    EXPECT_EQ(snapshot.GetShape(2), shape);
    EXPECT_EQ(snapshot.GetShape(4), nullptr);

    // Added particles take shape slots only once one of them has a shape.
    ParticleSnapshot added(1);
    added.AddParticle(Particle(), {}, nullptr);
    added.AddParticle(Particle(), {}, nullptr);
    EXPECT_EQ(added.GetShape(1), nullptr);
    // The first real shape must give the two earlier particles empty slots as well, or it would
    // land at index 0 instead of 2.
    added.AddParticle(Particle(), {}, shape);
    added.AddParticle(Particle(), {}, nullptr);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(added.HasShape(i), i == 2) << i;
    EXPECT_EQ(added.GetShape(2), shape);
    EXPECT_EQ(added.GetShape(3), nullptr);
    added.SetShape(0, shape);
    EXPECT_TRUE(added.HasShape(0));
    EXPECT_FALSE(added.HasShape(1));
}

TEST(ParticleSnapshot, TimeFromSeconds)
{
    struct Case
    {
        double seconds;
        std::int64_t whole;
        // Counted upward from the whole seconds, so -0.25 is stored as -1 s plus 750000000000 ps.
        std::uint64_t picoseconds;
    };
    const Case cases[] = {
        {1.25, 1, 250000000000},
        {0.0, 0, 0},
        // The nearest double lies just below 5.1; the fraction is truncated.
        {5.1, 5, 99999999999},
        // Negative times keep a positive fraction below their whole seconds.
        {-0.25, -1, 750000000000},
        {-3.0, -3, 0},
    };
    for (const Case& c : cases) {
        ParticleSnapshot snapshot;
        snapshot.SetTimeStamp(c.seconds);
        EXPECT_EQ(snapshot.GetTimeStamp(), RTE::TimeStamp(c.whole, c.picoseconds)) << c.seconds;
    }
    // 1e300 is finite but far beyond 64-bit whole seconds, so it is refused like NaN and infinity.
    // A refused value leaves the default time stamp in place.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        ParticleSnapshot snapshot;
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { snapshot.SetTimeStamp(bad); }), "Invalid time value");
        EXPECT_EQ(snapshot.GetTimeStamp(), RTE::TimeStamp());
    }
}

TEST(ParticleSnapshot, EqualityIgnoresShapes)
{
    ParticleSnapshot a = ThreeParticlesTwoScalars();
    ParticleSnapshot b = ThreeParticlesTwoScalars();
    b.SetShape(0, std::make_shared<Marker>());
    EXPECT_EQ(a, b);
    b.SetScalar(2, 1, 1.0f);
    EXPECT_NE(a, b);
    // One NaN scalar makes a snapshot unequal even to its own copy, so equality cannot confirm a
    // copy that holds NaN.
    a.SetScalar(0, 0, std::numeric_limits<float>::quiet_NaN());
    const ParticleSnapshot copy = a;
    EXPECT_NE(a, copy);
    ParticleSnapshot later = ThreeParticlesTwoScalars();
    later.SetTimeStamp(1.0);
    EXPECT_NE(later, ThreeParticlesTwoScalars());
}

TEST(ParticleSnapshot, ResizeWithEverything)
{
    ParticleSnapshot snapshot = ThreeParticlesTwoScalars();
    snapshot.SetScalar(0, 0, 2.0f);
    // With true, the columns grow along with the particles: the first keeps its 2 and gains four
    // zeros. New particles start without track or links.
    snapshot.resize(5, true);
    EXPECT_EQ(snapshot.GetParticleCount(), 5u);
    EXPECT_EQ(snapshot.dataScalars(0), (std::vector<float>{2, 0, 0, 0, 0}));
    EXPECT_FALSE(snapshot.GetParticle(4).isTrackIdValid());
    EXPECT_EQ(snapshot.GetParticle(4).GetPreviousParticleIndex(), Particle::InvalidParticleIndex);
    snapshot.resize(1, true);
    EXPECT_EQ(snapshot.dataScalars(1).size(), 1u);
    EXPECT_EQ(snapshot.GetSizeOfData(), 40u);
}

} // namespace

} // namespace particle_snapshot_test_file
