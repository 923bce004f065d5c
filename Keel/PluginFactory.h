#pragma once

#include "Keel/I_PluginFactory.h"
#include "Keel/PluginObject.h"

#include <QLoggingCategory>

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace RTE {

// Libraries register and deregister while they load and unload, also while other threads look up
// and create plug-ins: lookups share a lock that changes take alone. Creators run outside it.
class C_PluginFactory : public I_PluginFactory
{
public:
    C_PluginFactory();
    C_PluginFactory(const C_PluginFactory&) = delete;
    C_PluginFactory& operator=(const C_PluginFactory&) = delete;
    ~C_PluginFactory() override;

    static C_PluginFactory& GetInstance();

    unsigned int GetNumberOfPlugins() override;
    std::vector<std::string> GetListOfPlugins() override;
    std::vector<std::string> GetListOfPluginTypes(const std::string& category) override;
    std::vector<std::string> GetListOfPluginDescriptions(const std::string& category) override;
    std::shared_ptr<I_Plugin> CreatePluginObject(const std::string& category, const std::string& name,
                                                 I_CreationContext& context) override;
    std::shared_ptr<I_Plugin> CreatePluginObject(const std::string& category, const std::string& name) override;
    std::unique_ptr<I_Plugin> CreatePluginObjectPtr(const std::string& category, const std::string& name) override;
    bool RegisterPlugin(const std::string& category, const std::string& name, const std::string& description,
                        PluginCreator creator) override;
    void DeregisterPlugin(const std::string& category, const std::string& name) override;
    void AddRegistrationError(const std::string& error) override;
    std::vector<std::string> GetRegistrationErrors() const override;
    void ClearRegistrationErrors() override;

    void deregisterAllPlugins();

private:
    // Under the lock.
    const C_PluginObject* Find(const std::string& category, const std::string& name) const;
    // Null when there is no such entry.
    PluginCreator FindCreator(const std::string& category, const std::string& name) const;

    mutable std::shared_mutex m_mutex;
    std::vector<std::unique_ptr<C_PluginObject>> m_entries;
    std::vector<std::string> m_registrationErrors;
    QLoggingCategory m_log;
};

} // namespace RTE
