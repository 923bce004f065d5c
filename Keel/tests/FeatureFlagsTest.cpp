/*
 * Checks how feature flags combine what a program registers with the items stored in
 * FeatureFlags.xml. The fixture creates a Qt application, finds the file's path and removes any
 * old file. The tests then fill the file, either directly with write() or through setFlag, and
 * compare the answers of a FeatureFlags object with the stored items. An object keeps what it has
 * read, so a second object or readAgain() is needed to see a later change of the file. The last
 * test runs without an application, in a child process.
 */
#include "Keel/FeatureFlags.h"
#include "Keel/Locations.h"
#include "Keel/SettingsDocument.h"

#include "ChildProcessTestSupport.h"
#include "QStringPrinter.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

namespace feature_flags_test_file {

namespace {

using Service::FeatureFlags;
using Items = std::vector<std::pair<QString, bool>>;

class FeatureFlagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, which
        // is why both are members of the fixture. It must exist before the flags are asked, since
        // without it they have no storage path.
        app = std::make_unique<QCoreApplication>(argc, argv);
        path = RTE::Locations::getUserSettingsPath() + "FeatureFlags.xml";
        QFile::remove(path);
    }

    void TearDown() override
    {
        QFile::remove(path);
        // A process may hold one QCoreApplication at a time, so it must be gone before the next
        // test creates its own.
        app.reset();
    }

    // The items of the file, in file order.
    Items items() const
    {
        Items found;
        const Storage::SettingsDocument document(path, Storage::LoadOnly);
        if (!document.Contains("FeatureFlags"))
            return found;
        const auto top = document.GetNode("FeatureFlags");
        // IsCollection is asked before Count, so a file whose node has no items gives an empty
        // list.
        for (unsigned long long i = 0; top->IsCollection("Item") && i < top->Count("Item"); ++i) {
            const auto item = top->GetCollectionNode("Item", i);
            found.emplace_back(item->Get("Name", QString()), item->Get("Value", false));
        }
        return found;
    }

    // Writes the items in the given order, duplicates included, so a test can set up files that
    // the flags themselves would not store. There is no explicit save: the content must be on disk
    // once the document has gone out of scope, as the tests read it right after.
    void write(const Items& content) const
    {
        Storage::SettingsDocument document(path, Storage::LoadAndSave);
        const auto top = document.CreateNode("FeatureFlags");
        for (const auto& [name, value] : content) {
            const auto item = top->AppendCollectionNode("Item");
            item->Set("Name", name);
            item->Set("Value", value);
        }
    }

    // Constructed before SetUp asks for the settings path, and destroyed after TearDown has
    // removed the file.
    SettingsTest::ScopedSettingsFolders folders;
    int argc = 1;
    // Nine letters and the terminating zero fill the array; a longer name needs a larger one.
    char name[10] = "KeelTests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    QString path;
};

TEST_F(FeatureFlagsTest, StoresOnlyVisibleFlagsThatAreOn)
{
    FeatureFlags flags;
    EXPECT_EQ(flags.getStoragePath(), path);
    flags.registerFlag("Visible", "V", "shown to users", "NoRix 12", true);
    flags.registerFlag("Hidden", "H", "for developers", "NoRix 12", false);
    flags.setFlag("Hidden", true, true);
    flags.setFlag("Visible", true, true);
    EXPECT_EQ(items(), (Items{{"Visible", true}}));

    // Nothing is registered in this object, so its answers come from the file alone and show that
    // the hidden flag was not stored.
    FeatureFlags later;
    EXPECT_TRUE(later.isValid("Visible"));
    EXPECT_FALSE(later.isValid("Hidden"));

    flags.setFlag("Visible", false, true);
    // A visible flag that is switched off loses its item; it is not kept with the value false.
    EXPECT_EQ(items(), Items{});
}

TEST_F(FeatureFlagsTest, ItemsOfNamesNobodyRegisteredSurviveStores)
{
    write({{"Zeta", true}, {"Foreign", true}, {"Foreign", false}, {"Off", false}});
    FeatureFlags flags;
    flags.registerFlag("Visible", "V", "", "", true);
    flags.setFlag("Visible", true, true);
    // The store orders the items by name and reduces the two "Foreign" items to one that is on.
    // "Off" keeps its item although it is off, because it was not registered here.
    EXPECT_EQ(items(), (Items{{"Foreign", true}, {"Off", false}, {"Visible", true}, {"Zeta", true}}));
    EXPECT_TRUE(flags.isValid("Foreign"));
    EXPECT_FALSE(flags.isValid("Off"));
    EXPECT_FALSE(flags.isValid("Nowhere"));
}

