// Particle-field sets of the older form: one snapshot per block, particles with a position and
// an intensity only, tracks stored as lists of particle indices. They are read into the current
// model, converted snapshot by snapshot, and can be written out again in the current form.

#include "Cohort/ParticleFieldSet.h"

#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/HeldFiles.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldManagerV1.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>

namespace SetApi {

namespace Files = Private::ParticleFiles;

namespace {

using DataObjects::ParticleField;
using DataObjects::ParticleSnapshot;

// One track of the older form: its particle in each snapshot from the first one on.
struct TrackV1
{
    // Entry k of particleIndices belongs to snapshot firstSnapshot + k, without gaps: a first
    // snapshot of 5 with three indices covers snapshots 5, 6 and 7.
    std::uint32_t firstSnapshot = 0;
    std::vector<std::uint32_t> particleIndices;
    // Needed only while loading, to derive the field's volume when the info record gives no usable
    // box.
    Math::BoundingBoxT<float> bounds;
};

// What converting a snapshot needs, fixed after loading; held by the loader of a field loaded
// on demand, so that the field may outlive the set object. A field loaded on demand reads the
// snapshot data files held open since the load.
struct SnapshotSourceV1
{
    QString path;
    // Indexed by snapshot index, whatever order the snapshots have in the files.
    std::vector<Files::SnapshotPosition> positions;
    // Kept in the order of the track files, because a particle's stored track index is used
    // directly as the place in this list.
    std::vector<TrackV1> tracks;
    // Whether the snapshot data files are held, or opened from the path.
    bool held = false;
    RTE::FileSystem::HeldFiles files;
};

QString fileSuffix(unsigned int number)
{
    return number == 0 ? QString() : QStringLiteral(" #%1").arg(number);
}

// The load walks and holds the files under the names of GetSnapshotsFileName, while a conversion
// asks for them under these names, so both have to yield the same names for a set.
QString snapshotsFileName(const QString& path, unsigned int fileNumber)
{
    if (fileNumber == 0)
        return path + QStringLiteral("/snapshots.bin");
    return path + QStringLiteral("/snapshots_%1.bin").arg(fileNumber);
}

// The clamp matters because the result is unsigned: a negative difference would turn into a huge
// number and let the size checks of the callers pass.
std::uint64_t remaining(const QFile& file)
{
    return static_cast<std::uint64_t>(std::max<qint64>(0, file.size() - file.pos()));
}

qint64 fileSize(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() ? info.size() : 0;
}

// A header that arrives short keeps the start values in the fields that did not arrive.
template <class Record>
Record readHeader(QFile& file)
{
    std::array<char, Record::Size> bytes;
    Record start;
    start.encode(bytes.data());
    // The byte count is not looked at here; the start values do the work. An empty file yields
    // version 0xFFFFFFFF, which the callers reject, and a snapshot header cut off after its
    // version keeps record sizes of 0, which fail the size checks.
    file.read(bytes.data(), Record::Size);
    return Record::decode(bytes.data());
}

// Builds the little-endian value from its highest byte down, so the bytes 1, 2, 0, 0 give 2 * 256
// + 1 = 513. The cast to unsigned char keeps bytes from 0x80 upward from being sign-extended over
// the bits already collected.
std::uint32_t u32At(const char* bytes)
{
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b)
        value = value << 8 | static_cast<unsigned char>(bytes[b]);
    return value;
}

// The offset is that of the info record, not of the first particle; convertSnapshotV1 reads the
// record again from there. Scalar and shape offsets keep their start value of 0, since the older
// form stores neither.
Files::SnapshotPosition positionOf(const Files::SnapshotInfoV1& info, unsigned int fileNumber, std::uint64_t offset)
{
    Files::SnapshotPosition position;
    position.stored = 1;
    position.fileNumber = fileNumber;
    position.snapshotOffset = offset;
    position.particleCount = info.particleCount;
    // Whole seconds toward zero and the fraction in picoseconds; times that fit neither are kept as 0.
    if (std::isfinite(info.time) && std::fabs(info.time) < 9.0e18) {
        // The limit of 9.0e18 lies below 2^63, about 9.22e18, so this conversion can't overflow,
        // which would be undefined for a double.
        position.seconds = static_cast<std::int64_t>(info.time);
        // A time of 2.25 gives 2 whole seconds and 0.25 * 1.0e12 = 250000000000 picoseconds.
        const double fraction = (info.time - static_cast<double>(position.seconds)) * 1.0e12;
        position.picoseconds = fraction > 0.0 ? static_cast<std::uint64_t>(fraction) : 0;
    }
    return position;
}

// Reads the tracks of every track file; each track must lie within the field's snapshots.
std::vector<TrackV1> readTracksV1(const std::function<QString(unsigned int)>& fileName, unsigned int snapshotCount,
                                  const RTE::I_ActivityControl& control)
{
    QFile file(fileName(0));
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Missing tracks file"));
    const Files::TrackFileHeader header = readHeader<Files::TrackFileHeader>(file);
    // Versions 0 and 1 are accepted. They differ in the length of a track record, 48 bytes against
    // 40, and the size named in the header must agree with the version before a record is decoded.
    RTE_VERIFY(header.version <= 1, QStringLiteral("Invalid version of tracks file"));
    const std::size_t recordSize = header.version == 1 ? Files::TrackRecordV1::Size : Files::TrackRecordV1::SizeVersion0;
    RTE_VERIFY(header.recordSize == recordSize, QStringLiteral("Invalid size of particle track info"));

    std::vector<TrackV1> tracks;
    // Every track takes one record: no more than the first file can hold are reserved up front.
    tracks.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(header.trackCount, remaining(file) / recordSize)));
    unsigned int fileNumber = 0;
    // Sized for the longer version 0 record, so that one buffer serves both versions.
    std::array<char, Files::TrackRecordV1::SizeVersion0> bytes{};
    const auto readRecord = [&]() {
        return file.read(bytes.data(), static_cast<qint64>(recordSize)) == static_cast<qint64>(recordSize);
    };
    for (std::uint64_t t = 0; t < header.trackCount && !control.isCanceled(); ++t) {
        // A record that can't be read in full means that this file is used up, and the track is
        // looked for at the start of the next one. Only file 0 has a header. The next file must
        // deliver a record at once, so a track count too large for the files ends in an exception
        // and not in an endless loop.
        if (!readRecord()) {
            file.close();
            ++fileNumber;
            file.setFileName(fileName(fileNumber));
            RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Missing tracks file %1").arg(fileNumber));
            RTE_VERIFY(readRecord(), QStringLiteral("Corrupt tracks file") + fileSuffix(fileNumber));
        }
        const Files::TrackRecordV1 record = header.version == 1 ? Files::TrackRecordV1::decode(bytes.data())
                                                                : Files::TrackRecordV1::decodeVersion0(bytes.data());
        // Computed in 64 bits, as a count of 0x40000000 times 4 would wrap to 0 in 32 bits. The
        // check against the rest of the file comes before the list is read or resized, so a
        // corrupt count can't ask for a huge allocation. It also means that a track's list never
        // continues in the next file.
        const std::uint64_t listBytes = std::uint64_t(record.particleCount) * 4;
        RTE_VERIFY(listBytes <= remaining(file), QStringLiteral("Corrupt tracks file") + fileSuffix(fileNumber) +
                                                     QStringLiteral(" (index list of track %1 cut short)").arg(t));
        // The sum is formed in 64 bits as well. With 10 snapshots, a track from snapshot 7 with 3
        // particles ends exactly at 10 and passes; with 4 particles it reaches 11 and is refused.
        RTE_VERIFY(std::uint64_t(record.firstSnapshotIndex) + record.particleCount <= snapshotCount,
                   QStringLiteral("Corrupt tracks file") + fileSuffix(fileNumber) +
                       QStringLiteral(" (track %1 runs past the last snapshot)").arg(t));
        TrackV1 track;
        track.firstSnapshot = record.firstSnapshotIndex;
        const QByteArray list = file.read(static_cast<qint64>(listBytes));
        track.particleIndices.resize(record.particleCount);
        for (std::uint32_t k = 0; k < record.particleCount; ++k)
            track.particleIndices[k] = u32At(list.constData() + std::size_t(k) * 4);
        const std::array<float, 6>& r = record.range;
        // The track record alternates minimum and maximum axis by axis, so the minimum corner is
        // at places 0, 2, 4 and the maximum corner at 1, 3, 5. The box of the info record is
        // ordered differently, with one whole corner after the other.
        track.bounds = Math::BoundingBoxT<float>(Math::Point3T<float>(r[0], r[2], r[4]),
                                                 Math::Point3T<float>(r[1], r[3], r[5]));
        tracks.push_back(std::move(track));
    }
    // A canceled read gives back no tracks at all, so that a partial list can't be taken for the
    // full one.
    if (control.isCanceled())
        tracks.clear();
    return tracks;
}

