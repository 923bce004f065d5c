/*
 * Loads plug-in libraries, remembers which plug-ins each one brought, and takes both away
 * together. The link between the two is m_currentRegistrations: registerLibrary empties it, the
 * library registers its plug-ins with the factory while it loads, the factory reports each one
 * through currentLibraryRegistered, and the collected list is stored beside the library. Unloading
 * walks that list to clear the factory before the library object is destroyed. Paths of single
 * libraries pass through normalise first, because entries are found again by comparing the stored
 * path text.
 */
#include "Keel/LibraryManager.h"

#include "Keel/Library.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PluginFactory.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace RTE {

LibraryManager::LibraryManager() : m_log("Core.LibraryManager") {}

LibraryManager::~LibraryManager()
{
    unloadAllLibraries();
}

LibraryManager& LibraryManager::instance()
{
    // First created by the first registration, so it ends before the plug-in factory.
    static LibraryManager manager;
    return manager;
}

// Registrations made outside a load, such as the built-in codecs at startup, collect here too; the
// next registerLibrary call drops them.
void LibraryManager::currentLibraryRegistered(const PluginInfo& info)
{
    m_currentRegistrations.push_back(info);
}

QString LibraryManager::normalise(const QString& path)
{
    const QString mapped = FileSystem::LinuxDriveMapping(path);
    // With nothing on disk at "/opt/p/foo" the result is "/opt/p/foo.so"; a path that exists is
    // kept as mapped.
    return QFileInfo::exists(mapped) ? mapped : mapped + pluginExtension();
}

bool LibraryManager::loadLibrary(const QString& path)
{
    return registerLibrary(normalise(path), false) == Loaded;
}

LibraryManager::LoadingResult LibraryManager::loadPluginLibrary(const QString& path)
{
    return registerLibrary(normalise(path), true);
}

LibraryManager::LoadingResult LibraryManager::registerLibrary(const QString& path, bool requireNewPlugin)
{
    m_currentRegistrations.clear();
    m_lastError.clear();
    std::unique_ptr<Library> library;
    try {
        library = std::make_unique<Library>(path);
    } catch (...) {
        return NotLoaded;
    }
    const QString record = QStringLiteral("%1 registered:%2 loaded:%3 error=%4")
                               .arg(path, QString::number(m_currentRegistrations.size()),
                                    QString::number(library->isLoaded() ? 1 : 0), library->getError());
    Q_UNUSED(record);
    if (!library->isLoaded()) {
        m_lastError = library->getError();
        return NotLoaded;
    }
    // Static initialisers run only when a library first enters the process, so loading it twice
    // leaves the list empty; the extra load is undone by destroying the object.
    if (requireNewPlugin && m_currentRegistrations.empty()) {
        library.reset();
        m_lastError = QStringLiteral("Library loaded before and didn't register a new plugin.");
        return NoNewPlugin;
    }
    m_libraries.push_back(LibraryInfo{std::move(library), m_currentRegistrations});
    return Loaded;
}

unsigned int LibraryManager::scanFolderForLibraries(const QString& folder, bool requireNewPlugin, bool recursive,
                                                    const QString& pattern)
{
    // On Linux the pattern "Codec*" becomes the filter "Codec*.so", and an empty one becomes
    // "*.so".
    const QString filter = (pattern.isEmpty() ? QStringLiteral("*") : pattern) + pluginExtension();
    // Qt's default listing: files, folders and drives, by name without regard to case.
    const QDir dir(folder, filter, QDir::Name | QDir::IgnoreCase, QDir::AllEntries | QDir::NoDotAndDotDot);
    unsigned int count = 0;
    // Libraries found here are recorded under their absolute path, so unloadLibrary finds them
    // only by that path.
    for (const QFileInfo& entry : dir.entryInfoList()) {
        if (entry.isDir()) {
            if (recursive)
                count += scanFolderForLibraries(entry.absoluteFilePath(), requireNewPlugin, recursive, pattern);
        } else if (registerLibrary(entry.absoluteFilePath(), requireNewPlugin) == Loaded) {
            ++count;
        }
    }
    return count;
}

void LibraryManager::unload(LibraryInfo& info)
{
    // The factory must never keep a creator whose code is gone.
    for (const PluginInfo& plugin : info.plugins)
        C_PluginFactory::GetInstance().DeregisterPlugin(plugin.category, plugin.name);
    info.library.reset();
}

bool LibraryManager::unloadLibrary(const QString& path, bool enforceUnload)
{
    const QString name = normalise(path);
    const auto found = std::find_if(m_libraries.begin(), m_libraries.end(),
                                    [&](const LibraryInfo& info) { return info.library->getName() == name; });
    if (found == m_libraries.end())
        return false;
    // Has to be set before unload, which destroys the library object and with it the flag.
    found->library->setEnforceUnload(enforceUnload);
    // This leaves the entry with a null library, so it is erased at once; look-ups call getName on
    // the entries they pass.
    unload(*found);
    m_libraries.erase(found);
    return true;
}

void LibraryManager::unloadAllLibraries()
{
    // Entries are emptied in load order and dropped together afterwards, so a second call, such as
    // the destructor's, finds nothing to do.
    for (LibraryInfo& info : m_libraries)
        unload(info);
    m_libraries.clear();
}

std::vector<QString> LibraryManager::getLibraryNames() const
{
    std::vector<QString> names;
    names.reserve(m_libraries.size());
    for (const LibraryInfo& info : m_libraries)
        names.push_back(info.library->getName());
    return names;
}

unsigned int LibraryManager::getNumberOfLibraries() const
{
    return unsigned(m_libraries.size());
}

std::vector<LibraryManager::PluginInfo> LibraryManager::getPluginsOfLibrary(const QString& path) const
{
    const QString name = normalise(path);
    for (const LibraryInfo& info : m_libraries) {
        if (info.library->getName() == name)
            return info.plugins;
    }
    return {};
}

bool LibraryManager::isLoaded(const QString& path)
{
    return Private::IsLibraryInProcess(normalise(path));
}

} // namespace RTE
