#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Storage {
class Settings;
}

namespace SetApi {

// The kind of a per-set settings file; it names the file.
enum class E_SettingsType : int {
    Acquisition = 0,
    ProcessingHistory = 1,
    ProcessingTime = 2,
    Application = 3,
    SetInfo = 4,
};

// The settings files that a set keeps in its folder, one per kind and context: "Settings_<kind>",
// "_<context>" when there is one, ".xml". A context holds only ASCII letters, digits, ".", "_",
// "-", "{" and "}".
class AdditionalSettings
{
public:
    struct AdditionalSetInfo
    {
        std::uint32_t elementCount = 0;
        bool corrupt = false;
        bool repaired = false;
    };

    struct WorkerProcessingTime
    {
        QString name;
        QUuid id;
        double seconds = 0.0;
        int elementCount = 0;
        int sectionCount = 0;
    };

    // Whether a file name (without folder) is that of a settings file of any kind and context,
    // letters compared without regard to case.
    static bool isSettingsFileName(const QString& name);
    static bool exists(const QString& folder, E_SettingsType type, const QString& context);
    // Empty when the file is missing or does not load.
    static std::unique_ptr<Storage::Settings> read(const QString& folder, E_SettingsType type,
                                                   const QString& context);
    // Without overwrite an existing file is refused; a failed save raises RTE::FileWriteError.
    static void write(const QString& folder, E_SettingsType type, const Storage::Settings& settings,
                      const QString& context, bool overwrite);

    static AdditionalSetInfo readSetInfo(const QString& folder);
    static void writeSetInfo(const QString& folder, const AdditionalSetInfo& info);

    // Processing time and absolute time in seconds, each empty when its node is missing.
    static std::pair<std::optional<double>, std::optional<double>> readProcessingTime(const QString& folder);
    static std::vector<WorkerProcessingTime> readProcessingTimePerWorker(const QString& folder);
    static void writeProcessingTime(const QString& folder, double seconds, double absoluteSeconds,
                                    std::vector<WorkerProcessingTime> workers);

private:
    static QString getFileNameFromSettingsType(const QString& folder, E_SettingsType type, const QString& context);
};

} // namespace SetApi