// Reads one snapshot of the older form into the current model, with the links of its tracks.
void convertSnapshotV1(const SnapshotSourceV1& source, ParticleSnapshot& snapshot, unsigned int index)
{
    RTE_VERIFY(index < source.positions.size(), QStringLiteral("Invalid snapshot index"));
    const Files::SnapshotPosition& position = source.positions[index];
    const QString suffix = fileSuffix(index);
    // Held until the end of the conversion, so that opening, seeking and reading by two threads on
    // the same source can't interleave.
    const std::lock_guard<std::mutex> turn(source.files.turn());
    QFile file(snapshotsFileName(source.path, position.fileNumber));
    RTE_VERIFY(source.held ? source.files.view(file.fileName(), file, QIODevice::ReadOnly)
                           : RTE::FileSystem::OpenToRead(file),
               QStringLiteral("Can't open snapshot file #%1").arg(position.fileNumber));
    std::array<char, Files::SnapshotInfoV1::Size> infoBytes;
    // The offset is compared as an unsigned value before it is cast to the signed type that seek
    // takes. The info record is read afresh here, and its particle count, not the one in the
    // position table, decides how much follows.
    RTE_VERIFY(position.snapshotOffset <= static_cast<std::uint64_t>(file.size()) &&
                   file.seek(static_cast<qint64>(position.snapshotOffset)) &&
                   file.read(infoBytes.data(), qint64(infoBytes.size())) == qint64(infoBytes.size()),
               QStringLiteral("Corrupt snapshot file") + suffix);
    const Files::SnapshotInfoV1 info = Files::SnapshotInfoV1::decode(infoBytes.data());
    // Needs 64 bits: 200 million particles of 24 bytes are 4.8e9 bytes, more than 32 bits can
    // hold.
    const std::uint64_t required = std::uint64_t(info.particleCount) * Files::ParticleV1::Size;
    const std::uint64_t available = remaining(file);
    if (required > available)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Corrupt snapshot file") + suffix +
                                               QStringLiteral(" (%1 bytes read but required %2 bytes)")
                                                   .arg(available)
                                                   .arg(required));
    const QByteArray data = file.read(static_cast<qint64>(required));
    // The check before the read goes by the file size alone; this one catches a read that still
    // delivers less, before decoding would run past the end of the data.
    RTE_VERIFY(static_cast<std::uint64_t>(data.size()) == required,
               QStringLiteral("Corrupt snapshot file") + suffix +
                   QStringLiteral(" (%1 bytes read but required %2 bytes)").arg(data.size()).arg(required));

    // Cleared only once all bytes have arrived, so a failure up to here leaves the snapshot's
    // former content in place. A failure in the loop below leaves the particles added before it.
    snapshot.clear();
    for (std::uint32_t p = 0; p < info.particleCount; ++p) {
        const Files::ParticleV1 stored =
            Files::ParticleV1::decode(data.constData() + std::size_t(p) * Files::ParticleV1::Size);
        DataObjects::Particle particle(stored.x, stored.y, stored.z, stored.intensity);
        // A track index beyond the list is no error: such a particle is added without links and
        // without a track id.
        if (stored.trackIndex < source.tracks.size()) {
            const TrackV1& track = source.tracks[static_cast<std::size_t>(stored.trackIndex)];
            // The place of this snapshot within the track. For a track starting at snapshot 5,
            // snapshot 6 gives k = 1, so the previous particle is entry 0 and the next one entry
            // 2. If the track starts later than this snapshot the unsigned difference wraps, which
            // is why the check below also compares the index itself. The first and last particle
            // of a track get no link on their open side.
            const std::uint64_t k = std::uint64_t(index) - track.firstSnapshot;
            // A particle may only name a track that crosses its snapshot.
            RTE_VERIFY(index >= track.firstSnapshot && k < track.particleIndices.size(),
                       QStringLiteral("Corrupt snapshot file") + suffix +
                           QStringLiteral(" (particle %1 names track %2, which does not cross the snapshot)")
                               .arg(p)
                               .arg(stored.trackIndex));
            if (k > 0)
                particle.SetPreviousParticleIndex(track.particleIndices[static_cast<std::size_t>(k - 1)]);
            if (k + 1 < track.particleIndices.size())
                particle.SetNextParticleIndex(track.particleIndices[static_cast<std::size_t>(k + 1)]);
            // The same number under which LoadParticleFieldV1 enters the track into the field, so
            // id and track table match.
            particle.SetTrackId(stored.trackIndex);
        }
        snapshot.AddParticle(particle, {}, nullptr);
    }
}

