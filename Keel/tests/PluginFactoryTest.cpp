/*
 * Exercises a registry that maps a category and a name to a creator function and builds plug-ins
 * through it. The creators stamp a number into each object, so a test can tell from the object
 * alone which one ran, and two of them also count their calls, which proves that a refused request
 * reached no creator. The fixture gives each test a fresh factory and a zeroed counter. The last
 * test creates plug-ins on several threads while the main thread changes the entries, so it uses a
 * creator that leaves the shared counter alone.
 */
#include "Keel/PluginFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plugin_factory_test_file {

namespace {

// A plug-in that tells which creator made it and with which context.
class Probe : public RTE::I_Plugin
{
public:
    Probe(int maker, RTE::I_CreationContext* context) : maker(maker), context(context) {}
    std::string GetPluginName() const override { return "Probe"; }
    std::string GetPluginType() const override { return "Probe"; }
    std::string GetPluginDescription() const override { return "probe"; }

    int maker;
    // Not owned: the tests compare only the address, so the context needs to live just as long as
    // that comparison.
    RTE::I_CreationContext* context;
};

// A plain int without a lock, so creators that count may run on one thread only.
int g_calls = 0;

std::unique_ptr<RTE::I_Plugin> MakeFirst(RTE::I_CreationContext* context)
{
    ++g_calls;
    return std::make_unique<Probe>(1, context);
}

std::unique_ptr<RTE::I_Plugin> MakeSecond(RTE::I_CreationContext* context)
{
    ++g_calls;
    return std::make_unique<Probe>(2, context);
}

std::unique_ptr<RTE::I_Plugin> MakeNothingButTrouble(RTE::I_CreationContext*)
{
    throw std::runtime_error("creator failed");
}

int MakerOf(const std::unique_ptr<RTE::I_Plugin>& plugin)
{
    // The cast of a null pointer gives null, so a failed creation comes out as 0. No creator may
    // therefore use 0 as its number.
    const auto* probe = dynamic_cast<const Probe*>(plugin.get());
    return probe ? probe->maker : 0;
}

class Context : public RTE::I_CreationContext
{
public:
    Context(std::string category, std::string name) : m_category(std::move(category)), m_name(std::move(name)) {}
    // The name getter carries the category and the type getter the plug-in's name. The matching
    // case of ContextMustNameTheRequestedPair depends on this assignment.
    std::string GetPluginName() const override { return m_category; }
    std::string GetPluginType() const override { return m_name; }

private:
    std::string m_category;
    std::string m_name;
};

class PluginFactory : public ::testing::Test
{
protected:
    // The counter is global and outlives the fixture, so counts of an earlier test would otherwise
    // leak in.
    void SetUp() override { g_calls = 0; }
    RTE::C_PluginFactory factory;
};

TEST_F(PluginFactory, ListsEntriesInRegistrationOrder)
{
    EXPECT_TRUE(factory.RegisterPlugin("Cat.A", "one", "first", &MakeFirst));
    EXPECT_TRUE(factory.RegisterPlugin("Cat.B", "one", "other category", &MakeSecond));
    EXPECT_TRUE(factory.RegisterPlugin("Cat.A", "two", "second", &MakeSecond));
    EXPECT_EQ(factory.GetNumberOfPlugins(), 3u);
    // One item per entry, not per category: "Cat.A" appears twice, at the places where its two
    // entries were registered.
    EXPECT_EQ(factory.GetListOfPlugins(), (std::vector<std::string>{"Cat.A", "Cat.B", "Cat.A"}));
    EXPECT_EQ(factory.GetListOfPluginTypes("Cat.A"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(factory.GetListOfPluginDescriptions("Cat.A"), (std::vector<std::string>{"first", "second"}));
    // The beginning of a category name matches nothing, and an unknown category gives an empty
    // list, not an error.
    EXPECT_TRUE(factory.GetListOfPluginTypes("Cat").empty());
    EXPECT_TRUE(factory.GetListOfPluginDescriptions("Unknown").empty());

    // The same name in two categories is two entries.
    EXPECT_EQ(MakerOf(factory.CreatePluginObjectPtr("Cat.A", "one")), 1);
    EXPECT_EQ(MakerOf(factory.CreatePluginObjectPtr("Cat.B", "one")), 2);
}

TEST_F(PluginFactory, DuplicateKeepsTheFirstCreator)
{
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "p", "d", &MakeFirst));
    // The refusal must leave both the description and the creator of the first entry as they were.
    EXPECT_FALSE(factory.RegisterPlugin("Cat", "p", "other", &MakeSecond));
    EXPECT_EQ(factory.GetNumberOfPlugins(), 1u);
    EXPECT_EQ(factory.GetListOfPluginDescriptions("Cat"), (std::vector<std::string>{"d"}));
    EXPECT_EQ(MakerOf(factory.CreatePluginObjectPtr("Cat", "p")), 1);
}

TEST_F(PluginFactory, LookupIsExact)
{
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "Zlib", "d", &MakeFirst));
    // The pairs miss the entry by letter case, by a trailing space, by a missing last letter or by
    // being empty.
    for (const auto& [category, name] : std::vector<std::pair<std::string, std::string>>{
             {"Cat", "zlib"}, {"cat", "Zlib"}, {"Cat", "Zlib "}, {"Cat ", "Zlib"}, {"Cat", "Zli"}, {"", ""}})
    {
        EXPECT_FALSE(factory.CreatePluginObjectPtr(category, name)) << category << "/" << name;
        EXPECT_FALSE(factory.CreatePluginObject(category, name)) << category << "/" << name;
    }
    // Six pairs through two methods are twelve refused requests, and none ran the creator.
    EXPECT_EQ(g_calls, 0);
    const std::shared_ptr<RTE::I_Plugin> shared = factory.CreatePluginObject("Cat", "Zlib");
    ASSERT_TRUE(shared);
    // A request without a context hands the creator a null pointer.
    EXPECT_EQ(dynamic_cast<Probe&>(*shared).context, nullptr);
}

