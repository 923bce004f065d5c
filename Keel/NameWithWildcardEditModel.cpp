/*
 * Builds a storage folder path from a prefix and optional date and time suffixes, and keeps those
 * choices in settings. A custom prefix takes the place of the default one while its flag is set;
 * the setters for prefixes and suffixes announce a change so that a displayed name can be
 * refreshed. The path is computed anew on each request.
 */
#include "Keel/NameWithWildcardEditModel.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileNameOps.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDate>
#include <QTime>

namespace RTE {

namespace {

// Written to and read from stored settings, so renaming a key makes earlier settings fall back to
// the defaults.
const QString CustomPrefixKey = QStringLiteral("CustomStorageNamePrefix");
const QString UseCustomKey = QStringLiteral("UseCustomStorageName");
const QString UseDateKey = QStringLiteral("UseStorageDate");
const QString UseTimeKey = QStringLiteral("UseStorageTime");

} // namespace

NameWithWildcardEditModel::NameWithWildcardEditModel(const QString& defaultPrefix, const QString& destinationPath) :
    m_destinationPath(destinationPath), m_defaultPrefix(defaultPrefix)
{
}

NameWithWildcardEditModel::~NameWithWildcardEditModel() = default;

QString NameWithWildcardEditModel::CreateStorageName() const
{
    RTE_VERIFY(!m_destinationPath.isEmpty(), QStringLiteral("Destination path name has to be set"));
    // Only the custom prefix is made a valid file name, and only here; the stored text stays as
    // entered apart from trimming. With both suffixes, "Job" becomes "Job_2024-03-05_14-07-09".
    QString name = m_useCustomName ? FileNameOps::MakeValidFileName(m_customPrefix, '_', true) : m_defaultPrefix;
    if (m_useDateSuffix)
        name += QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (m_useTimeSuffix)
        name += QLatin1Char('_') + QTime::currentTime().toString(QStringLiteral("hh-mm-ss"));
    return FileSystem::MakeUniqueFolderPath(m_destinationPath + QLatin1Char('/') + name);
}

QString NameWithWildcardEditModel::GetCurrentStorageNamePrefix() const
{
    return m_useCustomName ? m_customPrefix : m_defaultPrefix;
}

void NameWithWildcardEditModel::SetCustomStorageNamePrefix(const QString& prefix)
{
    m_customPrefix = prefix.trimmed();
    // A prefix of nothing but spaces is empty after trimming and so switches back to the default
    // one.
    m_useCustomName = !m_customPrefix.isEmpty();
    emit StorageNameChanged();
}

void NameWithWildcardEditModel::SetDefaultStorageNamePrefix(const QString& prefix)
{
    m_defaultPrefix = prefix;
    emit StorageNameChanged();
}

void NameWithWildcardEditModel::SetUseDateSuffix(bool use)
{
    m_useDateSuffix = use;
    emit StorageNameChanged();
}

void NameWithWildcardEditModel::SetUseTimeSuffix(bool use)
{
    m_useTimeSuffix = use;
    emit StorageNameChanged();
}

void NameWithWildcardEditModel::SetDestinationPath(const QString& path)
{
    // Emits nothing, unlike the other setters.
    m_destinationPath = path;
}

Storage::Settings& NameWithWildcardEditModel::SerializeTo(Storage::Settings& node) const
{
    node.Set(CustomPrefixKey, m_customPrefix);
    node.Set(UseCustomKey, m_useCustomName);
    node.Set(UseDateKey, m_useDateSuffix);
    node.Set(UseTimeKey, m_useTimeSuffix);
    return node;
}

void NameWithWildcardEditModel::DeserializeFrom(const Storage::Settings& node)
{
    // Without a stored prefix the current default fills the custom text, while the flag, read
    // separately, decides whether it is used. No signal is emitted here.
    m_customPrefix = node.Get(CustomPrefixKey, m_defaultPrefix);
    m_useCustomName = node.Get(UseCustomKey, false);
    m_useDateSuffix = node.Get(UseDateKey, true);
    m_useTimeSuffix = node.Get(UseTimeKey, false);
}

} // namespace RTE
