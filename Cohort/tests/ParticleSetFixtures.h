/*
 * Builds the files of a set as byte arrays from plain structs, in a recent and an older form, and
 * writes them to disk or packs them into one fuzz input. Small helpers write a single header or
 * record; Files and FilesV1 join them and derive header counts and byte offsets. Links, track
 * indexes and times are written as given, with no check that they agree, so the caller has to keep
 * them consistent. WriteSet and FuzzInput take the resulting map of names to bytes, which a test
 * may alter first.
 */
#pragma once

// Particle-field sets on disk assembled by hand from the file layouts (little-endian fields at
// their offsets, one group of files), independent of the set's own writer, so that a mistake
// shared by reader and writer cannot hide; the seed writer of the fuzz corpus uses them too.

#include "SetFileFixtures.h"
#include "SideStreamFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace ParticleSetFixtures {

using SideStreamFixtures::Bytes;

constexpr std::uint32_t None32 = 0xFFFFFFFFu;
constexpr std::uint64_t None64 = 0xFFFFFFFFFFFFFFFFull;

struct Particle
{
    std::uint64_t track = None64;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float intensity = 0.0f;
    // An index into the particle list of the snapshot before, as next is for the one after. In
    // SmallSet the particle of snapshot 1 points back to 0, and particle 0 of snapshot 0 points
    // forward to 0.
    std::uint32_t previous = None32;
    std::uint32_t next = None32;
};

// A snapshot with particles needs a column for each scalar name, as long as the particle list, or
// the scalar offsets of later snapshots go wrong. An empty snapshot may leave the columns out,
// since Files skips them.
struct Snapshot
{
    std::vector<Particle> particles;
    // One column per scalar, one value per particle.
    std::vector<std::vector<float>> scalars;
    std::int64_t seconds = 0;
    std::uint64_t picoseconds = 0;
};

// firstSnapshot counts over all blocks: with two snapshots per block, the track {3, 2, 1} starts
// in the second snapshot of block 1, at its third particle, and has one particle.
struct Track
{
    std::uint32_t firstSnapshot = 0;
    std::uint32_t firstParticle = 0;
    std::uint32_t count = 0;
};

