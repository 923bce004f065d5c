/*
 * Checks that sets in the older on-disk form load as a current ParticleField, convert to the
 * recent form, and are refused with an exact message when damaged. Sets are built in memory by the
 * fixtures, written to a temporary folder, opened and then loaded. For the round trip, makeSet
 * returns a set along with the tracks expected of it, and expectConverted holds both the loaded
 * field and that of the converted copy against them. The damage cases patch one small set at fixed
 * offsets, so they depend on the record sizes the fixtures write.
 */
#include "Cohort/ParticleFieldSet.h"

#include "Keel/ActivityControl.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/TimeStamp.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/ParticleField.h"
#include "Tessera/tests/ParticleMemoryTestSupport.h"

#include "ParticleSetFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace particle_field_set_v1_test_file {

namespace {

using DataObjects::Particle;
using DataObjects::ParticleField;
using SetApi::C_ParticleFieldSet;
namespace Fixtures = ParticleSetFixtures;

class ParticleFieldSetV1Test : public ParticleMemoryTest
{
protected:
    void SetUp() override
    {
        ParticleMemoryTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    static void onDemand(bool on) { Manager::m_memoryManagerActive = on; }

    QString write(const QString& name, const std::map<QString, QByteArray>& files) const
    {
        const QString path = in(name);
        // ASSERT macros need a function that returns void, so a failed write is only recorded here
        // and the path is still returned.
        EXPECT_TRUE(Fixtures::WriteSet(path, files));
        return path;
    }

    QString loadFailure(const QString& path)
    {
        // Opening stays outside the caught call, so an exception from Open can't pass as the load
        // message: a damaged set must still open and fail only when its field is loaded.
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
        return thrownMessage<RTE::Exception>([&] { set->LoadParticleField(control, nullptr); });
    }

    QTemporaryDir dir;
    RTE::DummyActivityControl control;
};

// One generated set with counts[i] particles in snapshot i. The counts also decide where tracks
// break, since a snapshot without a particle in a column ends the track there.
struct RoundTrip
{
    const char* name;
    std::uint32_t infoVersion;
    std::uint32_t trackVersion;
    std::vector<std::uint32_t> counts;
    // Particles 0 .. trackedColumns - 1 of consecutive snapshots form tracks.
    std::uint32_t trackedColumns;
    // Every snapshot in a file of its own, the last one first; every track in a file of its own.
    bool snapshotPerFile;
    bool trackPerFile;
    bool onDemand;
};

// The set of a case, and the tracks, in reading order, that its particles form.
Fixtures::SetV1 makeSet(const RoundTrip& c, std::vector<Fixtures::TrackV1>& tracks)
{
    const auto snapshotCount = std::uint32_t(c.counts.size());
    std::vector<Fixtures::SnapshotV1> snapshots(snapshotCount);
    for (std::uint32_t i = 0; i < snapshotCount; ++i) {
        snapshots[i].index = i;
        snapshots[i].time = 0.5 + 0.25 * i;
        // The indexes fix position and intensity: particle 2 of snapshot 1 lies at (1, 2, 3) with
        // intensity 20, so a mix-up of snapshots or particles shows.
        for (std::uint32_t p = 0; p < c.counts[i]; ++p)
            snapshots[i].particles.push_back({Fixtures::None64, float(i), float(p), float(i + p), 10.0f * (i + 1)});
    }
    // With counts 3, 1, 0, 3 and two tracked columns, column 0 gives a track over snapshots 0 and
    // 1 and another at snapshot 3; column 1 gives one at snapshot 0 and one at 3, four in all.
    for (std::uint32_t column = 0; column < c.trackedColumns; ++column) {
        for (std::uint32_t i = 0; i < snapshotCount; ++i) {
            // A track starts only where the snapshot before has no particle in the column; without
            // that test each later snapshot of a run would start a track again.
            if (c.counts[i] <= column || (i > 0 && c.counts[i - 1] > column))
                continue;
            Fixtures::TrackV1 track;
            track.firstSnapshot = i;
            for (std::uint32_t j = i; j < snapshotCount && c.counts[j] > column; ++j) {
                track.particles.push_back(column);
                // The size is the index the track gets when it is pushed below, so its particles
                // can name it already. FilesV1 numbers the tracks in the same order.
                snapshots[j].particles[column].track = tracks.size();
            }
            // z ends at 2 here but at 6 in the default box of SetV1, which tells a volume taken
            // from the tracks from one taken from info.bin.
            track.range = {float(i), float(i + track.particles.size()), 0.0f, 1.0f, -1.0f, 2.0f};
            tracks.push_back(track);
        }
    }
    Fixtures::SetV1 set;
    set.infoVersion = c.infoVersion;
    set.trackVersion = c.trackVersion;
    if (c.snapshotPerFile) {
        // This must follow the track loops, which use the position in the vector as the snapshot
        // index. Afterwards only the index stored in each snapshot gives the order.
        std::reverse(snapshots.begin(), snapshots.end());
        for (const Fixtures::SnapshotV1& snapshot : snapshots)
            set.snapshotFiles.push_back({snapshot});
    } else {
        set.snapshotFiles = {snapshots};
    }
    if (c.trackPerFile) {
        for (const Fixtures::TrackV1& track : tracks)
            set.trackFiles.push_back({track});
    } else {
        set.trackFiles = {tracks};
    }
    return set;
}

// The ASSERT lines protect the index accesses after them, but they leave only this function; the
// calling test goes on.
void expectConverted(const ParticleField& field, const RoundTrip& c, const std::vector<Fixtures::TrackV1>& tracks)
{
    ASSERT_EQ(field.BlockCount(), std::max<std::size_t>(1, c.counts.size()));
    ASSERT_EQ(field.SnapshotsPerBlockCount(), 1u);
    EXPECT_EQ(field.ScalarsCount(), 0u);
    ASSERT_EQ(field.TrackCount(), tracks.size());
    for (std::uint32_t i = 0; i < c.counts.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "snapshot " << i);
        const RTE::TimeStamp stamp = field.GetSnapshot(i, 0).GetTimeStamp();
        EXPECT_DOUBLE_EQ(double(stamp.GetSecondsSinceEpoch()) + double(stamp.GetSecondsFraction()) * 1e-12,
                         0.5 + 0.25 * i);
        ASSERT_EQ(field.GetSnapshot(i, 0).GetParticleCount(), c.counts[i]);
        for (std::uint32_t p = 0; p < c.counts[i]; ++p) {
            const Particle& got = field.GetParticle(i, 0, p);
            EXPECT_EQ(got.GetPosition(), Math::Point3T<float>(float(i), float(p), float(i + p)));
            EXPECT_EQ(got.GetIntensity(), 10.0f * (i + 1));
            if (p >= c.trackedColumns) {
                EXPECT_FALSE(got.isTrackIdValid());
                continue;
            }
            const Fixtures::TrackV1& track = tracks[got.GetTrackId()];
            // A track stays in one column, so both neighbours have the same index p. The older
            // particle records hold no links, so these values have to be worked out on loading.
            EXPECT_EQ(got.GetPreviousParticleIndex(), i > track.firstSnapshot ? p : Particle::InvalidParticleIndex);
            EXPECT_EQ(got.GetNextParticleIndex(),
                      i + 1 < track.firstSnapshot + track.particles.size() ? p : Particle::InvalidParticleIndex);
        }
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        EXPECT_EQ(field.GetTrack(t).GetFirstSnapshotIndex(), tracks[t].firstSnapshot);
        EXPECT_EQ(field.GetTrack(t).GetNumberOfParticles(), tracks[t].particles.size());
    }
    EXPECT_EQ(field.GetScaleX(), Mv::LinearScale(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("X")));
    EXPECT_EQ(field.GetAttributes().attributeValue("Operator").toString(), QStringLiteral("Ada"));
}

TEST_F(ParticleFieldSetV1Test, OlderSetsLoadAndConvert)
{
    // Each name also becomes the folder name of its set, so names must differ and be valid in a
    // path.
    const std::vector<RoundTrip> cases = {
        {"version 1, one empty snapshot", 1, 1, {0}, 0, false, false, false},
        {"version 0 info, one particle", 0, 1, {1}, 1, false, false, false},
        {"48-byte track records", 1, 0, {3, 1, 0, 3}, 2, false, false, false},
        {"40-byte track records on demand", 1, 1, {3, 1, 0, 3}, 2, false, false, true},
        {"snapshot per file in reverse order", 1, 1, {1, 2, 5, 2}, 3, true, false, false},
        {"track per file, version 0 tracks", 0, 0, {2, 2, 2}, 2, true, true, true},
        {"no tracks, odd counts", 1, 1, {3, 5, 1}, 0, false, false, false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to start empty for each case, because makeSet takes the track indexes from its
        // size.
        std::vector<Fixtures::TrackV1> tracks;
        const QString path = write(QString::fromLatin1(c.name), Fixtures::FilesV1(makeSet(c, tracks)));
        onDemand(c.onDemand);
        std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
        EXPECT_FALSE(set->IsCorrupt());
        std::shared_ptr<const ParticleField> field = set->LoadParticleField(control, nullptr);
        ASSERT_TRUE(field);
        expectConverted(*field, c, tracks);
        // Version 1 info carries a box up to z 6; version 0 has none, and the volume follows the
        // track ranges up to z 2. A version 0 set without tracks offers neither, so nothing would
        // be expected of it.
        if (c.infoVersion == 1 || !tracks.empty()) {
            EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMax().z, c.infoVersion == 1 ? 6.0 : 2.0);
        }

        const QString target = path + QStringLiteral(" converted");
        // With a default box the converted set has to report the volume of the loaded one, as the
        // last check of the loop demands.
        C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(path, target, Math::BoundingBoxT<double>());
        std::unique_ptr<C_ParticleFieldSet> converted = C_ParticleFieldSet::Open(target);
        EXPECT_EQ(converted->SnapshotsPerBlockCount(), 1u);
        std::shared_ptr<const ParticleField> again = converted->LoadParticleField(control, nullptr);
        expectConverted(*again, c, tracks);
        EXPECT_EQ(again->GetTrackInfo(), field->GetTrackInfo());
        EXPECT_EQ(again->GetMeasurementVolumeBounds().GetMax().z, field->GetMeasurementVolumeBounds().GetMax().z);
    }
}

TEST_F(ParticleFieldSetV1Test, ConversionTakesTheGivenVolumeAndRefusesItsOwnPath)
{
    const QString path = write(QStringLiteral("Small"), Fixtures::FilesV1(Fixtures::SmallSetV1()));
    const Math::BoundingBoxT<double> volume(Math::Point3T<double>(-1, -2, -3), Math::Point3T<double>(1, 2, 3));
    C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(path, in(QStringLiteral("Recent")), volume);
    const Math::BoundingBoxT<double> written =
        C_ParticleFieldSet::Open(in(QStringLiteral("Recent")))->GetMeasurementVolumeBounds();
    EXPECT_EQ(written.GetMin(), volume.GetMin());
    EXPECT_EQ(written.GetMax(), volume.GetMax());

    const QByteArray info = FileTest::read(path + QStringLiteral("/info.bin"));
    // The target is another spelling of the source folder through a folder x that was never made,
    // so comparing the two paths as plain strings would not catch it.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] {
                  C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(
                      path, in(QStringLiteral("x/../Small")), Math::BoundingBoxT<double>());
              }),
              QStringLiteral("Can't convert a particle field set onto itself: ") + path);
    EXPECT_EQ(FileTest::read(path + QStringLiteral("/info.bin")), info);
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] {
                  C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(
                      in(QStringLiteral("Nowhere")), in(QStringLiteral("Target")), Math::BoundingBoxT<double>());
              }),
              QStringLiteral("Set not found or not a particle field set"));
}

