/*
 * Turns the set's file records into bytes and back, field by field with the low byte first, so
 * that struct padding never reaches a file. An encode chains its fields through Out and the
 * matching decode chains them through In; each step moves the pointer on by the size of the value,
 * so the order of the chain is the file layout and both must name the fields in the same order.
 * The caller must provide as many bytes as the record form takes. Particles of the current form
 * are copied as memory instead, which the first assertions make possible.
 */
#include "Cohort/ParticleFieldSetLayout.h"

#include "Tessera/Particle.h"

#include <bit>
#include <type_traits>

namespace SetApi::Private::ParticleFiles {

// Particles go to disk and come back in one block per snapshot, straight from the field's array.
static_assert(std::endian::native == std::endian::little, "particle records are written as they lie in memory");
// A snapshot's particles are one array in memory and in the file, so padding or a new member in
// Particle would shift every record after the first.
static_assert(sizeof(DataObjects::Particle) == ParticleRecord::Size);
static_assert(std::is_trivially_copyable_v<DataObjects::Particle>);

// The record sizes follow from their fields.
static_assert(InfoV2::Size == 4 * 4 + 12 * 8);
// Version 0 ends before the volume: 32 bytes against 56.
static_assert(InfoV1::Size == 4 + 4 + 8 + 8 + 8 + 6 * 4 && InfoV1::SizeVersion0 == 4 + 4 + 8 + 8 + 8);
static_assert(SnapshotFileHeader::Size == 4 * 4);
static_assert(SnapshotInfoV2::Size == 4 + 4 + 8 + 8);
static_assert(SnapshotInfoV1::Size == 4 + 4 + 8);
static_assert(ParticleV1::Size == 8 + 4 * 4);
// The fields are packed to 49 bytes: fileNumber starts at offset 1, snapshotOffset at 5 and
// picoseconds at 41.
static_assert(SnapshotPosition::Size == 1 + 4 + 3 * 8 + 4 + 8 + 8);
static_assert(TrackFileHeader::Size == 4 + 8 + 4);
static_assert(TrackRecordV2::Size == 3 * 4);
static_assert(TrackRecordV1::Size == 4 + 8 + 4 + 6 * 4 && TrackRecordV1::SizeVersion0 == TrackRecordV1::Size + 8);

namespace {

// Only sizes 1, 4 and 8 work; a 2-byte value would be paired with the 64-bit type and its bit_cast
// would not compile.
template <class T>
using UnsignedOf = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                      std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;

class Out
{
public:
    explicit Out(char* at) : m_at(at) {}
    template <class T>
        requires std::is_arithmetic_v<T>
    Out& operator<<(T value)
    {
        // The unsigned type of equal size keeps the bit pattern and widens with zeros: 1.0f
        // becomes 0x3F800000 and is written as 00 00 80 3F.
        std::uint64_t bits = std::bit_cast<UnsignedOf<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
            *m_at++ = static_cast<char>(bits & 0xFFu);
        return *this;
    }

private:
    char* m_at;
};

class In
{
public:
    explicit In(const char* at) : m_at(at) {}
    // The type of the destination decides how many bytes are taken, so changing a field's type
    // moves every field behind it.
    template <class T>
        requires std::is_arithmetic_v<T>
    In& operator>>(T& value)
    {
        std::uint64_t bits = 0;
        // The cast to unsigned char comes first because a negative char, such as 0xFF where char
        // is signed, would widen with ones and spoil the higher bytes.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_at[i])) << (8 * i);
        m_at += sizeof(T);
        value = std::bit_cast<T>(static_cast<UnsignedOf<T>>(bits));
        return *this;
    }

private:
    const char* m_at;
};

// Takes the stream as an lvalue, so a chain on a temporary Out must begin with a plain number,
// whose operator returns the reference needed here. Elements follow each other without a count.
template <class T, std::size_t N>
Out& operator<<(Out& out, const std::array<T, N>& values)
{
    for (const T& value : values)
        out << value;
    return out;
}

template <class T, std::size_t N>
In& operator>>(In& in, std::array<T, N>& values)
{
    for (T& value : values)
        in >> value;
    return in;
}

} // namespace

void InfoV2::encode(char* out) const
{
    Out(out) << version << snapshotsPerBlock << blockCount << scalarCount << measurementVolume << calibrationVolume;
}

InfoV2 InfoV2::decode(const char* in)
{
    InfoV2 info;
    In(in) >> info.version >> info.snapshotsPerBlock >> info.blockCount >> info.scalarCount >>
        info.measurementVolume >> info.calibrationVolume;
    return info;
}

// Writes the volume whatever the version says, so the buffer needs the full 56 bytes.
void InfoV1::encode(char* out) const
{
    Out(out) << version << snapshotCount << t0 << timeStep << trackCount << volume;
}

InfoV1 InfoV1::decode(const char* in)
{
    InfoV1 info;
    In reader(in);
    reader >> info.version >> info.snapshotCount >> info.t0 >> info.timeStep >> info.trackCount;
    // A version 0 record has no bytes for the volume, so reading it would run past the 32 bytes;
    // the volume then keeps the value it was constructed with.
    if (info.version != 0)
        reader >> info.volume;
    return info;
}

void SnapshotFileHeader::encode(char* out) const
{
    Out(out) << version << snapshotCount << snapshotInfoSize << particleSize;
}

SnapshotFileHeader SnapshotFileHeader::decode(const char* in)
{
    SnapshotFileHeader header;
    In(in) >> header.version >> header.snapshotCount >> header.snapshotInfoSize >> header.particleSize;
    return header;
}

void SnapshotInfoV2::encode(char* out) const
{
    Out(out) << particleCount << snapshotIndex << seconds << picoseconds;
}

SnapshotInfoV2 SnapshotInfoV2::decode(const char* in)
{
    SnapshotInfoV2 info;
    In(in) >> info.particleCount >> info.snapshotIndex >> info.seconds >> info.picoseconds;
    return info;
}

void SnapshotInfoV1::encode(char* out) const
{
    Out(out) << particleCount << snapshotIndex << time;
}

SnapshotInfoV1 SnapshotInfoV1::decode(const char* in)
{
    SnapshotInfoV1 info;
    In(in) >> info.particleCount >> info.snapshotIndex >> info.time;
    return info;
}

void ParticleV1::encode(char* out) const
{
    Out(out) << trackIndex << x << y << z << intensity;
}

ParticleV1 ParticleV1::decode(const char* in)
{
    ParticleV1 particle;
    In(in) >> particle.trackIndex >> particle.x >> particle.y >> particle.z >> particle.intensity;
    return particle;
}

void SnapshotPosition::encode(char* out) const
{
    Out(out) << stored << fileNumber << snapshotOffset << scalarOffset << shapeOffset << particleCount << seconds
             << picoseconds;
}

SnapshotPosition SnapshotPosition::decode(const char* in)
{
    SnapshotPosition position;
    In(in) >> position.stored >> position.fileNumber >> position.snapshotOffset >> position.scalarOffset >>
        position.shapeOffset >> position.particleCount >> position.seconds >> position.picoseconds;
    return position;
}

void TrackFileHeader::encode(char* out) const
{
    Out(out) << version << trackCount << recordSize;
}

TrackFileHeader TrackFileHeader::decode(const char* in)
{
    TrackFileHeader header;
    In(in) >> header.version >> header.trackCount >> header.recordSize;
    return header;
}

void TrackRecordV2::encode(char* out) const
{
    Out(out) << firstSnapshotIndex << firstParticleIndex << particleCount;
}

TrackRecordV2 TrackRecordV2::decode(const char* in)
{
    TrackRecordV2 record;
    In(in) >> record.firstSnapshotIndex >> record.firstParticleIndex >> record.particleCount;
    return record;
}

void TrackRecordV1::encode(char* out) const
{
    Out(out) << firstSnapshotIndex << trackIndex << particleCount << range;
}

TrackRecordV1 TrackRecordV1::decode(const char* in)
{
    TrackRecordV1 record;
    In(in) >> record.firstSnapshotIndex >> record.trackIndex >> record.particleCount >> record.range;
    return record;
}

// The 48-byte form has 8 more bytes between trackIndex, which ends at 12, and particleCount.
TrackRecordV1 TrackRecordV1::decodeVersion0(const char* in)
{
    TrackRecordV1 record;
    In(in) >> record.firstSnapshotIndex >> record.trackIndex;
    // A second reader starts at 20, passing over bytes 12 to 19; particleCount takes 20 to 23 and
    // the range 24 to 47.
    In(in + 20) >> record.particleCount >> record.range;
    return record;
}

} // namespace SetApi::Private::ParticleFiles
