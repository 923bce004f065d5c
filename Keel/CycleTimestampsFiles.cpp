// Reading and writing engine-cycle timestamps: "Timestamps.bin" and the two older forms.
#include "Keel/CycleTimestamps.h"

#include "Keel/CycleTimestampsFormat.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace RTE {

namespace Format = CycleTimestampsFormat;

namespace {

// Shared by all readers: CurrentFormReader throws it as a FileError naming the file, the older
// forms as a FileReadError.
const QString CorruptData = QStringLiteral("Corrupt data for hypersampling timestamps");

// A device that is already open is left as it is, position included, so every loader can call this
// even after the folder load has opened the file.
void OpenForReading(QIODevice& device)
{
    if (!device.isOpen() && !FileSystem::OpenToRead(device))
        RTE_THROW(FileOpenError, QStringLiteral("Cannot open hypersampling timestamps"));
}

// Bytes left on a device that can tell; sequential devices cannot.
std::optional<qint64> Remaining(const QIODevice& device)
{
    if (device.isSequential())
        return {};
    // A position past the end gives 0 rather than a negative count.
    return std::max<qint64>(0, device.size() - device.pos());
}

// The older forms hold a cycle with the end missing and without PPR steps. Its minimal PPR
// distance is one exposure's share of the cycle, at least 5 degrees, kept inside the
// crank-angle range for recordings of one or two exposures.
CycleTimestamps LegacyCycle(double degrees, const TimeSpan& start, const std::vector<TimeSpan>& cdms,
                            const std::vector<TimeSpan>& exposures)
{
    // An older form stores no pulse count per cycle, so the number of CDMs read stands for it.
    CycleTimestamps::Settings settings;
    settings.degreesPerCycle = degrees;
    settings.cdmsPerCycle = static_cast<unsigned int>(cdms.size());
    settings.start = start;
    // At 720 degrees, 100 exposures give 7.2, while 200 give 3.6, which is raised to 5. One
    // exposure gives 720, which the next line cuts to just under 360. With no exposures the
    // floating-point division gives infinity, cut the same way.
    const double share = std::max(5.0, degrees / static_cast<double>(exposures.size()));
    settings.minimalPprDistance = CrankAngle(std::min(share, std::nextafter(degrees / 2.0, 0.0)), degrees);
    return CycleTimestamps(settings, cdms, exposures);
}

// The current form, read piece by piece; every failure names "Timestamps.bin".
class CurrentFormReader
{
public:
    // The stream and the direct reads in Expect share one device and so one position. QDataStream
    // does not read ahead here, which lets the two be mixed.
    explicit CurrentFormReader(QIODevice& device) : m_device(device), m_stream(&device)
    {
        m_stream.setVersion(Format::StreamVersion);
    }

    [[noreturn]] static void Fail(const QString& message)
    {
        RTE_THROW(FileError, message, Format::FileName);
    }

    [[noreturn]] static void Corrupt() { Fail(CorruptData); }

    // Checks the stream after every value, since a read past the end only sets the status and
    // would otherwise pass as a zero.
    template <typename T>
    T Read()
    {
        T value{};
        m_stream >> value;
        if (m_stream.status() != QDataStream::Ok)
            Corrupt();
        return value;
    }

    // A name written as a QString; compared by its bytes, so a wrong length is never allocated.
    void Expect(const QString& key, const QString& failure)
    {
        // The expected bytes come from the same stream version as the file: a 4-byte length, then
        // two bytes per character. "CDMs" takes 4 + 8 = 12 bytes.
        QByteArray expected;
        {
            QDataStream out(&expected, QIODevice::WriteOnly);
            out.setVersion(Format::StreamVersion);
            out << key;
        }
        const QByteArray found = m_device.read(expected.size());
        if (found.size() < 4)
            Corrupt();
        // The length is compared before the text. A different length means another field and gives
        // the caller's message, even if the data end early; the right length with too little text
        // behind it is corrupt.
        if (found.left(4) != expected.left(4))
            Fail(failure);
        if (found.size() < expected.size())
            Corrupt();
        if (found != expected)
            Fail(failure);
    }

    // A count of elements of the given size, checked against what the device still holds.
    qint64 Count(qint64 elementSize)
    {
        // Dividing what is left avoids the overflow that multiplying a huge count could cause.
        // With 100 bytes left and elements of 8 bytes, 12 is the largest count accepted. On a
        // sequential device only a negative count is refused here.
        const auto count = Read<qint64>();
        const std::optional<qint64> remaining = Remaining(m_device);
        if (count < 0 || (remaining && count > *remaining / elementSize))
            Corrupt();
        return count;
    }