// The writer's counterpart to GetTracksFileName, which the load uses; the names have to agree for
// a stored set to be found again.
QString tracksFileName(const QString& path, unsigned int fileNumber)
{
    if (fileNumber == 0)
        return path + QStringLiteral("/tracks.bin");
    return path + QStringLiteral("/tracks_%1.bin").arg(fileNumber);
}

void writeBytes(QFile& file, const QByteArray& bytes, const QString& failure)
{
    // A write that takes fewer bytes than given counts as a failure, just like one that reports an
    // error.
    RTE_VERIFY(file.isOpen() && file.write(bytes) == bytes.size(), failure);
}


// Opens the next file of a series; the file of number 0 carries the header.
void startFile(QFile& file, const QString& name)
{
    // One QFile object serves the whole series, and it must be closed before it can take another
    // name.
    file.close();
    file.setFileName(name);
    RTE_VERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("Can't create ") + name);
}

void writeSnapshotsV1(const QString& path, const DataObjects::ParticleFieldManagerV1& field,
                      std::uint64_t maximumFileSize)
{
    const QString failure = QStringLiteral("Can't write snapshot data, e.g. no space left on device");
    QFile file;
    startFile(file, snapshotsFileName(path, 0));
    Files::SnapshotFileHeader header;
    // ReadSnapshotsV1 accepts no version but 0 here, although the info and track files are written
    // as version 1. The snapshot count covers the whole series, as later files carry no header.
    header.version = 0;
    header.snapshotCount = field.SnapshotCount();
    header.snapshotInfoSize = Files::SnapshotInfoV1::Size;
    header.particleSize = Files::ParticleV1::Size;
    writeBytes(file, Files::Encoded(header), failure);
    unsigned int fileNumber = 0;
    unsigned int inFile = 0;
    for (unsigned int j = 0; j < field.SnapshotCount(); ++j) {
        const DataObjects::ParticleSnapshotV1& snapshot = field.GetSnapshot(j);
        const auto n = static_cast<std::uint32_t>(snapshot.GetParticleCount());
        const std::uint64_t bytes = std::uint64_t(n) * Files::ParticleV1::Size;
        // A limit of 0 means no splitting. With a limit of 1000 bytes and 900 already in the file,
        // a snapshot of 5 particles, 120 bytes, starts a new file. The first snapshot of a file is
        // written whatever its size; otherwise one larger than the limit would be pushed from file
        // to file. A snapshot is never divided between files.
        if (maximumFileSize != 0 && inFile != 0 && maximumFileSize < bytes + static_cast<std::uint64_t>(file.size())) {
            startFile(file, snapshotsFileName(path, ++fileNumber));
            inFile = 0;
        }
        Files::SnapshotInfoV1 info;
        info.particleCount = n;
        // The snapshot's own index is stored, not the loop counter. The reader places snapshots by
        // this value, so the indices must be unique and below the snapshot count, or the set can't
        // be loaded.
        info.snapshotIndex = snapshot.GetSnapshotIndex();
        info.time = snapshot.GetTimeSeconds();
        // The record and its particles go out in a single write. The buffer is sized from
        // GetParticleCount and left uninitialized, so GetParticles has to deliver exactly that
        // many entries.
        QByteArray data(static_cast<qsizetype>(Files::SnapshotInfoV1::Size + bytes), Qt::Uninitialized);
        info.encode(data.data());
        char* out = data.data() + Files::SnapshotInfoV1::Size;
        for (const DataObjects::ParticleV1& particle : snapshot.GetParticles()) {
            Files::ParticleV1 record;
            record.trackIndex = particle.GetTrackIndex();
            record.x = particle.GetX();
            record.y = particle.GetY();
            record.z = particle.GetZ();
            record.intensity = particle.GetIntensity();
            record.encode(out);
            out += Files::ParticleV1::Size;
        }
        writeBytes(file, data, failure);
        ++inFile;
    }
    // Data may still sit in the file's buffer, and a full disk may show only now. Without the
    // explicit flush that failure would pass unreported when the file object is destroyed.
    RTE_VERIFY(file.flush(), failure);
}

