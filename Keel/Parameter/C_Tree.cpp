/*
 * Implements the tree handle on top of a hidden root category: path lookups, child access and
 * comparison lock the shared data and pass the work to that root. The typed getters fetch a node
 * through Get and then cast it. Copying values is the longest path: a copy handler or the root
 * moves the values, then the structure of both trees is compared for the merge handler.
 * CopyToCategory, CopyFromCategory and CreateTreeFromCategory exchange nodes with a category
 * outside the tree.
 */
#include "Keel/Parameter/C_Tree.h"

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
#include "Keel/Parameter/HelperMethods.h"

#include <utility>

namespace RTE::Parameter {

using Lock = std::lock_guard<std::recursive_mutex>;

// Runs once for each newly constructed tree; a copied handle takes over the existing data and
// root.
C_TreeData::C_TreeData()
    : root(CreateCategory(QStringLiteral("Root"), QStringLiteral("Root"),
                          QStringLiteral("This root category is only for internal use as member of C_Tree")))
{
}

// The class declares its destructor, so it has no implicit move: moving a handle copies the
// pointer, and m_data stays set in the handle moved from.
C_Tree::C_Tree() : m_data(std::make_shared<C_TreeData>()) {}

C_Tree::~C_Tree() = default;

bool C_Tree::Contains(const QString& path) const
{
    const Lock lock(m_data->mutex);
    return m_data->root->Contains(path);
}

bool C_Tree::empty() const
{
    const Lock lock(m_data->mutex);
    return m_data->root->empty();
}

// The lock covers the lookup only. The node returned is shared with the tree, and work on it
// afterwards runs outside the tree's lock.
std::shared_ptr<C_Node> C_Tree::Get(const QString& path) const
{
    const Lock lock(m_data->mutex);
    return m_data->root->GetChild(path);
}

// Like the other typed getters, takes no lock of its own: Get has released it by the time the cast
// runs on the returned pointer.
std::shared_ptr<C_Integer> C_Tree::GetInteger(const QString& path) const
{
    return CastToInteger(Get(path));
}

std::shared_ptr<C_Double> C_Tree::GetDouble(const QString& path) const
{
    return CastToDouble(Get(path));
}

std::shared_ptr<C_Enumeration> C_Tree::GetEnumeration(const QString& path) const
{
    return CastToEnumeration(Get(path));
}

std::shared_ptr<C_Category> C_Tree::GetCategory(const QString& path) const
{
    return CastToCategory(Get(path));
}

std::shared_ptr<C_Text> C_Tree::GetText(const QString& path) const
{
    return CastToText(Get(path));
}

std::shared_ptr<C_Bool> C_Tree::GetBool(const QString& path) const
{
    return CastToBool(Get(path));
}

std::shared_ptr<C_Action> C_Tree::GetAction(const QString& path) const
{
    return CastToAction(Get(path));
}

std::shared_ptr<C_List> C_Tree::GetList(const QString& path) const
{
    return CastToList(Get(path));
}

std::shared_ptr<C_IntegerList> C_Tree::GetIntegerList(const QString& path) const
{
    return CastToIntegerList(Get(path));
}

std::shared_ptr<C_DoubleList> C_Tree::GetDoubleList(const QString& path) const
{
    return CastToDoubleList(Get(path));
}

std::shared_ptr<C_TextList> C_Tree::GetTextList(const QString& path) const
{
    return CastToTextList(Get(path));
}

void C_Tree::CopyValues(std::shared_ptr<C_Tree> tree)
{
    RTE_VERIFY(tree, QStringLiteral("Cannot copy the values of an empty tree."));
    // Goes through the virtual overload, so a subclass that overrides copyValuesFrom changes this
    // entry point as well.
    copyValuesFrom(*tree);
}

void C_Tree::copyValuesFrom(const C_Tree& source)
{
    // Only this tree is locked; the handlers run under the lock and may call back into it.
    const Lock lock(m_data->mutex);
    // An installed handler takes over the value copy completely; the root's own copy does not run
    // in addition.
    if (m_data->copyHandler)
        m_data->copyHandler->copyValues(source, *this);
    else
        m_data->root->CopyValues(source.m_data->root);
    // Without a merge handler nobody would receive the differences, so both tree walks are
    // skipped.
    if (!m_data->mergeHandler)
        return;
    StructuralDiffs diffs(source, *this);
    // Each call lists the nodes of the category it is called on that the argument lacks. If this
    // tree has a and b and the source has b and c, a is missing in the source and c in the target.
    // Both run after the value copy, so they see any structure a copy handler has changed.
    diffs.missingInSource = m_data->root->missingNodesIn(*source.m_data->root);
    diffs.missingInTarget = source.m_data->root->missingNodesIn(*m_data->root);
    if (!diffs.empty())
        m_data->mergeHandler(diffs);
}

void C_Tree::setCopyHandler(std::unique_ptr<CopyHandler> handler)
{
    const Lock lock(m_data->mutex);
    // Deletes the previous handler. Passing null brings back the copy done by the root category.
    m_data->copyHandler = std::move(handler);
}

void C_Tree::setMergeHandler(std::function<void(StructuralDiffs&)> handler)
{
    const Lock lock(m_data->mutex);
    // An empty function switches the merge step off again.
    m_data->mergeHandler = std::move(handler);
}

std::list<std::shared_ptr<C_Node>> C_Tree::GetChildList() const
{
    const Lock lock(m_data->mutex);
    // The list is returned by value, so a caller can iterate over it after the lock is released,
    // though the nodes in it are those of the tree.
    return m_data->root->GetChildList();
}

std::shared_ptr<C_Node> C_Tree::FindChild(const QString& name) const
{
    const Lock lock(m_data->mutex);
    return m_data->root->FindChild(name);
}

void C_Tree::AddChild(std::shared_ptr<C_Node> node)
{
    const Lock lock(m_data->mutex);
    m_data->root->AddChild(std::move(node));
}

void C_Tree::CopyToCategory(std::shared_ptr<C_Category> category)
{
    RTE_VERIFY(category, QStringLiteral("Cannot copy into an empty category."));
    const Lock lock(m_data->mutex);
    // The lock guards this tree's side only. As the nodes are shared, a value changed later
    // through the category also shows in the tree.
    category->SetChildList(m_data->root->GetChildList());
}

void C_Tree::CopyFromCategory(std::shared_ptr<C_Category> category)
{
    RTE_VERIFY(category, QStringLiteral("Cannot copy from an empty category."));
    const Lock lock(m_data->mutex);
    m_data->root->SetChildList(category->GetChildList());
}

std::shared_ptr<C_Category> C_Tree::GetRootCategory() const
{
    // Needs no lock, because the root pointer is set on construction and then kept; even
    // CopyFromCategory replaces only the children. Work done directly on the returned category
    // bypasses the tree's mutex.
    return m_data->root;
}

bool C_Tree::operator==(const C_Tree& other) const
{
    const Lock lock(m_data->mutex);
    // Compares from the roots down; the copy and merge handlers play no part in equality.
    return m_data->root->operator==(*other.m_data->root);
}

bool C_Tree::operator!=(const C_Tree& other) const
{
    return !(*this == other);
}

std::shared_ptr<C_Tree> CreateTree()
{
    return std::make_shared<C_Tree>();
}

std::shared_ptr<C_Tree> CreateTreeFromCategory(std::shared_ptr<C_Category> category)
{
    RTE_VERIFY(category, QStringLiteral("Cannot make a tree of an empty category."));
    auto tree = CreateTree();
    // The category keeps its own child list; the new tree gets further references to the same
    // nodes.
    for (const auto& child : category->GetChildList())
        tree->AddChild(child);
    return tree;
}

} // namespace RTE::Parameter
