#pragma once

// What every reader plug-in of the side streams answers about itself and how it gets into the
// plug-in factory: Derived names its Category, PluginName and Description.

#include "Keel/PluginRegistry.h"

#include <memory>
#include <string>

namespace SetApi::Private {

template <class Derived, class Interface>
class ReaderPlugin : public Interface
{
public:
    std::string GetPluginName() const override { return Derived::Category; }
    std::string GetPluginType() const override { return Derived::PluginName; }
    std::string GetPluginDescription() const override { return Derived::Description; }

    // A new, unopened reader; the context is not used.
    static std::unique_ptr<RTE::I_Plugin> CreateObject(RTE::I_CreationContext*) { return std::make_unique<Derived>(); }
    // Whatever the registration throws becomes a registration error of the factory.
    static void pluginRegister()
    {
        RTE::C_PluginRegistry::RunRegistration([] {
            RTE::C_PluginRegistry::GetInstance().RegisterPlugin(Derived::Category, Derived::PluginName,
                                                                Derived::Description, &CreateObject);
        });
    }
    static void pluginUnregister()
    {
        RTE::C_PluginRegistry::GetInstance().DeregisterPlugin(Derived::Category, Derived::PluginName);
    }
    // Deregisters, as every reader plug-in of the library does; the library's load registers.
    void pluginAutoRegister() { pluginUnregister(); }
    static bool pluginOverrideRegistration() { return false; }
};

} // namespace SetApi::Private
