#pragma once

// Assembles engine-cycle timestamp files byte by byte from their layouts, without the
// library's own stream code, so that fixtures and reader cannot share one mistake.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace cycletest {

class Bytes
{
public:
    Bytes& BigEndian(std::uint64_t value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            m_data.append(char(value >> (8 * i)));
        return *this;
    }
    Bytes& LittleEndian(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_data.append(char(value >> (8 * i)));
        return *this;
    }
    Bytes& BigDouble(double value) { return BigEndian(Bits(value), 8); }
    Bytes& LittleDouble(double value) { return LittleEndian(Bits(value), 8); }
    // A Qt stream string: 32-bit byte count, then UTF-16 big-endian (ASCII text only here).
    Bytes& Name(const std::string& text)
    {
        BigEndian(std::uint32_t(text.size() * 2), 4);
        for (char c : text)
            BigEndian(std::uint8_t(c), 2);
        return *this;
    }
    Bytes& Raw(const std::string& text)
    {
        m_data.append(text.data(), qsizetype(text.size()));
        return *this;
    }
    Bytes& PadTo(qsizetype size)
    {
        m_data.append(QByteArray(size - m_data.size(), '\0'));
        return *this;
    }
    qsizetype size() const { return m_data.size(); }
    const QByteArray& data() const { return m_data; }

private:
    static std::uint64_t Bits(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return bits;
    }

    QByteArray m_data;
};

// {11539ace-e11d-4fda-8e92-48ae938585ca} as a Qt stream writes it.
inline const std::array<std::uint8_t, 16> FormatId = {0x11, 0x53, 0x9A, 0xCE, 0xE1, 0x1D, 0x4F, 0xDA,
                                                      0x8E, 0x92, 0x48, 0xAE, 0x93, 0x85, 0x85, 0xCA};

struct PprStep
{
    double lowerAngle;
    double lowerDegrees;
    double upperAngle;
    double upperDegrees;
};

// The content of "Timestamps.bin"; the names can be changed to build broken files.
struct CurrentForm
{
    std::array<std::uint8_t, 16> id = FormatId;
    std::string versionName = "FormatVersion";
    std::int32_t version = 4;
    std::string settingsName = "Settings";
    double degrees = 720;
    std::uint32_t cdmsPerCycle = 720;
    std::vector<PprStep> steps;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> nextStart;
    std::int64_t absoluteCycle = 0;
    double minimalDistance = 0;
    double minimalDistanceDegrees = 360;
    std::string cdmsName = "CDMs";
    std::vector<std::int64_t> cdms;
    std::optional<std::int64_t> cdmCount; // the count written, when not the true one
    std::string exposuresName = "Exposures";
    std::vector<std::int64_t> exposures;
    std::string recordedCycleName = "RecordedCycle";
    std::optional<std::int64_t> recordedCycle;
};

inline QByteArray Assemble(const CurrentForm& f)
{
    Bytes b;
    for (std::uint8_t byte : f.id)
        b.BigEndian(byte, 1);
    b.Name(f.versionName).BigEndian(std::uint32_t(f.version), 4);
    b.Name(f.settingsName).BigDouble(f.degrees).BigEndian(f.cdmsPerCycle, 4).BigEndian(f.steps.size(), 8);
    for (const PprStep& s : f.steps)
        b.BigDouble(s.lowerAngle).BigDouble(s.lowerDegrees).BigDouble(s.upperAngle).BigDouble(s.upperDegrees);
    for (const auto& time : {f.start, f.nextStart}) {
        b.BigEndian(time ? 1 : 0, 1);
        if (time)
            b.BigEndian(std::uint64_t(*time), 8);
    }
    b.BigEndian(std::uint64_t(f.absoluteCycle), 8);
    if (f.version == 4)
        b.BigDouble(f.minimalDistance).BigDouble(f.minimalDistanceDegrees);
    b.Name(f.cdmsName).BigEndian(std::uint64_t(f.cdmCount.value_or(std::int64_t(f.cdms.size()))), 8);
    for (std::int64_t t : f.cdms)
        b.BigEndian(std::uint64_t(t), 8);
    b.Name(f.exposuresName).BigEndian(f.exposures.size(), 8);
    for (std::int64_t t : f.exposures)
        b.BigEndian(std::uint64_t(t), 8);
    if (f.recordedCycle)
        b.Name(f.recordedCycleName).BigEndian(std::uint64_t(*f.recordedCycle), 8);
    return b.data();
}

