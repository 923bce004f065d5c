/*
 * Keeps a set as a parameter list in a ".set" file beside a folder of the same name. CreateSet
 * fills the list, writes it and prepares the folder; OpenSet reads the list back, and the
 * identifier and title are answered from it. The factory reaches both through the two free
 * functions that registerGenericSetKind hands over.
 */
#include "Cohort/GenericSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/TimeFormatter.h"

#include <QFileInfo>

namespace SetApi {

GenericSet::GenericSet()
{
    m_parameters.Add("SetIdentifier", QString());
}

GenericSet::GenericSet(const GenericSet& other) = default;
GenericSet::GenericSet(GenericSet&& other) noexcept = default;
GenericSet& GenericSet::operator=(const GenericSet& other) = default;
GenericSet& GenericSet::operator=(GenericSet&& other) noexcept = default;
GenericSet::~GenericSet() = default;

QString GenericSet::GetTypeIdentifier() const
{
    QString identifier;
    m_parameters.GetValue("SetIdentifier", identifier);
    return identifier;
}

QString GenericSet::GetPath() const
{
    return m_path;
}

QString GenericSet::GetTitle() const
{
    QString title;
    m_parameters.GetValue("SetTitle", title);
    return title.isEmpty() ? QFileInfo(m_path).fileName() : title;
}

bool GenericSet::IsOpen() const
{
    return m_open;
}

void GenericSet::Close() {}

void GenericSet::CreateSet(const QString& path, const QString& title, const QString& identifier)
{
    const QString name = C_SetUtilities::PrepareSetName(path);
    // Past the check, a folder there is empty or the set's own: only a set's files are cleared.
    Private::RefusePlainFolder(name);
    // Both refusals stand ahead of the first write, so a path they reject gets no ".set" file and
    // loses no data.
    RTE::FileSystem::RefuseTooLongSetPath(name);
    m_parameters.SetValue("SetType", 0);
    m_parameters.SetValue("SetTime", Common::TimeFormatter::toISOFormat(C_SetUtilities::GetCurrentSetTime()));
    m_parameters.SetValue("SetIdentifier", identifier);
    m_parameters.SetValue("SetTitle", title);
    const QString file = name + QStringLiteral(".set");
    // A set without its ".set" file would pass for created.
    if (!C_SetUtilities::WriteSettings(file, m_parameters, std::string()))
        RTE_THROW(RTE::FileWriteError, file);
    // Clearing waits until the ".set" file is written: when that fails, the data already in the
    // folder is kept.
    if (RTE::FileSystem::Exists(name))
        C_SetUtilities::ClearSetDirectory(name);
    RTE::FileSystem::CreateDirectory(name, std::string());
    // Set last, so that a throw above leaves the path and the open state as they were.
    m_path = name;
    m_open = true;
}

void GenericSet::OpenSet(const QString& path)
{
    m_path = path;
    // The path stays even when reading fails, so only IsOpen tells the two outcomes apart.
    m_open = C_SetUtilities::ReadSetGroupVariables(path + QStringLiteral(".set"), m_parameters);
}

std::unique_ptr<I_Set> CreateGenericSet(const QString& path, const QString& title, const QString& identifier)
{
    auto set = std::make_unique<GenericSet>();
    set->CreateSet(path, title, identifier);
    return set;
}

std::unique_ptr<I_Set> OpenGenericSet(const QString& path)
{
    auto set = std::make_unique<GenericSet>();
    set->OpenSet(path);
    return set;
}

namespace Private {

void registerGenericSetKind(const QString& identifier)
{
    // The creator holds its own copy of the identifier, as the factory may call it after the
    // argument is gone.
    C_SetFactory::Instance().registerIdentifier(
        identifier,
        [identifier](const QString& path, const QString& title) { return CreateGenericSet(path, title, identifier); },
        &OpenGenericSet, nullptr);
}

} // namespace Private

} // namespace SetApi
