#pragma once

#include <QString>

#include <vector>

namespace RTE {

// A small XML file that names plug-in libraries by name pattern and folder:
// <plugin-config><plugin name="..." path="..." recursive="..."/>...</plugin-config>.
class PluginConfiguration
{
public:
    struct Plugin
    {
        // A file-name pattern without extension.
        QString name;
        // A folder relative to the application's folder.
        QString path;
        bool recursive = false;
    };

    PluginConfiguration() = default;
    // Throws FileIOError for a missing file and ParseError for unreadable XML or a plug-in
    // without a name; then nothing of the file counts.
    explicit PluginConfiguration(const QString& path);

    std::vector<Plugin> plugins() const { return m_plugins; }
    // The library files that the entry names, in the order of the folder walk.
    std::vector<QString> librariesFor(const Plugin& plugin) const;

private:
    static std::vector<Plugin> parseXML(const QString& path);

    std::vector<Plugin> m_plugins;
};

} // namespace RTE
