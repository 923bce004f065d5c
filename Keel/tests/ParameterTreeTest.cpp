/*
 * Tests how parameter trees are built, searched, cast, compared and copied. Many tests start from
 * SampleTree, reach its nodes by dotted paths, and check values, exact exception texts or pointer
 * identity. Nodes are held by shared pointers, which makes two kinds of copy distinct: copying
 * values writes into the nodes the target already has, while copying to or from a category hands
 * over the nodes themselves. Merge and copy handlers set on a target tree take part in the value
 * copy.
 */
#include "Keel/Parameter/C_Action.h"
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"
#include "Keel/Parameter/C_List.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"
#include "Keel/Parameter/C_Tree.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <QSignalSpy>

namespace parameter_tree_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;
using Paths = QList<QString>;

// The children are added in the order given and are shared with the caller, not cloned. Duplicate
// names throw from AddChild, so a test's list must have unique ones.
std::shared_ptr<C_Category> Category(const char* name, std::initializer_list<std::shared_ptr<C_Node>> children = {})
{
    auto category = CreateCategory(q(name), q(name), QString());
    for (const auto& child : children)
        category->AddChild(child);
    return category;
}

// a (category) > b (category) > c (integer 3); flag (bool).
std::shared_ptr<C_Tree> SampleTree()
{
    auto tree = CreateTree();
    tree->AddChild(Category("a", {Category("b", {CreateInteger(q("c"), 3)})}));
    tree->AddChild(CreateBool(q("flag"), true));
    return tree;
}

TEST(ParameterTree, NewTreeHasAReadWriteRoot)
{
    auto tree = CreateTree();
    EXPECT_TRUE(tree->empty());
    const auto root = tree->GetRootCategory();
    EXPECT_EQ(root->GetName(), q("Root"));
    EXPECT_EQ(root->GetLabel(), q("Root"));
    EXPECT_EQ(root->GetDescription(), q("This root category is only for internal use as member of C_Tree"));
    EXPECT_EQ(root->GetAccessMode(), ReadWrite);
    // Compares pointers: each tree gets a root of its own, although the names are equal.
    EXPECT_NE(CreateTree()->GetRootCategory(), root);

    // Copying a C_Tree is shallow. The child added to the original afterwards shows up in the
    // copy, so both work on the same children.
    const C_Tree copy = *tree;
    tree->AddChild(CreateBool(q("x"), false));
    EXPECT_TRUE(copy.Contains(q("x")));
}

TEST(ParameterTree, PathsWalkDownThroughCategories)
{
    auto tree = SampleTree();
    EXPECT_EQ(tree->GetInteger(q("a.b.c"))->GetValue(), 3);
    EXPECT_EQ(tree->GetCategory(q("a.b"))->GetName(), q("b"));
    EXPECT_TRUE(tree->Contains(q("a.b.c")));

    // "a." is not found although a exists, because the part after the last dot is empty. Contains
    // answers false here, where Get throws.
    const std::pair<const char*, bool> contains[] = {{"", false}, {"x", false}, {"a.x", false}, {"a.", false},
                                                     {"flag", true}};
    for (const auto& [path, expected] : contains)
        EXPECT_EQ(tree->Contains(q(path)), expected) << path;

    ExpectThrow<RTE::VerificationFailed>([&] { tree->Get(QString()); }, q("Path is empty"));
    ExpectThrow<RTE::VerificationFailed>([&] { tree->Get(q("a.")); }, q("Path is empty"));
    // The message names the first part that fails, not the whole path: x for "x.y", but d for
    // "a.b.d", since a and b are found.
    ExpectThrow<RTE::VerificationFailed>([&] { tree->Get(q("x.y")); }, q("Value with name 'x' not found"));
    ExpectThrow<RTE::VerificationFailed>([&] { tree->Get(q("a.b.d")); }, q("Value with name 'd' not found"));
    ExpectThrow<RTE::Exception>([&] { tree->Get(q("flag.b")); }, q("Cannot cast Bool to Category."));
    // Contains does not answer false for every absent path. A node in the middle that is no
    // category makes it throw just as Get does.
    ExpectThrow<RTE::Exception>([&] { tree->Contains(q("flag.b")); }, q("Cannot cast Bool to Category."));
    ExpectThrow<RTE::Exception>([&] { tree->GetDouble(q("a.b.c")); }, q("Cannot cast Integer to Double."));
}

