/*
 * Tests the whole life of a particle field set on disk: storing, loading, creating, appending
 * attributes and refusing damaged files. Most tests build a field with makeField() or a hand-made
 * set from the fixtures, run it through C_ParticleFieldSet and compare with expectSameField() or
 * byte by byte. A process-wide switch decides whether a load reads everything at once or each
 * snapshot on first use, and many tests run both ways because errors then surface at different
 * points. Further tests bound time and memory in a child, and the last ones store and load from
 * several threads.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"

#include "Keel/ActivityControl.h"
#include "Keel/AttributeNames.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ChildPeakMemory.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/I_ParticleShape.h"
#include "Tessera/ParticleField.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include "ParticleSetFixtures.h"
#include "ParticleSetStoreSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <numeric>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <barrier>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace particle_field_set_test_file {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;
namespace Fixtures = ParticleSetFixtures;

// The id has to be registered before a shape can be read back. The crafted shape file further down
// uses 9 because that id is not registered by this fixture.
constexpr unsigned short TestShapeId = 7;

// Ten bytes of one letter.
class TestShape : public DataObjects::I_ParticleShape
{
public:
    // Ten bytes is only the starting length. ShapeRecordsHaveTheLaidOutBytes assigns bytes
    // directly to get empty and long shapes.
    explicit TestShape(char letter = 'a') : bytes(10, letter) {}
    unsigned short GetShapeId() const override { return TestShapeId; }
    QByteArray Serialize() const override { return bytes; }
    void Deserialize(const QByteArray& data) override { bytes = data; }
    QByteArray bytes;
};

// Gives the attribute as text whatever its stored type, so numbers such as the load index are
// compared with strings like "1".
QString text(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.attributeValue(name).toString();
}

// Shared by the tests under both suite names. It supplies a temporary folder per test, the switch
// between the two ways of loading and a load helper; shape registration is done once per suite.
class ParticleFieldSetTest : public ParticleMemoryTest
{
protected:
    // Both suites of this file run on this fixture: an empty creator drops the earlier one's.
    static void SetUpTestSuite()
    {
        DataObjects::I_ParticleShape::Register(TestShapeId, {});
        DataObjects::I_ParticleShape::Register(TestShapeId, [] { return std::make_unique<TestShape>(); });
    }

    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // The switch is static and so holds for every field of the process, not for one set. It has to
    // be set before the load it is meant for.
    static void onDemand(bool on) { Manager::m_memoryManagerActive = on; }

    // The set is handed back through the parameter so that a test can choose which goes first, the
    // set or the field. A set already held there is replaced.
    std::shared_ptr<const ParticleField> load(const QString& path, std::unique_ptr<C_ParticleFieldSet>& set)
    {
        set = C_ParticleFieldSet::Open(path);
        return set->LoadParticleField(control, nullptr);
    }

    QTemporaryDir dir;
    RTE::DummyActivityControl control;
};

// Every field of every particle, scalar values, shapes and times of every snapshot, tracks,
// scales, names and the user's attributes.
void expectSameField(const ParticleField& expected, const ParticleField& actual)
{
    // The sizes are asserted because the loops below index both fields with the expected counts.
    // ASSERT leaves only this function, so a caller carries on after a mismatch here.
    ASSERT_EQ(actual.BlockCount(), expected.BlockCount());
    ASSERT_EQ(actual.SnapshotsPerBlockCount(), expected.SnapshotsPerBlockCount());
    ASSERT_EQ(actual.ScalarsCount(), expected.ScalarsCount());
    for (unsigned int b = 0; b < expected.BlockCount(); ++b) {
        for (unsigned int s = 0; s < expected.SnapshotsPerBlockCount(); ++s) {
            SCOPED_TRACE(testing::Message() << "block " << b << " snapshot " << s);
            const DataObjects::ParticleSnapshot& want = expected.GetSnapshot(b, s);
            const DataObjects::ParticleSnapshot& got = actual.GetSnapshot(b, s);
            EXPECT_EQ(got.GetTimeStamp(), want.GetTimeStamp());
            ASSERT_EQ(got.GetParticleCount(), want.GetParticleCount());
            for (unsigned int p = 0; p < want.GetParticleCount(); ++p) {
                const Particle& w = want.GetParticle(p);
                const Particle& g = got.GetParticle(p);
                // The track id and the two neighbour indices are compared by themselves, so the
                // check of the links does not depend on what equality of particles covers.
                EXPECT_EQ(g, w);
                EXPECT_EQ(g.GetTrackId(), w.GetTrackId());
                EXPECT_EQ(g.GetPreviousParticleIndex(), w.GetPreviousParticleIndex());
                EXPECT_EQ(g.GetNextParticleIndex(), w.GetNextParticleIndex());
                for (unsigned int k = 0; k < expected.ScalarsCount(); ++k)
                    EXPECT_EQ(got.GetScalar(p, k), want.GetScalar(p, k));
                // Asserted first, since the next lines dereference the shape of both particles.
                ASSERT_EQ(got.HasShape(p), want.HasShape(p));
                if (want.HasShape(p)) {
                    EXPECT_EQ(got.GetShape(p)->GetShapeId(), want.GetShape(p)->GetShapeId());
                    EXPECT_EQ(got.GetShape(p)->Serialize(), want.GetShape(p)->Serialize());
                }
            }
        }
    }
    EXPECT_EQ(actual.GetTrackInfo(), expected.GetTrackInfo());
    EXPECT_EQ(actual.GetScaleX(), expected.GetScaleX());
    EXPECT_EQ(actual.GetScaleI(), expected.GetScaleI());
    for (unsigned int k = 0; k < expected.ScalarsCount(); ++k) {
        EXPECT_EQ(actual.GetScalarScale(k), expected.GetScalarScale(k));
        // A scalar stored as "Particle diameter" is read back as "Diameter". A field that was
        // itself loaded already has the short name, for which the comparison is direct.
        const QString name = expected.GetScalarName(k);
        EXPECT_EQ(actual.GetScalarName(k),
                  name == QStringLiteral("Particle diameter") ? QStringLiteral("Diameter") : name);
    }
    // The value is fixed rather than taken from the expected field, so each field passed in must
    // have been given Operator = "Ada", as makeField() and CountedParticles::timed() do.
    EXPECT_EQ(text(actual.GetAttributes(), "Operator"), QStringLiteral("Ada"));
    for (unsigned int b = 0; b < expected.BlockCount(); ++b)
        EXPECT_EQ(text(actual.GetBlockAttributes(b), "Block"), text(expected.GetBlockAttributes(b), "Block"));
}

// One row of the store and load tables, filled by position, so the order of the members matters.
// The counts are repeated over the snapshots as often as needed, and particles on tracks come on
// top of them. A maximum file size of 0 keeps all snapshots in one file group; 1 gives each
// snapshot its own.
struct RoundTrip
{
    const char* name;
    unsigned int blocks;
    unsigned int perBlock;
    std::vector<unsigned int> counts;
    unsigned int scalars;
    bool tracks;
    bool shapes;
    std::uint64_t maximumFileSize;
    bool onDemand;
};

// Builds a field whose particles all differ, with tracks first and loose particles after them. One
// running number feeds coordinates, scalar values and shapes, so a value that lands at the wrong
// particle on loading is noticed.
std::unique_ptr<ParticleField> makeField(const RoundTrip& c)
{
    auto field = std::make_unique<ParticleField>(c.blocks, c.perBlock, 0.25, 0.001, 3.0, c.scalars);
    field->SetScaleX(Mv::LinearScale(0.1, 2.0, QStringLiteral("mm"), QStringLiteral("x")));
    field->SetScaleI(Mv::LinearScale(4.0, 0.0, QStringLiteral("counts"), QStringLiteral("I")));
    for (unsigned int k = 0; k < c.scalars; ++k) {
        // The first scalar gets the name that changes on the way through the files, the others s1,
        // s2 and so on, which do not.
        field->SetScalarName(k, k == 0 ? QStringLiteral("Particle diameter") : QStringLiteral("s%1").arg(k));
        field->SetScalarScale(k, Mv::LinearScale(0.5 + k, k, QStringLiteral("u%1").arg(k), QStringLiteral("d")));
    }
    field->Attributes().setAttributeValue("Operator", QStringLiteral("Ada"));
    for (unsigned int b = 0; b < c.blocks; ++b)
        field->BlockAttributes(b).setAttributeValue("Block", QStringLiteral("block %1").arg(b));
    // The language leaves the order open in which the arguments of an append call are evaluated,
    // so values() and shape() may see the number before or after particle() raises it. Compare
    // with the built field, not with figures worked out from this number.
    float next = 0.0f;
    const auto particle = [&next] {
        next += 1.0f;
        return Particle(next, -next, next / 2.0f, 10.0f * next);
    };
    const auto values = [&] {
        std::vector<float> v;
        for (unsigned int k = 0; k < c.scalars; ++k)
            v.push_back(next * 100.0f + float(k));
        return v;
    };
    // Even numbers give no shape, so that particles with and without one are mixed. Odd ones
    // choose a letter: 27 % 26 = 1 gives ten times 'b'.
    const auto shape = [&]() -> std::shared_ptr<DataObjects::I_ParticleShape> {
        if (!c.shapes || int(next) % 2 == 0)
            return nullptr;
        return std::make_shared<TestShape>(char('a' + int(next) % 26));
    };
    if (c.tracks) {
        // With one snapshot per block, time runs over the blocks, so a single track passes through
        // all of them. Otherwise each block is a series of its own and gets a track with one
        // particle in each of its snapshots.
        if (c.perBlock == 1) {
            const std::uint64_t id = field->CreateTrack(0, 0);
            for (unsigned int b = 0; b < c.blocks; ++b)
                field->AppendParticleToTrack(id, particle(), values(), shape());
        } else {
            for (unsigned int b = 0; b < c.blocks; ++b) {
                const std::uint64_t id = field->CreateTrack(b, 0);
                for (unsigned int s = 0; s < c.perBlock; ++s)
                    field->AppendParticleToTrack(id, particle(), values(), shape());
            }
        }
        // A track that never gets a particle, so that the empty case is stored and read as well.
        field->CreateTrack(0, 0);
    }
    // The snapshots are numbered across blocks. With 3 blocks of 2 and counts {3, 0, 5}, number 5
    // is block 2, snapshot 1 and gets counts[5 % 3] = 5 particles.
    for (unsigned int g = 0; g < c.blocks * c.perBlock; ++g)
        for (unsigned int p = 0; p < c.counts[g % c.counts.size()]; ++p)
            field->AppendParticleToSnapshot(g / c.perBlock, g % c.perBlock, particle(), values(), shape());
    return field;
}

// Snapshots of the given particle counts: particle i of snapshot g at (g, i, 0, i), scalar value
// i + 0.5, gathered by blocks; the gathering of the particle `failing` of the last snapshot throws.
class CountedParticles : public SetApi::I_StoredParticles
{
public:
    explicit CountedParticles(std::vector<unsigned int> counts,
                              std::optional<unsigned int> failing = std::nullopt)
        : m_counts(std::move(counts)), m_failing(failing)
    {
    }

    // Chooses the snapshot that later gather() calls refer to. They carry no snapshot number
    // themselves, so those for one snapshot have to come before the next call of this method.
    unsigned int nextSnapshot(std::uint64_t index) override
    {
        m_snapshot = index;
        return m_counts[index];
    }
    // No values lie ready in memory here; they are supplied by gather() together with the records.
    const char* scalarsInPlace(unsigned int) const override { return nullptr; }
    // Fills the records and values of the particles first to first + count - 1. Both buffers start
    // at particle `first`, hence the index i - first in each.
    void gather(unsigned int first, unsigned int count, char* records, float* values) override
    {
        // Throws for the part that contains the failing particle or lies behind it, and only in
        // the last snapshot. With failing = 990, a part ending at 990 still passes because it
        // stops at particle 989.
        if (m_failing && m_snapshot + 1 == m_counts.size() && first + count > *m_failing)
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("no particles past %1").arg(*m_failing));
        for (unsigned int i = first; i < first + count; ++i) {
            const Particle particle(float(m_snapshot), float(i), 0.0f, float(i));
            // The record is copied as bytes because the target is a plain character buffer, with
            // no promise that it is aligned for a Particle.
            std::memcpy(records + std::size_t(i - first) * sizeof particle, &particle, sizeof particle);
            values[i - first] = float(i) + 0.5f;
        }
    }
    std::vector<DataObjects::ParticleTrackInfo> trackInfo() const override { return {}; }
    std::uint64_t particleCount() const override
    {
        // The 64-bit start value makes the sum 64 bits wide; a plain 0 would add up in int.
        return std::accumulate(m_counts.begin(), m_counts.end(), std::uint64_t(0));
    }

    // The same particles in a field of their own, each snapshot at time g / 4.
    std::unique_ptr<ParticleField> field() const
    {
        // Must follow the same formulas as gather(), since the test expects both roads to give
        // identical files.
        auto field = timed();
        for (unsigned int g = 0; g < m_counts.size(); ++g)
            for (unsigned int i = 0; i < m_counts[g]; ++i)
                field->AppendParticleToSnapshot(g, 0, Particle(float(g), float(i), 0.0f, float(i)),
                                                {float(i) + 0.5f});
        return field;
    }

    // A field of as many snapshots, without particles.
    std::unique_ptr<ParticleField> timed() const
    {
        // One block per snapshot and one scalar. The operator is there for expectSameField(),
        // which insists on it.
        auto field = std::make_unique<ParticleField>(unsigned(m_counts.size()), 1, 1);
        field->Attributes().setAttributeValue("Operator", QStringLiteral("Ada"));
        for (unsigned int g = 0; g < m_counts.size(); ++g)
            field->SetSnapshotTime(g, 0, g / 4.0);
        return field;
    }

private:
    std::vector<unsigned int> m_counts;
    std::optional<unsigned int> m_failing;
    std::uint64_t m_snapshot = 0;
};

// Few particles are gathered as they are written, many ahead of their writing.
TEST_F(ParticleFieldSetTest, ParticlesStoredInPlaceOfTheFieldsLoadAsTheFieldWithThemWould)
{
    for (const std::vector<unsigned int>& counts :
         {std::vector<unsigned int>{3, 0, 70000}, std::vector<unsigned int>{0, 150000, 140000}}) {
        CountedParticles particles(counts);
        const std::unique_ptr<ParticleField> filled = particles.field();
        // The field given here has times and attributes but no particles; those come from the
        // second source. The other store takes a field that holds them itself.
        C_ParticleFieldSet::Store(in(QStringLiteral("given")), *particles.timed(), particles,
                                  DataObjects::AttributesContainer());
        C_ParticleFieldSet::Store(in(QStringLiteral("field")), *filled, 0);

        std::unique_ptr<C_ParticleFieldSet> given;
        std::unique_ptr<C_ParticleFieldSet> field;
        // The loaded fields are temporaries and are gone after this statement. That matters
        // because the second round stores onto the same two paths, and a store is refused while a
        // field loaded on demand still reads from its target.
        expectSameField(*load(in(QStringLiteral("field")), field), *load(in(QStringLiteral("given")), given));
        for (const char* name : {"/snapshots.bin", "/scalars_0.bin", "/shapes.bin", "/snapshotpositions.bin"})
            EXPECT_EQ(FileTest::read(in(QStringLiteral("given")) + QLatin1String(name)),
                      FileTest::read(in(QStringLiteral("field")) + QLatin1String(name)))
                << name;
    }
}

TEST_F(ParticleFieldSetTest, AFailedGatheringFailsTheStoreAndKeepsTheSet)
{
    const QString path = in(QStringLiteral("kept"));
    // The set that must survive has 4 particles, a number neither failing source comes near.
    C_ParticleFieldSet::Store(path, *ParticleSetStore::Field(4), 0);
    const QStringList before = FileTest::digest(dir.path());
    for (const unsigned int particles : {1000u, 400000u}) {
        // Both snapshots have the same count and only the second fails, ten particles before its
        // end, so the first has been gathered completely when the error comes. The two sizes cover
        // gathering while writing and gathering ahead.
        CountedParticles failing({particles, particles}, particles - 10);
        // The source's error reaches the caller with its type and text, and the path of the set is
        // added on a line of its own.
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                      C_ParticleFieldSet::Store(path, *failing.timed(), failing, DataObjects::AttributesContainer());
                  }),
                  QStringLiteral("no particles past %1\n").arg(particles - 10) + path);
        // The digest covers the parent folder, so anything the failed store left beside the set
        // would show as well.
        EXPECT_EQ(FileTest::digest(dir.path()), before);
        EXPECT_EQ(ParticleSetStore::ParticlesIn(path), 4);
    }
}

TEST_F(ParticleFieldSetTest, StoredFieldsLoadBackEqual)
{
    // Each name also becomes the folder of its case and so has to be unique. The rows cover no
    // particles, odd counts that leave some snapshots empty, tracks in both arrangements, shapes,
    // and one or several file groups, read on demand and all at once.
    const std::vector<RoundTrip> cases = {
        {"one block, one snapshot, no particles", 1, 1, {0}, 0, false, false, 0, true},
        {"one block, one particle, one scalar", 1, 1, {1}, 1, false, false, 0, false},
        {"two snapshots per block, odd counts", 3, 2, {3, 0, 5}, 2, false, false, 0, true},
        {"four snapshots per block with tracks", 2, 4, {1, 2}, 3, true, false, 0, true},
        {"four snapshots per block with tracks, all at once", 2, 4, {1, 2}, 3, true, false, 0, false},
        {"time-resolved with tracks and shapes", 5, 1, {2, 1, 0}, 1, true, true, 0, true},
        {"shapes all at once", 2, 2, {3}, 0, false, true, 0, false},
        {"several file groups on demand", 3, 2, {2, 0, 3}, 2, true, true, 1, true},
        {"several file groups all at once", 3, 2, {2, 0, 3}, 2, true, true, 1, false},
        {"file groups under a limit of two snapshots", 2, 4, {4}, 1, false, false, 600, false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ParticleField> field = makeField(c);
        const QString path = in(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        C_ParticleFieldSet::Store(path, *field, c.maximumFileSize);
        // A second group may exist only where a size limit was given.
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral("/snapshots_1.bin")), c.maximumFileSize != 0);
        onDemand(c.onDemand);
        std::unique_ptr<C_ParticleFieldSet> set;
        const std::shared_ptr<const ParticleField> loaded = load(path, set);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(set->BlockCount(), c.blocks);
        EXPECT_EQ(set->SnapshotsPerBlockCount(), c.perBlock);
        EXPECT_EQ(set->ScalarsCount(), c.scalars);
        EXPECT_EQ(set->TrackCount(), field->TrackCount());
        expectSameField(*field, *loaded);
        // A second load from the same set returns the very same object while the first is still
        // held.
        EXPECT_EQ(set->LoadParticleField(control, nullptr), loaded);
    }
}

TEST_F(ParticleFieldSetTest, SmallStoreHasTheLaidOutBytes)
{
    // Two blocks of two snapshots without particles or scalars leave only headers and per-snapshot
    // records, short enough to write out in full.
    const ParticleField field(2, 2, 0);
    const QString path = in(QStringLiteral("Small"));
    C_ParticleFieldSet::Store(path, field, 0);

    const QByteArray info = FileTest::read(path + QStringLiteral("/info.bin"));
    // Four 32-bit numbers and twelve doubles, 16 + 96 = 112 bytes. Version, snapshots per block
    // and block count are all 2, and the scalar count is 0.
    ASSERT_EQ(info.size(), 112);
    EXPECT_EQ(info.left(16), QByteArray(Fixtures::Bytes().u32(2).u32(2).u32(2).u32(0)));

    Fixtures::Bytes snapshots;
    Fixtures::Bytes positions;
    snapshots.raw(Fixtures::SnapshotHeader(4));
    for (unsigned int i = 0; i < 4; ++i) {
        // The times come from the field itself, so the expected bytes hold whatever default times
        // the constructor gives.
        const RTE::TimeStamp stamp = field.GetSnapshotTimeStamp(i / 2, i % 2);
        // The snapshot records begin after the 16-byte header and take 24 bytes each while they
        // have no particles, so snapshot 3 starts at 16 + 72 = 88.
        positions.raw(Fixtures::PositionRecord(1, 0, 16 + 24 * i, 0, 0, 0, stamp.GetSecondsSinceEpoch(),
                                               stamp.GetSecondsFraction()));
        snapshots.raw(Fixtures::SnapshotInfo(0, i, stamp.GetSecondsSinceEpoch(), stamp.GetSecondsFraction()));
    }
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshots.bin")), QByteArray(snapshots));
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshotpositions.bin")), QByteArray(positions));
    // Four position records of 49 bytes.
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshotpositions.bin")).size(), 196);
    // A file without content is still written: there is one shape record per particle, and no
    // particle here. Files for scalars, in contrast, do not exist at all.
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/shapes.bin")), QByteArray());
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/tracks.bin")), Fixtures::TrackHeader(0));
    EXPECT_TRUE(QDir(path).entryList({QStringLiteral("scalars_*")}).isEmpty());
    // The .set file lies beside the folder and not in it. Its identifier is what the set reports
    // as its type when opened through the factory below.
    const QByteArray setFile = FileTest::read(path + QStringLiteral(".set"));
    EXPECT_TRUE(setFile.contains("SetIdentifier = \"ParticleField\";")) << setFile.constData();
    EXPECT_TRUE(setFile.contains("SetType = 32768;")) << setFile.constData();

    // Bound at load; tests of the factory may have emptied its registry since.
    try {
        // Registering twice throws, which is the normal case here and means that the factory
        // already knows the type.
        SetApi::Private::registerParticleFieldSet();
    } catch (const RTE::VerificationFailed&) {
        // Still bound.
    }
    const std::shared_ptr<SetApi::I_Set> opened = SetApi::C_SetFactory::Instance().Open(path, false);
    EXPECT_EQ(opened->GetTypeIdentifier(), QStringLiteral("ParticleField"));
    EXPECT_EQ(opened->GetSetType(), SetApi::I_Set::SET_TYPE_OTHER);
    // The size of the set counts blocks: 2, not the 4 snapshots.
    EXPECT_EQ(opened->getSize(), 2u);
}

// Shapes of no, a few and more than 255 bytes between particles without one, in two snapshots.
TEST_F(ParticleFieldSetTest, ShapeRecordsHaveTheLaidOutBytes)
{
    using Shape = std::optional<QByteArray>;
    // An empty optional means a particle without a shape, while an empty byte array is a shape
    // that serialises to nothing. The two must remain distinct in the file and after loading. The
    // lengths reach 300 so that a length kept in one byte would fail.
    const std::vector<std::vector<Shape>> snapshots = {
        {{}, QByteArray(10, 'a'), QByteArray(), {}, QByteArray(300, 'z'), QByteArray("q")},
        {{}, {}, QByteArray(2, 'b')},
    };
    ParticleField field(2, 1, 0);
    Fixtures::Bytes expected;
    for (unsigned int b = 0; b < snapshots.size(); ++b) {
        for (std::size_t p = 0; p < snapshots[b].size(); ++p) {
            const Shape& bytes = snapshots[b][p];
            std::shared_ptr<TestShape> shape;
            if (bytes) {
                shape = std::make_shared<TestShape>();
                shape->bytes = *bytes;
            }
            field.AppendParticleToSnapshot(b, 0, Particle(float(p), 0, 0, 1), {}, shape);
            // A particle without a shape also gets a record, with id 0, which keeps the records in
            // step with the particles.
            expected.raw(bytes ? Fixtures::ShapeRecord(TestShapeId, *bytes) : Fixtures::ShapeRecord(0));
        }
    }
    const QString path = in(QStringLiteral("Shapes"));
    C_ParticleFieldSet::Store(path, field, 0);
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/shapes.bin")), QByteArray(expected));
    std::unique_ptr<C_ParticleFieldSet> set;
    const std::shared_ptr<const ParticleField> loaded = load(path, set);
    for (unsigned int b = 0; b < snapshots.size(); ++b) {
        const DataObjects::ParticleSnapshot& snapshot = loaded->GetSnapshot(b, 0);
        for (std::size_t p = 0; p < snapshots[b].size(); ++p) {
            const auto i = static_cast<unsigned int>(p);
            // Asserted before GetShape() is dereferenced; the shape of length 0 has to count as
            // present here.
            ASSERT_EQ(snapshot.HasShape(i), snapshots[b][p].has_value()) << b << " " << p;
            if (snapshots[b][p]) {
                EXPECT_EQ(snapshot.GetShape(i)->Serialize(), *snapshots[b][p]) << b << " " << p;
            }
        }
    }
}

TEST_F(ParticleFieldSetTest, HandMadeSetLoadsWithProvenance)
{
    const QString path = in(QStringLiteral("HandMade"));
    // The files come from the fixtures and not from Store(), so a mistake made alike in writing
    // and reading cannot hide.
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    for (const bool demand : {true, false}) {
        SCOPED_TRACE(demand ? "on demand" : "all at once");
        onDemand(demand);
        std::unique_ptr<C_ParticleFieldSet> set;
        const std::shared_ptr<const ParticleField> field = load(path, set);
        ASSERT_EQ(field->BlockCount(), 2u);
        const DataObjects::ParticleSnapshot& first = field->GetSnapshot(0, 0);
        ASSERT_EQ(first.GetParticleCount(), 2u);
        EXPECT_EQ(first.GetParticle(0).GetNextParticleIndex(), 0u);
        EXPECT_EQ(first.GetParticle(1).GetX(), 2.0f);
        EXPECT_EQ(first.GetScalar(1, 1), 20.0f);
        // A time is whole seconds and picoseconds: 500000000000 ps is half a second, so this is
        // 100.5 s.
        EXPECT_EQ(field->GetSnapshot(0, 1).GetTimeStamp(), RTE::TimeStamp(100, 500000000000ull));
        EXPECT_EQ(field->GetSnapshot(1, 1).GetScalar(2, 0), 6.5f);
        // Each entry is the first snapshot, numbered across blocks, the particle index in it and
        // the length. The second track starts in snapshot 3, which is block 1, snapshot 1, at
        // particle 2. The third has no particles, so its length is 0 and its index None32.
        EXPECT_EQ(field->GetTrackInfo(), (std::vector<DataObjects::ParticleTrackInfo>{
                                             {0, 0, 2}, {3, 2, 1}, {2, Fixtures::None32, 0}}));
        EXPECT_EQ(field->GetScalarName(0), QStringLiteral("Diameter"));
        EXPECT_EQ(field->GetScalarName(1), QStringLiteral("v"));
        EXPECT_EQ(field->GetScaleX(), Mv::LinearScale(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("X")));
        // The load adds where the field came from: path, index and type of the set. The user's own
        // attributes stay beside these.
        EXPECT_EQ(text(field->GetAttributes(), Attr::loadSet), path);
        EXPECT_EQ(text(field->GetAttributes(), Attr::loadSetIndex), QStringLiteral("1"));
        EXPECT_EQ(text(field->GetAttributes(), Attr::loadSetType), QStringLiteral("ParticleField"));
        EXPECT_EQ(text(field->GetAttributes(), "Operator"), QStringLiteral("Ada"));
        EXPECT_EQ(text(field->GetBlockAttributes(1), "Block"), QStringLiteral("second"));
        EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMax().z, 6.0);
        EXPECT_EQ(set->TrackCount(), 3u);
    }
}

TEST_F(ParticleFieldSetTest, BoxesOfZeroSizeAreTakenFromTheParticles)
{
    Fixtures::Set spec = Fixtures::SmallSet();
    // The measurement box has equal corners, and the calibration box has its maximum below its
    // minimum. Neither encloses anything, so both count as not given and the bounds of the
    // particles take their place.
    spec.measurement = {2.0, 2.0, 2.0, 2.0, 2.0, 2.0};
    spec.calibration = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    const QString path = in(QStringLiteral("Boxes"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(spec)));
    for (const bool demand : {true, false}) {
        onDemand(demand);
        std::unique_ptr<C_ParticleFieldSet> set;
        const std::shared_ptr<const ParticleField> field = load(path, set);
        // The constructor takes minimum and maximum axis by axis, unlike the files with their two
        // corners. The box here is (1, 2, 3) to (6, 7, 8).
        const Math::BoundingBoxT<double> particles(1.0, 6.0, 2.0, 7.0, 3.0, 8.0);
        EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMin(), particles.GetMin());
        EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMax(), particles.GetMax());
        EXPECT_EQ(field->GetCalibrationVolumeBounds().GetMax(), particles.GetMax());
    }
}

TEST_F(ParticleFieldSetTest, MissingLastGroupFailsAllAtOnceButNotOnDemand)
{
    // Four snapshots under a limit of 1 make the groups 0 to 3, so the removed file holds exactly
    // block 1, snapshot 1.
    const RoundTrip c{"groups", 2, 2, {2}, 1, false, true, 1, true};
    const std::unique_ptr<ParticleField> field = makeField(c);
    // Without a stored box the loader would take the particle bounds, which needs every snapshot.
    field->SetMeasurementVolumeBounds(Math::BoundingBoxT<double>(0, 1, 0, 1, 0, 1));
    const QString path = in(QStringLiteral("Groups"));
    C_ParticleFieldSet::Store(path, *field, 1);
    for (const char* name : {"snapshots_3.bin", "scalars_0_3.bin", "shapes_3.bin"})
        EXPECT_TRUE(QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(name))) << name;
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("/snapshots_3.bin")));

    onDemand(false);
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    // The whole read counts the snapshots it found against those the set promises and fails during
    // the load.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadParticleField(control, nullptr); }),
              QStringLiteral("Missing snapshots: 3 found but 4 required"));

    onDemand(true);
    std::unique_ptr<C_ParticleFieldSet> lazy;
    const std::shared_ptr<const ParticleField> loaded = load(path, lazy);
    // On demand the load itself succeeds, and intact groups stay usable. The error waits until the
    // missing snapshot is asked for.
    EXPECT_EQ(loaded->GetSnapshot(0, 1).GetParticleCount(), 2u);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { loaded->GetSnapshot(1, 1); }),
              QStringLiteral("Can't open snapshot file #3"));
    // A failed read never passes for data.
    EXPECT_TRUE(loaded->GetDirectSnapshotAccess(1, 1).empty());
}

TEST_F(ParticleFieldSetTest, DamagedSetsAreCorrupt)
{
    struct Damage
    {
        const char* name;
        std::function<void(const QString&)> apply;
    };
    // Overwrites as many bytes as it is given, so the length of the file stays the same and only
    // the chosen field is wrong.
    const auto patch = [](const QString& file, qsizetype at, const QByteArray& bytes) {
        QByteArray content = FileTest::read(file);
        content.replace(at, bytes.size(), bytes);
        FileTest::write(file, content);
    };
    // Byte 0 of info.bin is the version and byte 12 the scalar count. In tracks.bin byte 12 is the
    // record size, after a 4-byte version and an 8-byte count; in snapshots.bin it is the particle
    // size, the fourth number of the header. The other rows remove one required file each.
    const std::vector<Damage> damages = {
        {"info version 3",
         [&](const QString& p) { patch(p + QStringLiteral("/info.bin"), 0, Fixtures::Bytes().u32(3)); }},
        {"track record size 11",
         [&](const QString& p) { patch(p + QStringLiteral("/tracks.bin"), 12, Fixtures::Bytes().u32(11)); }},
        {"no scales", [](const QString& p) { QFile::remove(p + QStringLiteral("/scales.xml")); }},
        {"no global attributes", [](const QString& p) { QFile::remove(p + QStringLiteral("/attributes.attr")); }},
        {"no scalar file", [](const QString& p) { QFile::remove(p + QStringLiteral("/scalars_1.bin")); }},
        {"no tracks", [](const QString& p) { QFile::remove(p + QStringLiteral("/tracks.bin")); }},
        {"particle size 24",
         [&](const QString& p) { patch(p + QStringLiteral("/snapshots.bin"), 12, Fixtures::Bytes().u32(24)); }},
        {"scalar count beyond the scale file",
         [&](const QString& p) { patch(p + QStringLiteral("/info.bin"), 12, Fixtures::Bytes().u32(0x7FFFFFFF)); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString path = in(QString::fromLatin1(damage.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
        damage.apply(path);
        // Opening succeeds even for a damaged set. The damage shows in IsCorrupt() and makes the
        // load refuse with the path in its message.
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
        EXPECT_TRUE(set->IsCorrupt());
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadParticleField(control, nullptr); }),
                  QStringLiteral("Particle track set is corrupt: ") + path);
    }
    const QString intact = in(QStringLiteral("Intact"));
    ASSERT_TRUE(Fixtures::WriteSet(intact, Fixtures::Files(Fixtures::SmallSet())));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(intact);
    // This first call settles the answer for the object, so removing a required file afterwards no
    // longer changes it.
    EXPECT_FALSE(set->IsCorrupt());
    // The verdict is kept.
    QFile::remove(intact + QStringLiteral("/scales.xml"));
    EXPECT_FALSE(set->IsCorrupt());
    QFile::remove(intact + QStringLiteral("/tracks.bin"));
    // Without a readable tracks.bin the count is 2^64 - 1, the largest 64-bit value. Callers must
    // not take it for a real number of tracks.
    EXPECT_EQ(set->TrackCount(), 18446744073709551615ull);
}

TEST_F(ParticleFieldSetTest, ShortInfoFileIsReported)
{
    const QString path = in(QStringLiteral("Short"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    // 60 of the 112 bytes keep the version and the counts whole but cut the boxes. The counts are
    // not used then: the set reports 0 blocks and counts as empty.
    FileTest::write(path + QStringLiteral("/info.bin"), FileTest::read(path + QStringLiteral("/info.bin")).left(60));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->LoadParticleField(control, nullptr); }),
              QStringLiteral("Corrupt info file"));
    EXPECT_EQ(set->BlockCount(), 0u);
    EXPECT_EQ(set->SnapshotsPerBlockCount(), 0u);
    EXPECT_TRUE(set->isEmpty());
    EXPECT_THROW(set->mapToIndex(0.0, SetApi::RangeUnits(QString(), QString(), QString(), QString())),
                 RTE::VerificationFailed);

    // The older form's counts and box; the other files are of the current form, so it reads as corrupt.
    Fixtures::Bytes olderInfo;
    // Version 1: 7 snapshots, two doubles, 3 tracks and a box of six floats. This form knows no
    // blocks, so each snapshot counts as a block of one, and it has no scalar count and no
    // calibration box.
    olderInfo.u32(1).u32(7).f64(0.5).f64(0.01).u64(3);
    for (const float corner : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        olderInfo.f32(corner);
    FileTest::write(path + QStringLiteral("/info.bin"), olderInfo);
    std::unique_ptr<C_ParticleFieldSet> older = C_ParticleFieldSet::Open(path);
    EXPECT_EQ(older->BlockCount(), 7u);
    EXPECT_EQ(older->RawSnapshotCount(), 7u);
    EXPECT_EQ(older->SnapshotsPerBlockCount(), 1u);
    EXPECT_EQ(older->ScalarsCount(), 0u);
    EXPECT_EQ(older->TrackCount(), 3u);
    EXPECT_EQ(older->GetMeasurementVolumeBounds().GetMax().z, 6.0);
    EXPECT_TRUE(older->GetCalibrationVolumeBounds().IsEmpty());
    EXPECT_FALSE(thrownMessage<RTE::Exception>([&] { older->LoadParticleField(control, nullptr); }).isEmpty());
    // Version 0 stops after the track count. The block count is still read, while the box stays
    // empty.
    FileTest::write(path + QStringLiteral("/info.bin"), Fixtures::Bytes().u32(0).u32(7).f64(0.5).f64(0.01).u64(3));
    EXPECT_EQ(C_ParticleFieldSet::Open(path)->BlockCount(), 7u);
    EXPECT_TRUE(C_ParticleFieldSet::Open(path)->GetMeasurementVolumeBounds().IsEmpty());
}

TEST_F(ParticleFieldSetTest, CreatedSetIsNeverCorruptAndClosesAsOneEmptySnapshot)
{
    // The inner scope matters: the set is closed when its object is destroyed, and closing without
    // a stored field writes one empty snapshot.
    const QString path = in(QStringLiteral("Created"));
    {
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QStringLiteral("Title"));
        EXPECT_FALSE(set->IsCorrupt());
        EXPECT_EQ(set->GetTitle(), QStringLiteral("Title"));
    }
    // The 16-byte header plus one snapshot record of 24 bytes without particles.
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshots.bin")).size(), 40);
    std::unique_ptr<C_ParticleFieldSet> set;
    const std::shared_ptr<const ParticleField> field = load(path, set);
    EXPECT_EQ(field->BlockCount(), 1u);
    EXPECT_EQ(field->SnapshotsPerBlockCount(), 1u);
    EXPECT_TRUE(field->GetSnapshot(0, 0).empty());
    EXPECT_EQ(set->GetTitle(), QStringLiteral("Title"));
    // The empty snapshot counts as stored; having no particles is not the same as being absent.
    EXPECT_TRUE(set->isSnapshotStored(0));

    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { C_ParticleFieldSet::Create(QString(), QString()); }),
              QStringLiteral("Set name is empty."));
    // The message names the .set file rather than the folder, and ends with the system's text for
    // a file that does not exist.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { C_ParticleFieldSet::Open(in(QStringLiteral("None"))); }),
              QStringLiteral("Could not open particle field set file for reading: '%1': %2")
                  .arg(in(QStringLiteral("None.set")), qt_error_string(ENOENT)));
}

TEST_F(ParticleFieldSetTest, SetWhoseFileCannotBeWrittenIsNotCreated)
{
    const QString path = in(QStringLiteral("Blocked"));
    // A folder of the same name stands where the .set file should go, so that file cannot be
    // opened for writing. Both roads must then fail before they write an info.bin.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".set")));
    EXPECT_THROW(C_ParticleFieldSet::Create(path, QString()), RTE::VerificationFailed);
    EXPECT_THROW(C_ParticleFieldSet::Store(path, ParticleField(1, 1, 0), 0), RTE::VerificationFailed);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/info.bin")));
}

// A set created where none was is written in place.
TEST_F(ParticleFieldSetTest, FailedStoreLeavesTheSetDetectablyIncomplete)
{
    const QString path = in(QStringLiteral("Failing"));
    const std::unique_ptr<ParticleField> field = makeField({"f", 2, 2, {3}, 1, true, false, 0, true});
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Create(path, QString());
    // A folder called tracks.bin blocks that one file. It is made after Create(), so the set
    // exists and the failure strikes in the middle of the write.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/tracks.bin")));
    EXPECT_THROW(set->WriteParticleField(*field, 0), RTE::VerificationFailed);
    // Destroying the set closes it. After a failed write this must not finish the set as an empty
    // one, which is how an unused created set ends.
    set.reset();
    // A missing info.bin is the mark of an unfinished set, and the next Open() reports it as
    // corrupt.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/info.bin")));
    EXPECT_TRUE(C_ParticleFieldSet::Open(path)->IsCorrupt());
}

TEST_F(ParticleFieldSetTest, StoreOntoTheSetOfAFieldLoadedOnDemandIsRefused)
{
    const QString path = in(QStringLiteral("Source"));
    const std::unique_ptr<ParticleField> original = makeField({"s", 2, 2, {3}, 1, true, false, 0, true});
    C_ParticleFieldSet::Store(path, *original, 0);
    const QByteArray before = FileTest::read(path + QStringLiteral("/snapshots.bin"));
    std::unique_ptr<C_ParticleFieldSet> set;
    // Loaded on demand, the field still takes its particles from this set's files, so replacing
    // them would pull the data away from under it.
    std::shared_ptr<const ParticleField> field = load(path, set);
    EXPECT_THROW(C_ParticleFieldSet::Store(path, *field, 0), RTE::Exception);
    // The same folder spelled another way; the check must compare places and not strings.
    EXPECT_THROW(C_ParticleFieldSet::Store(path + QStringLiteral("/../Source"), *field, 0), RTE::Exception);
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/snapshots.bin")), before);

    // The field outlives its set and still loads; a copy elsewhere is allowed.
    set.reset();
    C_ParticleFieldSet::Store(in(QStringLiteral("Copy")), *field, 0);
    std::unique_ptr<C_ParticleFieldSet> copySet;
    expectSameField(*original, *load(in(QStringLiteral("Copy")), copySet));
    // The last hold on the old files goes here, and only then is a store onto the same path
    // accepted.
    field.reset();
    C_ParticleFieldSet::Store(path, *original, 0);
}

TEST_F(ParticleFieldSetTest, FailedAndCancelledLoadsAreNotKept)
{
    const QString path = in(QStringLiteral("Loads"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    // The verdict is settled while the files are intact, so the failures below come from the load
    // itself.
    ASSERT_FALSE(set->IsCorrupt());

    RTE::ActivityControl cancelled;
    cancelled.cancel();
    // A cancelled load does not throw; it returns a field of one block with one empty snapshot.
    // The set must not remember this as its field, or the last load below would return it.
    const std::shared_ptr<const ParticleField> empty = set->LoadParticleField(cancelled, nullptr);
    EXPECT_EQ(empty->BlockCount(), 1u);
    EXPECT_EQ(empty->SnapshotsPerBlockCount(), 1u);

    const QByteArray tracks = FileTest::read(path + QStringLiteral("/tracks.bin"));
    // Three records of 12 bytes make the 36 required after the header; with the last byte cut off,
    // 35 remain. Trying twice shows that the error is found anew each time.
    FileTest::write(path + QStringLiteral("/tracks.bin"), tracks.left(tracks.size() - 1));
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadParticleField(control, nullptr); }),
                  QStringLiteral("Corrupt tracks file (35 bytes read but required 36 bytes)"));
    FileTest::write(path + QStringLiteral("/tracks.bin"), tracks);
    // The same set object succeeds once the file is whole again, so neither the empty field nor
    // the error was kept.
    const std::shared_ptr<const ParticleField> field = set->LoadParticleField(control, nullptr);
    EXPECT_EQ(field->BlockCount(), 2u);
    EXPECT_EQ(field->TrackCount(), 3u);
}

TEST_F(ParticleFieldSetTest, OnDemandReadErrorsReachTheCaller)
{
    const QString path = in(QStringLiteral("Truncated"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    std::unique_ptr<C_ParticleFieldSet> set;
    // The load comes before the damage, so only the later access to a snapshot meets the shortened
    // file.
    const std::shared_ptr<const ParticleField> field = load(path, set);
    const QByteArray snapshots = FileTest::read(path + QStringLiteral("/snapshots.bin"));
    // Ten bytes off the end hit only the last snapshot, block 1, snapshot 1.
    FileTest::write(path + QStringLiteral("/snapshots.bin"), snapshots.left(snapshots.size() - 10));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { field->GetSnapshot(1, 1); }),
              QStringLiteral("Corrupt snapshot file #0 in set ") + path);
    // This access does not throw; it gives an empty range, so a reader sees no particles rather
    // than half-read ones.
    EXPECT_TRUE(field->GetDirectSnapshotAccess(1, 1).empty());
    FileTest::write(path + QStringLiteral("/snapshots.bin"), snapshots);
    // A failed read leaves the snapshot unread instead of marking it as done, so the next access
    // tries again.
    EXPECT_EQ(field->GetSnapshot(1, 1).GetParticleCount(), 3u);
}

// What GlobalAttributesReadBack says of a store is what the read of the stored set gives: the
// names that the set leaves out are gone, the converted ones converted, and those that the read
// sets anew hold its values (where the field was loaded from, what the set's path names).
TEST_F(ParticleFieldSetTest, TheReadBackOfAStoreIsWhatItsReadGives)
{
    // The folder name holds a name=value pair, from which a load takes the attribute
    // ExpPathValue_speed.
    const QString path = in(QStringLiteral("Run_speed=5"));
    ParticleField field(1, 1, 0);
    // All attributes start as "0.5", so a value that differs afterwards shows which rule replaced
    // it.
    for (const char* name : {"SourceSet", "LoadSet", "LoadSetIndex", "ExpPathValue_speed", "ExpPathValue_other",
                             "AcqTime", "_brindleVersion", "Kept"})
        field.Attributes().setAttributeValue(name, QStringLiteral("0.5"));
    DataObjects::AttributesContainer added;
    added.setAttributeValue("_brindleVersion", QStringLiteral("1.0"));
    // Asked before the store, when nothing lies at this path yet: the answer is worked out from
    // the path and the two attribute lists alone.
    const DataObjects::AttributesContainer back =
        C_ParticleFieldSet::GlobalAttributesReadBack(path, field.GetAttributes(), added);
    C_ParticleFieldSet::Store(path, field, 0, added);
    std::unique_ptr<C_ParticleFieldSet> set;
    const std::shared_ptr<const ParticleField> read = load(path, set);
    // Reduces the attributes to type and text by name. The order drops out of the comparison, but
    // an attribute of another type with the same text still differs.
    const auto shown = [](const DataObjects::Attributes& attributes) {
        std::map<std::string, std::pair<int, QString>> values;
        for (const DataObjects::Attribute& attribute : attributes.toStdVector())
            values[attribute.name] = {int(attribute.value.GetType()), attribute.value.toString()};
        return values;
    };
    EXPECT_EQ(shown(back), shown(read->GetAttributes()));
    EXPECT_FALSE(back.contains("SourceSet"));
    EXPECT_FALSE(back.contains("AcqTime"));
    // The old name AcqTime turns into Acq.Time, and its text becomes a list of doubles with the
    // one entry 0.5.
    EXPECT_EQ(back.attributeValue("Acq.Time").value<std::vector<double>>(), std::vector<double>{0.5});
    EXPECT_EQ(text(back, "LoadSet"), path);
    EXPECT_EQ(text(back, "LoadSetIndex"), QStringLiteral("1"));
    // The path names speed, so its 5 replaces the stored value. It does not name other, which
    // therefore keeps 0.5.
    EXPECT_EQ(text(back, "ExpPathValue_speed"), QStringLiteral("5"));
    EXPECT_EQ(text(back, "ExpPathValue_other"), QStringLiteral("0.5"));
    // The attributes added at the store win over those of the field.
    EXPECT_EQ(text(back, "_brindleVersion"), QStringLiteral("1.0"));
    EXPECT_EQ(text(back, "Kept"), QStringLiteral("0.5"));
}

TEST_F(ParticleFieldSetTest, AttributesAreAppendedInPlace)
{
    const QString path = in(QStringLiteral("Attributes"));
    Fixtures::Set spec = Fixtures::SmallSet();
    // "a" is there already and "b" is a bystander, so the test sees both a replaced value and one
    // that must stay.
    spec.globalAttributes = {{SideStreamFixtures::AttrText, "a", "1"}, {SideStreamFixtures::AttrText, "b", "3"}};
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(spec)));

    DataObjects::AttributesContainer added;
    added.setAttributeValue("a", QStringLiteral("2"));
    C_ParticleFieldSet::AppendGlobalAttributes(path, added);
    // Only block 1 is extended; block 0 is checked below for not having received the attribute.
    // With two blocks, index 2 is the first invalid one.
    C_ParticleFieldSet::AppendBlockAttributes(path, 1, added);
    EXPECT_EQ(
        thrownMessage<RTE::VerificationFailed>([&] { C_ParticleFieldSet::AppendBlockAttributes(path, 2, added); }),
        QStringLiteral("Invalid block index"));
    EXPECT_TRUE(thrownMessage<RTE::VerificationFailed>(
                    [&] { C_ParticleFieldSet::AppendGlobalAttributes(in(QStringLiteral("Nothing")), added); })
                    .startsWith(QStringLiteral("Could not open particle field set file")));

    std::unique_ptr<C_ParticleFieldSet> set;
    const std::shared_ptr<const ParticleField> field = load(path, set);
    // After the append the new value of "a" counts and not the earlier "1".
    EXPECT_EQ(text(field->GetAttributes(), "a"), QStringLiteral("2"));
    EXPECT_EQ(text(field->GetAttributes(), "b"), QStringLiteral("3"));
    EXPECT_FALSE(field->GetBlockAttributes(0).contains("a"));
    EXPECT_EQ(text(field->GetBlockAttributes(0), "Block"), QStringLiteral("first"));
    EXPECT_EQ(text(field->GetBlockAttributes(1), "a"), QStringLiteral("2"));
    EXPECT_EQ(text(field->GetBlockAttributes(1), "Block"), QStringLiteral("second"));
    EXPECT_EQ(text(set->GetAttributes(0).global, "a"), QStringLiteral("2"));
    EXPECT_EQ(set->GetAttributes(0).scalesX.size(), 1u);
}

// The attribute files give a text back only up to its first NUL: every road that writes them refuses
// such a text, naming it, before the set on disk changes.
TEST_F(ParticleFieldSetTest, TextsHoldingANulAreRefusedAndTheSetKept)
{
    const QString path = in(QStringLiteral("Kept"));
    // Joined from parts so that the NUL sits inside the string, with a letter on either side; text
    // after it is what the file would lose.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString refusal = QStringLiteral("Can't store the attribute \"Note\"%1 in a particle field set: it holds a "
                                           "NUL, and the set's attribute file gives a text back only up to its first "
                                           "NUL.");
    const RoundTrip small{"k", 2, 1, {2}, 1, false, false, 0, true};
    C_ParticleFieldSet::Store(path, *makeField(small), 0);
    // Covers the folder and everything beside it, so temporary files left by a refused road would
    // show too.
    const QStringList before = FileTest::digest(dir.path());
    const std::unique_ptr<ParticleField> global = makeField(small);
    global->Attributes().setAttributeValue("Note", nul);
    const std::unique_ptr<ParticleField> ofBlock = makeField(small);
    ofBlock->BlockAttributes(1).setAttributeValue("Note", nul);
    DataObjects::AttributesContainer added;
    added.setAttributeValue("Note", nul);

    // A store's failure names the set it was to replace on a line of its own.
    const QString ofStore = QLatin1Char('\n') + path;
    // The roads are two direct stores, two writes through a created set, and two appends. The two
    // that go through Create() start on a path where a set already stands; that set too must be
    // untouched once the refused one has been destroyed.
    const std::vector<std::pair<QString, std::function<void()>>> roads = {
        {refusal.arg(QString()) + ofStore, [&] { C_ParticleFieldSet::Store(path, *global, 0); }},
        {refusal.arg(QStringLiteral(" of block 1")) + ofStore, [&] { C_ParticleFieldSet::Store(path, *ofBlock, 0); }},
        {refusal.arg(QString()) + ofStore,
         [&] { C_ParticleFieldSet::Create(path, QString())->WriteParticleField(*global, 0); }},
        {refusal.arg(QString()) + ofStore,
         [&] {
             C_ParticleFieldSet::Create(path, QString())->WriteParticleFieldWithDelayedSnapshotStorage(*global, 0);
         }},
        {refusal.arg(QString()), [&] { C_ParticleFieldSet::AppendGlobalAttributes(path, added); }},
        {refusal.arg(QStringLiteral(" of block 0")),
         [&] { C_ParticleFieldSet::AppendBlockAttributes(path, 0, added); }},
    };
    for (const auto& [message, road] : roads) {
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(road), message);
        // Checked after each road, so a change is pinned to the one that made it.
        EXPECT_EQ(FileTest::digest(dir.path()), before);
    }
}

TEST_F(ParticleFieldSetTest, CraftedCountsAndOffsetsAreRefused)
{
    using Files = std::map<QString, QByteArray>;
    // Returns an edit to be applied later, so name, offset and bytes are captured by value; the
    // arguments are gone by the time it runs.
    const auto patched = [](const char* file, qsizetype at, const QByteArray& bytes) {
        return [=](Files& files) { files[QString::fromLatin1(file)].replace(at, bytes.size(), bytes); };
    };
    struct Craft
    {
        const char* name;
        std::function<void(Files&)> apply;
    };
    // Offsets follow the record layouts. In info.bin, 4 is the snapshots per block and 8 the block
    // count; 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. In a 49-byte position record,
    // 5, 13 and 21 are the snapshot, scalar and shape offsets and 29 the particle count; 49 + 5 is
    // in the second record. In snapshots.bin, 16 is the first particle count and 32 its
    // picoseconds, 16 + 4 + 4 + 8. In tracks.bin, 4 is the count and 16 + 8 the first length.
    const std::vector<Craft> crafts = {
        {"huge block count", patched("info.bin", 8, Fixtures::Bytes().u32(0xFFFFFFFF))},
        {"huge snapshot product", patched("info.bin", 4, Fixtures::Bytes().u32(0x10000).u32(0x10000))},
        {"no blocks of huge snapshots", patched("info.bin", 4, Fixtures::Bytes().u32(0x7FFFFFFF).u32(0))},
        {"no blocks of more snapshots than an empty block holds",
         patched("info.bin", 4, Fixtures::Bytes().u32(0x10001).u32(0))},
        {"no blocks while the header counts snapshots", patched("info.bin", 8, Fixtures::Bytes().u32(0))},
        {"header count beyond the field", patched("snapshots.bin", 4, Fixtures::Bytes().u32(5))},
        {"huge particle count in a position", patched("snapshotpositions.bin", 29, Fixtures::Bytes().u32(0xFFFFFFFF))},
        {"snapshot offset outside the file", patched("snapshotpositions.bin", 49 + 5, Fixtures::Bytes().u64(1u << 30))},
        {"scalar offset outside the file", patched("snapshotpositions.bin", 13, Fixtures::Bytes().u64(~0ull))},
        {"shape offset outside the file", patched("snapshotpositions.bin", 21, Fixtures::Bytes().u64(1u << 20))},
        {"huge particle count in a snapshot", patched("snapshots.bin", 16, Fixtures::Bytes().u32(0x7FFFFFFF))},
        {"huge track count", patched("tracks.bin", 4, Fixtures::Bytes().u64(~0ull))},
        {"track longer than the field", patched("tracks.bin", 16 + 8, Fixtures::Bytes().u32(0xFFFFFFF0))},
        {"unknown shape with a huge length",
         [](Files& files) {
             // A shape record begins with a 16-bit id and a 32-bit length. With an unregistered id
             // the content cannot be interpreted, so the length alone says how far to skip, and it
             // must not be believed.
             files[QStringLiteral("shapes.bin")].replace(0, 6, QByteArray(Fixtures::Bytes().u16(9).u32(0xFFFFFFFF)));
         }},
        {"bad picoseconds", patched("snapshots.bin", 32, Fixtures::Bytes().u64(~0ull))},
    };
    for (const bool demand : {true, false}) {
        for (const Craft& craft : crafts) {
            SCOPED_TRACE(testing::Message() << craft.name << (demand ? " on demand" : " all at once"));
            // Each mode writes its own copy of the set, told apart by the suffix.
            const QString path = in(QString::fromLatin1(craft.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                    (demand ? QStringLiteral("_d") : QStringLiteral("_a")));
            Files files = Fixtures::Files(Fixtures::SmallSet());
            craft.apply(files);
            ASSERT_TRUE(Fixtures::WriteSet(path, files));
            onDemand(demand);
            // The load and the access to all four snapshots stand together, because on demand some
            // of these errors appear only when the snapshot is read. Either place is accepted, as
            // long as the error is an RTE::Exception.
            EXPECT_THROW(
                {
                    std::unique_ptr<C_ParticleFieldSet> set;
                    const std::shared_ptr<const ParticleField> field = load(path, set);
                    for (unsigned int g = 0; g < 4; ++g)
                        field->GetSnapshot(g / 2, g % 2);
                },
                RTE::Exception);
        }
    }
}

// Counts that multiply: snapshots times scalars. Few enough scalars that a set's scalar files can
// all be open at once under a common limit of 1,024 descriptors.
constexpr std::uint32_t ManySnapshots = 120000;
// Together 120000 * 900 = 108 million pairs. A single float for each would already take 432
// million bytes, while the files themselves stay at a few megabytes.
constexpr std::uint32_t ManyScalars = 900;
// Far above what a load linear in its files takes, far below one that works per snapshot and scalar.
constexpr double LoadSecondsLimit = 5.0 * SanitizerFactor;

// What one measured load gives back. The time is 0 if the child's answer had no time in front.
struct ChildLoad
{
    std::string answer;
    double seconds;
    long growthMegabytes;
};

// Opens and loads the set in a child: what it answered ("loaded" or the error), the time the load
// took and how far the child's memory grew.
ChildLoad loadInChild(const QString& path, bool demand)
{
    // A child gives a memory figure of its own, unaffected by what earlier tests have used. It can
    // return only one string, so the time is put in front of the answer.
    const ChildOutcome outcome = RunInChild([&] {
        DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive = demand;
        std::string answer = "loaded";
        const auto start = std::chrono::steady_clock::now();
        try {
            RTE::DummyActivityControl control;
            C_ParticleFieldSet::Open(path)->LoadParticleField(control, nullptr);
        } catch (const RTE::Exception& e) {
            // A refusal is an expected answer for some sets, so it is reported as text. Other
            // exceptions get angle brackets, which none of the expected answers has.
            answer = e.message().toStdString();
        } catch (const std::exception& e) {
            answer = std::string("<") + e.what() + ">";
        }
        // Taken after the try block, so a refused load is timed just like a successful one.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return std::to_string(took.count()) + " " + answer;
    });
    // Splits at the first space only, since the error texts contain spaces: "0.250000 loaded"
    // gives 0.25 s and "loaded". Without any space the whole text becomes the answer, and the
    // caller's comparison fails on it.
    const std::size_t space = outcome.answer.find(' ');
    if (space == std::string::npos)
        return {outcome.answer, 0.0, outcome.growthMegabytes};
    return {outcome.answer.substr(space + 1), std::stod(outcome.answer.substr(0, space)), outcome.growthMegabytes};
}

std::vector<QByteArray> manyScalarNames()
{
    std::vector<QByteArray> names;
    for (std::uint32_t k = 0; k < ManyScalars; ++k)
        names.push_back("s" + QByteArray::number(k));
    return names;
}

// Sets of a few megabytes whose counts multiply to a hundred million pairs: each loads or is
// refused quickly, in memory that follows its files, never their product.
TEST_F(ParticleFieldSetTest, CountProductsCostNoMoreThanTheFiles)
{
    using Files = std::map<QString, QByteArray>;
    // Works on its own copy of the files. It writes an info file of version 2 with one block and a
    // scale file naming all scalars. Scalar files are added empty, and try_emplace leaves any that
    // exist alone.
    const auto withInfo = [](Files files, std::uint32_t perBlock, std::uint32_t scalars) {
        files[QStringLiteral("info.bin")] =
            Fixtures::InfoFile(2, perBlock, 1, scalars, Fixtures::Set().measurement, Fixtures::Set().calibration);
        files[QStringLiteral("scales.xml")] = Fixtures::ScalesFile(manyScalarNames());
        for (std::uint32_t k = 0; k < scalars; ++k)
            files.try_emplace(QStringLiteral("scalars_%1.bin").arg(k));
        return files;
    };
    // One block of snapshots none of which is stored.
    const auto emptySnapshots = [&] {
        Fixtures::Set set;
        set.snapshotsPerBlock = ManySnapshots;
        set.blockAttributes = {{}};
        Files files = Fixtures::Files(set);
        // In an all-zero position record the first byte, the stored flag, is 0, so none of the
        // snapshots is stored. The file has 120000 * 49 = 5880000 bytes, which is most of this
        // set.
        files[QStringLiteral("snapshotpositions.bin")] = QByteArray(qsizetype(ManySnapshots) * 49, '\0');
        return withInfo(files, ManySnapshots, ManyScalars);
    };
    struct Craft
    {
        const char* name;
        std::function<Files()> files;
        std::string answer;
    };
    // Each row states the exact answer expected. One set is valid and must load; the other two
    // must be refused, and within the same bounds.
    const Craft crafts[] = {
        {"empty snapshots of many scalars", emptySnapshots, "loaded"},
        {"empty snapshots of many scalars without their scales",
         [&] {
             Files files = emptySnapshots();
             // 900 * 32 = 28800 blanks: a file of some size in which there is no XML, so the
             // scalar count has nothing to support it.
             files[QStringLiteral("scales.xml")] = QByteArray(ManyScalars * 32, ' ');
             return files;
         },
         "Detected unexpected/invalid XML-content."},
        // Each snapshot one particle, every position naming the same four bytes of each scalar file.
        {"snapshots sharing their scalar values",
         [&] {
             Fixtures::Set set;
             set.snapshotsPerBlock = ManySnapshots;
             set.blockAttributes = {{}};
             // The fixtures lay out one particle per snapshot but no scalars; these are declared
             // afterwards through withInfo().
             set.snapshots.assign(ManySnapshots, Fixtures::Snapshot{{Fixtures::Particle{}}, {}, 0, 0});
             Files files = withInfo(Fixtures::Files(set), ManySnapshots, ManyScalars);
             for (std::uint32_t k = 0; k < ManyScalars; ++k)
                 files[QStringLiteral("scalars_%1.bin").arg(k)] = Fixtures::Bytes().f32(1.0f);
             return files;
         },
         "Snapshot position file corrupt"},
    };
    for (const Craft& craft : crafts) {
        const QString path = in(QString::fromLatin1(craft.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(Fixtures::WriteSet(path, craft.files()));
        // Both modes read the same files, as loading does not change them.
        for (const bool demand : {true, false}) {
            SCOPED_TRACE(testing::Message() << craft.name << (demand ? " on demand" : " all at once"));
            const ChildLoad load = loadInChild(path, demand);
            EXPECT_EQ(load.answer, craft.answer);
            EXPECT_LT(load.seconds, LoadSecondsLimit);
            EXPECT_LE(load.growthMegabytes, ResidentLimitMegabytes);
        }
    }
}

// A field of a quarter as many snapshots and as many scalars, all empty but one, that the library
// writes itself loads; its snapshots hold no memory per scalar.
TEST_F(ParticleFieldSetTest, ManyEmptySnapshotsOfManyScalarsLoad)
{
    const QString path = in(QStringLiteral("Large"));
    const ChildOutcome written = RunInChild([&] {
        // 120000 / 16 = 7500 blocks of 4, that is 30000 snapshots. Field and store live in a
        // child, so that their memory is measured too.
        ParticleField field(ManySnapshots / 16, 4, ManyScalars);
        for (std::uint32_t k = 0; k < ManyScalars; ++k)
            field.SetScalarName(k, QStringLiteral("s%1").arg(k));
        // The single particle sits far from the start and has a value for each scalar, so the last
        // scalar can be checked after loading.
        field.AppendParticleToSnapshot(7, 2, Particle(1, 2, 3, 4), std::vector<float>(ManyScalars, 0.5f), nullptr);
        C_ParticleFieldSet::Store(path, field, 0);
        return std::string("written");
    });
    ASSERT_EQ(written.answer, "written");
    EXPECT_LE(written.growthMegabytes, ResidentLimitMegabytes);
    for (const bool demand : {true, false}) {
        SCOPED_TRACE(demand ? "on demand" : "all at once");
        const ChildLoad load = loadInChild(path, demand);
        EXPECT_EQ(load.answer, "loaded");
        EXPECT_LT(load.seconds, LoadSecondsLimit);
        EXPECT_LE(load.growthMegabytes, ResidentLimitMegabytes);
    }
    // The children report only that the load succeeded. The content is checked here in the test's
    // own process, with everything read at once.
    onDemand(false);
    std::unique_ptr<C_ParticleFieldSet> set;
    const std::shared_ptr<const ParticleField> field = load(path, set);
    EXPECT_EQ(field->BlockCount(), ManySnapshots / 16);
    EXPECT_EQ(field->ScalarsCount(), ManyScalars);
    EXPECT_EQ(field->GetScalarName(ManyScalars - 1), QStringLiteral("s%1").arg(ManyScalars - 1));
    EXPECT_EQ(field->GetParticleScalar(7, 2, 0, ManyScalars - 1), 0.5f);
}

TEST_F(ParticleFieldSetTest, SetInterfaceOfAParticleFieldSet)
{
    const QString path = in(QStringLiteral("Interface"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    unsigned int count = 0;
    // The bounds start the wrong way round, 1 and 0, so the test fails if GetInfo() leaves them
    // untouched.
    unsigned int lowest = 1;
    unsigned int highest = 0;
    set->GetInfo(count, lowest, highest);
    // The elements of the set are its blocks: two of them, with the indices 0 to 1, although there
    // are four snapshots.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 1u);
    EXPECT_EQ(set->GetTitle(), QStringLiteral("Interface"));
    EXPECT_TRUE(set->IsOpen());
    EXPECT_EQ(set->RawSnapshotCount(), 4u);
    EXPECT_EQ(set->GetMeasurementVolumeBounds().GetMin().x, 1.0);
    EXPECT_EQ(set->GetCalibrationVolumeBounds().GetMax().y, 10.0);
    // A particle field is no image buffer, so the buffer calls of the general interface throw. The
    // structure information below still works and carries the scalar scales and names.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->LoadBuffer(0); }),
              QStringLiteral("Impossible to load a buffer from a particle field."));
    EXPECT_THROW(set->load(0u), RTE::NotImplemented);
    const DataObjects::BufferStructureInformation structure = set->GetBufferStructureInformation(0);
    ASSERT_EQ(structure.scalarScales.size(), 1u);
    EXPECT_EQ(structure.scalarScales.front().size(), 2u);
    EXPECT_EQ(structure.scalarNames, (std::vector<QString>{QStringLiteral("Diameter"), QStringLiteral("v")}));

    // Opened sets write nothing.
    set->WriteParticleField(ParticleField(1, 1, 0), 0);
    set->Close();
    EXPECT_EQ(C_ParticleFieldSet::Open(path)->BlockCount(), 2u);
    // The whole field is one item to store, so an index other than 0 has no place to go.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->store(ParticleField(1, 1, 0), 1u); }),
              QStringLiteral("Impossible to store a particle field with index 1"));
}

using ParticleFieldSetThreads = ParticleFieldSetTest;

// A field of its own size for each thread, with tracks, scalars and shapes, in two file groups.
RoundTrip threadCase(unsigned int t)
{
    // Thread 0 has 10 blocks of 2 and counts that repeat every two blocks: 300 and 40, then 0 and
    // 150, each plus one track particle. As blocks and counts grow with t, data mixed up between
    // threads would show.
    return {"thread", 10 + t, 2, {300 + t, 40, 0, 150}, 2, true, true, 20000, true};
}

// Eight threads store and load their own sets at once, each twice: every set folder holds the
// bytes that the same store made alone, and loads back equal, all at once, on demand and on
// demand under a memory limit that makes every field give back its oldest snapshots meanwhile.
TEST_F(ParticleFieldSetThreads, DistinctSetsStoredAndLoadedAtOnceEqualTheSerialOnes)
{
    constexpr unsigned int threadCount = 8;
    std::vector<std::unique_ptr<ParticleField>> fields;
    std::vector<QStringList> serial;
    for (unsigned int t = 0; t < threadCount; ++t) {
        // Fields and reference digests are made before any thread starts; afterwards the threads
        // only read them. They keep running on shared fields without locks for that reason.
        fields.push_back(makeField(threadCase(t)));
        const QString path = in(QStringLiteral("Serial%1").arg(t));
        C_ParticleFieldSet::Store(path, *fields[t], threadCase(t).maximumFileSize);
        serial.push_back(FileTest::digest(path));
    }
    // Confirms that the size limit really splits the set; otherwise several file groups would go
    // untested.
    ASSERT_TRUE(QFileInfo::exists(in(QStringLiteral("Serial0/snapshots_1.bin"))));
    struct Mode
    {
        const char* name;
        bool onDemand;
        std::uint64_t limit;
    };
    const Mode modes[] = {{"all at once", false, 0}, {"on demand", true, 0}, {"on demand, limited", true, 65536}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        onDemand(mode.onDemand);
        if (mode.limit != 0)
            SetLimit(mode.limit);
        // Holds the threads back until all eight are there, so that their stores really overlap.
        std::barrier start(threadCount);
        // One slot per thread, so writing needs no lock. The results are read only after the join.
        std::vector<QString> errors(threadCount);
        std::vector<int> mismatches(threadCount, 0);
        std::vector<std::thread> threads;
        for (unsigned int t = 0; t < threadCount; ++t) {
            // The index is captured by value because the loop goes on changing it. The rest is
            // captured by reference and outlives the threads, which are joined in the same round.
            threads.emplace_back([&, t] {
                const QString path = in(QStringLiteral("Thread%1").arg(t));
                start.arrive_and_wait();
                try {
                    for (int round = 0; round < 2; ++round) {
                        C_ParticleFieldSet::Store(path, *fields[t], threadCase(t).maximumFileSize);
                        // Compares the folder written in company with the one written alone; the
                        // digest must therefore not depend on the folder's own name.
                        mismatches[t] += FileTest::digest(path) != serial[t];
                        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
                        RTE::DummyActivityControl running;
                        // Set and field end with each round, which releases the files before the
                        // second round stores onto the same path.
                        const std::shared_ptr<const ParticleField> loaded = set->LoadParticleField(running, nullptr);
                        SCOPED_TRACE(testing::Message() << "thread " << t << " round " << round);
                        expectSameField(*fields[t], *loaded);
                    }
                } catch (const RTE::Exception& e) {
                    // An exception that left the thread function would end the whole process, so
                    // it is kept as text and reported after the join.
                    errors[t] = e.message();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (unsigned int t = 0; t < threadCount; ++t) {
            EXPECT_EQ(errors[t], QString()) << "thread " << t;
            EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        }
        // Runs after the threads have ended and their loaded fields are gone, before the next mode
        // makes its own settings.
        Reset();
    }
}

// Two stores of different fields onto one set path, at once and again and again: each succeeds
// and the set is one of the two fields, whole, with nothing left beside it.
TEST_F(ParticleFieldSetThreads, TwoStoresOntoOnePathLeaveOneWholeSet)
{
    // The fields differ in their number of blocks, 3 and 5, which is how the result is later
    // matched to the one that won.
    const std::unique_ptr<ParticleField> fields[2] = {makeField({"a", 3, 2, {40, 3}, 1, true, true, 0, true}),
                                                      makeField({"b", 5, 2, {2, 50}, 1, true, true, 0, true})};
    const QString path = in(QStringLiteral("Shared"));
    // Only the first round creates the set; from the second on, both stores replace an existing
    // one. The loaded field ends with each round and so does not block the next stores.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::barrier start(2);
        QString errors[2];
        std::vector<std::thread> threads;
        for (int w = 0; w < 2; ++w)
            threads.emplace_back([&, w] {
                start.arrive_and_wait();
                try {
                    C_ParticleFieldSet::Store(path, *fields[w], 0);
                } catch (const RTE::Exception& e) {
                    errors[w] = e.message();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // Neither store may fail because of the other. Which one is finished last is open, and
        // both outcomes are accepted.
        EXPECT_EQ(errors[0], QString());
        EXPECT_EQ(errors[1], QString());
        std::unique_ptr<C_ParticleFieldSet> set;
        const std::shared_ptr<const ParticleField> loaded = load(path, set);
        ASSERT_TRUE(loaded);
        // The block count selects the candidate, and the full comparison then catches a set put
        // together from files of both fields.
        expectSameField(*fields[loaded->BlockCount() == 3 ? 0 : 1], *loaded);
        // Hidden entries are listed as well, so a temporary folder or lock file left behind would
        // be seen beside the set and its .set file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Shared"), QStringLiteral("Shared.set")}));
    }
}

} // namespace

} // namespace particle_field_set_test_file
