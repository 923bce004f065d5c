/*
 * Leads a stream set from diagnosis to an optional repair and returns one state for the outcome. A
 * version conflict is looked for first, then corruption, then whether a repair can end sound, and
 * each stage can end the call. The messages for the frame streams are gathered by ImageProblems,
 * the others are added in RepairCorruptStreamSet, and the user sees them together before being
 * asked. The set object carries the memory between calls: it is told of a refusal through
 * DontRepair and is asked later whether a repair was called before.
 */
#include "Cohort/RepairCorruptStreamSet.h"

#include "Cohort/StreamSet.h"

#include "Keel/Exception.h"

#include <QObject>

#include <algorithm>

namespace SetApi {

namespace {

using States = Private::StreamSetReader::CorruptionStates;

// What the frame streams hold beside what their headers say, where the cameras differ and which
// hold fewer, and, when a repair can make every stream hold its whole images, how many it keeps.
QStringList ImageProblems(const States& states, bool repairable)
{
    QStringList messages;
    // Becomes true when at least one stream fails saysWhatItHolds. It matters only when the
    // streams agree on their length, because otherwise the messages about missing images already
    // give the numbers.
    bool recount = false;
    for (const Private::StreamSetReader::FrameStream& frames : states.frameStreams) {
        const Private::ImsStreamContents& held = frames.contents;
        recount = recount || !held.saysWhatItHolds();
        // A header count of 0 is not compared, so a stream with 0 in its header and 50 images in
        // its table adds no message here.
        if (held.headerImageCount != 0 && held.headerImageCount != held.entryImages)
            messages.append(QObject::tr("Corrupt images: The header of the camera stream '%1' counts %2 images, its "
                                        "table of contents holds %3.")
                                .arg(frames.prefix)
                                .arg(held.headerImageCount)
                                .arg(held.entryImages));
        if (held.bytesPastImages != 0)
            messages.append(QObject::tr("Corrupt images: The table of contents of the camera stream '%1' ends in %2 "
                                        "bytes that make no whole image.")
                                .arg(frames.prefix)
                                .arg(held.bytesPastImages));
        // The number of whole images also names the first image with missing frames, as images
        // count from 0: with 10 entries and 7 whole images, images 0 to 6 are complete and the
        // message names image 7. The wording depends on whether whole images follow the gap or the
        // data simply ends there.
        if (held.wholeImages != held.entryImages)
            messages.append((held.wholeImageBeyond
                                 ? QObject::tr("Corrupt images: The data files of the camera stream '%1' lack frames of "
                                               "image %2 but hold later images. This can't be repaired.")
                                 : QObject::tr("Corrupt images: The data files of the camera stream '%1' lack frames of "
                                               "image %2 and of every image after it."))
                                .arg(frames.prefix)
                                .arg(held.wholeImages));
    }
    // Both iterators are the end iterator when there are no frame streams, so the condition below
    // has to test for that before it reads through them.
    const auto [fewest, most] = std::minmax_element(
        states.frameStreams.begin(), states.frameStreams.end(),
        [](const auto& a, const auto& b) { return a.contents.wholeImages < b.contents.wholeImages; });
    if (fewest != states.frameStreams.end() && fewest->contents.wholeImages != most->contents.wholeImages) {
        // With no whole image in the shortest stream there is nothing that all cameras share, so
        // this text replaces the one that gives a reduced count.
        messages.append(fewest->contents.wholeImages == 0
                            ? QObject::tr("Corrupt images: The first image of the recording is missing. This can't be "
                                          "repaired.")
                            : QObject::tr("Corrupt images: At least one image of the recording is missing. The number "
                                          "of available images is reduced to the minimum of %1 from %2 recorded "
                                          "images.")
                                  .arg(states.availableImageCount)
                                  .arg(states.recordedImageCount));
        // Each stream is measured against the recorded count. With 10 recorded images and streams
        // of 10 and 7, only the second is named.
        for (const Private::StreamSetReader::FrameStream& frames : states.frameStreams)
            if (frames.contents.wholeImages < states.recordedImageCount)
                messages.append(QObject::tr("Corrupt images: The camera stream '%1' holds %2 of the %3 recorded images.")
                                    .arg(frames.prefix)
                                    .arg(frames.contents.wholeImages)
                                    .arg(states.recordedImageCount));
    } else if (recount && repairable) {
        // All streams hold the same number of whole images on this path, so one number describes
        // the whole recording.
        messages.append(QObject::tr("Corrupt images: Repairing keeps the %1 whole images of the recording.")
                            .arg(states.recordedImageCount));
    }
    return messages;
}

} // namespace

RepairCorruptStreamSetState RepairCorruptStreamSet(std::shared_ptr<I_Set> set, RepairCorruptStreamSetDialog& dialog)
{
    // A null pointer and a set of another type both give a null result here, so both leave as
    // NotCorrupt.
    std::shared_ptr<Private::StreamSet> stream = std::dynamic_pointer_cast<Private::StreamSet>(set);
    if (!stream)
        return RepairCorruptStreamSetState::NotCorrupt;
    const QString path = stream->GetPath();
    // This comes before the question of an earlier repair, so a conflict is reported on every call
    // that finds one. A missing plug-in takes precedence over the minimum version.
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
    // Only a repair writes: until then the set-info file stays as it is.
    if (!stream->ReaderFindsCorrupt())
        return RepairCorruptStreamSetState::NotCorrupt;
    const Private::StreamSetReader::CorruptionStates& states = stream->GetCorruptionStates();
    // Neither case opens the dialog. The earlier repair wins when both hold, so a set without
    // stream files is Resolved only as long as no repair has been called on it.
    if (stream->HasRepairBeenCalledBefore() || states.noStreamFiles) {
        // Asked before, or nothing of a recording is there. A set that is still corrupt after a
        // repair, or whose repair was refused, stays unrepaired.
        return stream->HasRepairBeenCalledBefore() ? RepairCorruptStreamSetState::NotRepaired
                                                   : RepairCorruptStreamSetState::Resolved;
    }
    // The common way out for sets beyond repair. The problems are shown before the verdict, and
    // DontRepair records the outcome on the set.
    const auto notRepairable = [&](const QStringList& messages) {
        dialog.ShowProblems(messages);
        dialog.ReportNotRepairable(path);
        stream->DontRepair();
        return RepairCorruptStreamSetState::NotRepaired;
    };
    // A broken configuration ends the call before the images are examined, so its message stands
    // alone.
    if (states.configurationCorrupt)
        return notRepairable({QObject::tr("Configuration file corrupt or missing.")});
    // A repair that cannot end sound changes nothing: the user is told what the images lack.
    const bool repairable = stream->RepairEndsSound();
    // Built ahead of the branch because both outcomes show it. The messages further down describe
    // what a repair would remove, so they are left out when no repair can follow.
    QStringList messages = ImageProblems(states, repairable);
    if (!repairable)
        return notRepairable(messages);
    if (states.globalAttributesCorrupt)
        messages.append(
            QObject::tr("Corrupt global attributes: Repairing this set would remove all global attributes from the data."));
    // Each damaged frame gets its own message, so three of them add three entries to the list.
    for (std::uint32_t frame : states.corruptAttributeFrames)
        messages.append(QObject::tr("Corrupt attributes of frame %1: Repairing this set would remove all attributes of "
                                    "this frame from the data.")
                            .arg(frame));
    if (states.scalesCorrupt)
        messages.append(QObject::tr("Corrupt scales: Repairing would remove all scales from the data."));
    if (states.tracesCorrupt)
        messages.append(QObject::tr("Corrupt traces: Repairing would remove all AD traces from the data."));
    // AskForRepair receives no messages, so the user must have seen what would be lost before the
    // question comes.
    dialog.ShowProblems(messages);
    if (!dialog.AskForRepair()) {
        stream->DontRepair();
        return RepairCorruptStreamSetState::NotRepaired;
    }
    try {
        // Only a file that could not be written becomes a report and RepairFailed; any other
        // exception passes on to the caller.
        stream->Repair();
    } catch (const RTE::FileWriteError& error) {
        dialog.ReportWriteError(path, error.fileName());
        return RepairCorruptStreamSetState::RepairFailed;
    }
    // The set is asked afresh, since states was fetched before the repair. A repair that ends
    // without an exception but leaves the set corrupt counts as NotRepaired.
    return stream->IsCorrupt() ? RepairCorruptStreamSetState::NotRepaired : RepairCorruptStreamSetState::Resolved;
}

} // namespace SetApi