TEST(ParameterTree, FindChildLooksAtTheRootsOwnChildrenByWholeName)
{
    auto tree = SampleTree();
    // A name may itself hold a dot. FindChild compares it whole and so reaches this child, while
    // Get splits "x.y" and looks for x first.
    tree->AddChild(CreateInteger(q("x.y"), 7));
    EXPECT_EQ(tree->FindChild(q("a")), tree->Get(q("a")));
    EXPECT_EQ(tree->FindChild(q("flag")), tree->Get(q("flag")));
    EXPECT_EQ(CastToInteger(tree->FindChild(q("x.y")))->GetValue(), 7);
    // Neither a path nor a name deeper down, nor a name in another case.
    for (const char* name : {"", "a.b", "b", "c", "a.b.c", "x", "Flag"})
        EXPECT_EQ(tree->FindChild(q(name)), nullptr) << name;
}

TEST(ParameterTree, CastsNameBothKinds)
{
    using Cast = std::function<void(std::shared_ptr<C_Node>)>;
    // Each word is the kind as it must appear in the exception text, paired with the cast that has
    // to produce it.
    const std::pair<const char*, Cast> casts[] = {
        {"Action", [](auto n) { CastToAction(n); }},
        {"Bool", [](auto n) { CastToBool(n); }},
        {"Category", [](auto n) { CastToCategory(n); }},
        {"Double", [](auto n) { CastToDouble(n); }},
        {"DoubleList", [](auto n) { CastToDoubleList(n); }},
        {"Enumeration", [](auto n) { CastToEnumeration(n); }},
        {"Integer", [](auto n) { CastToInteger(n); }},
        {"IntegerList", [](auto n) { CastToIntegerList(n); }},
        {"List", [](auto n) { CastToList(n); }},
        {"Text", [](auto n) { CastToText(n); }},
        {"TextList", [](auto n) { CastToTextList(n); }},
    };
    // No cast in the table accepts an enumeration entry, so this one node is the wrong kind for
    // every row.
    const auto entry = CreateEnumerationEntry(q("e"));
    for (const auto& [word, cast] : casts) {
        // A structured binding cannot be captured by a plain default capture in C++17, hence the
        // init capture of cast by reference.
        ExpectThrow<RTE::Exception>([&, &cast = cast] { cast(entry); },
                                    q("Cannot cast EnumerationEntry to %1.").arg(q(word)));
        // A null node has no kind to name, which leaves two spaces between "cast" and "to" in the
        // message.
        ExpectThrow<RTE::Exception>([&cast = cast] { cast(nullptr); }, q("Cannot cast  to %1.").arg(q(word)));
    }
    // This cast throws VerificationFailed where those in the table throw RTE::Exception itself.
    // ExpectThrow compares the exact class, so the two cannot be swapped.
    ExpectThrow<RTE::VerificationFailed>([] { CastToEnumerationEntry(CreateBool(q("b"), false)); },
                                         q("Cannot cast Bool to EnumerationEntry."));
    ExpectThrow<RTE::VerificationFailed>([] { CastToEnumerationEntry(nullptr); },
                                         q("Cannot cast  to EnumerationEntry."));
    const std::shared_ptr<C_Node> node = CreateInteger(q("i"), 1);
    // A cast returns the same node under another static type, not a copy.
    EXPECT_EQ(CastToInteger(node), node);
}