TEST_F(FeatureFlagsTest, AFlagOffButStoredOnIsValid)
{
    write({{"Feature", true}});
    FeatureFlags flags;
    flags.registerFlag("Feature", "F", "", "", true);
    // The flag was registered but not switched on in this object, so the stored item decides, both
    // here and in the list for the user interface.
    EXPECT_TRUE(flags.isValid("Feature"));
    const std::vector<FeatureFlags::Flag> listed = flags.getRegisteredFlagsForUI();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed.front().value);
}

TEST_F(FeatureFlagsTest, ReadsTheFileOnceUntilAskedAgain)
{
    FeatureFlags flags;
    EXPECT_FALSE(flags.isValid("Feature"));
    write({{"Feature", true}});
    // A missing file keeps the read pending.
    EXPECT_TRUE(flags.isValid("Feature"));
    // The file was read successfully by the query above, so this change stays unseen until
    // readAgain().
    write({{"Feature", false}});
    EXPECT_TRUE(flags.isValid("Feature"));
    flags.readAgain();
    EXPECT_FALSE(flags.isValid("Feature"));
}

// Sets and stream sets ask for flags from the threads that load them: the first queries of
// several threads at once read the file once between them and all get its answer.
TEST_F(FeatureFlagsTest, FirstQueriesFromManyThreadsAllSeeTheFile)
{
    Items stored;
    for (int i = 0; i < 40; ++i)
        stored.emplace_back(QStringLiteral("Item%1").arg(i), i % 2 == 0);
    write(stored);
    FeatureFlags flags;
    // Item1 has an odd number and is therefore stored as off; registering it as well must not turn
    // it on.
    flags.registerFlag("Item1", "", "", "", true);
    for (int round = 0; round < 20; ++round) {
        flags.readAgain();
        // The count must equal the number of threads started below, or arrive_and_wait would block
        // for good.
        std::barrier start(8);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Thread t asks for Item 2t, that is Item0 to Item14, which are all stored as on,
                // and for Item1, which is off. A thread that is answered before the file has been
                // read completely adds to the count.
                wrong += !flags.isValid(QStringLiteral("Item%1").arg(2 * t)) || flags.isValid("Item1");
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
}

TEST_F(FeatureFlagsTest, RegistrationKeepsTheFirstTextsAndTheListOrder)
{
    FeatureFlags flags;
    flags.registerFlag("A", "first", "", "", true);
    flags.registerFlag("B", "", "", "", false);
    flags.registerFlag("C", "", "", "", true);
    // The second registration of "A" is ignored as a whole: the title stays "first" and the flag
    // stays visible, although this call says otherwise.
    flags.registerFlag("A", "second", "", "", false);
    const std::vector<FeatureFlags::Flag> listed = flags.getRegisteredFlagsForUI();
    // "B" was registered as not visible, so the list holds "A" and "C" while isFlagRegistered
    // still knows "B".
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].title, "first");
    EXPECT_EQ(listed[1].name, "C");
    flags.unregisterFlag("A");
    EXPECT_FALSE(flags.isFlagRegistered("A"));
    EXPECT_TRUE(flags.isFlagRegistered("B"));
    flags.clearRegistry();
    EXPECT_FALSE(flags.isFlagRegistered("B"));
}

// A process without the Qt application object, as a Python process is: the flags answer from
// what is registered, and the process hears once, on standard error, that the file is out of reach.
TEST(FeatureFlagsWithoutApplication, AnswerFromTheRegistryAndSayItOnceOnStandardError)
{
    useFreshChildProcesses();
    const SharedScratch scratch;
    // The child sends its output to these two files, which the parent reads once it has ended.
    // Exit code 2 means that the redirection failed, 3 that a flag gave a wrong answer.
    const QString out = scratch.filePath("out");
    const QString err = scratch.filePath("err");
    EXPECT_EXIT(
        {
            std::fflush(nullptr);
            if (!std::freopen(QFile::encodeName(out).constData(), "w", stdout)
                || !std::freopen(QFile::encodeName(err).constData(), "w", stderr))
                _exit(2);
            FeatureFlags flags;
            flags.registerFlag("On", "", "", "", true);
            flags.setFlag("On", true, true);
            const bool answers = flags.isValid("On") && !flags.isValid("Other") && !flags.canBeEvaluated()
                                 && flags.getStoragePath().isEmpty();
            FeatureFlags::instance().isValid("On");
            std::fflush(nullptr);
            _exit(answers ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(SettingsTest::readBytes(out), "");
    // Both a local object and the shared instance are queried in the child, yet the line appears
    // once: the notice is given per process and not per object.
    EXPECT_EQ(SettingsTest::readBytes(err), "QCoreApp not initialized yet!\n");
}

} // namespace

} // namespace feature_flags_test_file