    std::vector<TimeSpan> Times()
    {
        const qint64 count = Count(8);
        std::vector<TimeSpan> times;
        // Space is reserved only where Count could check the number against the device. On a
        // sequential device the list grows as values arrive, and too large a count fails at the
        // first missing value.
        if (Remaining(m_device))
            times.reserve(std::size_t(count));
        for (qint64 i = 0; i < count; ++i)
            times.emplace_back(Read<qint64>());
        return times;
    }

    bool AtEnd() const { return m_stream.atEnd(); }

private:
    QIODevice& m_device;
    QDataStream m_stream;
};

[[noreturn]] void LegacyCorrupt()
{
    RTE_THROW(FileReadError, CorruptData);
}

// Exactly size bytes of an older form, else its data are corrupt.
QByteArray LegacyRead(QIODevice& device, qint64 size)
{
    QByteArray bytes = device.read(size);
    if (bytes.size() != size)
        LegacyCorrupt();
    return bytes;
}

// Does no bounds check: the caller must have made sure that offset plus the size of T lies within
// the bytes. The offset needs no alignment.
template <typename T>
T LittleEndianAt(const QByteArray& bytes, std::size_t offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// A block of count little-endian 64-bit picosecond values at a position of the device.
std::vector<TimeSpan> LegacyTimes(QIODevice& device, qint64 position, qint32 count)
{
    // The position comes straight from the file header, so it is checked before use. A device that
    // cannot tell its remaining bytes is refused below, because the whole block is read in one
    // piece.
    if (position < 0 || !device.seek(position))
        LegacyCorrupt();
    const std::optional<qint64> remaining = Remaining(device);
    if (!remaining || count > *remaining / 8)
        LegacyCorrupt();
    const QByteArray bytes = LegacyRead(device, qint64(count) * 8);
    std::vector<TimeSpan> times;
    times.reserve(std::size_t(count));
    for (qint32 i = 0; i < count; ++i)
        times.emplace_back(LittleEndianAt<qint64>(bytes, std::size_t(i) * 8));
    return times;
}

// A count (8 or 4 bytes) and that many 32-bit ticks. A block that cannot be read whole
// is empty, and the device is left at its end as a failed read would leave it.
std::vector<TimeSpan> OldLegacyTicks(QIODevice& device, bool wideCounts)
{
    const int countSize = wideCounts ? 8 : 4;
    const QByteArray countBytes = device.read(countSize);
    if (countBytes.size() != countSize)
        return {};
    // A narrow count is read as signed 32-bit and widened, so a negative one stays negative and is
    // caught by the next check.
    const qint64 count = wideCounts ? LittleEndianAt<qint64>(countBytes, 0) : LittleEndianAt<qint32>(countBytes, 0);
    // The device stays just behind the count, so a block that follows an empty one is still read.
    if (count <= 0)
        return {};
    const std::optional<qint64> remaining = Remaining(device);
    if (!remaining || count > *remaining / 4) {
        // Moving to the end makes the next call find no count and return empty too, instead of
        // taking tick data for a count.
        device.seek(device.size());
        return {};
    }
    const QByteArray bytes = device.read(count * 4);
    if (bytes.size() != count * 4)
        return {};
    std::vector<TimeSpan> times;
    times.reserve(std::size_t(count));
    // Ticks are unsigned 32-bit; widening them before the multiplication keeps large ones positive
    // and the product from being cut to 32 bits.
    for (qint64 i = 0; i < count; ++i)
        times.emplace_back(qint64(LittleEndianAt<quint32>(bytes, std::size_t(i) * 4)) * Format::OldLegacy::PicosecondsPerTick);
    return times;
}

QString InFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray Serialized(const CycleTimestamps& timestamps)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    timestamps.store(buffer);
    return buffer.data();
}

} // namespace

