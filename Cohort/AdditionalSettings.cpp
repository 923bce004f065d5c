/*
 * Keeps small settings documents as XML files in a set's folder and converts two of them, the set
 * info and the processing times, to and from plain structs. Every path comes from
 * getFileNameFromSettingsType, which also refuses malformed contexts, so reading, writing and
 * existence checks agree on the file. The class has no state: each call builds or loads a whole
 * document and drops it again. Readers treat a missing or unloadable file as absent data and fall
 * back to defaults, while writers throw.
 */
#include "Cohort/AdditionalSettings.h"

#include "Keel/Exception.h"
#include "Keel/Settings.h"
#include "Keel/SettingsDocument.h"
#include "Keel/SettingsSerializer.h"
#include "Keel/TimeFormatter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace SetApi {

namespace {

// The node and key texts from here on are the file format, shared by the readers and writers
// below. Changing one makes values in existing files read as missing.
const QString ProcessingTimeNode = QStringLiteral("Processing.Time");
const QString AbsoluteTimeNode = QStringLiteral("Processing.AbsoluteTime");
const QString WorkerTimesNode = QStringLiteral("Processing.WorkerTimes");
const QString SecondsKey = QStringLiteral("SecondsAsDouble");
// Only written, never read back here: ReadTime and the worker reader take the seconds. The
// spelling belongs to the file format.
const QString FormattedTimeKey = QStringLiteral("FormatedTime");
const QString CountKey = QStringLiteral("Count");
// Filled with the worker's position counted from 0, so the first node is "Worker0".
const QString WorkerNode = QStringLiteral("Worker%1");
const QString NameKey = QStringLiteral("Name");
const QString IdKey = QStringLiteral("Id");
const QString ElementCountKey = QStringLiteral("ElementCount");
const QString SectionCountKey = QStringLiteral("SectionCount");
const QString SetElementCountKey = QStringLiteral("SetElementCount");
const QString CorruptKey = QStringLiteral("CorruptStreamSet");
const QString RepairedKey = QStringLiteral("RepairedStreamSet");
// Matches one character. getFileNameFromSettingsType repeats it with "*", isSettingsFileName with
// "+".
const QString ContextCharacters = QStringLiteral("[a-zA-Z0-9\\.\\_\\-\\{\\}]");

// A new enumerator needs a case here and an entry in the list inside isSettingsFileName, or its
// files are not recognised by name.
QString BaseName(E_SettingsType type)
{
    switch (type) {
    case E_SettingsType::Acquisition:
        return QStringLiteral("Settings_Acquisition");
    case E_SettingsType::ProcessingHistory:
        return QStringLiteral("Settings_ProcessingHistory");
    case E_SettingsType::ProcessingTime:
        return QStringLiteral("Settings_ProcessingTime");
    case E_SettingsType::Application:
        return QStringLiteral("Settings_Application");
    case E_SettingsType::SetInfo:
        return QStringLiteral("Settings_SetInfo");
    }
    // Reached only by a value outside the enumeration, such as one cast from an int.
    RTE_THROW(RTE::Exception, QStringLiteral("unknown settings type"));
}

// The value of the key in the node of the same name, when both are there.
template <class T>
void ReadOwnValue(const Storage::Settings& document, const QString& key, T& value)
{
    // Leaves value untouched when the node or the key in it is missing, so the caller's default
    // survives.
    if (document.Contains(key)) {
        const auto node = document.GetNode(key);
        if (node->Contains(key))
            value = node->Get(key, value);
    }
}

void WriteTime(Storage::Settings& document, const QString& nodeName, double seconds)
{
    const auto node = document.CreateNode(nodeName);
    node->Set(SecondsKey, seconds);
    // The formatter is given the time multiplied by 1000: 1.5 seconds is passed as 1500.0.
    node->Set(FormattedTimeKey, Common::TimeFormatter::timeFormatted(seconds * 1000.0, true));
}

// Tells two cases apart: without the node the result is empty, while a node that lacks the seconds
// reads as 0.0.
std::optional<double> ReadTime(const Storage::Settings& document, const QString& nodeName)
{
    if (!document.Contains(nodeName))
        return std::nullopt;
    return document.GetNode(nodeName)->Get(SecondsKey, 0.0);
}

// Turns the serializer's false result into an exception that carries the path.
void Save(const Storage::Settings& settings, const QString& path)
{
    if (!Storage::Private::SettingsSerializer(settings).SaveAs(path))
        RTE_THROW(RTE::FileWriteError, path);
}

} // namespace

