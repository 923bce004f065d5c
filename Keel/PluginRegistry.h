#pragma once

#include "Keel/I_Plugin.h"

#include <functional>
#include <string>

namespace RTE {

// Facade of the process-wide plug-in factory for the registrars that libraries run while loading.
class C_PluginRegistry
{
public:
    static C_PluginRegistry& GetInstance();

    bool RegisterPlugin(const std::string& category, const std::string& name, const std::string& description,
                        PluginCreator creator);
    void DeregisterPlugin(const std::string& category, const std::string& name);
    void AddError(const std::string& error);

    // Runs one registrar's registration; whatever it throws becomes a registration error, so the
    // library's load goes on.
    static void RunRegistration(const std::function<void()>& registration) noexcept;
};

} // namespace RTE
