/*
 * Runs Tecplot track files through the import and compares the stored set with what the file said.
 * The fixture writes the input lines into a temporary folder, the import turns them into a set
 * beside them, and the set is opened again to read its snapshots, tracks, links and scales. One
 * test also compares the stored files byte for byte, and another checks that refused input gives
 * an exact message and leaves no set. The last one leaves the import out and stores a model built
 * in memory, to see the set split over several files.
 */
#include "Cohort/ImportParticleFieldSetFromTecplotFile.h"
#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldManagerV1.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include "ParticleSetFixtures.h"
#include "TecplotFixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <memory>
#include <vector>

namespace tecplot_import_test_file {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;
using SetApi::ImportParticleFieldSetFromTecplotFile;
namespace Fixtures = ParticleSetFixtures;

using TecplotFixtures::LayoutA;
using TecplotFixtures::LayoutB;

// The bounds of an empty box are written as lowest = Huge and highest = -Huge, so that the first
// point put into it would replace both.
constexpr float Huge = std::numeric_limits<float>::max();

class TecplotImportTest : public ParticleMemoryTest
{
protected:
    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        // Set after the base class has done its own SetUp, so this is the value that holds when
        // the body of a test starts.
        Manager::m_memoryManagerActive = false;
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // The file of the given lines, each ended by the line end.
    QString input(const QString& name, const std::vector<QByteArray>& lines, const QByteArray& end = "\n") const
    {
        const QByteArray text = TecplotFixtures::Text(lines, end);
        // The ending keeps the input apart from the set, since tests pass the same name to in()
        // for the set, which takes the folder of that name and a ".set" file beside it.
        const QString path = in(name + QStringLiteral(".dat"));
        FileTest::write(path, text);
        return path;
    }

    // Opens the set at the path and keeps it in sets, which lives as long as the fixture. A field
    // held by a test body is therefore released before the set it came from is closed.
    std::shared_ptr<const ParticleField> load(const QString& path)
    {
        sets.push_back(C_ParticleFieldSet::Open(path));
        return sets.back()->LoadParticleField(control, nullptr);
    }

    // Members go in reverse order: the sets are closed first, then the control goes, and the
    // folder is removed last, when no set of the fixture is open in it.
    QTemporaryDir dir;
    RTE::DummyActivityControl control;
    std::vector<std::unique_ptr<C_ParticleFieldSet>> sets;
};

// The input has track 7 at time steps 0 and 1 and track 9 at step 1 only. The import numbers them
// 0 and 1, so the expected bytes and the loaded field hold these numbers and not those of the
// file.
TEST_F(TecplotImportTest, LayoutBWritesTheOlderFormByteForByte)
{
    const QString file = input(QStringLiteral("b"), TecplotFixtures::TwoTracksB());
    const QString set = in(QStringLiteral("Imported"));
    ImportParticleFieldSetFromTecplotFile(file, set, 0, false);

    EXPECT_EQ(FileTest::read(set + QStringLiteral("/info.bin")),
              Fixtures::InfoV1File(1, 2, 0.0, 1.0, 2, {Huge, Huge, Huge, -Huge, -Huge, -Huge}));
    const QByteArray snapshots = Fixtures::SnapshotHeader(2, 0, 16, 24) +
                                 Fixtures::SnapshotV1Bytes({0, 0.0, {{0, 1, 2, 3, 100}}}) +
                                 Fixtures::SnapshotV1Bytes({1, 1.0, {{0, 1.5, 2, 3, 90}, {1, 5, 5, 5, 50}}});
    EXPECT_EQ(FileTest::read(set + QStringLiteral("/snapshots.bin")), snapshots);
    // Each track lists the index of its particle in each snapshot it passes: {0, 0} for track 0,
    // {1} for track 1, which is second in snapshot 1. Six values follow whatever the length of the
    // track, in pairs by axis: x 1 and 1.5, y 2 and 2, z 3 and 3 for track 0, and six times 5 for
    // the single particle of track 1.
    const QByteArray tracks = Fixtures::TrackHeader(2, 1, 40) +
                              Fixtures::TrackV1Bytes({0, {0, 0}, {1, 1.5f, 2, 2, 3, 3}}, 0, 1) +
                              Fixtures::TrackV1Bytes({1, {1}, {5, 5, 5, 5, 5, 5}}, 1, 1);
    EXPECT_EQ(FileTest::read(set + QStringLiteral("/tracks.bin")), tracks);

    std::shared_ptr<const ParticleField> field = load(set);
    ASSERT_EQ(field->BlockCount(), 2u);
    ASSERT_EQ(field->TrackCount(), 2u);
    EXPECT_EQ(field->GetParticle(0, 0, 0).GetTrackId(), 0u);
    // A link is an index within the neighbouring snapshot, not within the whole field: 0 here
    // means the first particle of snapshot 1.
    EXPECT_EQ(field->GetParticle(0, 0, 0).GetNextParticleIndex(), 0u);
    EXPECT_EQ(field->GetParticle(1, 0, 0).GetTrackId(), 0u);
    EXPECT_EQ(field->GetParticle(1, 0, 0).GetPreviousParticleIndex(), 0u);
    EXPECT_EQ(field->GetParticle(1, 0, 1).GetTrackId(), 1u);
    // Track 1 starts at time step 1 and so has nothing before it. This needs a value of its own,
    // as 0 would point to the particle of track 0.
    EXPECT_EQ(field->GetParticle(1, 0, 1).GetPreviousParticleIndex(), Particle::InvalidParticleIndex);
    // The box of an import is empty: the bounds are those of the tracks.
    EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMax(), Math::Point3T<double>(5, 5, 5));
    EXPECT_EQ(field->GetScaleX().getDescription(), QStringLiteral("x"));
    EXPECT_EQ(field->GetScaleX().getUnit(), QString());
}