// Checks the context before building the path; a slash is not in the allowed characters, so a
// context cannot name another folder. Folder "D", ProcessingTime and context "a" give
// "D/Settings_ProcessingTime_a.xml"; an empty context gives "D/Settings_ProcessingTime.xml".
QString AdditionalSettings::getFileNameFromSettingsType(const QString& folder, E_SettingsType type,
                                                        const QString& context)
{
    // Static, so the expression is built on the first call only. The "*" lets the empty context
    // pass.
    static const QRegularExpression pattern(QStringLiteral("^") + ContextCharacters + QStringLiteral("*$"));
    if (!pattern.match(context).hasMatch())
        RTE_THROW(RTE::Exception, QStringLiteral("Invalid context '%1'").arg(context));
    QString path = folder + QLatin1Char('/') + BaseName(type);
    if (!context.isEmpty())
        path += QLatin1Char('_') + context;
    return path + QStringLiteral(".xml");
}

bool AdditionalSettings::isSettingsFileName(const QString& name)
{
    // Built once from the same BaseName texts that writing uses, so recognised names follow the
    // written ones.
    static const QRegularExpression pattern = [] {
        QStringList kinds;
        for (const E_SettingsType type : {E_SettingsType::Acquisition, E_SettingsType::ProcessingHistory,
                                          E_SettingsType::ProcessingTime, E_SettingsType::Application,
                                          E_SettingsType::SetInfo})
            kinds.append(QRegularExpression::escape(BaseName(type)));
        // The "+" demands at least one character after the underscore: "Settings_SetInfo_a.xml"
        // matches, "Settings_SetInfo_.xml" does not.
        return QRegularExpression(QStringLiteral("^(%1)(_%2+)?\\.xml$").arg(kinds.join(QLatin1Char('|')), ContextCharacters),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern.match(name).hasMatch();
}

// Throws for an invalid context instead of answering false, because the path is built first.
bool AdditionalSettings::exists(const QString& folder, E_SettingsType type, const QString& context)
{
    return QFileInfo::exists(getFileNameFromSettingsType(folder, type, context));
}

// A null result covers both a missing file and one that does not load; callers cannot tell which.
// An invalid context throws.
std::unique_ptr<Storage::Settings> AdditionalSettings::read(const QString& folder, E_SettingsType type,
                                                            const QString& context)
{
    const QString path = getFileNameFromSettingsType(folder, type, context);
    if (!QFileInfo::exists(path))
        return nullptr;
    auto document = std::make_unique<Storage::SettingsDocument>(path, Storage::NoSync);
    if (!document->Load())
        return nullptr;
    return document;
}

void AdditionalSettings::write(const QString& folder, E_SettingsType type, const Storage::Settings& settings,
                               const QString& context, bool overwrite)
{
    const QString path = getFileNameFromSettingsType(folder, type, context);
    // Tested before anything is saved, so a refused call leaves the existing file as it was.
    if (!overwrite && QFileInfo::exists(path))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("It is not possible to overwrite settings"));
    Save(settings, path);
}

// Without a readable file the result is the default: 0 elements, neither corrupt nor repaired.
// That equals a file that stores these values.
AdditionalSettings::AdditionalSetInfo AdditionalSettings::readSetInfo(const QString& folder)
{
    AdditionalSetInfo info;
    const auto document = read(folder, E_SettingsType::SetInfo, QString());
    if (!document)
        return info;
    ReadOwnValue(*document, SetElementCountKey, info.elementCount);
    ReadOwnValue(*document, CorruptKey, info.corrupt);
    ReadOwnValue(*document, RepairedKey, info.repaired);
    return info;
}

void AdditionalSettings::writeSetInfo(const QString& folder, const AdditionalSetInfo& info)
{
    const QString path = getFileNameFromSettingsType(folder, E_SettingsType::SetInfo, QString());
    Storage::SettingsDocument document;
    // Each value sits in a node named like its key, the layout that ReadOwnValue looks for.
    document.CreateNode(SetElementCountKey)->Set(SetElementCountKey, info.elementCount);
    document.CreateNode(CorruptKey)->Set(CorruptKey, info.corrupt);
    document.CreateNode(RepairedKey)->Set(RepairedKey, info.repaired);
    Save(document, path);
}

std::pair<std::optional<double>, std::optional<double>> AdditionalSettings::readProcessingTime(const QString& folder)
{
    const auto document = read(folder, E_SettingsType::ProcessingTime, QString());
    // Two empty optionals, the same answer as for a document with neither node.
    if (!document)
        return {};
    return {ReadTime(*document, ProcessingTimeNode), ReadTime(*document, AbsoluteTimeNode)};
}

std::vector<AdditionalSettings::WorkerProcessingTime> AdditionalSettings::readProcessingTimePerWorker(
    const QString& folder)
{
    std::vector<WorkerProcessingTime> workers;
    const auto document = read(folder, E_SettingsType::ProcessingTime, QString());
    if (!document || !document->Contains(WorkerTimesNode))
        return workers;
    const auto node = document->GetNode(WorkerTimesNode);
    // Every worker has a node of its own: a larger count is damage and is not walked.
    const qsizetype count = std::min<qsizetype>(node->Get(CountKey, 0), node->GetChildrenNames().size());
    // With a stored count of 5 and 2 child nodes the loop runs twice; a negative count runs it not
    // at all.
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = WorkerNode.arg(i);
        // A gap in the numbering is skipped, so positions in the result can differ from the node
        // numbers.
        if (!node->Contains(name))
            continue;
        const auto worker = node->GetNode(name);
        WorkerProcessingTime time;
        time.name = worker->Get(NameKey, QString());
        // Text that is no UUID gives a null QUuid, so a damaged id does not stop the reading.
        time.id = QUuid::fromString(worker->Get(IdKey, QString()));
        time.seconds = worker->Get(SecondsKey, 0.0);
        time.elementCount = worker->Get(ElementCountKey, 0);
        time.sectionCount = worker->Get(SectionCountKey, 0);
        workers.push_back(time);
    }
    return workers;
}

