#pragma once

#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/CopyHandler.h"
#include "Keel/Parameter/StructuralDiffs.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace RTE::Parameter {

class C_Action;
class C_Bool;
class C_Double;
class C_DoubleList;
class C_Enumeration;
class C_Integer;
class C_IntegerList;
class C_List;
class C_Text;
class C_TextList;

// What the copies of one tree share.
struct C_TreeData
{
    C_TreeData();

    std::shared_ptr<C_Category> root;
    std::recursive_mutex mutex;
    std::function<void(StructuralDiffs&)> mergeHandler;
    std::unique_ptr<CopyHandler> copyHandler;
};

// A handle on a hidden root category with a lock, a value-copy hook and a merge hook; copies of
// the handle are the same tree. Paths start below the root.
class C_Tree
{
public:
    C_Tree();
    virtual ~C_Tree();

    virtual bool Contains(const QString& path) const;
    virtual bool empty() const;
    virtual std::shared_ptr<C_Node> Get(const QString& path) const;
    virtual std::shared_ptr<C_Integer> GetInteger(const QString& path) const;
    virtual std::shared_ptr<C_Double> GetDouble(const QString& path) const;
    virtual std::shared_ptr<C_Enumeration> GetEnumeration(const QString& path) const;
    virtual std::shared_ptr<C_Category> GetCategory(const QString& path) const;
    virtual std::shared_ptr<C_Text> GetText(const QString& path) const;
    virtual std::shared_ptr<C_Bool> GetBool(const QString& path) const;
    virtual std::shared_ptr<C_Action> GetAction(const QString& path) const;
    virtual std::shared_ptr<C_List> GetList(const QString& path) const;
    virtual std::shared_ptr<C_IntegerList> GetIntegerList(const QString& path) const;
    virtual std::shared_ptr<C_DoubleList> GetDoubleList(const QString& path) const;
    virtual std::shared_ptr<C_TextList> GetTextList(const QString& path) const;
    virtual void CopyValues(std::shared_ptr<C_Tree> tree);
    // Copies the values of the nodes that match in path and kind (or runs the copy handler), then
    // hands the structural differences to the merge handler when there are any.
    virtual void copyValuesFrom(const C_Tree& source);
    virtual void setCopyHandler(std::unique_ptr<CopyHandler> handler);
    virtual void setMergeHandler(std::function<void(StructuralDiffs&)> handler);
    virtual std::list<std::shared_ptr<C_Node>> GetChildList() const;
    // The first child of the root with exactly that name (no path walking), or null; the child
    // list is not copied.
    virtual std::shared_ptr<C_Node> FindChild(const QString& name) const;
    virtual void AddChild(std::shared_ptr<C_Node> node);
    // The category's children become the root's, and the other way round; nodes are shared.
    virtual void CopyToCategory(std::shared_ptr<C_Category> category);
    virtual void CopyFromCategory(std::shared_ptr<C_Category> category);
    virtual std::shared_ptr<C_Category> GetRootCategory() const;
    virtual bool operator==(const C_Tree& other) const;
    virtual bool operator!=(const C_Tree& other) const;

private:
    std::shared_ptr<C_TreeData> m_data;
};

std::shared_ptr<C_Tree> CreateTree();
// A new tree holding the category's children (shared, not copied).
std::shared_ptr<C_Tree> CreateTreeFromCategory(std::shared_ptr<C_Category> category);

} // namespace RTE::Parameter
