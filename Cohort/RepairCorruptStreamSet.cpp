#include "Cohort/RepairCorruptStreamSet.h"

#include "Cohort/StreamSet.h"

#include "Keel/Exception.h"

#include <QObject>

namespace SetApi {

RepairCorruptStreamSetState RepairCorruptStreamSet(std::shared_ptr<I_Set> set, RepairCorruptStreamSetDialog& dialog)
{
    std::shared_ptr<Private::StreamSet> stream = std::dynamic_pointer_cast<Private::StreamSet>(set);
    if (!stream)
        return RepairCorruptStreamSetState::NotCorrupt;
    const QString path = stream->GetPath();
    if (stream->HasVersionConflict()) {
        const Private::StreamSetReader::VersionConflictStates conflicts = stream->GetVersionConflictStates();
        if (conflicts.missingReaderPlugin) {
            dialog.ReportMissingReaderPlugin(path, conflicts.missingReaderPluginName);
            stream->DontRepair();
            return RepairCorruptStreamSetState::MissingReaderPlugin;
        }
        dialog.ReportVersionConflict(path, conflicts.minimumNoRixVersion);
        return RepairCorruptStreamSetState::NewerVersionRequired;
    }
    if (!stream->IsCorrupt())
        return RepairCorruptStreamSetState::NotCorrupt;
    const Private::StreamSetReader::CorruptionStates& states = stream->GetCorruptionStates();
    if (stream->HasRepairBeenCalledBefore() || states.noStreamFiles) {
        // Asked before, or nothing of a recording is there. A set that is still corrupt after a
        // repair, or whose repair was refused, stays unrepaired.
        return stream->HasRepairBeenCalledBefore() ? RepairCorruptStreamSetState::NotRepaired
                                                   : RepairCorruptStreamSetState::Resolved;
    }
    const auto notRepairable = [&](const QString& message) {
        dialog.ShowProblems(QStringList{message});
        dialog.ReportNotRepairable(path);
        stream->DontRepair();
        return RepairCorruptStreamSetState::NotRepaired;
    };
    if (states.configurationCorrupt)
        return notRepairable(QObject::tr("Configuration file corrupt or missing."));
    QStringList messages;
    if (states.recordedImageCount != states.availableImageCount) {
        if (states.availableImageCount == 0)
            return notRepairable(QObject::tr("Corrupt images: The first image of the recording is missing. This "
                                             "can't be repaired."));
        messages.append(QObject::tr("Corrupt images: At least one image of the recording is missing. The number of "
                                    "available images is reduced to the minimum of %1 from %2 recorded images.")
                            .arg(states.availableImageCount)
                            .arg(states.recordedImageCount));
    }
    if (states.globalAttributesCorrupt)
        messages.append(
            QObject::tr("Corrupt global attributes: Repairing this set would remove all global attributes from the data."));
    for (std::uint32_t frame : states.corruptAttributeFrames)
        messages.append(QObject::tr("Corrupt attributes of frame %1: Repairing this set would remove all attributes of "
                                    "this frame from the data.")
                            .arg(frame));
    if (states.scalesCorrupt)
        messages.append(QObject::tr("Corrupt scales: Repairing would remove all scales from the data."));
    if (states.tracesCorrupt)
        messages.append(QObject::tr("Corrupt traces: Repairing would remove all AD traces from the data."));
    dialog.ShowProblems(messages);
    if (!dialog.AskForRepair()) {
        stream->DontRepair();
        return RepairCorruptStreamSetState::NotRepaired;
    }
    try {
        stream->Repair();
    } catch (const RTE::FileWriteError& error) {
        dialog.ReportWriteError(path, error.fileName());
        return RepairCorruptStreamSetState::RepairFailed;
    }
    return stream->IsCorrupt() ? RepairCorruptStreamSetState::NotRepaired : RepairCorruptStreamSetState::Resolved;
}

} // namespace SetApi
