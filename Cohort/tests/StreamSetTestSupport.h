#pragma once

// What the stream-set tests and the stream-set fuzz target share: a repair dialog that records
// its calls and answers as told, and a read of everything a set offers.

#include "StreamSetFolderBuilder.h"

#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/StreamSet.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/Variant.h"

#include <QString>
#include <QStringList>
#include <QVersionNumber>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace StreamSetTest {

class FakeRepairDialog : public SetApi::RepairCorruptStreamSetDialog
{
public:
    explicit FakeRepairDialog(bool answer = true) : answer(answer) {}

    void ShowProblems(const QStringList& messages) override
    {
        calls << QStringLiteral("ShowProblems");
        problems = messages;
    }
    bool AskForRepair() override
    {
        calls << QStringLiteral("AskForRepair");
        return answer;
    }
    void ReportWriteError(const QString& setPath, const QString& fileName) override
    {
        calls << QStringLiteral("ReportWriteError %1 %2").arg(setPath, fileName);
    }
    void ReportVersionConflict(const QString& setPath, const QVersionNumber& version) override
    {
        calls << QStringLiteral("ReportVersionConflict %1 %2").arg(setPath, version.toString());
    }
    void ReportNotRepairable(const QString& setPath) override
    {
        calls << QStringLiteral("ReportNotRepairable %1").arg(setPath);
    }
    void ReportMissingReaderPlugin(const QString& setPath, const QString& readerName) override
    {
        calls << QStringLiteral("ReportMissingReaderPlugin %1 %2").arg(setPath, readerName);
    }

    bool answer;
    QStringList calls;
    QStringList problems;
};

// Reads what the set offers: its checks, the buffers and attributes of its first and last image,
// the first image as data objects and plane by plane, and its traces. Each step may refuse with
// an RTE::Exception, which ends only that step; any other exception goes on up. Images of more
// than maxPixels pixels in all are the caller's to refuse and are not loaded.
inline void ReadEverything(const SetApi::Private::StreamSet& set, std::uint64_t maxPixels)
{
    const auto step = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const RTE::Exception&) {
        }
    };
    step([&] {
        set.IsCorrupt();
        set.HasVersionConflict();
        set.GetExternalDataFiles();
    });
    const unsigned int size = set.getSize();
    if (size == 0)
        return;
    DataObjects::BufferStructureInformation structure;
    step([&] { structure = set.GetBufferStructureInformation(0); });
    const std::uint64_t pixels = std::uint64_t(std::max(structure.frameCount, 1u)) * std::max(structure.sizeX, 1u) *
                                 std::max(structure.sizeY, 1u) * std::max(structure.sizeZ, 1u);
    if (pixels > maxPixels)
        return;
    for (const unsigned int image : {0u, size - 1}) {
        step([&] { set.LoadBuffer(image); });
        step([&] { set.GetAttributes(image); });
    }
    step([&] { set.load(0u); });
    for (unsigned int frame = 0; frame <= std::min(structure.frameCount, 3u); ++frame)
        step([&] { set.loadPlane(0u, frame, 0u); });
    step([&] { set.loadTraces(); });
}

} // namespace StreamSetTest
