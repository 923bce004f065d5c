#pragma once

#include "Cohort/I_RecordingWriter.h"
#include "Cohort/StreamSetIndex.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace DataObjects {
class FrameTransformer;
}

namespace SetApi {

class StreamSetConfiguration;

// What the writers of a recording over several cycles see of its configuration.
class I_MultiCycleSetConfigurationWriter
{
public:
    I_MultiCycleSetConfigurationWriter() = default;
    I_MultiCycleSetConfigurationWriter(const I_MultiCycleSetConfigurationWriter&) = default;
    I_MultiCycleSetConfigurationWriter(I_MultiCycleSetConfigurationWriter&&) = default;
    I_MultiCycleSetConfigurationWriter& operator=(const I_MultiCycleSetConfigurationWriter&) = default;
    I_MultiCycleSetConfigurationWriter& operator=(I_MultiCycleSetConfigurationWriter&&) = default;
    virtual ~I_MultiCycleSetConfigurationWriter() = default;

    virtual QString RegisterWriter(std::uint64_t cycleIndex, I_RecordingWriter& writer,
                                   const ContentPurpose& purpose) = 0;
    virtual QString registerTransformer(std::uint64_t cycleIndex, const DataObjects::FrameTransformer& transformer,
                                        const ContentPurpose& purpose) = 0;
};

// A recording repeated over several cycles: one stream set per cycle in folders "Cycle=00001",
// "Cycle=00002", ... of one root folder, listed as the sub-sets of a multi-set there. Copies
// share the per-cycle stream set configurations.
class MultiCycleSetConfiguration : public I_MultiCycleSetConfigurationWriter
{
public:
    // One new configuration per cycle index; an index given twice is one cycle.
    explicit MultiCycleSetConfiguration(const std::vector<std::uint64_t>& cycleIndices);
    MultiCycleSetConfiguration(const MultiCycleSetConfiguration& other) = default;
    MultiCycleSetConfiguration(MultiCycleSetConfiguration&& other) noexcept;
    MultiCycleSetConfiguration& operator=(const MultiCycleSetConfiguration& other) = default;
    MultiCycleSetConfiguration& operator=(MultiCycleSetConfiguration&& other) noexcept;
    ~MultiCycleSetConfiguration() override;

    // RTE::VerificationFailed "Invalid cycleIndex '%1'." for a cycle without configuration, and
    // for a cycle whose stream set Update has not created yet.
    QString RegisterWriter(std::uint64_t cycleIndex, I_RecordingWriter& writer,
                           const ContentPurpose& purpose) override;
    // RTE::InvalidArgumentError "Invalid cycle index %1" for a cycle without configuration.
    QString registerTransformer(std::uint64_t cycleIndex, const DataObjects::FrameTransformer& transformer,
                                const ContentPurpose& purpose) override;
    std::uint64_t GetWriterCount(std::uint64_t cycleIndex) const;

    // Creates every cycle's stream set under the root folder and lists them in the root's
    // sub-set parameter file, after the sub-sets it listed before. The set identifier is
    // "StreamSet" when none is given.
    void Update(const QString& rootPath, const QString& comments, const QString& rawDataFolderName,
                const std::optional<QString>& setIdentifier = std::nullopt);
    // Saves every cycle's configuration in ascending cycle order.
    void Save() const;

    QStringList GetCyclePathList() const;
    std::optional<QString> folderName(std::uint64_t cycleIndex) const;
    QString rootPath() const;

    // The folder of a cycle: "[<raw-data folder name>_]Cycle=<cycle + 1, five digits at least>".
    static QString CycleFolderName(std::uint64_t cycleIndex, const QString& rawDataFolderName);

private:
    StreamSetConfiguration& configuration(std::uint64_t cycleIndex) const;

    QString m_rootPath;
    std::map<std::uint64_t, QString> m_cyclePaths;
    std::map<std::uint64_t, std::shared_ptr<StreamSetConfiguration>> m_configurations;
};

} // namespace SetApi
