#pragma once

#include "Keel/I_Plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace RTE {

// Process-wide list of plug-in creators by category and name.
class I_PluginFactory
{
public:
    virtual unsigned int GetNumberOfPlugins() = 0;
    // The category of every entry, in registration order.
    virtual std::vector<std::string> GetListOfPlugins() = 0;
    // The names within one category, in registration order.
    virtual std::vector<std::string> GetListOfPluginTypes(const std::string& category) = 0;
    // Parallel to GetListOfPluginTypes.
    virtual std::vector<std::string> GetListOfPluginDescriptions(const std::string& category) = 0;
    virtual std::shared_ptr<I_Plugin> CreatePluginObject(const std::string& category, const std::string& name,
                                                         I_CreationContext& context) = 0;
    virtual std::shared_ptr<I_Plugin> CreatePluginObject(const std::string& category, const std::string& name) = 0;
    virtual std::unique_ptr<I_Plugin> CreatePluginObjectPtr(const std::string& category, const std::string& name) = 0;
    virtual bool RegisterPlugin(const std::string& category, const std::string& name, const std::string& description,
                                PluginCreator creator) = 0;
    virtual void DeregisterPlugin(const std::string& category, const std::string& name) = 0;
    virtual void AddRegistrationError(const std::string& error) = 0;
    virtual std::vector<std::string> GetRegistrationErrors() const = 0;
    virtual void ClearRegistrationErrors() = 0;
    virtual ~I_PluginFactory();
};

} // namespace RTE
