/*
 * Gives the frame reading inherited from ImsFrameReader an identity in the plug-in registry. The
 * answers about itself, the registration and the deregistration draw on the same constants, so a
 * change to one of these reaches them all.
 */
#include "Cohort/ReaderWriter/MaskReader.h"

#include "Keel/PluginRegistry.h"

namespace SetApi {

MaskReader::MaskReader() = default;

MaskReader::~MaskReader() = default;

std::string MaskReader::GetPluginName() const
{
    return Category;
}

std::string MaskReader::GetPluginType() const
{
    return PluginName;
}

std::string MaskReader::GetPluginDescription() const
{
    return Description;
}

std::unique_ptr<RTE::I_Plugin> MaskReader::CreateObject(RTE::I_CreationContext*)
{
    return std::make_unique<MaskReader>();
}

void MaskReader::pluginRegister()
{
    RTE::C_PluginRegistry::RunRegistration([] {
        RTE::C_PluginRegistry::GetInstance().RegisterPlugin(Category, PluginName, Description, &CreateObject);
    });
}

void MaskReader::pluginUnregister()
{
    RTE::C_PluginRegistry::GetInstance().DeregisterPlugin(Category, PluginName);
}

} // namespace SetApi
