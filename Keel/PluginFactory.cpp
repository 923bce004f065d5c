/*
 * Keeps the process's plug-in entries, keyed by category and name, and creates objects from them.
 * Registration adds an entry under the exclusive lock; creation looks up the creator under the
 * shared lock, lets go of the lock and then calls it. Registration errors are kept in a separate
 * list under the same mutex. The mutex is not recursive, so code that holds it must not call
 * another locking method.
 */
#include "Keel/PluginFactory.h"

#include "Keel/LibraryManager.h"

#include <mutex>

namespace RTE {

I_PluginFactory::~I_PluginFactory() = default;

C_PluginFactory::C_PluginFactory() : m_log("Core.PluginFactory") {}

C_PluginFactory::~C_PluginFactory()
{
    deregisterAllPlugins();
}

// The factory is built on the first call, so registrars that run during static initialisation
// already find it ready.
C_PluginFactory& C_PluginFactory::GetInstance()
{
    static C_PluginFactory factory;
    return factory;
}

// Takes no lock itself. The pointer is valid only while the caller holds the mutex, as
// deregistering destroys the entry.
const C_PluginObject* C_PluginFactory::Find(const std::string& category, const std::string& name) const
{
    for (const auto& entry : m_entries)
    {
        if (entry->GetCategory() == category && entry->GetName() == name)
            return entry.get();
    }
    return nullptr;
}

// Returns the creator by value, so the caller no longer depends on the entry once the lock is
// released.
PluginCreator C_PluginFactory::FindCreator(const std::string& category, const std::string& name) const
{
    const std::shared_lock lock(m_mutex);
    const C_PluginObject* entry = Find(category, name);
    return entry ? entry->GetCreator() : nullptr;
}

unsigned int C_PluginFactory::GetNumberOfPlugins()
{
    const std::shared_lock lock(m_mutex);
    return static_cast<unsigned int>(m_entries.size());
}

// Gives one element per entry, not per category: a category with three plug-ins appears three
// times.
std::vector<std::string> C_PluginFactory::GetListOfPlugins()
{
    const std::shared_lock lock(m_mutex);
    std::vector<std::string> categories;
    categories.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        categories.push_back(entry->GetCategory());
    return categories;
}

std::vector<std::string> C_PluginFactory::GetListOfPluginTypes(const std::string& category)
{
    const std::shared_lock lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_entries)
    {
        if (entry->GetCategory() == category)
            names.push_back(entry->GetName());
    }
    return names;
}

// Follows the same entry order as GetListOfPluginTypes, so equal positions belong together as long
// as no registration or removal falls between the two calls.
std::vector<std::string> C_PluginFactory::GetListOfPluginDescriptions(const std::string& category)
{
    const std::shared_lock lock(m_mutex);
    std::vector<std::string> descriptions;
    for (const auto& entry : m_entries)
    {
        if (entry->GetCategory() == category)
            descriptions.push_back(entry->GetDescription());
    }
    return descriptions;
}

std::shared_ptr<I_Plugin> C_PluginFactory::CreatePluginObject(const std::string& category, const std::string& name,
                                                              I_CreationContext& context)
{
    const PluginCreator creator = FindCreator(category, name);
    if (!creator)
        return {};
    // The context's plug-in name is compared with the category and its type with the name. A
    // context made for another plug-in gives an empty pointer, and the creator is not called.
    if (context.GetPluginName() != category || context.GetPluginType() != name)
        return {};
    return std::shared_ptr<I_Plugin>(creator(&context));
}

std::shared_ptr<I_Plugin> C_PluginFactory::CreatePluginObject(const std::string& category, const std::string& name)
{
    return std::shared_ptr<I_Plugin>(CreatePluginObjectPtr(category, name));
}

std::unique_ptr<I_Plugin> C_PluginFactory::CreatePluginObjectPtr(const std::string& category,
                                                                 const std::string& name)
{
    const PluginCreator creator = FindCreator(category, name);
    if (!creator)
        return {};
    // Without a context the creator receives null, so a creator used this way has to accept that.
    return creator(nullptr);
}

bool C_PluginFactory::RegisterPlugin(const std::string& category, const std::string& name,
                                     const std::string& description, PluginCreator creator)
{
    const std::unique_lock lock(m_mutex);
    // The first registration of a pair wins. Checking and adding under one exclusive lock keeps
    // two threads from both adding the same pair.
    if (Find(category, name))
        return false;
    m_entries.push_back(std::make_unique<C_PluginObject>(category, name, description, creator));
    // Runs with the exclusive lock still held, so this call must not lead back into the factory on
    // the same thread.
    LibraryManager::instance().currentLibraryRegistered(LibraryManager::PluginInfo{category, name});
    return true;
}

void C_PluginFactory::DeregisterPlugin(const std::string& category, const std::string& name)
{
    const std::unique_lock lock(m_mutex);
    // An unknown pair changes nothing.
    std::erase_if(m_entries, [&](const std::unique_ptr<C_PluginObject>& entry) {
        return entry->GetCategory() == category && entry->GetName() == name;
    });
}

void C_PluginFactory::AddRegistrationError(const std::string& error)
{
    const std::unique_lock lock(m_mutex);
    m_registrationErrors.push_back(error);
}

std::vector<std::string> C_PluginFactory::GetRegistrationErrors() const
{
    const std::shared_lock lock(m_mutex);
    // The copy is made before the lock is released, so the caller's list is independent of later
    // errors.
    return m_registrationErrors;
}

void C_PluginFactory::ClearRegistrationErrors()
{
    const std::unique_lock lock(m_mutex);
    m_registrationErrors.clear();
}

void C_PluginFactory::deregisterAllPlugins()
{
    const std::unique_lock lock(m_mutex);
    // The entries are null until the clear below; the exclusive lock keeps Find from meeting one.
    // Registration errors stay.
    for (auto& entry : m_entries)
        entry.reset();
    m_entries.clear();
}

} // namespace RTE
