#pragma once

#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace RTE {

class Library;

// Process-wide loader of plug-in libraries: loads single libraries or whole folders of them,
// records the plug-ins each library registered while it loaded, and unloads libraries
// together with their plug-ins. Takes no lock: load and unload from one thread at a time.
class LibraryManager
{
public:
    struct PluginInfo
    {
        std::string category;
        std::string name;
    };

    struct LibraryInfo
    {
        std::unique_ptr<Library> library;
        std::vector<PluginInfo> plugins;
    };

    enum LoadingResult {
        Loaded = 0,
        NotLoaded = 1,
        // Loaded but registered no plug-in; it is unloaded again.
        NoNewPlugin = 2,
    };

    static LibraryManager& instance();

    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // A path without a file of its own gets the library extension appended.
    bool loadLibrary(const QString& path);
    LoadingResult loadPluginLibrary(const QString& path);
    // The files of the folder whose names match the pattern (empty: any) and the extension;
    // returns how many loaded. Sub-folders are entered only when their names match too.
    unsigned int scanFolderForLibraries(const QString& folder, bool requireNewPlugin, bool recursive,
                                        const QString& pattern);
    // Deregisters the library's plug-ins, then unloads it; false for a path not loaded here.
    bool unloadLibrary(const QString& path, bool enforceUnload);
    void unloadAllLibraries();

    std::vector<QString> getLibraryNames() const;
    unsigned int getNumberOfLibraries() const;
    std::vector<PluginInfo> getPluginsOfLibrary(const QString& path) const;
    // Whether the library is in the process, loaded by this manager or anybody else.
    static bool isLoaded(const QString& path);
    QString getLastError() const { return m_lastError; }

    // Called by the plug-in factory after each successful registration.
    void currentLibraryRegistered(const PluginInfo& info);

private:
    LibraryManager();
    ~LibraryManager();

    static QString normalise(const QString& path);
    LoadingResult registerLibrary(const QString& path, bool requireNewPlugin);
    // Deregisters the library's plug-ins and destroys the library; the list stays as it is.
    void unload(LibraryInfo& info);

    std::vector<LibraryInfo> m_libraries;
    std::vector<PluginInfo> m_currentRegistrations;
    QString m_lastError;
    QLoggingCategory m_log;
};

} // namespace RTE
