// A plug-in library for the library manager's tests: registers the one plug-in named by
// KEEL_TEST_PLUGIN_NAME under the category "Keel.Tests" while it loads.
#include "Keel/I_Plugin.h"
#include "Keel/PluginRegistry.h"

#include <memory>
#include <string>

namespace {

constexpr const char* Category = "Keel.Tests";

class TestPlugin : public RTE::I_Plugin
{
public:
    std::string GetPluginName() const override { return Category; }
    std::string GetPluginType() const override { return KEEL_TEST_PLUGIN_NAME; }
    std::string GetPluginDescription() const override { return "plug-in of a test library"; }
};

std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext*)
{
    return std::make_unique<TestPlugin>();
}

struct Registrar
{
    Registrar()
    {
        RTE::C_PluginRegistry::RunRegistration([] {
            RTE::C_PluginRegistry::GetInstance().RegisterPlugin(Category, KEEL_TEST_PLUGIN_NAME,
                                                                "plug-in of a test library", &Create);
        });
    }
};

const Registrar registrar;

} // namespace
