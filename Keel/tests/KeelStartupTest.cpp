/*
 * Checks what loading and unloading the library does to the plug-in factory: six compression
 * codecs are registered on load and taken out again on unload, and foreign entries are left alone.
 * The factory is a single object shared by the tests in the process, so a test that changes its
 * entries or its error list restores them before it ends. The last test watches the whole life of
 * the library from outside, through the report of a separate process.
 */
#include "Keel/I_Compression.h"
#include "Keel/KeelStartup.h"
#include "Keel/PluginFactory.h"
#include "Keel/PluginRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace keel_startup_test_file {

namespace {

// In order of registration, not sorted. The lists from the factory are compared with it element by
// element.
const std::vector<std::string> CodecNames = {"12bit", "FixedBitsOfWord", "DEZ", "LZ4", "Uncompressed", "Zlib"};

RTE::C_PluginFactory& Factory()
{
    return RTE::C_PluginFactory::GetInstance();
}

TEST(KeelLoad, RegistersTheSixCodecsInOrder)
{
    EXPECT_EQ(Factory().GetListOfPluginTypes("Morvane.Compression"), CodecNames);
    EXPECT_EQ(Factory().GetListOfPluginDescriptions("Morvane.Compression"),
              (std::vector<std::string>{"Word to 12bit memory compression", "Word to 8 or 12 bit compression",
                                        "DEZ memory compression", "LZ4 memory compression",
                                        "Uncompressed memory compression", "Zlib memory compression"}));
    // This list holds the category once per registered plug-in, so six codecs make six equal
    // entries.
    const auto categories = Factory().GetListOfPlugins();
    EXPECT_EQ(std::count(categories.begin(), categories.end(), "Morvane.Compression"), 6);
    EXPECT_TRUE(Factory().GetRegistrationErrors().empty());
}

// Creates each codec twice: the factory must build a new object per call, and the object must
// report the category and name it was registered under.
TEST(KeelLoad, EveryCodecIsANewObjectNamedAsRegistered)
{
    for (const std::string& name : CodecNames)
    {
        auto first = Factory().CreatePluginObjectPtr("Morvane.Compression", name);
        auto second = Factory().CreatePluginObjectPtr("Morvane.Compression", name);
        ASSERT_TRUE(first && second) << name;
        EXPECT_NE(first.get(), second.get());
        auto* codec = dynamic_cast<RTE::I_Compression*>(first.get());
        ASSERT_TRUE(codec) << name;
        EXPECT_EQ(codec->GetPluginName(), "Morvane.Compression");
        EXPECT_EQ(codec->GetPluginType(), name);
    }
    // Names are compared with case: "Zlib" is registered, "zlib" yields an empty pointer.
    EXPECT_FALSE(Factory().CreatePluginObjectPtr("Morvane.Compression", "zlib"));
}

TEST(KeelLoad, AFailingRegistrationIsRecordedAndTheLoadGoesOn)
{
    Factory().ClearRegistrationErrors();
    // RunRegistration catches whatever the function throws and records a text for it. The message
    // of a standard exception is appended; an int has none and gets the general text.
    RTE::C_PluginRegistry::RunRegistration([] { throw std::runtime_error("x"); });
    RTE::C_PluginRegistry::RunRegistration([] { throw 42; });
    bool ranAfter = false;
    RTE::C_PluginRegistry::RunRegistration([&] { ranAfter = true; });
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(Factory().GetRegistrationErrors(),
              (std::vector<std::string>{"Exception during plugin auto registration: x",
                                        "Unknown exception during plugin auto registration."}));
    // The two errors are deliberate. Left in the list, they would break the check for an empty one
    // in the load test if that ran later.
    Factory().ClearRegistrationErrors();
}

// Creator for the foreign entry, which is only listed here; no object is requested from it.
std::unique_ptr<RTE::I_Plugin> MakeNothing(RTE::I_CreationContext*)
{
    return {};
}

TEST(KeelUnload, DeregistersExactlyItsOwnCodecs)
{
    ASSERT_TRUE(Factory().RegisterPlugin("Morvane.Compression", "Foreign", "from a plug-in library", &MakeNothing));
    // Created while DEZ is still registered and used after it no longer is.
    auto survivor = Factory().CreatePluginObjectPtr("Morvane.Compression", "DEZ");

    RTE::Private::DeregisterCompressionCodecs();
    EXPECT_EQ(Factory().GetListOfPluginTypes("Morvane.Compression"), (std::vector<std::string>{"Foreign"}));
    for (const std::string& name : CodecNames)
        EXPECT_FALSE(Factory().CreatePluginObjectPtr("Morvane.Compression", name)) << name;
    // Objects made before the deregistration stay usable.
    EXPECT_EQ(dynamic_cast<RTE::I_Compression&>(*survivor).GetErrorText(2), "Number of columns missing.");

    // Has to go before the codecs return: entries are listed in order of registration, so
    // "Foreign" would otherwise stand first and spoil the comparison.
    Factory().DeregisterPlugin("Morvane.Compression", "Foreign");
    RTE::Private::RegisterCompressionCodecs();
    EXPECT_EQ(Factory().GetListOfPluginTypes("Morvane.Compression"), CodecNames);
}

// The library loaded into and unloaded from a process of its own, which links nothing of the system.
TEST(KeelUnload, AProcessThatLoadsAndUnloadsTheLibraryKeepsNoTemporaryFolderNorPluginLibrary)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the process a home of its own, so that the folder it reports can be checked by its
    // prefix and disappears with this test.
    environment.insert("HOME", home.path());
    QProcess harness;
    harness.setProcessEnvironment(environment);
    harness.start(KEEL_LOAD_HARNESS, {KEEL_LIBRARY, KEEL_LOAD_PROBE, KEEL_PROBE_PLUGIN});
    ASSERT_TRUE(harness.waitForFinished(60000));
    const QString output = QString::fromUtf8(harness.readAllStandardOutput());
    // Standard output was already drained into the string above, so a failure prints that string
    // together with the error stream.
    ASSERT_EQ(harness.exitCode(), 0) << output.toStdString() << harness.readAllStandardError().toStdString();

    // The harness prints one key=value pair per line. The split is at the first equals sign, so
    // "a=b=c" would give key a and value b=c. A key that was not printed reads as an empty string
    // and fails its comparison.
    QMap<QString, QString> report;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts))
        report.insert(line.section('=', 0, 0), line.section('=', 1));
    EXPECT_EQ(report.value("title"), "Morvane App");
    EXPECT_EQ(report.value("codecs"), "6");
    EXPECT_EQ(report.value("units"), QString::fromUtf8("Acceleration,m/s^2,Angle,°,ArbitraryUnits"));
    EXPECT_TRUE(report.value("temporary").startsWith(home.path() + "/tmp/")) << output.toStdString();
    EXPECT_EQ(report.value("temporaryWhileLoaded"), "1");
    EXPECT_EQ(report.value("keelLoadedAfterClose"), "0");
    EXPECT_EQ(report.value("temporaryAfterClose"), "0");
    // A plug-in library that the library manager loaded, with a seventh codec, and that the host
    // left loaded: the manager lets it go after Keel's codecs, its own codec deregistered first.
    EXPECT_EQ(report.value("pluginLoad"), "0");
    EXPECT_EQ(report.value("codecsWithPlugin"), "7");
    EXPECT_EQ(report.value("codecsAtPluginUnload"), "0");
    EXPECT_EQ(report.value("pluginUnloaded"), "1");
    EXPECT_EQ(report.value("pluginLoadedAfterClose"), "0");
}

} // namespace

} // namespace keel_startup_test_file
