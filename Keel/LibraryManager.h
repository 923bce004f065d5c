#pragma once

#include <QLoggingCategory>

#include <string>
#include <vector>

namespace RTE {

// Process-wide loader of plug-in libraries; here the record of plug-ins registered since a load began.
class LibraryManager
{
public:
    struct PluginInfo
    {
        std::string category;
        std::string name;
    };

    static LibraryManager& instance();

    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // Called by the plug-in factory after each successful registration.
    void currentLibraryRegistered(const PluginInfo& info);

private:
    LibraryManager();
    ~LibraryManager();

    std::vector<PluginInfo> m_currentRegistrations;
    QLoggingCategory m_log;
};

} // namespace RTE