// Reads the fields in exactly the order in which store writes them; the two must change together.
// The values are gathered in Settings, and the constructor at the end checks the times.
CycleTimestamps CycleTimestamps::load(QIODevice& device)
{
    OpenForReading(device);
    CurrentFormReader in(device);
    if (in.Read<QUuid>() != Format::FormatId)
        CurrentFormReader::Fail(QStringLiteral("Unknown data format"));

    in.Expect(Format::FormatVersionKey, QStringLiteral("Invalid format version field"));
    const auto version = in.Read<qint32>();
    if (version != 3 && version != 4)
        CurrentFormReader::Fail(QStringLiteral("Unsupported/invalid format version"));

    in.Expect(Format::SettingsKey, QStringLiteral("Invalid settings field"));
    Settings settings;
    settings.degreesPerCycle = in.Read<double>();
    settings.cdmsPerCycle = in.Read<quint32>();
    // A step is four doubles, 32 bytes: each bound is an angle with its own degrees per cycle.
    const qint64 steps = in.Count(4 * 8);
    for (qint64 i = 0; i < steps; ++i) {
        const auto lowerAngle = in.Read<double>();
        const auto lowerDegrees = in.Read<double>();
        const auto upperAngle = in.Read<double>();
        const auto upperDegrees = in.Read<double>();
        settings.pprSteps.emplace_back(CrankAngle(lowerAngle, lowerDegrees), CrankAngle(upperAngle, upperDegrees));
    }
    // A flag precedes each optional time, and the time itself is present only when the flag is
    // true.
    if (in.Read<bool>())
        settings.start = TimeSpan(in.Read<qint64>());
    if (in.Read<bool>())
        settings.nextStart = TimeSpan(in.Read<qint64>());
    settings.absoluteCycle = static_cast<std::uint64_t>(in.Read<qint64>());
    // Stands in for files that end after the exposures; the recorded cycle, if present, replaces
    // it below.
    settings.cycle = settings.absoluteCycle;
    // Version 3 has no minimal PPR distance, so the default of Settings remains.
    if (version == 4) {
        const auto angle = in.Read<double>();
        const auto degrees = in.Read<double>();
        settings.minimalPprDistance = CrankAngle(angle, degrees);
    }

    in.Expect(Format::CdmsKey, QStringLiteral("Invalid CDMs field"));
    const std::vector<TimeSpan> cdms = in.Times();
    in.Expect(Format::ExposuresKey, QStringLiteral("Invalid exposures field"));
    const std::vector<TimeSpan> exposures = in.Times();
    // The recorded cycle is an optional last field. Any bytes after the exposures must begin with
    // its key, or the load fails.
    if (!in.AtEnd()) {
        in.Expect(Format::RecordedCycleKey, QStringLiteral("Invalid recorded cycle field"));
        settings.cycle = static_cast<std::uint64_t>(in.Read<qint64>());
    }
    return CycleTimestamps(settings, cdms, exposures);
}

CycleTimestamps CycleTimestamps::loadLegacyFormat(QIODevice& device)
{
    namespace Layout = Format::Legacy;
    OpenForReading(device);
    const QByteArray header = LegacyRead(device, Layout::HeaderSize);

    const QByteArray unitField = header.mid(Layout::Unit, Layout::UnitSize);
    // The text ends at the first null byte of the fixed-width field.
    const QString unit = QString::fromLatin1(unitField.left(unitField.indexOf('\0')));
    if (unit != u"ps")
        RTE_THROW(FileReadError,
                  QStringLiteral("Invalid unit for timestamps - this version only supports ps but not %1").arg(unit));
    // Both counts are at least 1 from here on, which LegacyTimes relies on, as it does not check
    // for negative counts itself.
    const auto exposureCount = LittleEndianAt<qint32>(header, Layout::ExposureCount);
    if (exposureCount < 1)
        RTE_THROW(FileReadError, QStringLiteral("Exposure timestamps are missing"));
    const auto cdmCount = LittleEndianAt<qint32>(header, Layout::CdmCount);
    if (cdmCount < 1)
        RTE_THROW(FileReadError, QStringLiteral("CDM timestamps are missing"));

    // The header gives each block's position, so the blocks may lie in either order in the file.
    const std::vector<TimeSpan> exposures =
        LegacyTimes(device, LittleEndianAt<qint64>(header, Layout::ExposurePosition), exposureCount);
    const std::vector<TimeSpan> cdms = LegacyTimes(device, LittleEndianAt<qint64>(header, Layout::CdmPosition), cdmCount);

    // Before version 2 the cycle is taken as 720 degrees and the header's own field is not
    // consulted.
    const double degrees = LittleEndianAt<qint32>(header, Layout::Version) < 2
                               ? 720.0
                               : double(LittleEndianAt<quint32>(header, Layout::DegreesPerCycle));
    // Saturates beyond the picosecond range, as time spans do.
    const TimeSpan start = TimeSpan(1000000) * LittleEndianAt<double>(header, Layout::StartMicroseconds);
    return LegacyCycle(degrees, start, cdms, exposures);
}