void writeTracksV1(const QString& path, const DataObjects::ParticleFieldManagerV1& field,
                   std::uint64_t maximumFileSize)
{
    const QString failure = QStringLiteral("Can't write track data, e.g. no space left on device");
    QFile file;
    startFile(file, tracksFileName(path, 0));
    Files::TrackFileHeader header;
    // The version tells readTracksV1 to expect 40-byte records without the 8 unused bytes of
    // version 0.
    header.version = 1;
    header.trackCount = field.TrackCount();
    header.recordSize = Files::TrackRecordV1::Size;
    writeBytes(file, Files::Encoded(header), failure);
    unsigned int fileNumber = 0;
    unsigned int inFile = 0;
    for (std::uint64_t j = 0; j < field.TrackCount(); ++j) {
        const DataObjects::ParticleTrackV1& track = field.GetTrack(j);
        const std::uint32_t n = track.GetNumberOfParticles();
        // The same splitting rule as for snapshots, with 4 bytes for each particle index. A record
        // and its index list always stay in one file, because the reader looks for the list only
        // in the rest of the file that held the record.
        if (maximumFileSize != 0 && inFile != 0 &&
            maximumFileSize < std::uint64_t(n) * 4 + static_cast<std::uint64_t>(file.size())) {
            startFile(file, tracksFileName(path, ++fileNumber));
            inFile = 0;
        }
        Files::TrackRecordV1 record;
        record.firstSnapshotIndex = track.GetFirstSnapshotIndex();
        record.trackIndex = track.GetTrackIndex();
        record.particleCount = n;
        const Math::Point3T<float>& min = track.GetBounds().GetMin();
        const Math::Point3T<float>& max = track.GetBounds().GetMax();
        // Sorting each pair puts the lower value first even when the corners of the bounds are
        // swapped.
        record.range = {std::min(min.x, max.x), std::max(min.x, max.x), std::min(min.y, max.y),
                        std::max(min.y, max.y), std::min(min.z, max.z), std::max(min.z, max.z)};
        QByteArray data(static_cast<qsizetype>(Files::TrackRecordV1::Size + std::size_t(n) * 4), Qt::Uninitialized);
        record.encode(data.data());
        char* out = data.data() + Files::TrackRecordV1::Size;
        for (const std::uint32_t index : track.GetListOfPositionsInSnapshots()) {
            // Lowest byte first, the order u32At expects: 513 becomes 1, 2, 0, 0.
            for (int b = 0; b < 4; ++b)
                *out++ = char(index >> (8 * b) & 0xFF);
        }
        writeBytes(file, data, failure);
        ++inFile;
    }
    RTE_VERIFY(file.flush(), failure);
}

