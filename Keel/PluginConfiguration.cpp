/*
 * Reads a list of plug-in entries from XML and finds the library files that each entry stands for.
 * The constructor parses the whole file once; librariesFor searches the disk anew on each call, so
 * its result follows the folder's present content.
 */
#include "Keel/PluginConfiguration.h"

#include "Keel/Exception.h"
#include "Keel/Library.h"
#include "Keel/MvPugi.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstring>

namespace RTE {

namespace {

// "true", or a decimal integer other than 0.
bool IsTrue(const QString& text)
{
    // The word is matched exactly, so "True" and "yes" are false, while "1" and "-2" are true
    // through the number below.
    if (text == QLatin1String("true"))
        return true;
    bool number = false;
    const qlonglong value = text.toLongLong(&number, 10);
    return number && value != 0;
}

} // namespace

PluginConfiguration::PluginConfiguration(const QString& path) : m_plugins(parseXML(path)) {}

std::vector<PluginConfiguration::Plugin> PluginConfiguration::parseXML(const QString& path)
{
    if (!QFileInfo::exists(path))
        RTE_THROW(FileIOError, QStringLiteral("The file with the given path '%1' does not exists.").arg(path));
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = MvPugi::loadFromFile(document, path);
    if (!parsed)
        RTE_THROW(ParseError,
                  QStringLiteral("XML error in file %1: %2").arg(path, MvPugi::describe(parsed)), -1, -1);

    std::vector<Plugin> plugins;
    const pugi::xml_node root = document.document_element();
    // A well-formed file with another root element is no error and yields an empty list.
    if (std::strcmp(root.name(), "plugin-config") != 0)
        return plugins;
    for (const pugi::xml_node& element : root.children("plugin")) {
        Plugin plugin;
        plugin.name = MvPugi::attributeAsQString(element, "name");
        // A missing and an empty name are treated alike. The throw discards the entries collected
        // so far, as the list is still local.
        if (plugin.name.isEmpty())
            RTE_THROW(ParseError,
                      QStringLiteral("Node with tag name '%1' has no attribute named '%2'")
                          .arg(QString::fromUtf8(element.name()), QStringLiteral("name")),
                      -1, -1);
        plugin.path = MvPugi::attributeAsQString(element, "path");
        plugin.recursive = IsTrue(MvPugi::attributeAsQString(element, "recursive"));
        plugins.push_back(plugin);
    }
    return plugins;
}

std::vector<QString> PluginConfiguration::librariesFor(const Plugin& plugin) const
{
    // An empty path means the program folder itself; cleanPath also resolves ".." and doubled
    // slashes.
    const QString folder = QDir::cleanPath(FileSystem::GetProgramPath() + QLatin1Char('/') + plugin.path);
    // The name may hold wildcards, as it serves as a name filter once the extension is appended.
    // Symbolic links are skipped, and subfolders are entered only for a recursive entry.
    QDirIterator walk(folder, {plugin.name + pluginExtension()},
                      QDir::AllEntries | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                      plugin.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    std::vector<QString> libraries;
    while (walk.hasNext())
        libraries.push_back(walk.next());
    return libraries;
}

} // namespace RTE