void AdditionalSettings::writeProcessingTime(const QString& folder, double seconds, double absoluteSeconds,
                                             std::vector<WorkerProcessingTime> workers)
{
    const QString path = getFileNameFromSettingsType(folder, E_SettingsType::ProcessingTime, QString());
    // Starts from an empty document: values of an earlier file are not carried over, and a caller
    // must pass everything it wants kept.
    Storage::SettingsDocument document;
    WriteTime(document, ProcessingTimeNode, seconds);
    // Zero or a negative absolute time writes no node, and readProcessingTime then returns an
    // empty second value rather than 0.
    if (absoluteSeconds > 0)
        WriteTime(document, AbsoluteTimeNode, absoluteSeconds);
    if (!workers.empty()) {
        const auto node = document.CreateNode(WorkerTimesNode);
        // The reader walks no further than this count, so it must match the nodes written below.
        node->Set(CountKey, static_cast<int>(workers.size()));
        for (std::size_t i = 0; i < workers.size(); ++i) {
            const auto worker = node->CreateNode(WorkerNode.arg(i));
            worker->Set(NameKey, workers[i].name);
            worker->Set(IdKey, workers[i].id.toString(QUuid::WithBraces));
            worker->Set(SecondsKey, workers[i].seconds);
            worker->Set(ElementCountKey, workers[i].elementCount);
            worker->Set(SectionCountKey, workers[i].sectionCount);
        }
    }
    Save(document, path);
}

} // namespace SetApi
