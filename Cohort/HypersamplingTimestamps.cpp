#include "Cohort/HypersamplingTimestamps.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include "Keel/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace SetApi {

static_assert(std::endian::native == std::endian::little, "time-stamp files are read and written as little-endian");

namespace {

const QString CurrentFile = QStringLiteral("/HyperSamplingTimeStamps.bin");
const QString OldFile = QStringLiteral("/HyperSamplingData.bin");

// "HyperSamplingTimeStamps.bin": a 324-byte header, then the exposure and CDM lists of signed
// 64-bit picoseconds.
constexpr int CurrentVersion = 2;
constexpr qint64 HeaderSize = 324;
constexpr int VersionAt = 0;
constexpr int LeadingValueAt = 4;
constexpr int StartAt = 12;
constexpr int FrequencyAt = 20;
constexpr int ClockFrequencyAt = 28;
constexpr int UnitAt = 36;
constexpr int UnitSize = 8;
constexpr int ExposureOffsetAt = 44;
constexpr int ExposureCountAt = 52;
constexpr int CdmOffsetAt = 56;
constexpr int CdmCountAt = 64;
constexpr int DegreesAt = 68;

// "HyperSamplingData.bin": a 40-byte archive header, then the leading value, the start tick
// count and the two lists of 32-bit tick counts, each behind its 64-bit count.
constexpr qint64 OldHeaderSize = 40;
constexpr int OldMarkAt = 8;
const QByteArray OldMark = QByteArrayLiteral("serialization");

const QString Picoseconds = QStringLiteral("ps");
constexpr double DefaultFrequency = 100000.0;
constexpr double DefaultClockFrequency = 5000000.0;
constexpr std::uint32_t DefaultDegreesPerCycle = 720;
// One tick of the old file's clock.
constexpr std::int64_t TickPicoseconds = 200000;

template <class T>
T At(const QByteArray& bytes, qsizetype offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

template <class T>
void Put(QByteArray& bytes, qsizetype offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Microseconds as picoseconds, truncated toward zero and held to the 64-bit range.
RTE::TimeSpan FromMicroseconds(double microseconds)
{
    const double picoseconds = microseconds * 1000000.0;
    if (std::isnan(picoseconds))
        return RTE::TimeSpan();
    if (picoseconds >= 9223372036854775807.0)
        return RTE::TimeSpan::Maximum();
    if (picoseconds <= -9223372036854775807.0)
        return RTE::TimeSpan::Minimum();
    return RTE::PicoSeconds(std::int64_t(picoseconds));
}

// A frequency of no period (above a terahertz when read from hertz) is written as infinitely
// many hertz, which reads back as the same frequency.
double Hertz(const RTE::Frequency& frequency)
{
    return frequency.isInfinite() ? std::numeric_limits<double>::infinity() : frequency.ToHertz();
}

// An offset past the end of the device is no place to read from.
bool SeekTo(QIODevice& device, std::uint64_t offset)
{
    return offset <= std::uint64_t(device.size()) && device.seek(qint64(offset));
}

bool OpenFor(QIODevice& device, QIODevice::OpenMode mode)
{
    return device.isOpen() || (mode == QIODevice::ReadOnly ? RTE::FileSystem::OpenToRead(device) : device.open(mode));
}

// The bytes of count values of size bytes each from the device's position on; empty when the
// device does not hold them all, so that nothing is sized for more than it holds.
QByteArray ReadHeld(QIODevice& device, std::uint64_t count, std::uint64_t size)
{
    if (device.pos() > device.size() || count > std::uint64_t(device.size() - device.pos()) / size)
        return {};
    const QByteArray bytes = device.read(qint64(count * size));
    return std::uint64_t(bytes.size()) == count * size ? bytes : QByteArray();
}

// A list of 32-bit tick counts behind its 64-bit count; empty when the count cannot be read,
// is negative or promises more than the device still holds.
std::vector<RTE::TimeSpan> ReadTicks(QIODevice& device)
{
    std::int64_t count = 0;
    if (device.read(reinterpret_cast<char*>(&count), 8) != 8 || count < 0)
        return {};
    const QByteArray bytes = ReadHeld(device, std::uint64_t(count), 4);
    std::vector<RTE::TimeSpan> values(static_cast<std::size_t>(bytes.size() / 4));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = RTE::PicoSeconds(std::int64_t(At<std::uint32_t>(bytes, qsizetype(4 * i))) * TickPicoseconds);
    return values;
}

} // namespace

HypersamplingTimestamps::HypersamplingTimestamps()
    : m_frequency(RTE::Frequency::FromHertz(DefaultFrequency))
    , m_clockFrequency(RTE::Frequency::FromHertz(DefaultClockFrequency))
    , m_unit(Picoseconds)
{
}

void HypersamplingTimestamps::clearTimestamps()
{
    m_exposures.clear();
    m_cdms.clear();
}

bool HypersamplingTimestamps::load(const QString& folder)
{
    QFile current(folder + CurrentFile);
    if (current.exists())
        return load(current);
    QFile old(folder + OldFile);
    if (old.exists())
        return loadOldFormat(old);
    return false;
}

bool HypersamplingTimestamps::load(QIODevice& device)
{
    if (!OpenFor(device, QIODevice::ReadOnly))
        return false;
    const QByteArray header = device.read(HeaderSize);
    if (header.size() != HeaderSize)
        return false;
    const std::int32_t version = At<std::int32_t>(header, VersionAt);
    m_leadingValue = At<double>(header, LeadingValueAt);
    m_start = FromMicroseconds(At<double>(header, StartAt));
    m_frequency = RTE::Frequency::FromHertz(At<double>(header, FrequencyAt));
    m_clockFrequency = RTE::Frequency::FromHertz(At<double>(header, ClockFrequencyAt));
    const QByteArray unit = header.mid(UnitAt, UnitSize);
    const qsizetype end = unit.indexOf('\0');
    m_unit = QString::fromUtf8(end < 0 ? unit : unit.left(end));
    m_degreesPerCycle = version >= 2 ? At<std::uint32_t>(header, DegreesAt) : DefaultDegreesPerCycle;

    const std::int32_t exposures = At<std::int32_t>(header, ExposureCountAt);
    if (exposures < 1 || !SeekTo(device, At<std::uint64_t>(header, ExposureOffsetAt)))
        return false;
    m_exposures = readVector(device, exposures);
    if (m_exposures.size() != std::size_t(exposures))
        return false;
    const std::int32_t cdms = At<std::int32_t>(header, CdmCountAt);
    if (cdms < 1 || !SeekTo(device, At<std::uint64_t>(header, CdmOffsetAt)))
        return false;
    m_cdms = readVector(device, cdms);
    return m_cdms.size() == std::size_t(cdms);
}

std::vector<RTE::TimeSpan> HypersamplingTimestamps::readVector(QIODevice& device, int count) const
{
    if (m_unit != Picoseconds)
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Invalid unit for timestamps - this version only supports ps but not ") + m_unit);
    if (count < 0)
        return {};
    const QByteArray stored = ReadHeld(device, std::uint64_t(count), 8);
    std::vector<RTE::TimeSpan> values(static_cast<std::size_t>(stored.size() / 8));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = RTE::PicoSeconds(At<std::int64_t>(stored, qsizetype(8 * i)));
    return values;
}

bool HypersamplingTimestamps::loadOldFormat(QIODevice& device)
{
    if (!OpenFor(device, QIODevice::ReadOnly))
        return false;
    const QByteArray header = device.read(OldHeaderSize);
    if (header.size() != OldHeaderSize || header.mid(OldMarkAt, OldMark.size()) != OldMark ||
        !device.seek(OldHeaderSize))
        return false;
    m_frequency = RTE::Frequency::FromHertz(DefaultFrequency);
    m_clockFrequency = RTE::Frequency::FromHertz(DefaultClockFrequency);
    m_unit = Picoseconds;
    m_degreesPerCycle = DefaultDegreesPerCycle;
    double leadingValue = 0.0;
    std::int32_t startTicks = 0;
    if (device.read(reinterpret_cast<char*>(&leadingValue), 8) != 8)
        return false;
    m_leadingValue = leadingValue;
    if (device.read(reinterpret_cast<char*>(&startTicks), 4) != 4)
        return false;
    m_start = RTE::PicoSeconds(std::int64_t(startTicks) * TickPicoseconds);
    m_exposures = ReadTicks(device);
    m_cdms = ReadTicks(device);
    return true;
}

bool HypersamplingTimestamps::save(const QString& folder) const
{
    // Checked before anything is written, so that a refusal leaves the folder as it was.
    constexpr std::size_t MaxCount = std::size_t(std::numeric_limits<std::int32_t>::max());
    if (m_exposures.empty() || m_cdms.empty() || m_exposures.size() > MaxCount || m_cdms.size() > MaxCount)
        return false;
    QBuffer buffer;
    if (!save(buffer))
        return false;
    return RTE::FileSystem::SaveBytes(folder + CurrentFile, buffer.data());
}

bool HypersamplingTimestamps::save(QIODevice& device) const
{
    if (!OpenFor(device, QIODevice::WriteOnly))
        return false;
    QByteArray header(HeaderSize, '\0');
    Put<std::int32_t>(header, VersionAt, CurrentVersion);
    Put<double>(header, LeadingValueAt, m_leadingValue);
    Put<double>(header, StartAt, m_start.ToMicroSecondsAsDouble());
    Put<double>(header, FrequencyAt, Hertz(m_frequency));
    Put<double>(header, ClockFrequencyAt, Hertz(m_clockFrequency));
    std::memcpy(header.data() + UnitAt, "ps", 2);
    Put<std::uint64_t>(header, ExposureOffsetAt, std::uint64_t(HeaderSize));
    Put<std::int32_t>(header, ExposureCountAt, std::int32_t(m_exposures.size()));
    Put<std::uint64_t>(header, CdmOffsetAt, std::uint64_t(HeaderSize) + 8 * m_exposures.size());
    Put<std::int32_t>(header, CdmCountAt, std::int32_t(m_cdms.size()));
    Put<std::uint32_t>(header, DegreesAt, m_degreesPerCycle);
    return device.write(header) == HeaderSize && writeVector(device, m_exposures) && writeVector(device, m_cdms);
}

bool HypersamplingTimestamps::writeVector(QIODevice& device, const std::vector<RTE::TimeSpan>& values) const
{
    QByteArray bytes(qsizetype(values.size() * 8), '\0');
    for (std::size_t i = 0; i < values.size(); ++i)
        Put<std::int64_t>(bytes, qsizetype(8 * i), values[i].ToPicoSeconds());
    return !bytes.isEmpty() && device.write(bytes) == bytes.size();
}

} // namespace SetApi
