/*
 * Tests the loading of shared libraries and their plug-ins, from the wrapper for one library
 * through the manager to the XML file that names what to load. The manager is a single object that
 * records, per load, the library's name and the plug-ins it added to the factory; unloading
 * removes those plug-ins and then releases the library. Assertions therefore look at three places:
 * the manager's entries, the factory's list, and whether the system still holds the library. Small
 * test libraries, each registering one plug-in, supply the material.
 */
#include "Keel/Exception.h"
#include "Keel/Library.h"
#include "Keel/LibraryManager.h"
#include "Keel/MvPugi.h"
#include "Keel/PluginConfiguration.h"
#include "Keel/PluginFactory.h"

#include "ExceptionTestSupport.h"
#include "FileTestSupport.h"
#include "NestedXml.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QLibrary>
#include <QTemporaryDir>

#include <algorithm>

namespace library_manager_test_file {

namespace {

using RTE::LibraryManager;

// The folder of the test libraries, set by the build.
const QString Plugins = QStringLiteral(KEEL_TEST_PLUGINS);

QString Plugin(const QString& relative)
{
    return Plugins + "/" + relative;
}

// The test libraries register under a category of their own, so an empty list means that none of
// their plug-ins is left.
std::vector<std::string> TestPlugins()
{
    return RTE::C_PluginFactory::GetInstance().GetListOfPluginTypes("Keel.Tests");
}

// Every test leaves the manager as it found it: no test library loaded.
class LibraryManagerTest : public ::testing::Test
{
protected:
    // Also cleans up after a test that stopped halfway. The second half asks for the libraries
    // themselves, since an empty manager doesn't prove that their code has left the process.
    void TearDown() override
    {
        for (const QString& name : manager.getLibraryNames())
            manager.unloadLibrary(name, false);
        EXPECT_EQ(manager.getNumberOfLibraries(), 0u);
        for (const char* library : {"libKeelTestPluginA.so", "libKeelTestPluginB.so", "nested.so/libKeelTestPluginC.so",
                                    "plain/libKeelTestPluginD.so"})
            EXPECT_FALSE(LibraryManager::isLoaded(Plugin(library))) << library;
        EXPECT_TRUE(TestPlugins().empty());
    }

    LibraryManager& manager = LibraryManager::instance();
};

// The name is given without an extension and recorded with ".so"; later calls find the entry by
// the short form too.
TEST_F(LibraryManagerTest, LoadsAPluginLibraryAndRecordsItsPlugin)
{
    const QString path = Plugin("libKeelTestPluginA");
    ASSERT_EQ(manager.loadPluginLibrary(path), LibraryManager::Loaded) << manager.getLastError().toStdString();
    EXPECT_TRUE(manager.getLastError().isEmpty());
    EXPECT_EQ(manager.getLibraryNames(), std::vector<QString>{path + ".so"});
    const std::vector<LibraryManager::PluginInfo> plugins = manager.getPluginsOfLibrary(path);
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins.front().category, "Keel.Tests");
    EXPECT_EQ(plugins.front().name, "A");
    EXPECT_TRUE(LibraryManager::isLoaded(path));
    {
        // The inner scope ends the plug-in before the library is unloaded, as its destructor is
        // code of that library.
        const auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Keel.Tests", "A");
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->GetPluginType(), "A");
    }

    EXPECT_TRUE(manager.unloadLibrary(path, false));
    EXPECT_FALSE(RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Keel.Tests", "A"));
    EXPECT_TRUE(manager.getPluginsOfLibrary(path).empty());
    EXPECT_FALSE(LibraryManager::isLoaded(path));
    EXPECT_FALSE(manager.unloadLibrary(path, false));
}

// Loads the same library three times. As a plug-in library the second load is refused, because it
// adds nothing to the factory; as a plain library the third is accepted and makes a second entry.
TEST_F(LibraryManagerTest, ALibraryLoadedBeforeRegistersNoNewPlugin)
{
    const QString path = Plugin("libKeelTestPluginB.so");
    ASSERT_EQ(manager.loadPluginLibrary(path), LibraryManager::Loaded);
    EXPECT_EQ(manager.loadPluginLibrary(path), LibraryManager::NoNewPlugin);
    EXPECT_EQ(manager.getLastError(), "Library loaded before and didn't register a new plugin.");
    EXPECT_EQ(manager.getNumberOfLibraries(), 1u);
    // Unloading the refused second load leaves the first one's code in place.
    {
        const auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Keel.Tests", "B");
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->GetPluginType(), "B");
    }
    // Without the requirement the library counts again, with no plug-ins of its own.
    EXPECT_TRUE(manager.loadLibrary(path));
    EXPECT_EQ(manager.getNumberOfLibraries(), 2u);
    EXPECT_EQ(TestPlugins(), std::vector<std::string>{"B"});

