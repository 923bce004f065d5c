#include "Keel/LibraryManager.h"

namespace RTE {

LibraryManager::LibraryManager() : m_log("Core.LibraryManager") {}

LibraryManager::~LibraryManager() = default;

LibraryManager& LibraryManager::instance()
{
    // First created by the first registration, so it ends before the plug-in factory.
    static LibraryManager manager;
    return manager;
}

void LibraryManager::currentLibraryRegistered(const PluginInfo& info)
{
    m_currentRegistrations.push_back(info);
}

} // namespace RTE
