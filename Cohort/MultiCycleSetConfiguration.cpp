/*
 * Creates and tracks one stream set per recording cycle below a common root folder. The
 * constructor sets which cycles exist, Update creates their sets on disk and notes their paths,
 * and from then on RegisterWriter accepts writers for them. Save passes on to each cycle's
 * configuration. Both maps are keyed by the zero-based cycle index, so creation, saving and path
 * listing run in ascending cycle order.
 */
#include "Cohort/MultiCycleSetConfiguration.h"

#include "Cohort/C_SetUtilities.h"
#include "Cohort/StreamSetConfiguration.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/Exception.h"

#include <utility>

namespace SetApi {

MultiCycleSetConfiguration::MultiCycleSetConfiguration(const std::vector<std::uint64_t>& cycleIndices)
{
    for (const std::uint64_t cycle : cycleIndices)
        m_configurations[cycle] = std::make_shared<StreamSetConfiguration>();
}

MultiCycleSetConfiguration::MultiCycleSetConfiguration(MultiCycleSetConfiguration&& other) noexcept
    : m_rootPath(std::move(other.m_rootPath)), m_cyclePaths(std::move(other.m_cyclePaths)),
      m_configurations(std::move(other.m_configurations))
{
    // A moved-from map is only guaranteed to be valid, not empty. Clearing it leaves the source
    // with no cycles, so a later lookup there fails cleanly instead of meeting a null
    // configuration.
    other.m_cyclePaths.clear();
    other.m_configurations.clear();
}

MultiCycleSetConfiguration& MultiCycleSetConfiguration::operator=(MultiCycleSetConfiguration&& other) noexcept
{
    m_rootPath = std::move(other.m_rootPath);
    m_cyclePaths = std::move(other.m_cyclePaths);
    m_configurations = std::move(other.m_configurations);
    other.m_cyclePaths.clear();
    other.m_configurations.clear();
    return *this;
}

MultiCycleSetConfiguration::~MultiCycleSetConfiguration() = default;

QString MultiCycleSetConfiguration::RegisterWriter(std::uint64_t cycleIndex, I_RecordingWriter& writer,
                                                   const ContentPurpose& purpose)
{
    StreamSetConfiguration& cycle = configuration(cycleIndex);
    // A writer's files go into the cycle's set folder, which Update creates.
    RTE_VERIFY(cycle.folderName().has_value(),
               QStringLiteral("Cycle %1 has no stream set yet; Update creates it.").arg(cycleIndex));
    return cycle.registerWriter(writer, purpose);
}

QString MultiCycleSetConfiguration::registerTransformer(std::uint64_t cycleIndex,
                                                        const DataObjects::FrameTransformer& transformer,
                                                        const ContentPurpose& purpose)
{
    // Does its own lookup instead of calling configuration(), because an unknown cycle must raise
    // InvalidArgumentError here and not a failed verification. Unlike RegisterWriter, it makes no
    // check that Update has run.
    const auto found = m_configurations.find(cycleIndex);
    if (found == m_configurations.end())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid cycle index %1").arg(cycleIndex));
    return found->second->registerTransformer(transformer, purpose);
}

std::uint64_t MultiCycleSetConfiguration::GetWriterCount(std::uint64_t cycleIndex) const
{
    return configuration(cycleIndex).getWriterCount();
}

StreamSetConfiguration& MultiCycleSetConfiguration::configuration(std::uint64_t cycleIndex) const
{
    const auto found = m_configurations.find(cycleIndex);
    RTE_VERIFY(found != m_configurations.end(), QStringLiteral("Invalid cycleIndex '%1'.").arg(cycleIndex));
    // The constness of the map does not reach the object behind the pointer, so const methods hand
    // out a configuration that can be changed. Copies of this object see such a change too.
    return *found->second;
}

QString MultiCycleSetConfiguration::CycleFolderName(std::uint64_t cycleIndex, const QString& rawDataFolderName)
{
    const QString prefix = rawDataFolderName.isEmpty() ? QString() : rawDataFolderName + QLatin1Char('_');
    // Index 0 with the raw-data folder name "Raw" gives "Raw_Cycle=00001". The width pads but does
    // not cut: index 99999 gives "Cycle=100000".
    return prefix + QStringLiteral("Cycle=%1").arg(cycleIndex + 1, 5, 10, QLatin1Char('0'));
}

void MultiCycleSetConfiguration::Update(const QString& rootPath, const QString& comments,
                                        const QString& rawDataFolderName, const std::optional<QString>& setIdentifier)
{
    // The cycles' sets lie in the folder that the path names when it is given, as any set does.
    m_rootPath = C_SetUtilities::PrepareSetName(rootPath);
    Private::SubSetParameter subSets(m_rootPath);
    // Without this load the Save at the end would write a list that holds just the cycles of this
    // call.
    if (subSets.Exists())
        subSets.Load();
    m_cyclePaths.clear();
    // With root "/r" and folder name "Raw", all cycles get the raw-data path "/r/Raw", while the
    // set of cycle 0 lies beside it in "/r/Raw_Cycle=00001".
    const QString rawDataPath =
        rawDataFolderName.isEmpty() ? QString() : m_rootPath + QLatin1Char('/') + rawDataFolderName;
    unsigned int withTraces = 0;
    for (const auto& [cycle, configuration] : m_configurations) {
        const QString folder = CycleFolderName(cycle, rawDataFolderName);
        const QString setPath = m_rootPath + QLatin1Char('/') + folder;
        configuration->createSet(setPath, rawDataPath, I_Set::SET_TYPE_IMAGE_RECORDING, comments, QString(),
                                 setIdentifier.value_or(QStringLiteral("StreamSet")));
        subSets.appendSubSetName(folder, {});
        m_cyclePaths[cycle] = setPath;
        if (configuration->hasTraceWriters())
            ++withTraces;
    }
    // Without trace writers the count is not touched, so a number loaded from the file stays.
    if (withTraces > 0)
        subSets.setNumberOfSetsWithTraces(withTraces);
    subSets.Save();
}

void MultiCycleSetConfiguration::Save() const
{
    for (const auto& [cycle, configuration] : m_configurations)
        configuration->save();
}

QStringList MultiCycleSetConfiguration::GetCyclePathList() const
{
    QStringList paths;
    for (const auto& [cycle, path] : m_cyclePaths)
        paths << path;
    return paths;
}

std::optional<QString> MultiCycleSetConfiguration::folderName(std::uint64_t cycleIndex) const
{
    // An unknown cycle is no error here: it gives nullopt, as does a known one before Update has
    // run.
    const auto found = m_cyclePaths.find(cycleIndex);
    if (found == m_cyclePaths.end())
        return std::nullopt;
    return found->second;
}

QString MultiCycleSetConfiguration::rootPath() const
{
    return m_rootPath;
}

} // namespace SetApi
