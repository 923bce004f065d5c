/*
 * Defines the file names, field keys and format id used to find, read and write cycle timestamps.
 * Changing a key or the id makes load reject stored files; changing a name makes the folder load
 * miss them.
 */
#include "Keel/CycleTimestampsFormat.h"

namespace RTE::CycleTimestampsFormat {

const QString FileName = QStringLiteral("Timestamps.bin");
const QString FormatVersionKey = QStringLiteral("FormatVersion");
const QString SettingsKey = QStringLiteral("Settings");
const QString CdmsKey = QStringLiteral("CDMs");
const QString ExposuresKey = QStringLiteral("Exposures");
const QString RecordedCycleKey = QStringLiteral("RecordedCycle");
const QUuid FormatId(0x11539ace, 0xe11d, 0x4fda, 0x8e, 0x92, 0x48, 0xae, 0x93, 0x85, 0x85, 0xca);

const QString Legacy::FileName = QStringLiteral("HyperSamplingTimeStamps.bin");
const QString OldLegacy::FileName = QStringLiteral("HyperSamplingData.bin");

} // namespace RTE::CycleTimestampsFormat