// A set of one file group. Boxes are minimum x, y, z, then maximum x, y, z.
struct Set
{
    // The list of snapshots has to hold snapshotsPerBlock * blockCount entries: the file header
    // takes the product, while the records follow the list.
    std::uint32_t snapshotsPerBlock = 1;
    std::uint32_t blockCount = 1;
    std::vector<Snapshot> snapshots;
    std::vector<QByteArray> scalarNames;
    std::vector<Track> tracks;
    std::vector<double> measurement{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    std::vector<double> calibration{0.0, 0.0, 0.0, 10.0, 10.0, 10.0};
    std::vector<SideStreamFixtures::AttrItem> globalAttributes;
    std::vector<std::vector<SideStreamFixtures::AttrItem>> blockAttributes;
};

inline QByteArray InfoFile(std::uint32_t version, std::uint32_t perBlock, std::uint32_t blocks, std::uint32_t scalars,
                           const std::vector<double>& measurement, const std::vector<double>& calibration)
{
    Bytes bytes;
    bytes.u32(version).u32(perBlock).u32(blocks).u32(scalars);
    for (const double value : measurement)
        bytes.f64(value);
    for (const double value : calibration)
        bytes.f64(value);
    return bytes;
}

// The defaults describe the recent form: 4 + 4 + 8 + 8 = 24 bytes for a snapshot info and 8 + 4 *
// 4 + 2 * 4 = 32 for a particle. FilesV1 passes the sizes of the older form instead.
inline QByteArray SnapshotHeader(std::uint32_t count, std::uint32_t version = 1, std::uint32_t infoSize = 24,
                                 std::uint32_t particleSize = 32)
{
    return Bytes().u32(version).u32(count).u32(infoSize).u32(particleSize);
}

inline QByteArray SnapshotInfo(std::uint32_t count, std::uint32_t index, std::int64_t seconds,
                               std::uint64_t picoseconds)
{
    return Bytes().u32(count).u32(index).i64(seconds).u64(picoseconds);
}

inline QByteArray ParticleRecord(const Particle& p)
{
    return Bytes().u64(p.track).f32(p.x).f32(p.y).f32(p.z).f32(p.intensity).u32(p.previous).u32(p.next);
}

// The record has no padding: 1 + 4 + 3 * 8 + 4 + 8 + 8 = 49 bytes.
inline QByteArray PositionRecord(std::uint8_t stored, std::uint32_t fileNumber, std::uint64_t snapshotOffset,
                                 std::uint64_t scalarOffset, std::uint64_t shapeOffset, std::uint32_t count,
                                 std::int64_t seconds, std::uint64_t picoseconds)
{
    QByteArray bytes(1, char(stored));
    return bytes + QByteArray(Bytes()
                                  .u32(fileNumber)
                                  .u64(snapshotOffset)
                                  .u64(scalarOffset)
                                  .u64(shapeOffset)
                                  .u32(count)
                                  .i64(seconds)
                                  .u64(picoseconds));
}

// The shape record of one particle: two zero bytes without a shape, else id, length and bytes.
inline QByteArray ShapeRecord(std::uint16_t id, const QByteArray& bytes = {})
{
    if (id == 0)
        return Bytes().u16(0);
    return Bytes().u16(id).u32(std::uint32_t(bytes.size())).raw(bytes);
}

inline QByteArray TrackHeader(std::uint64_t count, std::uint32_t version = 2, std::uint32_t recordSize = 12)
{
    return Bytes().u32(version).u64(count).u32(recordSize);
}

inline QByteArray ScalesFile(const std::vector<QByteArray>& names)
{
    using SideStreamFixtures::ScaleElement;
    QByteArray text = SideStreamFixtures::XmlDeclaration() + "<ParticleFieldScales>\n";
    text += ScaleElement(1, "ScaleX", {"0.5", "1", "mm", "X"});
    text += ScaleElement(1, "ScaleY", {"1", "0", "mm", "Y"});
    text += ScaleElement(1, "ScaleZ", {"1", "0", "mm", "Z"});
    text += ScaleElement(1, "ScaleI", {"1", "0", "counts", "Intensity"});
    for (std::size_t k = 0; k < names.size(); ++k)
        text += ScaleElement(1, "ScaleScalar" + QByteArray::number(qulonglong(k)), {"2", "0", "m/s", "v"});
    for (std::size_t k = 0; k < names.size(); ++k)
        text += SideStreamFixtures::Indent(1) + "<NameScalar" + QByteArray::number(qulonglong(k)) + " Name=\"" +
                names[k] + "\"/>\n";
    return text + "</ParticleFieldScales>\n";
}

inline QByteArray SetFile(const QString& path)
{
    return SetFileFixtures::DefaultFile(path.toUtf8(), {{0, "SetType = 32768;"}},
                                        {"SetIdentifier = \"ParticleField\";"});
}

// The files of the folder by name.
inline std::map<QString, QByteArray> Files(const Set& set)
{
    const std::size_t scalarCount = set.scalarNames.size();
    Bytes snapshots;
    snapshots.raw(SnapshotHeader(set.snapshotsPerBlock * set.blockCount));
    std::vector<Bytes> scalars(scalarCount);
    Bytes shapes;
    Bytes positions;
    // Each scalar has a file of its own with 4 bytes per particle, so one offset serves them all.
    // Particle counts of 2, 1, 0, 3 give offsets 0, 8, 12 and 12.
    std::uint64_t scalarOffset = 0;
    for (std::size_t i = 0; i < set.snapshots.size(); ++i) {
        const Snapshot& s = set.snapshots[i];
        const auto count = std::uint32_t(s.particles.size());
        // This must come before the snapshot is appended, while the sizes are still the offsets
        // where its info and shapes begin. In SmallSet the first info lies at 16, after the
        // header, and the second at 16 + 24 + 2 * 32 = 104.
        positions.raw(PositionRecord(1, 0, std::uint64_t(snapshots.size()), scalarCount == 0 ? 0 : scalarOffset,
                                     std::uint64_t(shapes.size()), count, s.seconds, s.picoseconds));
        snapshots.raw(SnapshotInfo(count, std::uint32_t(i), s.seconds, s.picoseconds));
        for (const Particle& p : s.particles) {
            snapshots.raw(ParticleRecord(p));
            shapes.raw(ShapeRecord(0));
        }
        for (std::size_t k = 0; k < scalarCount && count != 0; ++k)
            for (const float value : s.scalars[k])
                scalars[k].f32(value);
        scalarOffset += std::uint64_t(count) * 4;
    }
    Bytes tracks;
    tracks.raw(TrackHeader(set.tracks.size()));
    for (const Track& t : set.tracks)
        tracks.u32(t.firstSnapshot).u32(t.firstParticle).u32(t.count);

    std::map<QString, QByteArray> files;
    files[QStringLiteral("info.bin")] = InfoFile(2, set.snapshotsPerBlock, set.blockCount, std::uint32_t(scalarCount),
                                                 set.measurement, set.calibration);
    files[QStringLiteral("snapshots.bin")] = snapshots;
    for (std::size_t k = 0; k < scalarCount; ++k)
        files[QStringLiteral("scalars_%1.bin").arg(k)] = scalars[k];
    files[QStringLiteral("shapes.bin")] = shapes;
    files[QStringLiteral("snapshotpositions.bin")] = positions;
    files[QStringLiteral("tracks.bin")] = tracks;
    files[QStringLiteral("scales.xml")] = ScalesFile(set.scalarNames);
    files[QStringLiteral("attributes.attr")] = SideStreamFixtures::AttrFile({set.globalAttributes});
    files[QStringLiteral("attributesblocks.attr")] = SideStreamFixtures::AttrFile(set.blockAttributes);
    return files;
}

inline bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The ".set" file and the folder with the files.
inline bool WriteSet(const QString& path, const std::map<QString, QByteArray>& files)
{
    // The path names the folder, and the .set file lies beside it, not inside. Files already in
    // the folder stay there unless the map replaces them.
    if (!QDir().mkpath(path) || !WriteFile(path + QStringLiteral(".set"), SetFile(path)))
        return false;
    for (const auto& [name, bytes] : files)
        if (!WriteFile(path + QLatin1Char('/') + name, bytes))
            return false;
    return true;
}

// Two blocks of two snapshots with tracks, two scalars and attributes.
inline Set SmallSet()
{
    Set set;
    set.snapshotsPerBlock = 2;
    set.blockCount = 2;
    set.scalarNames = {"Particle diameter", "v"};
    // One number fixes position and intensity: x = 3 lies at (3, 4, 5) with intensity 103.
    const auto particle = [](float x, std::uint64_t track, std::uint32_t previous, std::uint32_t next) {
        return Particle{track, x, x + 1.0f, x + 2.0f, 100.0f + x, previous, next};
    };
    set.snapshots = {
        {{particle(1, 0, None32, 0), particle(2, None64, None32, None32)}, {{1.5f, 2.5f}, {10.0f, 20.0f}}, 100, 0},
        {{particle(3, 0, 0, None32)}, {{3.5f}, {30.0f}}, 100, 500000000000ull},
        {{}, {{}, {}}, 200, 0},
        {{particle(4, None64, None32, None32), particle(5, None64, None32, None32), particle(6, 1, None32, None32)},
         {{4.5f, 5.5f, 6.5f}, {40.0f, 50.0f, 60.0f}},
         200,
         250000000000ull},
    };
    // Track 0 runs through snapshots 0 and 1, track 1 holds the third particle of snapshot 3, and
    // track 2 names the empty snapshot 2 and has no particles. The track indexes and links in the
    // particles above have to change along with this list.
    set.tracks = {{0, 0, 2}, {3, 2, 1}, {2, None32, 0}};
    set.globalAttributes = {{SideStreamFixtures::AttrText, "Operator", "Ada"}};
    set.blockAttributes = {{{SideStreamFixtures::AttrText, "Block", "first"}},
                           {{SideStreamFixtures::AttrText, "Block", "second"}}};
    return set;
}

// ---- The older form: one snapshot per block, 24-byte particles, tracks as index lists.

struct ParticleV1
{
    // The older record ends after the intensity, at 8 + 4 * 4 = 24 bytes, and has no links to
    // neighbouring particles.
    std::uint64_t track = None64;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float intensity = 0.0f;
};

struct SnapshotV1
{
    std::uint32_t index = 0;
    double time = 0.0;
    std::vector<ParticleV1> particles;
};

// Ranges are x minimum, x maximum, y minimum, y maximum, z minimum, z maximum.
struct TrackV1
{
    // Entry k of particles is an index into snapshot firstSnapshot + k, so a track can't skip a
    // snapshot.
    std::uint32_t firstSnapshot = 0;
    std::vector<std::uint32_t> particles;
    std::vector<float> range{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
};

// Snapshots and tracks are listed per file: the first list goes to the unnumbered file, list n
// to continuation file n.
struct SetV1
{
    std::uint32_t infoVersion = 1;
    // Both values go into info.bin only; the snapshots carry times of their own, and nothing here
    // keeps the two in step.
    double t0 = 0.5;
    double timeStep = 0.25;
    // Minimum x, y, z, then maximum x, y, z, unlike the range of a track, which pairs minimum and
    // maximum for each axis. Version 0 leaves the box out.
    std::vector<float> box{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    std::vector<std::vector<SnapshotV1>> snapshotFiles;
    std::uint32_t trackVersion = 1;
    std::vector<std::vector<TrackV1>> trackFiles;
};

// Version 0 ends after the track count, at 4 + 4 + 3 * 8 = 32 bytes; version 1 adds the six floats
// of the box and has 56.
inline QByteArray InfoV1File(std::uint32_t version, std::uint32_t snapshots, double t0, double timeStep,
                             std::uint64_t tracks, const std::vector<float>& box)
{
    Bytes bytes;
    bytes.u32(version).u32(snapshots).f64(t0).f64(timeStep).u64(tracks);
    if (version != 0)
        for (const float corner : box)
            bytes.f32(corner);
    return bytes;
}

inline QByteArray SnapshotV1Bytes(const SnapshotV1& snapshot)
{
    Bytes bytes;
    bytes.u32(std::uint32_t(snapshot.particles.size())).u32(snapshot.index).f64(snapshot.time);
    for (const ParticleV1& p : snapshot.particles)
        bytes.u64(p.track).f32(p.x).f32(p.y).f32(p.z).f32(p.intensity);
    return bytes;
}

// Version 1 records take 40 bytes; version 0 records carry 8 unused bytes after the track index.
inline QByteArray TrackV1Bytes(const TrackV1& track, std::uint64_t trackIndex, std::uint32_t version)
{
    Bytes bytes;
    bytes.u32(track.firstSnapshot).u64(trackIndex);
    // The filler is not zero, so a reader that applied the version 1 layout to this record would
    // take a huge particle count from it.
    if (version == 0)
        bytes.u64(0xDEADBEEFDEADBEEFull);
    bytes.u32(std::uint32_t(track.particles.size()));
    for (const float value : track.range)
        bytes.f32(value);
    for (const std::uint32_t index : track.particles)
        bytes.u32(index);
    return bytes;
}

inline std::map<QString, QByteArray> FilesV1(const SetV1& set)
{
    std::map<QString, QByteArray> files;
    // The headers hold totals over all files, so the lists are counted before the first byte is
    // written.
    std::uint32_t snapshotCount = 0;
    for (const auto& list : set.snapshotFiles)
        snapshotCount += std::uint32_t(list.size());
    std::uint64_t trackCount = 0;
    for (const auto& list : set.trackFiles)
        trackCount += list.size();
    files[QStringLiteral("info.bin")] =
        InfoV1File(set.infoVersion, snapshotCount, set.t0, set.timeStep, trackCount, set.box);
    // Runs at least once, so a set without lists still gets snapshots.bin with its header.
    // Continuation files start straight with a record, which matters for offsets into them.
    for (std::size_t n = 0; n < std::max<std::size_t>(1, set.snapshotFiles.size()); ++n) {
        Bytes bytes;
        if (n == 0)
            bytes.raw(SnapshotHeader(snapshotCount, 0, 16, 24));
        if (n < set.snapshotFiles.size())
            for (const SnapshotV1& snapshot : set.snapshotFiles[n])
                bytes.raw(SnapshotV1Bytes(snapshot));
        files[n == 0 ? QStringLiteral("snapshots.bin") : QStringLiteral("snapshots_%1.bin").arg(n)] = bytes;
    }
    // Not reset between files: the index in a record is its place in the whole reading order, the
    // number by which particles name their track.
    std::uint64_t trackIndex = 0;
    for (std::size_t n = 0; n < std::max<std::size_t>(1, set.trackFiles.size()); ++n) {
        Bytes bytes;
        if (n == 0)
            bytes.raw(TrackHeader(trackCount, set.trackVersion, set.trackVersion == 0 ? 48 : 40));
        if (n < set.trackFiles.size())
            for (const TrackV1& track : set.trackFiles[n])
                bytes.raw(TrackV1Bytes(track, trackIndex++, set.trackVersion));
        files[n == 0 ? QStringLiteral("tracks.bin") : QStringLiteral("tracks_%1.bin").arg(n)] = bytes;
    }
    files[QStringLiteral("scales.xml")] = ScalesFile({});
    files[QStringLiteral("attributes.attr")] =
        SideStreamFixtures::AttrFile({{{SideStreamFixtures::AttrText, "Operator", "Ada"}}});
    return files;
}

// Three snapshots over two snapshot files out of index order, the middle one empty; track 0
// holds the particle of snapshot 0, track 1 the second particle of snapshot 2.
inline SetV1 SmallSetV1()
{
    SetV1 set;
    // The lists give a snapshots.bin of 16 + 16 + 2 * 24 = 80 bytes and a snapshots_1.bin of 16 +
    // 16 + 24 = 56. Tests cut and patch these files at fixed places, so an added particle or
    // another order would shift what they hit.
    set.snapshotFiles = {
        {{2, 1.0, {{None64, 7, 8, 9, 70}, {1, 5, 6, 7, 50}}}},
        {{1, 0.75, {}}, {0, 0.5, {{0, 1, 2, 3, 10}}}},
    };
    set.trackFiles = {{{0, {0}, {1, 1, 2, 2, 3, 3}}, {2, {1}, {5, 5, 6, 6, 7, 7}}}};
    return set;
}

// ---- Input of the fuzz target: one byte of flags (bit 0: load on demand), then files of the
// folder, each a byte naming it (an index into FuzzFileNames), its u32 length and its bytes.

inline const std::vector<QString>& FuzzFileNames()
{
    // The position of a name is the byte stored in an input, so a name inserted in the middle
    // would change what existing inputs mean; new names belong at the end.
    static const std::vector<QString> names = {
        QStringLiteral("info.bin"),
        QStringLiteral("snapshots.bin"),
        QStringLiteral("snapshotpositions.bin"),
        QStringLiteral("tracks.bin"),
        QStringLiteral("scales.xml"),
        QStringLiteral("shapes.bin"),
        QStringLiteral("attributes.attr"),
        QStringLiteral("attributesblocks.attr"),
        QStringLiteral("scalars_0.bin"),
        QStringLiteral("scalars_1.bin"),
        QStringLiteral("snapshots_1.bin"),
        QStringLiteral("scalars_0_1.bin"),
        QStringLiteral("scalars_1_1.bin"),
        QStringLiteral("shapes_1.bin"),
        QStringLiteral("snapshots_2.bin"),
        QStringLiteral("scalars_0_2.bin"),
        QStringLiteral("scalars_1_2.bin"),
        QStringLiteral("shapes_2.bin"),
    };
    return names;
}

// The files of a set of the older form, by the byte that names them.
inline const std::vector<QString>& FuzzFileNamesV1()
{
    // The numbering differs from the table above: byte 2 means snapshots_1.bin here and
    // snapshotpositions.bin there, so an input must be packed and read with the same table.
    static const std::vector<QString> names = {
        QStringLiteral("info.bin"),        QStringLiteral("snapshots.bin"),   QStringLiteral("snapshots_1.bin"),
        QStringLiteral("snapshots_2.bin"), QStringLiteral("tracks.bin"),      QStringLiteral("tracks_1.bin"),
        QStringLiteral("tracks_2.bin"),    QStringLiteral("scales.xml"),      QStringLiteral("attributes.attr"),
    };
    return names;
}

// Entries follow the sorted order of the map, not the table. A file whose name the table lacks is
// dropped without notice: tracks_1.bin would vanish with the default names, so older sets need
// FuzzFileNamesV1.
inline QByteArray FuzzInput(bool onDemand, const std::map<QString, QByteArray>& files,
                            const std::vector<QString>& names = FuzzFileNames())
{
    Bytes input;
    input.raw(QByteArray(1, onDemand ? '\x01' : '\x00'));
    for (const auto& [name, bytes] : files) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                input.raw(QByteArray(1, char(i))).u32(std::uint32_t(bytes.size())).raw(bytes);
    }
    return input;
}

} // namespace ParticleSetFixtures
