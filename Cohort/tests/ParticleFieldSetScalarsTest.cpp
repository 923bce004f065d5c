/*
 * Exercises adding a scalar to a particle field set on disk and removing one from it. Each test
 * writes a small set into a temporary folder, changes it through C_ParticleFieldSet and opens it
 * afresh to see what the files now hold. Fields loaded before a change serve as the reference for
 * those loaded after it, so they have to be read completely before the files move. Refused changes
 * are checked on the files themselves, which must stay as they were.
 */
#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/ParticleField.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include "ParticleSetFixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace particle_field_set_scalars_test_file {

namespace {

using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;
namespace Fixtures = ParticleSetFixtures;

// The fixture keeps the sets it opens until the test ends. Members are destroyed in reverse order,
// so the sets go before the temporary folder that holds their files.
class ParticleFieldSetScalarsTest : public ParticleMemoryTest
{
protected:
    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        // Snapshots are read during the load rather than on first use. The tests compare earlier
        // fields after scalar files were removed or renumbered, which a field still reading from
        // disk could not withstand.
        Manager::m_memoryManagerActive = false;
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    std::shared_ptr<const ParticleField> load(const QString& path)
    {
        // Each call opens the set anew, so the field shows the present state of the files and not
        // what an earlier set object remembers.
        sets.push_back(C_ParticleFieldSet::Open(path));
        return sets.back()->LoadParticleField(control, nullptr);
    }

    // Values of scalar k, snapshot by snapshot.
    static std::vector<std::vector<float>> valuesOf(const ParticleField& field, unsigned int k)
    {
        // One inner list per snapshot, block by block. A snapshot without particles still adds an
        // empty list, which keeps positions fixed: block 1, snapshot 0 is entry 2 in sets of two
        // snapshots per block.
        std::vector<std::vector<float>> values;
        for (unsigned int b = 0; b < field.BlockCount(); ++b)
            for (unsigned int s = 0; s < field.SnapshotsPerBlockCount(); ++s) {
                values.emplace_back();
                for (unsigned int p = 0; p < field.GetSnapshot(b, s).GetParticleCount(); ++p)
                    values.back().push_back(field.GetSnapshot(b, s).GetScalar(p, k));
            }
        return values;
    }

