#pragma once

// Every record of the files of a particle-field set, current and older form, with its byte
// layout: little-endian, packed, encoded and decoded field by field so that no compiler padding
// or host byte order reaches a file. The particle record of the current form is the only record
// that goes to disk straight from memory; its layout is asserted against DataObjects::Particle.

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace SetApi::Private::ParticleFiles {

// Info file, current form.
struct InfoV2
{
    static constexpr std::size_t Size = 112;
    static constexpr std::uint32_t CurrentVersion = 2;

    std::uint32_t version = CurrentVersion;
    std::uint32_t snapshotsPerBlock = 0;
    std::uint32_t blockCount = 0;
    std::uint32_t scalarCount = 0;
    // Minimum corner x, y, z, then maximum corner x, y, z.
    std::array<double, 6> measurementVolume{};
    std::array<double, 6> calibrationVolume{};

    void encode(char* out) const;
    static InfoV2 decode(const char* in);
};

// Info file, older form. Version 0 records are read only as far as the track count.
struct InfoV1
{
    static constexpr std::size_t Size = 56;
    static constexpr std::size_t SizeVersion0 = 32;

    std::uint32_t version = 1;
    std::uint32_t snapshotCount = 0;
    double t0 = 0.0;
    double timeStep = 0.0;
    std::uint64_t trackCount = 0;
    // Minimum corner x, y, z, then maximum corner x, y, z.
    std::array<float, 6> volume{};

    void encode(char* out) const;
    // Reads the box only from a version other than 0.
    static InfoV1 decode(const char* in);
};

// Header of the first snapshot data file of either form.
struct SnapshotFileHeader
{
    static constexpr std::size_t Size = 16;

    std::uint32_t version = 0xFFFFFFFFu;
    std::uint32_t snapshotCount = 0;
    std::uint32_t snapshotInfoSize = 0;
    std::uint32_t particleSize = 0;

    void encode(char* out) const;
    static SnapshotFileHeader decode(const char* in);
};

// The record in front of each snapshot's particles, current form.
struct SnapshotInfoV2
{
    static constexpr std::size_t Size = 24;

    std::uint32_t particleCount = 0;
    std::uint32_t snapshotIndex = 0;
    std::int64_t seconds = 0;
    std::uint64_t picoseconds = 0;

    void encode(char* out) const;
    static SnapshotInfoV2 decode(const char* in);
};

// The record in front of each snapshot's particles, older form.
struct SnapshotInfoV1
{
    static constexpr std::size_t Size = 16;

    std::uint32_t particleCount = 0;
    std::uint32_t snapshotIndex = 0;
    double time = 0.0;

    void encode(char* out) const;
    static SnapshotInfoV1 decode(const char* in);
};

// One particle of the current form: DataObjects::Particle as it lies in memory.
struct ParticleRecord
{
    static constexpr std::size_t Size = 32;
};

// One particle of the older form.
struct ParticleV1
{
    static constexpr std::size_t Size = 24;

    std::uint64_t trackIndex = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float intensity = 0.0f;

    void encode(char* out) const;
    static ParticleV1 decode(const char* in);
};

// Where one snapshot of the current form lies: one record per snapshot in the position file.
struct SnapshotPosition
{
    static constexpr std::size_t Size = 49;

    std::uint8_t stored = 0;
    std::uint32_t fileNumber = 0;
    std::uint64_t snapshotOffset = 0;
    std::uint64_t scalarOffset = 0;
    std::uint64_t shapeOffset = 0;
    std::uint32_t particleCount = 0;
    std::int64_t seconds = 0;
    std::uint64_t picoseconds = 0;

    void encode(char* out) const;
    static SnapshotPosition decode(const char* in);
};

// Header of the track file of either form; the track count is unaligned, right after the version.
struct TrackFileHeader
{
    static constexpr std::size_t Size = 16;
    static constexpr std::uint32_t CurrentVersion = 2;
    static constexpr std::uint32_t CurrentRecordSize = 12;

    std::uint32_t version = 0xFFFFFFFFu;
    std::uint64_t trackCount = 0;
    std::uint32_t recordSize = 0;

    void encode(char* out) const;
    static TrackFileHeader decode(const char* in);
};

// One track of the current form: its first snapshot, its first particle there and its length.
struct TrackRecordV2
{
    static constexpr std::size_t Size = 12;

    std::uint32_t firstSnapshotIndex = 0;
    std::uint32_t firstParticleIndex = 0;
    std::uint32_t particleCount = 0;

    void encode(char* out) const;
    static TrackRecordV2 decode(const char* in);
};

// One track of the older form, followed on disk by its particle count of u32 particle indices.
// Version 0 records carry 8 unused bytes after the track index.
struct TrackRecordV1
{
    static constexpr std::size_t Size = 40;
    static constexpr std::size_t SizeVersion0 = 48;

    std::uint32_t firstSnapshotIndex = 0;
    std::uint64_t trackIndex = 0;
    std::uint32_t particleCount = 0;
    // x minimum, x maximum, y minimum, y maximum, z minimum, z maximum.
    std::array<float, 6> range{};

    void encode(char* out) const;
    static TrackRecordV1 decode(const char* in);
    static TrackRecordV1 decodeVersion0(const char* in);
};

// The bytes of a record as the files hold it.
template <class Record>
QByteArray Encoded(const Record& record)
{
    QByteArray bytes(static_cast<qsizetype>(Record::Size), Qt::Uninitialized);
    record.encode(bytes.data());
    return bytes;
}

} // namespace SetApi::Private::ParticleFiles