    // The first entry of the name goes first; the library stays for the second.
    EXPECT_TRUE(manager.unloadLibrary(path, false));
    // The plug-in belonged to the first entry and leaves with it, although the code is still
    // loaded for the second.
    EXPECT_TRUE(TestPlugins().empty());
    EXPECT_TRUE(LibraryManager::isLoaded(path));
    EXPECT_TRUE(manager.unloadLibrary(path, false));
    EXPECT_FALSE(LibraryManager::isLoaded(path));
}

TEST_F(LibraryManagerTest, AMissingLibraryIsNotLoaded)
{
    // A file that can't be loaded is told apart from one that loads without a new plug-in:
    // NotLoaded here, NoNewPlugin for the repeated load.
    EXPECT_EQ(manager.loadPluginLibrary(Plugin("libAbsent")), LibraryManager::NotLoaded);
    EXPECT_FALSE(manager.getLastError().isEmpty());
    EXPECT_FALSE(manager.loadLibrary(Plugin("libAbsent")));
    EXPECT_EQ(manager.getNumberOfLibraries(), 0u);
    EXPECT_FALSE(LibraryManager::isLoaded(Plugin("libAbsent")));
}

// Recorded names are compared as text. The doubled slash leads to the same file, yet matches no
// entry, and neither does the name in capitals; the entry stays until TearDown.
TEST_F(LibraryManagerTest, UnloadingMatchesTheRecordedNameExactly)
{
    ASSERT_EQ(manager.loadPluginLibrary(Plugin("libKeelTestPluginA")), LibraryManager::Loaded);
    EXPECT_FALSE(manager.unloadLibrary(Plugins + "//libKeelTestPluginA.so", false));
    EXPECT_FALSE(manager.unloadLibrary(Plugin("LIBKEELTESTPLUGINA.so"), false));
    EXPECT_EQ(manager.getNumberOfLibraries(), 1u);
}

TEST_F(LibraryManagerTest, ScansFoldersByPatternAndEntersMatchingSubFolders)
{
    // The pattern applies to sub-folders as well as files. With an empty one the folder nested.so
    // is entered, but plain is not, so D never appears. "nested*" enters the folder and then finds
    // no library in it whose name matches.
    const struct
    {
        bool recursive;
        QString pattern;
        std::vector<std::string> plugins;
    } cases[] = {
        {false, "", {"A", "B"}},
        {true, "", {"A", "B", "C"}},
        {true, "libKeelTestPluginB*", {"B"}},
        {true, "nested*", {}},
    };
    for (const auto& c : cases) {
        const unsigned int loaded = manager.scanFolderForLibraries(Plugins, true, c.recursive, c.pattern);
        // The returned number of libraries can be compared with the number of plug-ins because
        // each test library registers exactly one.
        EXPECT_EQ(loaded, c.plugins.size()) << c.pattern.toStdString();
        std::vector<std::string> plugins = TestPlugins();
        // The order in which the scan meets the files isn't part of the check.
        std::sort(plugins.begin(), plugins.end());
        EXPECT_EQ(plugins, c.plugins) << c.pattern.toStdString();
        // The next case needs an empty manager: a library still loaded would register no new
        // plug-in.
        manager.unloadAllLibraries();
        EXPECT_TRUE(TestPlugins().empty());
    }
}

