/*
 * Ties a registry entry to the lifetime of an object, which keeps the name to remove the entry
 * again.
 */
#include "Keel/Parameter/DefinitionAutoRegistration.h"

#include <utility>

namespace RTE::Parameter {

DefinitionAutoRegistration::DefinitionAutoRegistration(const QString& name, TreeFactory factory) : m_name(name)
{
    // This call completes the registry before a static object of this type is complete. Statics
    // are destroyed in reverse order, so the registry still exists when the destructor
    // deregisters.
    DefinitionRegistry::Instance().Register(name, std::move(factory));
}

DefinitionAutoRegistration::~DefinitionAutoRegistration()
{
    DefinitionRegistry::Instance().Deregister(m_name);
}

} // namespace RTE::Parameter