// Makes the path absolute and removes "." and ".." parts, so that different spellings of one path
// compare equal.
QString setKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

Private::ParticleFiles::InfoV1 C_ParticleFieldSet::ReadInfoV1() const
{
    QFile file(GetInfoFileName());
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file),
               QStringLiteral("Could not open particle set information file of ") + m_path);
    std::array<char, Files::InfoV1::Size> bytes{};
    const qint64 read = file.read(bytes.data(), bytes.size());
    // The length needed depends on the version, which is known only after decoding. So 32 bytes,
    // enough for version 0, are required first, and the full 56 after a version of 1 has been
    // found. A file of 40 bytes passes as version 0 and fails as version 1.
    if (read < qint64(Files::InfoV1::SizeVersion0))
        RTE_THROW(RTE::Exception, QStringLiteral("Corrupt info file"));
    const Files::InfoV1 info = Files::InfoV1::decode(bytes.data());
    RTE_VERIFY(info.version <= 1, QStringLiteral("Invalid version of info file"));
    if (info.version == 1 && read < qint64(Files::InfoV1::Size))
        RTE_THROW(RTE::Exception, QStringLiteral("Corrupt info file"));
    return info;
}

// Reads the info record, then snapshot positions, tracks, scales and attributes, and only then
// deals with particles: either a loader is installed that converts snapshots on demand, or they
// are converted at once. A canceled load returns a field without snapshots, never a half-filled
// one.
std::shared_ptr<DataObjects::ParticleField> C_ParticleFieldSet::LoadParticleFieldV1(
    const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback)
{
    const Files::InfoV1 info = ReadInfoV1();
    // Each snapshot takes at least its info record in the snapshot files.
    std::uint64_t snapshotBytes = static_cast<std::uint64_t>(std::max<qint64>(0, fileSize(GetSnapshotsFileName(0)) -
                                                                                    qint64(Files::SnapshotFileHeader::Size)));
    // Files from number 1 on have no header, so their whole size counts. The numbering ends at the
    // first gap.
    for (unsigned int n = 1; QFileInfo::exists(GetSnapshotsFileName(n)); ++n)
        snapshotBytes += static_cast<std::uint64_t>(fileSize(GetSnapshotsFileName(n)));
    // Bounds the count before the field and the position table are allocated by it. A single file
    // of 64 bytes has 48 after its header and so can hold at most 3 info records of 16 bytes.
    RTE_VERIFY(info.snapshotCount <= snapshotBytes / Files::SnapshotInfoV1::Size,
               QStringLiteral("Missing snapshots: the snapshot files can't hold %1 snapshots").arg(info.snapshotCount));
    m_rawSnapshotCount = info.snapshotCount;
    if (control.isCanceled())
        return std::make_shared<ParticleField>(0, 1, 0);

    auto field = std::make_shared<ParticleField>(info.snapshotCount, 1, info.timeStep, 0.0, info.t0, 0);
    auto source = std::make_shared<SnapshotSourceV1>();
    source->path = m_path;
    // Each step runs also after an earlier one failed; the last failure is passed on.
    std::exception_ptr failure;
    try {
        source->positions = ReadSnapshotsV1(info.snapshotCount, control, feedback);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        source->tracks = readTracksV1([this](unsigned int n) { return GetTracksFileName(n); }, info.snapshotCount,
                                      control);
        Math::BoundingBoxT<float> box(Math::Point3T<float>(info.volume[0], info.volume[1], info.volume[2]),
                                      Math::Point3T<float>(info.volume[3], info.volume[4], info.volume[5]));
        // The condition is written as a negated "in order" test, so that a NaN in the box, for
        // which every comparison is false, also leads to the box being derived from the tracks.
        if (info.version == 0 || !(info.volume[0] <= info.volume[3] && info.volume[1] <= info.volume[4] &&
                                   info.volume[2] <= info.volume[5])) {
            // Starts with the minimum corner at the largest values and the maximum corner at the
            // lowest, so the first track with bounds replaces all six.
            std::array<float, 6> corners{std::numeric_limits<float>::max(),    std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::max(),    -std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
            for (const TrackV1& track : source->tracks) {
                if (track.bounds.IsEmpty())
                    continue;
                const Math::Point3T<float>& min = track.bounds.GetMin();
                const Math::Point3T<float>& max = track.bounds.GetMax();
                corners = {std::min(corners[0], min.x), std::min(corners[1], min.y), std::min(corners[2], min.z),
                           std::max(corners[3], max.x), std::max(corners[4], max.y), std::max(corners[5], max.z)};
            }
            // Comparing x is enough, since a track with bounds updates all axes together. If none
            // had bounds the start values are still inverted and the box stays empty.
            box = corners[0] <= corners[3] ? Math::BoundingBoxT<float>(
                                                 Math::Point3T<float>(corners[0], corners[1], corners[2]),
                                                 Math::Point3T<float>(corners[3], corners[4], corners[5]))
                                           : Math::BoundingBoxT<float>();
        }
        // The older form stores one box only, which serves as both measurement and calibration
        // volume. With an empty box the field keeps the volumes it was constructed with.
        if (!box.IsEmpty()) {
            const Math::BoundingBoxT<double> bounds(
                Math::Point3T<double>(box.GetMin().x, box.GetMin().y, box.GetMin().z),
                Math::Point3T<double>(box.GetMax().x, box.GetMax().y, box.GetMax().z));
            field->SetMeasurementVolumeBounds(bounds);
            field->SetCalibrationVolumeBounds(bounds);
        }
        if (!source->tracks.empty())
            field->SetTrack(source->tracks.size() - 1, 0, {});
        for (std::size_t t = 0; t < source->tracks.size() && !control.isCanceled(); ++t)
            field->SetTrack(t, source->tracks[t].firstSnapshot, source->tracks[t].particleIndices);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        const Scales scales = ReadScales(0);
        field->SetScaleX(scales.x);
        field->SetScaleY(scales.y);
        field->SetScaleZ(scales.z);
        field->SetScaleI(scales.i);
        ReadAttributes(field->Attributes(), 0);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the check for cancellation, so a failure is reported even if the load was
    // canceled as well.
    if (failure)
        std::rethrow_exception(failure);
    // After a cancellation the positions and tracks may be incomplete, so they must not be used
    // below this point.
    if (control.isCanceled())
        return std::make_shared<ParticleField>(0, 1, 0);

    if (DataObjects::ParticleFieldMemoryManager::IsMemoryManagerActive()) {
        source->held = true;
        bool more = true;
        // Holds files until the first number from 1 on that can't be held. With two files present,
        // numbers 0 and 1 succeed and number 2 ends the loop.
        for (unsigned int n = 0; more; ++n)
            more = source->files.hold(GetSnapshotsFileName(n)) || n == 0;
        // The position table already has the particle counts, so the field can be given them
        // without converting a snapshot.
        std::vector<unsigned int> counts(source->positions.size());
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] = source->positions[i].particleCount;
        std::shared_ptr<const SnapshotSourceV1> shared = source;
        field->GetParticleFieldMemory().SetSnapshotLoader(
            [shared](ParticleSnapshot& snapshot, unsigned int index, const std::vector<bool>&, bool) {
                // The loader's last two arguments are ignored: a snapshot of the older form is
                // converted as a whole.
                convertSnapshotV1(*shared, snapshot, index);
            },
            counts);
    } else {
        // Here the files are not held; each conversion opens its file from the path. The field has
        // one snapshot per block, so the snapshot index is the block index and the index within
        // the block is 0.
        for (unsigned int i = 0; i < source->positions.size() && !control.isCanceled(); ++i)
            convertSnapshotV1(*source, field->GetDirectSnapshotAccess(i, 0), i);
        if (control.isCanceled())
            return std::make_shared<ParticleField>(0, 1, 0);
    }
    return field;
}

// Builds the position table by reading the info records only and seeking past the particles. The
// table is filled by snapshot index, so the files may hold the snapshots in any order. On
// cancellation it is returned partly filled, and the caller has to check for that.
std::vector<C_ParticleFieldSet::SnapshotPosition> C_ParticleFieldSet::ReadSnapshotsV1(
    unsigned int snapshotCount, const RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback) const
{
    QFile file(GetSnapshotsFileName(0));
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Missing snapshots file"));
    const Files::SnapshotFileHeader header = readHeader<Files::SnapshotFileHeader>(file);
    RTE_VERIFY(header.version == 0, QStringLiteral("Invalid version of snapshot file"));
    RTE_VERIFY(header.snapshotInfoSize == Files::SnapshotInfoV1::Size,
               QStringLiteral("Invalid size of snapshot info data"));
    RTE_VERIFY(header.particleSize == Files::ParticleV1::Size, QStringLiteral("Invalid size of particle data"));
    // The count stands in the info file and in this header. They must agree, since the table is
    // sized by the one and the files were written for the other.
    RTE_VERIFY(header.snapshotCount == snapshotCount,
               QStringLiteral("Number of snapshots does not match created particle field"));

    // The caller made sure that the snapshot files can hold this many snapshot infos.
    std::vector<SnapshotPosition> positions(snapshotCount);
    std::uint64_t found = 0;
    // Expects the file to stand at its first info record: right after the header in file 0, at the
    // very start in later files.
    const auto walk = [&](QFile& data, unsigned int fileNumber) {
        const QString suffix = fileSuffix(fileNumber);
        unsigned int count = 0;
        std::array<char, Files::SnapshotInfoV1::Size> bytes;
        while (!control.isCanceled()) {
            const qint64 read = data.read(bytes.data(), qint64(bytes.size()));
            // No bytes at all is the regular end of a file. Between 1 and 15 bytes, or a read
            // error, fails the check that follows.
            if (read == 0)
                break;
            RTE_VERIFY(read == qint64(bytes.size()), QStringLiteral("Corrupt snapshot file") + suffix);
            const Files::SnapshotInfoV1 info = Files::SnapshotInfoV1::decode(bytes.data());
            // The file already stands behind the record, so its size is taken off again: the first
            // record of file 0 ends at 32 and gives offset 16.
            const std::uint64_t offset = static_cast<std::uint64_t>(data.pos()) - Files::SnapshotInfoV1::Size;
            // An index outside the table, or one given twice, would leave another snapshot unplaced.
            RTE_VERIFY(info.snapshotIndex < positions.size() && positions[info.snapshotIndex].stored == 0,
                       QStringLiteral("Corrupt snapshot file") + suffix +
                           QStringLiteral(" (snapshot index %1 out of range or repeated)").arg(info.snapshotIndex));
            const std::uint64_t bytesOfParticles = std::uint64_t(info.particleCount) * Files::ParticleV1::Size;
            // The size has to be compared first, because QFile can seek beyond the end of a file
            // without reporting an error.
            RTE_VERIFY(bytesOfParticles <= remaining(data) &&
                           data.seek(data.pos() + static_cast<qint64>(bytesOfParticles)),
                       QStringLiteral("Corrupt snapshot file") + suffix +
                           QStringLiteral(" (reached end of file before last snapshot)"));
            positions[info.snapshotIndex] = positionOf(info, fileNumber, offset);
            ++count;
            feedback.reportProgress(double(count) * 100.0 / double(std::max(1u, snapshotCount)));
        }
        found += count;
    };
    walk(file, 0);
    if (control.isCanceled())
        return positions;
    if (QFileInfo::exists(GetSnapshotsFileName(1))) {
        // Ends at the first number that doesn't open. Snapshots lost to a gap in the numbering are
        // noticed by the count below.
        for (unsigned int n = 1;; ++n) {
            QFile data(GetSnapshotsFileName(n));
            if (!RTE::FileSystem::OpenToRead(data))
                break;
            walk(data, n);
            if (control.isCanceled())
                return positions;
        }
    }
    // As walk refuses repeated and out-of-range indices, an equal count means that every entry of
    // the table is filled.
    RTE_VERIFY(found == snapshotCount,
               QStringLiteral("Missing snapshots: %1 found but %2 required").arg(found).arg(snapshotCount));
    return positions;
}

void C_ParticleFieldSet::Store(const QString& path, const DataObjects::ParticleFieldManagerV1& field,
                               std::uint64_t maximumFileSize)
{
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Set name is empty."));
    std::unique_ptr<C_ParticleFieldSet> set(new C_ParticleFieldSet(path, QString(), true));
    set->WriteParticleField(field, maximumFileSize);
}

void C_ParticleFieldSet::WriteParticleField(const DataObjects::ParticleFieldManagerV1& field,
                                            std::uint64_t maximumFileSize)
{
    // On a set that was not created for writing the call returns without writing or reporting
    // anything.
    if (!m_createdForWriting)
        return;
    try {
        // The info file goes last: a set whose store failed half-way has none and reads as corrupt.
        RTE_VERIFY(!QFileInfo::exists(GetInfoFileName()) || QFile::remove(GetInfoFileName()),
                   QStringLiteral("Can't replace the particle set information file of ") + GetPath());
        m_infoVersion.reset();
        m_blockCount = 0;
        m_corruptKnown = false;
        // The version keeps its start value of 1, which makes the reader expect the full record
        // including the box.
        Files::InfoV1 info;
        info.snapshotCount = field.SnapshotCount();
        info.t0 = field.GetTimeT0();
        info.timeStep = field.GetTimeStepS();
        info.trackCount = field.TrackCount();
        const Math::BoundingBoxT<float>& box = field.GetVolumeBounds();
        info.volume = {box.GetMin().x, box.GetMin().y, box.GetMin().z,
                       box.GetMax().x, box.GetMax().y, box.GetMax().z};
        m_rawSnapshotCount = field.SnapshotCount();
        writeSnapshotsV1(m_path, field, maximumFileSize);
        writeTracksV1(m_path, field, maximumFileSize);
        WriteScales(Scales{field.GetScaleX(), field.GetScaleY(), field.GetScaleZ(), field.GetScaleI(), {}, {}});
        WriteAttributes(field.GetAttributes());
        QFile file(GetInfoFileName());
        const QString failure = QStringLiteral("Can't write particle set information file of ") + GetPath();
        RTE_VERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate), failure);
        writeBytes(file, Files::Encoded(info), failure);
        RTE_VERIFY(file.flush(), failure);
        m_fieldWritten = true;
    } catch (...) {
        // Runs for a failure in any of the steps above, and the caller still gets the original
        // exception.
        AbandonStore();
        throw;
    }
    // Stands outside the try block, so a failure in here does not lead to AbandonStore.
    CompleteStore();
}