// Qt refuses to unload a library that another of its library objects still holds; enforced, the
// system frees it once more all the same. The other object must exist before the library loads:
// Qt counts no load of an object made after that. Freed behind its back, the other object keeps a
// stale handle, so this library is used nowhere else.
TEST_F(LibraryManagerTest, EnforcedUnloadFreesALibraryQtWouldKeep)
{
    const QString path = Plugin("plain/libKeelTestPluginD.so");
    // The enforced round comes last, since it leaves its library object with a stale handle. Each
    // round makes a new object before the load.
    for (const bool enforce : {false, true}) {
        QLibrary other(path);
        ASSERT_EQ(manager.loadPluginLibrary(path), LibraryManager::Loaded);
        ASSERT_TRUE(other.load());
        EXPECT_TRUE(manager.unloadLibrary(path, enforce));
        EXPECT_TRUE(TestPlugins().empty());
        // Without enforcement the other object keeps the library in the process, even though the
        // manager has dropped its entry and reported success.
        EXPECT_EQ(LibraryManager::isLoaded(path), !enforce);
        // Just in this round does the other object still hold a valid handle, which it must give
        // back so that the second round starts with the library unloaded.
        if (!enforce) {
            EXPECT_TRUE(other.unload());
            EXPECT_FALSE(LibraryManager::isLoaded(path));
        }
    }
}

// A library object made while the library is loaded already: Qt counts no load for it, yet
// destroying it must leave the library to the first, whose plug-in stays usable.
TEST_F(LibraryManagerTest, ALaterLibraryObjectLeavesTheLibraryToTheFirst)
{
    const QString path = Plugin("libKeelTestPluginA.so");
    ASSERT_EQ(manager.loadPluginLibrary(path), LibraryManager::Loaded);
    {
        const RTE::Library later(path);
        EXPECT_TRUE(later.isLoaded());
    }
    EXPECT_TRUE(LibraryManager::isLoaded(path));
    const auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Keel.Tests", "A");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->GetPluginType(), "A");
}