TEST(ParameterCategory, ChildNamesAreUniqueWhenAdded)
{
    auto category = Category("c");
    // Only changes that succeed may emit: the count is 1 after the first add, still 1 after three
    // refused calls, and 2 once x is removed.
    QSignalSpy changes(category.get(), &C_Node::ValueChanged);
    category->AddChild(CreateBool(q("x"), true));
    EXPECT_EQ(changes.count(), 1);
    ExpectThrow<RTE::Exception>([&] { category->AddChild(CreateInteger(q("x"), 1)); },
                                q("Cannot add child. This category already contains a child with the name x"));
    ExpectThrow<RTE::VerificationFailed>([&] { category->AddChild(nullptr); },
                                         q("Cannot add an empty node to a category."));
    // A list with a null entry is refused before the old children are dropped, so x is still there
    // afterwards.
    ExpectThrow<RTE::VerificationFailed>([&] { category->SetChildList({nullptr}); },
                                         q("Cannot add an empty node to a category."));
    EXPECT_EQ(category->GetChildList().size(), 1u);
    EXPECT_EQ(changes.count(), 1);

    ExpectThrow<RTE::Exception>([&] { category->RemoveChild(q("y")); },
                                q("Cannot remove child. This category does not contain a child with the name y"));
    category->RemoveChild(q("x"));
    EXPECT_TRUE(category->empty());
    EXPECT_EQ(changes.count(), 2);
}

TEST(ParameterCategory, SignalSwitchReachesEveryLevel)
{
    auto leaf = CreateInteger(q("c"), 3);
    auto inner = Category("b", {leaf});
    auto outer = Category("a", {inner});
    outer->EnableSignals(false);
    EXPECT_FALSE(leaf->AreSignalsEnabled());
    EXPECT_FALSE(outer->AreSignalsEnabled());
    // Switching on the leaf alone is enough for outer, two levels up, to report enabled signals.
    // What a category reports is therefore not simply what was last set on it.
    leaf->EnableSignals(true);
    EXPECT_TRUE(outer->AreSignalsEnabled());
}

TEST(ParameterCategory, EqualityIsOrderedAndRecursive)
{
    auto a = Category("c", {CreateInteger(q("x"), 1), CreateBool(q("y"), true)});
    auto b = Category("c", {CreateInteger(q("x"), 1), CreateBool(q("y"), true)});
    // The same children in another order make an unequal category.
    auto swapped = Category("c", {CreateBool(q("y"), true), CreateInteger(q("x"), 1)});
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *swapped);
    // One differing value in a child, 2 against 1, is enough to make the parents unequal.
    CastToInteger(b->GetChild(q("x")))->SetValue(2);
    EXPECT_TRUE(*a != *b);
}

TEST(ParameterTree, CopyValuesFollowsNameAndKind)
{
    auto target = SampleTree();
    // Here p is a double and in the source an integer. A shared name with different kinds is
    // skipped without an exception, so p keeps 1.0 instead of becoming 5.
    target->AddChild(CreateDouble(q("p"), 1.0));
    auto source = SampleTree();
    source->GetInteger(q("a.b.c"))->SetValue(30);
    source->GetBool(q("flag"))->SetValue(false);
    source->AddChild(CreateInteger(q("p"), 5));
    target->CopyValues(source);
    EXPECT_EQ(target->GetInteger(q("a.b.c"))->GetValue(), 30);
    EXPECT_FALSE(target->GetBool(q("flag"))->GetValue());
    EXPECT_EQ(target->GetDouble(q("p"))->GetValue(), 1.0);
    // Only the value 30 went across; each tree still has its own node.
    EXPECT_NE(target->GetInteger(q("a.b.c")), source->GetInteger(q("a.b.c")));
    ExpectThrow<RTE::Exception>([&] { target->GetRootCategory()->CopyValues(CreateBool(q("b"), true)); },
                                q("Cannot cast Bool to Category."));
}

TEST(ParameterTree, MergeHandlerHearsOfMissingNodes)
{
    auto target = CreateTree();
    // The trees differ in three ways: x.y exists only in the target, z with its child w only in
    // the source, and p in both but with different kinds.
    target->AddChild(Category("x", {CreateBool(q("y"), true)}));
    target->AddChild(CreateInteger(q("p"), 1));
    auto source = CreateTree();
    source->AddChild(Category("x"));
    source->AddChild(Category("z", {CreateText(q("w"), QString(), QString(), ReadWrite, QString(), QString())}));
    source->AddChild(CreateDouble(q("p"), 1.0));

    int calls = 0;
    Paths missingInSource;
    Paths missingInTarget;
    target->setMergeHandler([&](StructuralDiffs& diffs) {
        ++calls;
        EXPECT_EQ(&diffs.source, source.get());
        EXPECT_EQ(&diffs.target, target.get());
        missingInSource = diffs.missingInSource;
        missingInTarget = diffs.missingInTarget;
        // The handler may call back into the locked target.
        diffs.target.AddChild(CreateBool(q("merged"), true));
    });
    target->copyValuesFrom(*source);
    EXPECT_EQ(calls, 1);
    // A kind mismatch counts as missing on both sides, so p is in both lists. A missing category
    // is listed before its children, z and then z.w, while x is in neither list because both trees
    // have it.
    EXPECT_EQ(missingInSource, (Paths{q("x.y"), q("p")}));
    EXPECT_EQ(missingInTarget, (Paths{q("z"), q("z.w"), q("p")}));
    EXPECT_TRUE(target->Contains(q("merged")));

    // Trees of equal structure give no differences, so the handler is not called and the count
    // stays 1.
    auto same = SampleTree();
    same->setMergeHandler([&](StructuralDiffs&) { ++calls; });
    same->CopyValues(SampleTree());
    EXPECT_EQ(calls, 1);
}