void C_ParticleFieldSet::ConvertParticleFieldSetFromOldToRecentVersion(
    const QString& sourcePath, const QString& targetPath, const Math::BoundingBoxT<double>& measurementVolume)
{
    RTE_VERIFY(!sourcePath.isEmpty() && !targetPath.isEmpty(), QStringLiteral("Set name is empty."));
    // A field loaded on demand still reads its snapshots from the source files while the target is
    // written, so the two must not be the same set.
    RTE_VERIFY(setKey(sourcePath) != setKey(targetPath),
               QStringLiteral("Can't convert a particle field set onto itself: ") + sourcePath);
    std::unique_ptr<C_ParticleFieldSet> source;
    try {
        source = Open(sourcePath);
    } catch (const RTE::Exception&) {
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Set not found or not a particle field set"));
    }
    RTE::DummyActivityControl control;
    source->LoadParticleField(control, nullptr);
    if (!source->m_field)
        return;
    // An empty box means that the volume loaded from the source is kept. A given one replaces only
    // the measurement volume, not the calibration volume.
    if (!measurementVolume.IsEmpty())
        source->m_field->SetMeasurementVolumeBounds(measurementVolume);
    // Created only after the source has loaded, so a source that can't be read leaves the target
    // path untouched.
    std::unique_ptr<C_ParticleFieldSet> target = Create(targetPath, QString());
    target->WriteParticleField(*source->m_field, 0);
}

} // namespace SetApi
