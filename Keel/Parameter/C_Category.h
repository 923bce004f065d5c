#pragma once

#include "Keel/Parameter/C_Node.h"

#include <QList>
#include <QString>

#include <list>
#include <memory>

namespace RTE::Parameter {

class C_Tree;

// A node holding further nodes of any kind, in insertion order. Paths are child names joined by
// "." and walk down through categories.
class C_Category : public C_Node
{
public:
    explicit C_Category(const QString& label = QString(), const QString& name = QString(),
                        const QString& description = QString());
    ~C_Category() override;

    // Another category with equal node properties and pairwise equal children, in order.
    bool operator==(const C_Node& other) const override;
    QString GetTypeName() const override;
    // Copies into the children that match a source child in name and kind, recursively.
    void CopyValues(std::shared_ptr<C_Node> source) override;
    void EnableSignals(bool on) override;
    // The category's own switch, or else any child's.
    bool AreSignalsEnabled() const override;

    virtual bool operator!=(const C_Node& other) const;
    virtual std::list<std::shared_ptr<C_Node>> GetChildList() const;
    // Neither checks names nor notifies; an empty node pointer is refused.
    virtual void SetChildList(const std::list<std::shared_ptr<C_Node>>& children);
    virtual void ClearChildList();
    virtual std::shared_ptr<C_Node> GetChild(const QString& path) const;
    virtual bool Contains(const QString& path) const;
    virtual bool empty() const;
    virtual void AddChild(std::shared_ptr<C_Node> node);
    virtual void RemoveChild(const QString& name);

    static QString GetStaticTypeName();

protected:
    void NotifyValueChangedWithValue() override;

private:
    friend class C_Tree;

    std::shared_ptr<C_Node> FindChild(const QString& name) const;
    // Every path below this category, each category's descendants right behind it.
    QList<QString> allChildrenPaths(const QString& prefix) const;
    // The paths of this category's nodes that the other category lacks (name and kind).
    QList<QString> missingNodesIn(const C_Category& other, const QString& prefix = QString()) const;

    std::list<std::shared_ptr<C_Node>> m_children;
};

// Read-write; note the order: name first, unlike the constructor.
std::shared_ptr<C_Category> CreateCategory(const QString& name, const QString& label, const QString& description);

std::shared_ptr<C_Category> CastToCategory(std::shared_ptr<C_Node> node);

// Adds the children of source to target (shared, not copied); source itself is left out.
void InsertChildrenAndFlatten(std::shared_ptr<C_Category> target, std::shared_ptr<C_Category> source);

} // namespace RTE::Parameter
