/*
 * Passes registrations on to the one plug-in factory and turns exceptions from registrars into
 * recorded errors. The registry has no state of its own.
 */
#include "Keel/PluginRegistry.h"

#include "Keel/PluginFactory.h"

#include <exception>

namespace RTE {

C_PluginRegistry& C_PluginRegistry::GetInstance()
{
    static C_PluginRegistry registry;
    return registry;
}

bool C_PluginRegistry::RegisterPlugin(const std::string& category, const std::string& name,
                                      const std::string& description, PluginCreator creator)
{
    return C_PluginFactory::GetInstance().RegisterPlugin(category, name, description, creator);
}

void C_PluginRegistry::DeregisterPlugin(const std::string& category, const std::string& name)
{
    C_PluginFactory::GetInstance().DeregisterPlugin(category, name);
}

void C_PluginRegistry::AddError(const std::string& error)
{
    C_PluginFactory::GetInstance().AddRegistrationError(error);
}

void C_PluginRegistry::RunRegistration(const std::function<void()>& registration) noexcept
{
    // Declared outside the try so that the text outlives the handler and is recorded after it. A
    // registrar that throws "x" leaves "Exception during plugin auto registration: x".
    std::string error;
    try
    {
        registration();
        return;
    }
    catch (const std::exception& e)
    {
        error = std::string("Exception during plugin auto registration: ") + e.what();
    }
    catch (...)
    {
        error = "Unknown exception during plugin auto registration.";
    }
    // Recording allocates and may throw too; an exception leaving this noexcept function would end
    // the process.
    try
    {
        GetInstance().AddError(error);
    }
    catch (...)
    {
        // Out of memory while recording the failure: the load still goes on.
    }
}

} // namespace RTE