TEST_F(ParticleFieldSetV1Test, DamagedOlderSetsAreRefused)
{
    onDemand(false);
    struct Damage
    {
        const char* name;
        std::function<void(std::map<QString, QByteArray>&)> apply;
        // A message ending in a colon and a space gets the path of the set appended before it is
        // compared.
        QString message;
    };
    // Overwrites four bytes with v, lowest byte first, and keeps the file length, so what follows
    // stays in place. The file must already hold offset + 4 bytes.
    const auto setCount = [](std::map<QString, QByteArray>& files, const QString& name, int offset, std::uint32_t v) {
        QByteArray& bytes = files[name];
        for (int b = 0; b < 4; ++b)
            bytes[offset + b] = char(v >> (8 * b) & 0xFF);
    };
    // The offsets follow from SmallSetV1. A file header takes 16 bytes and a snapshot index lies 4
    // bytes into its info, hence 16 + 4. Track 0 takes 40 bytes and one 4-byte index, so track 1
    // starts at 16 + 44. The continuation file has no header: the empty snapshot 1 and the info of
    // snapshot 0 take 16 bytes each, so the particle and its track number start at 16 + 16.
    const std::vector<Damage> cases = {
        {"tracks run into a missing continuation file",
         [&](auto& files) { setCount(files, QStringLiteral("tracks.bin"), 4, 3); },
         QStringLiteral("Missing tracks file 1")},
        {"snapshot file cut inside a snapshot info",
         [](auto& files) { files[QStringLiteral("snapshots.bin")].chop(60); },
         QStringLiteral("Corrupt snapshot file")},
        {"continuation file cut inside a snapshot info",
         [](auto& files) { files[QStringLiteral("snapshots_1.bin")].append("12345"); },
         QStringLiteral("Corrupt snapshot file #1")},
        {"particles cut short",
         [](auto& files) { files[QStringLiteral("snapshots_1.bin")].chop(4); },
         QStringLiteral("Corrupt snapshot file #1 (reached end of file before last snapshot)")},
        {"snapshot index past the count",
         [&](auto& files) { setCount(files, QStringLiteral("snapshots.bin"), 16 + 4, 3); },
         QStringLiteral("Corrupt snapshot file (snapshot index 3 out of range or repeated)")},
        {"snapshot index repeated",
         [&](auto& files) { setCount(files, QStringLiteral("snapshots.bin"), 16 + 4, 0); },
         QStringLiteral("Corrupt snapshot file #1 (snapshot index 0 out of range or repeated)")},
        {"fewer snapshots than the header",
         [](auto& files) { files.erase(QStringLiteral("snapshots_1.bin")); },
         QStringLiteral("Missing snapshots: 1 found but 3 required")},
        {"snapshot count beyond what the files hold",
         [&](auto& files) { setCount(files, QStringLiteral("info.bin"), 4, 4000000000u); },
         QStringLiteral("Missing snapshots: the snapshot files can't hold 4000000000 snapshots")},
        {"track count beyond what the files hold",
         [&](auto& files) {
             // The track count is 64 bits wide, so both halves are set. The expected message is
             // that of a count of 3: the records run out and file 1 is missing.
             setCount(files, QStringLiteral("tracks.bin"), 4, 0xFFFFFFFFu);
             setCount(files, QStringLiteral("tracks.bin"), 8, 0xFFFFFFFFu);
         },
         QStringLiteral("Missing tracks file 1")},
        {"index list cut short",
         [](auto& files) { files[QStringLiteral("tracks.bin")].chop(2); },
         QStringLiteral("Corrupt tracks file (index list of track 1 cut short)")},
        {"track past the last snapshot",
         [&](auto& files) { setCount(files, QStringLiteral("tracks.bin"), 16 + 44, 3); },
         QStringLiteral("Corrupt tracks file (track 1 runs past the last snapshot)")},
        {"particle naming a track that misses its snapshot",
         [&](auto& files) { setCount(files, QStringLiteral("snapshots_1.bin"), 16 + 16, 1); },
         QStringLiteral("Corrupt snapshot file (particle 0 names track 1, which does not cross the snapshot)")},
        {"unknown info version",
         [&](auto& files) { setCount(files, QStringLiteral("info.bin"), 0, 3); },
         QStringLiteral("Particle track set is corrupt: ")},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy. snapshots.bin has 80 bytes, so cutting 60 leaves the
        // header and 4 of the 16 bytes of a snapshot info.
        std::map<QString, QByteArray> files = Fixtures::FilesV1(Fixtures::SmallSetV1());
        c.apply(files);
        const QString path = write(QString::fromLatin1(c.name), files);
        const QString message = loadFailure(path);
        if (c.message.endsWith(QStringLiteral(": ")))
            EXPECT_EQ(message, c.message + path);
        else
            EXPECT_EQ(message, c.message);
    }
}