CycleTimestamps CycleTimestamps::loadOldLegacyFormat(QIODevice& device)
{
    namespace Layout = Format::OldLegacy;
    OpenForReading(device);
    const QByteArray lead = LegacyRead(device, Layout::LeadSize);
    // The signature's place tells the two layouts apart: it decides both where the data start and
    // whether counts take 8 or 4 bytes. The wide place is tried first.
    const auto signatureAt = [&lead](std::size_t offset) {
        return lead.mid(offset, Layout::SignatureSize) == QByteArray(Layout::Signature);
    };
    bool wideCounts = false;
    std::size_t dataStart = 0;
    if (signatureAt(Layout::WideSignatureOffset)) {
        wideCounts = true;
        dataStart = Layout::WideDataStart;
    } else if (signatureAt(Layout::NarrowSignatureOffset)) {
        dataStart = Layout::NarrowDataStart;
    } else {
        LegacyCorrupt();
    }
    // Reading the lead has moved the device, so it is set to the layout's data start.
    if (!device.seek(qint64(dataStart)))
        LegacyCorrupt();
    // Read rather than skipped, so that a file ending here is reported as corrupt.
    LegacyRead(device, Layout::UnusedSize);
    const QByteArray startTicks = LegacyRead(device, 4);

    // These two calls must keep this order: each continues where the last one stopped, and
    // exposures come first in the file.
    const std::vector<TimeSpan> exposures = OldLegacyTicks(device, wideCounts);
    const std::vector<TimeSpan> cdms = OldLegacyTicks(device, wideCounts);

    // The start is signed, unlike the ticks of the blocks, so it may be negative.
    const TimeSpan start(qint64(LittleEndianAt<qint32>(startTicks, 0)) * Layout::PicosecondsPerTick);
    return LegacyCycle(720.0, start, cdms, exposures);
}

CycleTimestamps CycleTimestamps::load(const QString& folder)
{
    using Reader = CycleTimestamps (*)(QIODevice&);
    // The order is the precedence: the first file that exists is used, and if reading it fails,
    // the error goes to the caller without trying the others. The cast picks the device overload
    // of load.
    const std::pair<const QString&, Reader> forms[] = {
        {Format::FileName, static_cast<Reader>(&CycleTimestamps::load)},
        {Format::OldLegacy::FileName, &CycleTimestamps::loadOldLegacyFormat},
        {Format::Legacy::FileName, &CycleTimestamps::loadLegacyFormat},
    };
    for (const auto& [name, read] : forms) {
        const QString path = InFolder(folder, name);
        if (!FileSystem::Exists(path))
            continue;
        QFile file(FileSystem::FixPath(path));
        OpenForReading(file);
        return read(file);
    }
    RTE_THROW(InvalidRequest, QStringLiteral("Hypersampling timestamp data is missing"));
}

void CycleTimestamps::store(QIODevice& device) const
{
    if (!device.isOpen())
        RTE_THROW(InvalidRequest, QStringLiteral("Output device is not open"));
    if (!device.isWritable())
        RTE_THROW(InvalidRequest, QStringLiteral("Cannot write to output device"));

    // Integers are cast to fixed widths below because the stream writes as many bytes as the type
    // has, and load reads exactly those widths.
    QDataStream out(&device);
    out.setVersion(Format::StreamVersion);
    out << Format::FormatId;
    out << Format::FormatVersionKey << qint32(Format::WrittenVersion);

    out << Format::SettingsKey << double(m_settings.degreesPerCycle) << quint32(m_settings.cdmsPerCycle.get())
        << qint64(m_settings.pprSteps.size());
    for (const Mv::Interval<CrankAngle>& step : m_settings.pprSteps)
        out << double(step.lower()) << double(step.lower().degreesPerCycle()) << double(step.upper())
            << double(step.upper().degreesPerCycle());
    out << m_settings.hasStart();
    if (m_settings.start)
        out << qint64(m_settings.start->ToPicoSeconds());
    out << m_settings.hasNextStart();
    if (m_settings.nextStart)
        out << qint64(m_settings.nextStart->ToPicoSeconds());
    // The minimal PPR distance belongs to version 4 of the layout; load would not read it under
    // version 3.
    out << qint64(m_settings.absoluteCycle) << double(m_settings.minimalPprDistance)
        << double(m_settings.minimalPprDistance.degreesPerCycle());

    const auto writeTimes = [&out](const QString& key, const std::vector<TimeSpan>& times) {
        out << key << qint64(times.size());
        for (const TimeSpan& time : times)
            out << qint64(time.ToPicoSeconds());
    };
    writeTimes(Format::CdmsKey, m_cdms);
    writeTimes(Format::ExposuresKey, m_exposures);
    out << Format::RecordedCycleKey << qint64(m_settings.cycle);

    // The stream keeps its first error, so one check covers all writes above. What was already
    // written stays on the device.
    if (out.status() != QDataStream::Ok)
        RTE_THROW(InvalidRequest, QStringLiteral("Cannot write to output device"));
}

void CycleTimestamps::store(const QString& folder) const
{
    // Everything is put together first, so that a failure leaves no file behind.
    const QByteArray bytes = Serialized(*this);
    const QString path = InFolder(folder, Format::FileName);
    QFile file(FileSystem::FixPath(path));
    // Unbuffered, so that a write the disk cuts short shows in the count written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        RTE_THROW(InvalidRequest, QStringLiteral("Cannot open '%1'").arg(path));
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // NewOnly ensured that this call created the file, so removing it cannot lose older data,
        // and a leftover would block the next attempt.
        file.remove();
        RTE_THROW(InvalidRequest, QStringLiteral("Cannot write to output device"));
    }
}

} // namespace RTE
