/*
 * Exercises the path from a named definition to a shared tree. The registry maps a name to a
 * factory and runs it on each Create, while the server calls for a tree once per name and key and
 * then hands out the stored one. Both are singletons that outlive a test, so names registered here
 * have to be deregistered and stored trees cleared before the next test. CountedDefinition does
 * this in its destructor and shows, through its counter, when a new tree was really built.
 */
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_ParameterServer.h"
#include "Keel/Parameter/C_ParameterServerImpl.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/DefinitionAutoRegistration.h"
#include "Keel/Parameter/DefinitionRegistry.h"

#include "ParameterTestSupport.h"

#include <functional>
#include <type_traits>

namespace parameter_server_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;

DefinitionRegistry& Registry()
{
    return DefinitionRegistry::Instance();
}

C_ParameterServer& Server()
{
    return C_ParameterServer::GetInstance();
}

// A definition whose trees count how many were made.
class CountedDefinition
{
public:
    explicit CountedDefinition(const char* name) : m_name(name)
    {
        // The factory captures this, so the object must stay in place and alive while the name is
        // registered. Each run stores the raised counter in its tree: the first tree holds 1, the
        // second 2.
        Registry().Register(q(name), [this] {
            auto tree = CreateTree();
            tree->AddChild(CreateInteger(q("made"), ++made));
            return tree;
        });
    }
    ~CountedDefinition()
    {
        // The name goes first, so the factory can no longer reach this object. Clearing the server
        // then keeps a later test from getting a tree left over under the same name and key.
        Registry().Deregister(q(m_name.c_str()));
        Detail::C_ParameterServerImpl::GetInstance().Clear();
    }

    int made = 0;

private:
    std::string m_name;
};

TEST(DefinitionRegistry, CreatesAFreshTreePerCall)
{
    CountedDefinition definition("Test.Counted");
    EXPECT_TRUE(Registry().Contains(q("Test.Counted")));
    auto first = Registry().Create(q("Test.Counted"));
    auto second = Registry().Create(q("Test.Counted"));
    EXPECT_NE(first, second);
    EXPECT_EQ(second->GetInteger(q("made"))->GetValue(), 2);

    ExpectThrow<RTE::Exception>([] { Registry().Create(q("Test.Missing")); },
                                q("No definition for Test.Missing found in parameter definition registry."));
    // Deregistering an unknown name has no effect and must not throw.
    Registry().Deregister(q("Test.Missing"));

    // A factory may use the registry while it runs; a copy of the registry is the same registry.
    DefinitionRegistry copy(Registry());
    // The outer factory calls Create while Create is already running. A registry that held a
    // non-recursive lock during the factory call would block here. Two trees exist already, so the
    // nested one holds 3.
    copy.Register(q("Test.Outer"), [] { return Registry().Create(q("Test.Counted")); });
    EXPECT_EQ(Registry().Create(q("Test.Outer"))->GetInteger(q("made"))->GetValue(), 3);
    Registry().Deregister(q("Test.Outer"));
    EXPECT_FALSE(copy.Contains(q("Test.Outer")));

    // An empty factory is accepted on registration and fails only when Create calls it.
    Registry().Register(q("Test.Empty"), TreeFactory());
    EXPECT_THROW(Registry().Create(q("Test.Empty")), std::bad_function_call);
    Registry().Deregister(q("Test.Empty"));
}

TEST(DefinitionAutoRegistration, RegistersWhileItLives)
{
    // A copy would deregister the name when it is destroyed, while the original still lives.
    static_assert(!std::is_copy_constructible_v<DefinitionAutoRegistration>);
    static_assert(!std::is_copy_assignable_v<DefinitionAutoRegistration>);
    {
        // The object needs a name, because a temporary would be destroyed at the end of this
        // statement and the check below would find nothing.
        const DefinitionAutoRegistration registration(q("Test.Auto"), [] { return CreateTree(); });
        EXPECT_TRUE(Registry().Contains(q("Test.Auto")));
    }
    EXPECT_FALSE(Registry().Contains(q("Test.Auto")));
    ExpectThrow<RTE::Exception>([] { Registry().Create(q("Test.Auto")); },
                                q("No definition for Test.Auto found in parameter definition registry."));
}

TEST(ParameterServer, OneTreePerNameAndKey)
{
    CountedDefinition definition("Test.Served");
    auto tree = Server().Get("Test.Served", -1);
    EXPECT_EQ(Server().Get("Test.Served", -1), tree);
    auto other = Server().Get("Test.Served", 1);
    EXPECT_NE(other, tree);
    EXPECT_EQ(definition.made, 2);
    EXPECT_TRUE(Server().Contains("Test.Served", 1));
    EXPECT_FALSE(Server().Contains("Test.Served", 2));

    EXPECT_EQ(Server().GetKey(other), 1);
    EXPECT_EQ(Server().GetDefinitionName(other), "Test.Served");
    EXPECT_TRUE(Server().Contains(tree));

    Server().Remove("Test.Served", -1);
    // No tree was stored under key 7, so this removal does nothing.
    Server().Remove("Test.Served", 7);
    EXPECT_FALSE(Server().Contains(tree));
    // The variable tree still owns the removed tree, so the new one cannot reuse its address and
    // the comparison is reliable.
    EXPECT_NE(Server().Get("Test.Served", -1), tree);
    EXPECT_EQ(definition.made, 3);

    const auto unstored = CreateTree();
    EXPECT_FALSE(Server().Contains(unstored));
    ExpectThrow<RTE::Exception>([&] { Server().GetKey(unstored); }, q("Given tree not found"));
    ExpectThrow<RTE::Exception>([&] { Server().GetDefinitionName(unstored); }, q("Given tree not found"));
}

TEST(ParameterServer, ListsInstancesByAscendingKey)
{
    CountedDefinition definition("Test.Listed");
    // This name begins with the first one, so a list built by matching the start of names would
    // wrongly include its tree.
    CountedDefinition longer("Test.Listed2");
    auto five = Server().Get("Test.Listed", 5);
    auto minusOne = Server().Get("Test.Listed", -1);
    auto two = Server().Get("Test.Listed", 2);
    Server().Get("Test.Listed2", 0);
    EXPECT_EQ(Server().GetList("Test.Listed"), (std::vector<std::shared_ptr<C_Tree>>{minusOne, two, five}));
    EXPECT_TRUE(Server().GetList("Test.Unknown").empty());
}

TEST(ParameterServer, FailedCreationStoresNothing)
{
    ExpectThrow<RTE::Exception>([] { Server().Get("Test.Nowhere", 0); },
                                q("No definition for Test.Nowhere found in parameter definition registry."));
    // The failed Get must not leave an entry behind for the name and key.
    EXPECT_FALSE(Server().Contains("Test.Nowhere", 0));
}

TEST(ParameterServer, KeysOrderNamesAsUnsignedBytes)
{
    using Key = Detail::C_ParameterServerImpl::S_InstanceKey;
    // The name decides before the key, so 9 against 0 plays no part here.
    EXPECT_TRUE((Key{"a", 9} < Key{"b", 0}));
    EXPECT_TRUE((Key{"a", 0} < Key{"ab", -5}));
    // As an unsigned byte \xe4 is 228 and sorts after z, which is 122; as a signed char it would
    // be -28 and sort before it.
    EXPECT_TRUE((Key{"z", 0} < Key{"\xe4", 0}));
    EXPECT_TRUE((Key{"a", -1} < Key{"a", 0}));
    // A key must not be less than itself, as ordered containers require.
    EXPECT_FALSE((Key{"a", 0} < Key{"a", 0}));
}

} // namespace

} // namespace parameter_server_test_file