    QTemporaryDir dir;
    RTE::DummyActivityControl control;
    std::vector<std::unique_ptr<C_ParticleFieldSet>> sets;
};

// 100 b + 10 s + particle.
void numbered(unsigned int b, unsigned int s, std::vector<float>& values)
{
    // The vector arrives already sized to the particles of the snapshot and is only filled. Block
    // 1, snapshot 1, particle 2 gets 100 + 10 + 2 = 112.
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = float(100 * b + 10 * s + p);
}

TEST_F(ParticleFieldSetScalarsTest, AddedScalarLoadsWithItsValuesInEveryFileGroup)
{
    // Names and values are cleared together, so that the set starts with no scalars and the added
    // one becomes number 0, in scalars_0.bin.
    Fixtures::Set plain = Fixtures::SmallSet();
    plain.scalarNames.clear();
    for (Fixtures::Snapshot& snapshot : plain.snapshots)
        snapshot.scalars.clear();
    const QString source = in(QStringLiteral("Plain"));
    ASSERT_TRUE(Fixtures::WriteSet(source, Fixtures::Files(plain)));
    // The same field in groups of one snapshot each.
    const QString grouped = in(QStringLiteral("Grouped"));
    // A maximum file size of 1 puts each of the four snapshots into a group of its own, the last
    // being number 3.
    C_ParticleFieldSet::Store(grouped, *load(source), 1);
    ASSERT_TRUE(QFileInfo::exists(grouped + QStringLiteral("/snapshots_3.bin")));

    for (const QString& path : {source, grouped}) {
        SCOPED_TRACE(path.toStdString());
        // Bytes of an earlier attempt must not stay in front of the new values.
        FileTest::write(path + QStringLiteral("/scalars_0.bin"), QByteArray(12, 'x'));
        std::vector<std::pair<unsigned int, unsigned int>> calls;
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
        set->AddParticleScalar(QStringLiteral("w"), Mv::LinearScale(2.0, 1.0, QStringLiteral("m/s"), QStringLiteral("W")),
                               [&](unsigned int b, unsigned int s, std::vector<float>& values) {
                                   calls.emplace_back(b, s);
                                   numbered(b, s, values);
                               });
        EXPECT_EQ(calls, (std::vector<std::pair<unsigned int, unsigned int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
        // The object that added the scalar still loads a field without it; only a set opened
        // afterwards has it.
        EXPECT_EQ(set->LoadParticleField(control, nullptr)->ScalarsCount(), 0u);
        // Four bytes per particle: the single file of the source holds all 6 values, 24 bytes,
        // while the first group holds only the 2 of the first snapshot, 8 bytes. The 12 stale
        // bytes are gone in both.
        EXPECT_EQ(FileTest::read(path + QStringLiteral("/scalars_0.bin")).size(), path == source ? 6 * 4 : 2 * 4);

        std::shared_ptr<const ParticleField> field = load(path);
        ASSERT_EQ(field->ScalarsCount(), 1u);
        EXPECT_EQ(field->GetScalarName(0), QStringLiteral("w"));
        EXPECT_EQ(field->GetScalarScale(0), Mv::LinearScale(2.0, 1.0, QStringLiteral("m/s"), QStringLiteral("W")));
        EXPECT_EQ(valuesOf(*field, 0),
                  (std::vector<std::vector<float>>{{0, 1}, {10}, {}, {110, 111, 112}}));
    }
}

TEST_F(ParticleFieldSetScalarsTest, RemovingMovesTheLaterScalarsDown)
{
    const QString path = in(QStringLiteral("Three"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    C_ParticleFieldSet::Open(path)->AddParticleScalar(QStringLiteral("third"), Mv::LinearScale(), numbered);
    const std::shared_ptr<const ParticleField> three = load(path);
    ASSERT_EQ(three->ScalarsCount(), 3u);

    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    const QByteArray info = FileTest::read(path + QStringLiteral("/info.bin"));
    // Three scalars have the indices 0 to 2, so 3 is the first one refused, and it must be refused
    // before a file changes.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->RemoveParticleScalar(3); }),
              QStringLiteral("Scalar index out of range"));
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/info.bin")), info);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/scalars_2.bin")));

    // Old scalars 1 and 2 become 0 and 1, in names as well as values, and the highest numbered
    // file disappears.
    set->RemoveParticleScalar(0);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/scalars_2.bin")));
    const std::shared_ptr<const ParticleField> two = load(path);
    ASSERT_EQ(two->ScalarsCount(), 2u);
    EXPECT_EQ(two->GetScalarName(0), QStringLiteral("v"));
    EXPECT_EQ(two->GetScalarName(1), QStringLiteral("third"));
    EXPECT_EQ(valuesOf(*two, 0), valuesOf(*three, 1));
    EXPECT_EQ(valuesOf(*two, 1), valuesOf(*three, 2));

    // Removing the last scalar moves nothing, so index 0 keeps what was scalar 1 of the first
    // field.
    C_ParticleFieldSet::Open(path)->RemoveParticleScalar(1);
    const std::shared_ptr<const ParticleField> one = load(path);
    ASSERT_EQ(one->ScalarsCount(), 1u);
    EXPECT_EQ(valuesOf(*one, 0), valuesOf(*three, 1));
}

TEST_F(ParticleFieldSetScalarsTest, FillOfTheWrongSizeLeavesTheSetAsItWas)
{
    const QString path = in(QStringLiteral("Small"));
    ASSERT_TRUE(Fixtures::WriteSet(path, Fixtures::Files(Fixtures::SmallSet())));
    const QByteArray info = FileTest::read(path + QStringLiteral("/info.bin"));
    const QByteArray scales = FileTest::read(path + QStringLiteral("/scales.xml"));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    // Both snapshots of block 0 are filled correctly first. The call for the empty snapshot 0 of
    // block 1 then returns one value for no particles, so the refusal comes midway and has to take
    // back what was begun.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] {
                  set->AddParticleScalar(QStringLiteral("x"), Mv::LinearScale(),
                                         [](unsigned int b, unsigned int, std::vector<float>& values) {
                                             if (b == 1)
                                                 values.push_back(1.0f);
                                         });
              }),
              QStringLiteral("The values of a scalar must match the particles of the snapshot"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/scalars_2.bin")));
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/info.bin")), info);
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/scales.xml")), scales);
    EXPECT_EQ(load(path)->ScalarsCount(), 2u);
}

} // namespace

} // namespace particle_field_set_scalars_test_file
