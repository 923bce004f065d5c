#pragma once

#include <QString>
#include <QUuid>

#include <cstddef>

// The files in which engine-cycle timestamps are kept.
namespace RTE::CycleTimestampsFormat {

// "Timestamps.bin": a Qt data stream of version 19 (big-endian, double precision) that
// starts with the format identifier, then holds the named parts FormatVersion,
// Settings, CDMs, Exposures and, optionally, RecordedCycle; each name is a QString.
extern const QString FileName;
extern const QString FormatVersionKey;
extern const QString SettingsKey;
extern const QString CdmsKey;
extern const QString ExposuresKey;
extern const QString RecordedCycleKey;
extern const QUuid FormatId; // {11539ace-e11d-4fda-8e92-48ae938585ca}
constexpr int StreamVersion = 19;
constexpr int WrittenVersion = 4;

// "HyperSamplingTimeStamps.bin": little-endian, a header of 324 bytes, then blocks of
// 64-bit picosecond values at the positions the header gives.
namespace Legacy {
extern const QString FileName;
constexpr std::size_t HeaderSize = 324;
constexpr std::size_t Version = 0;        // int32; below 2 the cycle has 720 degrees
constexpr std::size_t StartMicroseconds = 12; // double
constexpr std::size_t Unit = 36;          // 8 bytes of text, zero-terminated; "ps"
constexpr std::size_t UnitSize = 8;
constexpr std::size_t ExposurePosition = 44; // int64
constexpr std::size_t ExposureCount = 52;    // int32
constexpr std::size_t CdmPosition = 56;      // int64
constexpr std::size_t CdmCount = 64;         // int32
constexpr std::size_t DegreesPerCycle = 68;  // uint32, header version 2 on
} // namespace Legacy

// "HyperSamplingData.bin": a binary serialization archive of ticks of a 5 MHz clock.
// The signature stands at offset 8 (8-byte counts, data from 40) or at offset 4
// (4-byte counts, data from 36). The data: 8 bytes not used, the int32 start tick,
// then the exposure and the CDM ticks, each a count and that many uint32 ticks.
namespace OldLegacy {
extern const QString FileName;
constexpr std::size_t LeadSize = 40;
constexpr char Signature[] = "serialization";
constexpr std::size_t SignatureSize = sizeof(Signature) - 1;
constexpr std::size_t WideSignatureOffset = 8;
constexpr std::size_t WideDataStart = 40;
constexpr std::size_t NarrowSignatureOffset = 4;
constexpr std::size_t NarrowDataStart = 36;
constexpr std::size_t UnusedSize = 8;
constexpr long long PicosecondsPerTick = 200000;
} // namespace OldLegacy

} // namespace RTE::CycleTimestampsFormat
