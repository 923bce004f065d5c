/*
 * Maps definition names to the factories that build their trees. Registering, removing and
 * creating share one recursive mutex held in the data block. Trees are not remembered here: each
 * Create runs the factory again.
 */
#include "Keel/Parameter/DefinitionRegistry.h"

#include "Keel/Exception.h"

#include <utility>

namespace RTE::Parameter {

using Lock = std::lock_guard<std::recursive_mutex>;

DefinitionRegistry& DefinitionRegistry::Instance()
{
    static DefinitionRegistry registry;
    return registry;
}

DefinitionRegistry::DefinitionRegistry() : m_data(std::make_shared<DefinitionRegistryData>()) {}

void DefinitionRegistry::Register(const QString& name, TreeFactory factory)
{
    const Lock lock(m_data->mutex);
    // A name that is already registered gets the new factory in place of the old one.
    m_data->definitions[name] = std::move(factory);
}

void DefinitionRegistry::Deregister(const QString& name)
{
    const Lock lock(m_data->mutex);
    // Trees built earlier are unaffected, and an unknown name is ignored.
    m_data->definitions.erase(name);
}

void DefinitionRegistry::Clear()
{
    const Lock lock(m_data->mutex);
    m_data->definitions.clear();
}

bool DefinitionRegistry::Contains(const QString& name)
{
    const Lock lock(m_data->mutex);
    return m_data->definitions.count(name) != 0;
}

std::shared_ptr<C_Tree> DefinitionRegistry::Create(const QString& name)
{
    const Lock lock(m_data->mutex);
    const auto found = m_data->definitions.find(name);
    if (found == m_data->definitions.end())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("No definition for %1 found in parameter definition registry.").arg(name));
    // A copy, so that a factory that re-registers its own name does not destroy itself while running.
    const TreeFactory factory = found->second;
    // Runs with the registry locked; the mutex is recursive, so a factory may itself create or
    // register other definitions on this thread.
    return factory();
}

} // namespace RTE::Parameter