TEST_F(TecplotImportTest, BothLayoutsWithEitherLineEnd)
{
    struct Case
    {
        const char* name;
        QByteArray variables;
        QByteArray line0;
        QByteArray line1;
        QByteArray end;
        float intensity;
        QString unit;
        QString description;
    };
    // Layout A has no intensity column, so the speed takes its place: u, v, w of 3, 4, 0 and of 0,
    // -4, 3 both give 5, the square root of 9 + 16. Layout B takes its "I" column, 42.5, and the 9
    // in each velocity column must not show up. A unit in brackets is split off the axis name,
    // which leaves the blank in "x ".
    const std::vector<Case> cases = {
        {"A LF", LayoutA, "0.5 1 2 0 4 3 4 0", "0.5 1 2 1 4 3 4 0", "\n", 5.0f, QStringLiteral("mm"),
         QStringLiteral("x ")},
        {"A CRLF", LayoutA, "0.5 1 2 0 4 3 4 0", "0.5 1 2 1 4 0 -4 3", "\r\n", 5.0f, QStringLiteral("mm"),
         QStringLiteral("x ")},
        {"B LF", LayoutB, "0.5 1 2 9 9 9 9 42.5 0 4", "0.5 1 2 9 9 9 9 42.5 1 4", "\n", 42.5f, QString(),
         QStringLiteral("x")},
        {"B CRLF, tabs", LayoutB, "0.5\t1 2 9 9 9 9 42.5  0\t4", " 0.5 1 2 9 9 9 9 42.5 1 4\t", "\r\n", 42.5f,
         QString(), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // The empty line between the two data lines must be passed over. With CRLF it still holds
        // a carriage return until the line end is taken off.
        const QString file = input(name, {"title", c.variables, c.line0, "", c.line1}, c.end);
        ImportParticleFieldSetFromTecplotFile(file, in(name), 0, false);
        std::shared_ptr<const ParticleField> field = load(in(name));
        ASSERT_EQ(field->BlockCount(), 2u);
        ASSERT_EQ(field->TrackCount(), 1u);
        // The particle of snapshot 1 comes from line1, so in the case "A CRLF" the intensity is
        // worked out from the velocity with the negative part.
        const Particle& particle = field->GetParticle(1, 0, 0);
        EXPECT_EQ(particle.GetPosition(), Math::Point3T<float>(0.5f, 1.0f, 2.0f));
        EXPECT_EQ(particle.GetIntensity(), c.intensity);
        EXPECT_EQ(particle.GetPreviousParticleIndex(), 0u);
        EXPECT_EQ(field->GetScaleZ().getUnit(), c.unit);
        EXPECT_EQ(field->GetScaleX().getDescription(), c.description);
    }
}

TEST_F(TecplotImportTest, NumbersMayCarryAPlusSignAndAnExponent)
{
    struct Case
    {
        const char* name;
        QByteArray variables;
        QByteArray line;
        Math::Point3T<float> position;
        float intensity;
    };
    // All cases describe the same point in different spellings, such as "+.2e1" for 2. The plus is
    // also taken in the whole-number columns, time step and track, but an exponent is not: the bad
    // input below has "1e0" as a time step.
    const std::vector<Case> cases = {
        {"plus before every value, B", LayoutB, "+0.5 +1 +2 +9 +9 +9 +9 +42.5 +1 +7", {0.5f, 1.0f, 2.0f}, 42.5f},
        {"plus before every value, A", LayoutA, "+0.5 +1 +2 +1 +7 +3 +4 +0", {0.5f, 1.0f, 2.0f}, 5.0f},
        {"exponents", LayoutB, "5E-1 1e0 +2.0e+0 0 0 0 0 4.25E1 1 7", {0.5f, 1.0f, 2.0f}, 42.5f},
        {"no digit on one side of the point", LayoutB, ".5 1. +.2e1 0 0 0 0 -.5 1 7", {0.5f, 1.0f, 2.0f}, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        ImportParticleFieldSetFromTecplotFile(input(name, {"title", c.variables, c.line}), in(name), 0, false);
        std::shared_ptr<const ParticleField> field = load(in(name));
        // Snapshots are counted from step 0 even if no line names it, so a single line at step 1
        // gives two, the first without particles.
        ASSERT_EQ(field->BlockCount(), 2u) << "the time step is 1";
        ASSERT_EQ(field->TrackCount(), 1u);
        const Particle& particle = field->GetParticle(1, 0, 0);
        EXPECT_EQ(particle.GetPosition(), c.position);
        EXPECT_EQ(particle.GetIntensity(), c.intensity);
    }
}

TEST_F(TecplotImportTest, HeaderOnlyAndLastSnapshot)
{
    ImportParticleFieldSetFromTecplotFile(input(QStringLiteral("empty"), {"title", LayoutB}), in(QStringLiteral("E")),
                                          0, false);
    std::shared_ptr<const ParticleField> empty = load(in(QStringLiteral("E")));
    EXPECT_EQ(empty->BlockCount(), 1u);
    EXPECT_EQ(empty->TrackCount(), 0u);
    EXPECT_EQ(empty->GetSnapshot(0, 0).GetParticleCount(), 0u);

    // The first line beyond the last snapshot ends the input, also before smaller time steps.
    const QString file = input(QStringLiteral("last"), {"title", LayoutB, "1 1 1 0 0 0 0 1 0 1", "1 1 1 0 0 0 0 1 1 1",
                                                        "1 1 1 0 0 0 0 1 3 2", "1 1 1 0 0 0 0 1 2 1"});
    // The third argument is the last snapshot to import, and 0, as the other tests pass it, sets
    // no limit. With 2, the line at step 3 ends the reading, so the line at step 2 after it is
    // lost and track 2 is not created. Two snapshots remain, for steps 0 and 1: the count follows
    // the lines read and not the limit.
    ImportParticleFieldSetFromTecplotFile(file, in(QStringLiteral("L")), 2, false);
    std::shared_ptr<const ParticleField> cut = load(in(QStringLiteral("L")));
    EXPECT_EQ(cut->BlockCount(), 2u);
    EXPECT_EQ(cut->TrackCount(), 1u);
}

TEST_F(TecplotImportTest, BadInputFailsNamingTheLineAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<QByteArray> lines;
        QString message;
    };
    const std::vector<Case> cases = {
        {"trailing blank on line 2", {"title", LayoutB + " "},
         QStringLiteral("Unknown tecplot variables order: ") + QString::fromLatin1(LayoutB) + QLatin1Char(' ')},
        {"no line 2", {"title"}, QStringLiteral("Unknown tecplot variables order: ")},
        {"a word among the numbers", {"title", LayoutB, "1 2 3 0 0 0 0 1 0 7", "1 2 x 0 0 0 0 1 1 7"},
         QStringLiteral("Can't read tecplot data line 4: 1 2 x 0 0 0 0 1 1 7")},
        {"a value short", {"title", LayoutA, "1 2 3 0 7 0 0"}, QStringLiteral("Can't read tecplot data line 3: 1 2 3 0 7 0 0")},
        {"a value too many", {"title", LayoutA, "1 2 3 0 7 0 0 0 0"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 3 0 7 0 0 0 0")},
        {"a fractional time step", {"title", LayoutB, "1 2 3 0 0 0 0 1 0.5 7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 3 0 0 0 0 1 0.5 7")},
        {"two signs", {"title", LayoutB, "1 2 +-3 0 0 0 0 1 0 7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 +-3 0 0 0 0 1 0 7")},
        {"a plus twice", {"title", LayoutB, "1 2 ++3 0 0 0 0 1 0 7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 ++3 0 0 0 0 1 0 7")},
        {"a plus alone", {"title", LayoutB, "1 2 + 3 0 0 0 0 1 0 7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 + 3 0 0 0 0 1 0 7")},
        {"a negative track", {"title", LayoutB, "1 2 3 0 0 0 0 1 0 -7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 3 0 0 0 0 1 0 -7")},
        {"an exponent in a time step", {"title", LayoutB, "1 2 3 0 0 0 0 1 1e0 7"},
         QStringLiteral("Can't read tecplot data line 3: 1 2 3 0 0 0 0 1 1e0 7")},
        {"a gap in a track", {"title", LayoutB, "1 2 3 0 0 0 0 1 0 7", "1 2 3 0 0 0 0 1 2 7"},
         QStringLiteral("Particle of track 0 not in order at tecplot data line 4: 1 2 3 0 0 0 0 1 2 7")},
        {"a track going back", {"title", LayoutB, "1 2 3 0 0 0 0 1 0 5", "1 2 3 0 0 0 0 1 1 7", "1 2 3 0 0 0 0 1 0 7"},
         QStringLiteral("Particle of track 1 not in order at tecplot data line 5: 1 2 3 0 0 0 0 1 0 7")},
        {"a time step out of proportion", {"title", LayoutB, "1 2 3 0 0 0 0 1 4000000 7"},
         QStringLiteral("Time step 4000000 of tecplot data line 3 is out of proportion to the file of 93 bytes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString file = input(name, c.lines);
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] { ImportParticleFieldSetFromTecplotFile(file, in(name), 0, false); }),
                  c.message);
        // Each case has a set name of its own, so anything found here was left by this very
        // import.
        EXPECT_FALSE(QFileInfo::exists(in(name) + QStringLiteral(".set")));
        EXPECT_FALSE(QFileInfo::exists(in(name)));
    }
    // The input is valid, which leaves the empty set name as the only reason to fail.
    const QString good = input(QStringLiteral("good"), {"title", LayoutB});
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { ImportParticleFieldSetFromTecplotFile(good, QString(), 0, false); }),
              QStringLiteral("Set name is empty."));
    EXPECT_EQ(thrownMessage<RTE::Exception>(
                  [&] { ImportParticleFieldSetFromTecplotFile(in(QStringLiteral("none")), in(QStringLiteral("N")), 0, false); }),
              QStringLiteral("Can't open tecplot file ") + in(QStringLiteral("none")));
}