TEST_F(ParticleFieldSetV1Test, CancelledLoadGivesOneEmptyBlockAndIsNotKept)
{
    onDemand(false);
    const QString path = write(QStringLiteral("Small"), Fixtures::FilesV1(Fixtures::SmallSetV1()));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    RTE::ActivityControl cancelled;
    cancelled.cancel();
    std::shared_ptr<const ParticleField> empty = set->LoadParticleField(cancelled, nullptr);
    EXPECT_EQ(empty->BlockCount(), 1u);
    EXPECT_EQ(empty->ParticleCount(), 0u);
    // The same set object loads again: had it kept the empty field of the cancelled call, this
    // would give one block instead of three.
    EXPECT_EQ(set->LoadParticleField(control, nullptr)->BlockCount(), 3u);
}

TEST_F(ParticleFieldSetV1Test, SmallSetKeepsItsLinksAndBox)
{
    const QString path = write(QStringLiteral("Small"), Fixtures::FilesV1(Fixtures::SmallSetV1()));
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    std::shared_ptr<const ParticleField> field = set->LoadParticleField(control, nullptr);
    ASSERT_EQ(field->BlockCount(), 3u);
    // Blocks follow the stored snapshot index, not the file order of 2, 1, 0, and the empty
    // snapshot still gets its block.
    EXPECT_EQ(field->GetSnapshot(1, 0).GetParticleCount(), 0u);
    EXPECT_EQ(field->GetParticle(0, 0, 0).GetTrackId(), 0u);
    EXPECT_FALSE(field->GetParticle(2, 0, 0).isTrackIdValid());
    EXPECT_EQ(field->GetParticle(2, 0, 1).GetTrackId(), 1u);
    EXPECT_EQ(field->GetParticle(2, 0, 1).GetPosition(), Math::Point3T<float>(5, 6, 7));
    EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMin(), Math::Point3T<double>(1, 2, 3));
    EXPECT_EQ(field->GetMeasurementVolumeBounds().GetMax(), Math::Point3T<double>(4, 5, 6));
    // The older info.bin holds a single box, so both volumes are expected to come from it.
    EXPECT_EQ(field->GetCalibrationVolumeBounds().GetMax(), Math::Point3T<double>(4, 5, 6));
}

} // namespace

} // namespace particle_field_set_v1_test_file
