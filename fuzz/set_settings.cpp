// libFuzzer target: the per-set settings files "Settings_<kind>[_<context>].xml" of a set folder.
// The first byte picks the kind, the second the length of the context that follows; the rest is
// the file. The file is read as a settings document, as the set information and as processing
// times, also through a stream set over the folder. Whatever the bytes, each read answers or
// raises RTE::Exception, and what the set information and the processing times read is written
// again and read back the same.
#include "fuzz_support.h"

#include "Cohort/AdditionalSettings.h"
#include "Cohort/StreamSet.h"

#include "Keel/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

using FuzzSupport::Quietly;
using FuzzSupport::Require;
using SetApi::AdditionalSettings;
using SetApi::E_SettingsType;

constexpr const char* Kinds[] = {"Acquisition", "ProcessingHistory", "ProcessingTime", "Application", "SetInfo"};

// Settings files keep doubles with 15 significant digits: what reads back is the same as far.
bool Same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || QString::number(*a, 'g', 15) == QString::number(*b, 'g', 15));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] % 5;
    const std::size_t contextLength = std::min<std::size_t>(data[1], size - 2);
    const QString context = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(contextLength));
    const QString path = FuzzSupport::EmptyInputFolder(QStringLiteral("set"));
    QDir().mkpath(path);
    FuzzSupport::Save(path + QStringLiteral(".set"), "SetType = 4352;\n");
    QString name = QStringLiteral("Settings_") + QLatin1String(Kinds[kind]);
    if (!context.isEmpty())
        name += QLatin1Char('_') + context;
    // A context that no file name can carry (a separator, NUL, more than 255 bytes in all) is the
    // reader's to refuse; the file is then left out.
    if (!context.contains(QLatin1Char('/')) && !context.contains(QChar(0)) &&
        (name + QStringLiteral(".xml")).toUtf8().size() <= 255)
        FuzzSupport::Save(path + QLatin1Char('/') + name + QStringLiteral(".xml"),
                          QByteArray(reinterpret_cast<const char*>(data + 2 + contextLength),
                                     qsizetype(size - 2 - contextLength)));

    const auto type = static_cast<E_SettingsType>(kind);
    Quietly([&] { AdditionalSettings::exists(path, type, context); });
    Quietly([&] {
        if (const std::unique_ptr<Storage::Settings> settings = AdditionalSettings::read(path, type, context))
            settings->GetChildrenNames();
    });

    // A value stored with another class than the one asked for is refused by the settings.
    std::optional<AdditionalSettings::AdditionalSetInfo> info;
    std::optional<std::pair<std::optional<double>, std::optional<double>>> times;
    std::optional<std::vector<AdditionalSettings::WorkerProcessingTime>> workers;
    Quietly([&] { info = AdditionalSettings::readSetInfo(path); });
    Quietly([&] { times = AdditionalSettings::readProcessingTime(path); });
    Quietly([&] { workers = AdditionalSettings::readProcessingTimePerWorker(path); });
    Quietly([&] { SetApi::Private::StreamSet::Open(path)->HasBeenRepaired(); });

    if (info) {
        AdditionalSettings::writeSetInfo(path, *info);
        const AdditionalSettings::AdditionalSetInfo again = AdditionalSettings::readSetInfo(path);
        Require(again.elementCount == info->elementCount && again.corrupt == info->corrupt &&
                again.repaired == info->repaired);
    }
    if (!times || !times->first || !workers)
        return 0;
    AdditionalSettings::writeProcessingTime(path, *times->first, times->second.value_or(0.0), *workers);
    const auto timesAgain = AdditionalSettings::readProcessingTime(path);
    Require(Same(timesAgain.first, times->first));
    // An absolute time that is not positive is not written.
    Require(!times->second || !(*times->second > 0) || Same(timesAgain.second, times->second));
    const std::vector<AdditionalSettings::WorkerProcessingTime> workersAgain =
        AdditionalSettings::readProcessingTimePerWorker(path);
    Require(workersAgain.size() == workers->size());
    for (std::size_t i = 0; i < workers->size(); ++i) {
        const AdditionalSettings::WorkerProcessingTime& worker = (*workers)[i];
        Require(workersAgain[i].name == worker.name && workersAgain[i].id == worker.id &&
                Same(workersAgain[i].seconds, worker.seconds) && workersAgain[i].elementCount == worker.elementCount &&
                workersAgain[i].sectionCount == worker.sectionCount);
    }
    return 0;
}