TEST_F(TecplotImportTest, OlderFormWriterSplitsFilesAndLoadsBack)
{
    DataObjects::ParticleFieldManagerV1 model(3, 0.5, 2.0);
    DataObjects::ParticleTrackV1& first = model.CreateNewTrack(0);
    for (int k = 0; k < 3; ++k)
        model.AppendParticleToTrack(first, float(k), 1.0f, 2.0f, 10.0f);
    DataObjects::ParticleTrackV1& second = model.CreateNewTrack(1);
    model.AppendParticleToTrack(second, 7.0f, 8.0f, 9.0f, 20.0f);
    model.Attributes().setAttributeValue("Operator", QStringLiteral("Ada"));
    const QString set = in(QStringLiteral("Split"));
    // The last argument limits how much goes into one file. With 1, the three snapshots take three
    // files and the two tracks two, and the numbering of the further files starts at "_1".
    C_ParticleFieldSet::Store(set, model, 1);
    for (const char* name : {"snapshots_1.bin", "snapshots_2.bin", "tracks_1.bin"})
        EXPECT_TRUE(QFileInfo::exists(set + QLatin1Char('/') + QLatin1String(name))) << name;
    EXPECT_FALSE(QFileInfo::exists(set + QStringLiteral("/snapshots_3.bin")));
    // The further file holds the bare record of snapshot 1, without the header that starts the
    // unsplit file. Its time, 2.5, is the sum of the 0.5 and 2.0 given to the model, and both
    // tracks have a particle in it.
    EXPECT_EQ(FileTest::read(set + QStringLiteral("/snapshots_1.bin")),
              Fixtures::SnapshotV1Bytes({1, 2.5, {{0, 1, 1, 2, 10}, {1, 7, 8, 9, 20}}}));

    std::shared_ptr<const ParticleField> field = load(set);
    ASSERT_EQ(field->BlockCount(), 3u);
    EXPECT_EQ(field->GetParticle(2, 0, 0).GetPosition(), Math::Point3T<float>(2, 1, 2));
    EXPECT_EQ(field->GetParticle(1, 0, 1).GetTrackId(), 1u);
    // The track has one particle in each of the three snapshot files, so its length shows that
    // they were joined again.
    EXPECT_EQ(field->GetTrack(0).GetNumberOfParticles(), 3u);
}

} // namespace

} // namespace tecplot_import_test_file