// "HyperSamplingTimeStamps.bin": the 324-byte header, then the exposure and the CDM values.
struct LegacyForm
{
    std::int32_t version = 2;
    double startMicroseconds = 0;
    std::string unit = "ps";
    std::uint32_t degrees = 720;
    std::vector<std::int64_t> exposures;
    std::vector<std::int64_t> cdms;
    std::optional<std::int32_t> exposureCount; // the counts written, when not the true ones
    std::optional<std::int32_t> cdmCount;
    std::optional<std::int64_t> cdmPosition;
};

inline QByteArray Assemble(const LegacyForm& f)
{
    const std::int64_t exposurePosition = 324;
    const std::int64_t cdmPosition = f.cdmPosition.value_or(exposurePosition + 8 * std::int64_t(f.exposures.size()));
    Bytes b;
    b.LittleEndian(std::uint32_t(f.version), 4).PadTo(12).LittleDouble(f.startMicroseconds).PadTo(36).Raw(f.unit);
    b.PadTo(44).LittleEndian(std::uint64_t(exposurePosition), 8);
    b.LittleEndian(std::uint32_t(f.exposureCount.value_or(std::int32_t(f.exposures.size()))), 4);
    b.LittleEndian(std::uint64_t(cdmPosition), 8);
    b.LittleEndian(std::uint32_t(f.cdmCount.value_or(std::int32_t(f.cdms.size()))), 4);
    b.LittleEndian(f.degrees, 4).PadTo(324);
    for (std::int64_t t : f.exposures)
        b.LittleEndian(std::uint64_t(t), 8);
    for (std::int64_t t : f.cdms)
        b.LittleEndian(std::uint64_t(t), 8);
    return b.data();
}

// "HyperSamplingData.bin": an archive whose counts are 8 bytes wide (signature at 8, data
// at 40) or 4 bytes wide (signature at 4, data at 36); times in ticks of 200 ns.
struct OldLegacyForm
{
    bool wideCounts = true;
    std::int32_t startTicks = 0;
    std::vector<std::uint32_t> exposures;
    std::vector<std::uint32_t> cdms;
    std::optional<std::int64_t> exposureCount; // the count written, when not the true one
};

inline QByteArray Assemble(const OldLegacyForm& f)
{
    const int countSize = f.wideCounts ? 8 : 4;
    Bytes b;
    b.LittleEndian(22, countSize).Raw("serialization::archive").PadTo(f.wideCounts ? 40 : 36);
    b.LittleEndian(0x0102030405060708, 8).LittleEndian(std::uint32_t(f.startTicks), 4);
    b.LittleEndian(std::uint64_t(f.exposureCount.value_or(std::int64_t(f.exposures.size()))), countSize);
    for (std::uint32_t t : f.exposures)
        b.LittleEndian(t, 4);
    b.LittleEndian(f.cdms.size(), countSize);
    for (std::uint32_t t : f.cdms)
        b.LittleEndian(t, 4);
    return b.data();
}

// The examples of the tests and seeds. A full 720-degree cycle of 0 to 1000 µs, CDMs every
// 250 µs, two PPR steps.
inline CurrentForm PprExample()
{
    constexpr std::int64_t us = 1000000;
    CurrentForm f;
    f.degrees = 720;
    f.cdmsPerCycle = 4;
    f.steps = {{-360, 720, -180, 720}, {0, 720, 180, 720}};
    f.start = 0;
    f.nextStart = 1000 * us;
    f.absoluteCycle = 7;
    f.minimalDistance = 5;
    f.minimalDistanceDegrees = 720;
    f.cdms = {0, 250 * us, 500 * us, 750 * us};
    f.exposures = {100 * us, 600 * us};
    f.recordedCycle = 9;
    return f;
}

// Four exposures and four CDMs of a 360-degree cycle that starts at 10 µs.
inline LegacyForm LegacyExample()
{
    constexpr std::int64_t us = 1000000;
    LegacyForm f;
    f.version = 2;
    f.startMicroseconds = 10;
    f.degrees = 360;
    f.exposures = {20 * us, 30 * us, 60 * us, 110 * us};
    f.cdms = {10 * us, 40 * us, 70 * us, 100 * us};
    return f;
}

inline OldLegacyForm OldLegacyExample(bool wideCounts)
{
    OldLegacyForm f;
    f.wideCounts = wideCounts;
    f.startTicks = 5;
    f.exposures = {10, 20, 30};
    f.cdms = {5, 25};
    return f;
}

} // namespace cycletest