TEST_F(PluginFactory, ContextMustNameTheRequestedPair)
{
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "p", "d", &MakeFirst));
    // Each of these two contexts agrees with the request in one half only, which is not enough.
    Context otherCategory("Other", "p");
    Context otherName("Cat", "q");
    EXPECT_FALSE(factory.CreatePluginObject("Cat", "p", otherCategory));
    EXPECT_FALSE(factory.CreatePluginObject("Cat", "p", otherName));
    EXPECT_EQ(g_calls, 0);

    Context matching("Cat", "p");
    const auto plugin = factory.CreatePluginObject("Cat", "p", matching);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(dynamic_cast<Probe&>(*plugin).context, &matching);
    // This context agrees with the request, so the refusal comes from the missing entry.
    Context unknown("Cat", "x");
    EXPECT_FALSE(factory.CreatePluginObject("Cat", "x", unknown));
}

TEST_F(PluginFactory, DeregisterRemovesOnlyThatPair)
{
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "a", "1", &MakeFirst));
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "b", "2", &MakeFirst));
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "c", "3", &MakeFirst));
    // Removing a pair that was never registered changes nothing, even when its name exists in
    // another category.
    factory.DeregisterPlugin("Cat", "never");
    factory.DeregisterPlugin("Other", "b");
    EXPECT_EQ(factory.GetNumberOfPlugins(), 3u);
    factory.DeregisterPlugin("Cat", "b");
    EXPECT_EQ(factory.GetListOfPluginTypes("Cat"), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(factory.CreatePluginObjectPtr("Cat", "b"));
    // Once removed, the pair is free again, and the new creator takes effect instead of the old
    // one.
    EXPECT_TRUE(factory.RegisterPlugin("Cat", "b", "again", &MakeSecond));
    EXPECT_EQ(MakerOf(factory.CreatePluginObjectPtr("Cat", "b")), 2);
}

TEST_F(PluginFactory, CreatorExceptionPassesThroughAndLeavesEntries)
{
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "bad", "d", &MakeNothingButTrouble));
    // The creator's own exception type reaches the caller, and the entry stays registered.
    EXPECT_THROW(factory.CreatePluginObjectPtr("Cat", "bad"), std::runtime_error);
    EXPECT_EQ(factory.GetListOfPluginTypes("Cat"), (std::vector<std::string>{"bad"}));
}

TEST_F(PluginFactory, RegistrationErrorsOutliveTheEntries)
{
    factory.AddRegistrationError("e1");
    factory.AddRegistrationError("e2");
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "a", "1", &MakeFirst));
    // Clears the entries only; the error texts need their own call to go away.
    factory.deregisterAllPlugins();
    EXPECT_EQ(factory.GetNumberOfPlugins(), 0u);
    EXPECT_EQ(factory.GetRegistrationErrors(), (std::vector<std::string>{"e1", "e2"}));
    factory.ClearRegistrationErrors();
    EXPECT_TRUE(factory.GetRegistrationErrors().empty());
}

// Must not touch g_calls: several threads run it at once, and incrementing a plain int there would
// be a data race.
std::unique_ptr<RTE::I_Plugin> MakeUncounted(RTE::I_CreationContext* context)
{
    return std::make_unique<Probe>(3, context);
}

// A library registers and deregisters its plug-ins while it loads and unloads, which may happen while
// other threads create plug-ins: they find every entry that stays, and the changes all take effect.
TEST_F(PluginFactory, LookupsGoOnWhileEntriesComeAndGo)
{
    // Registered before the threads start, so it is both always present and first in the list they
    // read.
    ASSERT_TRUE(factory.RegisterPlugin("Cat", "kept", "stays", &MakeUncounted));
    constexpr int changes = 300;
    std::atomic<bool> changing{true};
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (changing) {
                // The comparison adds 0 or 1. A null plug-in counts as a miss too, since MakerOf
                // then gives 0.
                misses += MakerOf(factory.CreatePluginObjectPtr("Cat", "kept")) != 3;
                const std::vector<std::string> names = factory.GetListOfPluginTypes("Cat");
                // The emptiness test has to come first, because front() on an empty vector is
                // undefined.
                misses += names.empty() || names.front() != "kept";
            }
        });
    }
    for (int i = 0; i < changes; ++i) {
        // An ASSERT here would return early and destroy threads still joinable, which ends the
        // process.
        EXPECT_TRUE(factory.RegisterPlugin("Cat", "n" + std::to_string(i), "comes", &MakeUncounted));
        // Even numbers go again: of 300 entries 150 stay, and with "kept" that makes 151.
        if (i % 2 == 0)
            factory.DeregisterPlugin("Cat", "n" + std::to_string(i));
    }
    // Must precede the joins, as the threads loop until they see it.
    changing = false;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(factory.GetNumberOfPlugins(), 1u + changes / 2);
}

} // namespace

} // namespace plugin_factory_test_file