TEST(LibraryExtension, IsTheSharedObjectsOne)
{
    EXPECT_EQ(RTE::dynamicLibraryExtension(), ".so");
    EXPECT_EQ(RTE::pluginExtension(), ".so");
    // An ending of .dll, .lib or .so is cut in either case, whatever the platform. It must be the
    // very end and include the dot: "so" and "a.so.1" stay whole, while ".so" leaves an empty
    // name.
    const struct
    {
        QString name;
        QString bare;
    } cases[] = {
        {"a.DLL", "a"}, {"a.dll", "a"}, {"a.Lib", "a"}, {"libx.so", "libx"}, {"libx.SO", "libx"},
        {"a.dylib", "a.dylib"}, {"so", "so"}, {".so", ""}, {"dll", "dll"}, {"a.so.1", "a.so.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RTE::removeLibraryExtension(c.name), c.bare) << c.name.toStdString();
}

// The file exists but is no shared object. The wrapper reports this by its state, not by an
// exception, and a symbol lookup on it gives null.
TEST(Library, KeepsTheErrorOfAFailedLoad)
{
    QTemporaryDir folder;
    const QString text = folder.filePath("libtext.so");
    FileTest::write(text, "not a library");
    RTE::Library library(text);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.getError().isEmpty());
    EXPECT_EQ(library.getName(), text);
    EXPECT_EQ(library.getProcAddress("main"), nullptr);
}

class PluginConfigurationTest : public ::testing::Test
{
protected:
    // Each call overwrites the same file, so a test has to finish reading one content before it
    // asks for the next.
    QString file(const QByteArray& content)
    {
        const QString path = folder.filePath("plugins.xml");
        FileTest::write(path, content);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(PluginConfigurationTest, ReadsTheEntriesInFileOrder)
{
    const RTE::PluginConfiguration configuration(file(R"(<?xml version="1.0"?>
<plugin-config>
  <plugin name="libKeelTestPlugin*" path="testplugins" recursive="true"/>
  <other name="ignored"/>
  <plugin name="b" recursive="1"/>
  <plugin name="c" recursive="True"/>
  <plugin name="d" recursive="0"/>
  <plugin name="e" recursive="-2"/>
  <plugin name="f" recursive="yes"/>
  <group><plugin name="nested"/></group>
</plugin-config>)"));
    const std::vector<RTE::PluginConfiguration::Plugin> plugins = configuration.plugins();
    ASSERT_EQ(plugins.size(), 6u);
    EXPECT_EQ(plugins[0].name, "libKeelTestPlugin*");
    EXPECT_EQ(plugins[0].path, "testplugins");
    // "true" in small letters or a number other than zero switches recursion on, so "1" and "-2"
    // do; "True", "0" and "yes" do not.
    const bool recursive[] = {true, true, false, false, true, false};
    for (std::size_t i = 0; i < plugins.size(); ++i)
        EXPECT_EQ(plugins[i].recursive, recursive[i]) << plugins[i].name.toStdString();
    // A missing path is allowed and reads as empty; a missing name is refused, as the next test
    // shows.
    EXPECT_TRUE(plugins[1].path.isEmpty());
}

TEST_F(PluginConfigurationTest, RefusesAMissingFileBrokenXmlAndANamelessEntry)
{
    // The three failures differ in type or text: a missing file is an I/O error, while broken XML
    // and an entry without a name are parse errors.
    EXPECT_EQ(thrownMessage<RTE::FileIOError>([&] { RTE::PluginConfiguration{folder.filePath("absent.xml")}; }),
              QStringLiteral("The file with the given path '%1' does not exists.").arg(folder.filePath("absent.xml")));

    const QString broken = file("<plugin-config><plugin name='a'>");
    const QString message = thrownMessage<RTE::ParseError>([&] { RTE::PluginConfiguration{broken}; });
    EXPECT_TRUE(message.startsWith(QStringLiteral("XML error in file %1: ").arg(broken))) << message.toStdString();
    // The parse error carries no position, and its text then shows -1 for line and column.
    EXPECT_TRUE(message.endsWith(" in line -1, column -1")) << message.toStdString();

    const QString nameless = file("<plugin-config><plugin name='a'/><plugin path='x'/></plugin-config>");
    EXPECT_EQ(thrownMessage<RTE::ParseError>([&] { RTE::PluginConfiguration{nameless}; }),
              "Node with tag name 'plugin' has no attribute named 'name' in line -1, column -1");
}

TEST_F(PluginConfigurationTest, RefusesNestingPastTheBoundNamingIt)
{
    // The root element adds a level to the nested text, which takes the document past the bound.
    // The valid entry in front doesn't help: the file is refused as a whole.
    const QString deep = file("<plugin-config><plugin name='a'/>" + NestedXml::Text(MvPugi::maximumNesting, "g")
                              + "</plugin-config>");
    EXPECT_EQ(thrownMessage<RTE::ParseError>([&] { RTE::PluginConfiguration{deep}; }),
              QStringLiteral("XML error in file %1: Elements are nested deeper than 256 levels. in line -1, column -1")
                  .arg(deep));
}

// Entries count only below the expected root element; another root is no error.
TEST_F(PluginConfigurationTest, AnotherRootGivesNoEntries)
{
    EXPECT_TRUE(RTE::PluginConfiguration(file("<config><plugin name='a'/></config>")).plugins().empty());
}

// Entries name folders relative to the program's folder, where the test libraries lie.
TEST_F(PluginConfigurationTest, FindsTheLibrariesAnEntryNames)
{
    const RTE::PluginConfiguration configuration;
    // Turns the paths into sorted names relative to the test folder, so that neither the order of
    // the search nor the place of the build matters.
    const auto found = [&](const QString& name, bool recursive) {
        QStringList names;
        for (const QString& path : configuration.librariesFor({name, "testplugins", recursive}))
            names << QDir(Plugins).relativeFilePath(path);
        names.sort();
        return names;
    };
    EXPECT_EQ(found("libKeelTestPlugin*", false), (QStringList{"libKeelTestPluginA.so", "libKeelTestPluginB.so"}));
    // Unlike the manager's scan, this search enters sub-folders whose names don't match the
    // pattern, so C and D are both found.
    EXPECT_EQ(found("libKeelTestPlugin*", true),
              (QStringList{"libKeelTestPluginA.so", "libKeelTestPluginB.so", "nested.so/libKeelTestPluginC.so",
                           "plain/libKeelTestPluginD.so"}));
    // Entries are chosen by name alone: the folder nested.so is listed because of its ending,
    // while the folder plain is left out.
    EXPECT_EQ(found("*", false), (QStringList{"libKeelTestPluginA.so", "libKeelTestPluginB.so", "nested.so"}));
}

} // namespace

} // namespace library_manager_test_file