// Doubles one integer and leaves the rest alone, so that its effect can be told apart from the
// ordinary value copy.
class RecordingCopyHandler : public CopyHandler
{
public:
    explicit RecordingCopyHandler(int& calls) : m_calls(calls) {}
    void copyValues(const C_Tree& source, C_Tree& target) override
    {
        ++m_calls;
        target.GetInteger(q("a.b.c"))->SetValue(source.GetInteger(q("a.b.c"))->GetValue() * 2);
    }

private:
    // A reference, because the tree takes ownership of the handler and the test still has to read
    // the count. The counter must outlive the handler's last call.
    int& m_calls;
};

TEST(ParameterTree, CopyHandlerReplacesTheValueCopy)
{
    auto target = SampleTree();
    auto source = SampleTree();
    source->GetBool(q("flag"))->SetValue(false);
    int calls = 0;
    target->setCopyHandler(std::make_unique<RecordingCopyHandler>(calls));
    target->CopyValues(source);
    EXPECT_EQ(calls, 1);
    // 3 doubled by the handler. The flag stays true although the source has false, which shows
    // that the ordinary copy did not run as well.
    EXPECT_EQ(target->GetInteger(q("a.b.c"))->GetValue(), 6);
    EXPECT_TRUE(target->GetBool(q("flag"))->GetValue());

    // A null handler brings the ordinary copy back: the flag now becomes false and the count stays
    // 1.
    target->setCopyHandler(nullptr);
    target->CopyValues(source);
    EXPECT_FALSE(target->GetBool(q("flag"))->GetValue());
    EXPECT_EQ(calls, 1);
}

TEST(ParameterTree, CategoriesShareTheirNodes)
{
    auto tree = SampleTree();
    auto holder = Category("holder");
    tree->CopyToCategory(holder);
    // The lists hold shared pointers, so equality here means the very same nodes in the same
    // order.
    EXPECT_EQ(holder->GetChildList(), tree->GetChildList());

    auto other = CreateTreeFromCategory(holder);
    EXPECT_EQ(other->Get(q("flag")), tree->Get(q("flag")));
    EXPECT_TRUE(*other == *tree);

    auto replacement = Category("r", {CreateText(q("only"), QString(), QString(), ReadWrite, QString(), QString())});
    // Replaces the tree's children instead of adding to them. The other tree keeps its own list,
    // so it still holds a and flag and the two are no longer equal.
    tree->CopyFromCategory(replacement);
    EXPECT_EQ(tree->GetChildList(), replacement->GetChildList());
    EXPECT_FALSE(*other == *tree);

    auto target = Category("t", {CreateBool(q("only"), false)});
    // Flattening keeps the rule that names in a category are unique, even when the kinds differ as
    // with this bool and text.
    ExpectThrow<RTE::Exception>([&] { InsertChildrenAndFlatten(target, replacement); },
                                q("Cannot add child. This category already contains a child with the name only"));
    auto flat = Category("f");
    InsertChildrenAndFlatten(flat, holder);
    // In the flat category the leaf is found under its whole path and is still the same node. The
    // comparison uses the other tree because the first one now has only the replacement's child.
    EXPECT_EQ(flat->GetChild(q("a.b.c")), other->Get(q("a.b.c")));
}

} // namespace

} // namespace parameter_tree_test_file
