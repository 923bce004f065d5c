#pragma once

#include "Keel/Parameter/C_Node.h"

#include <functional>
#include <memory>
#include <vector>

namespace RTE::Parameter {

// An ordered list of nodes of any kind, addressed by position; CopyValues rebuilds the items
// with the allocator and lets each copy its source item.
class C_List : public C_Node
{
public:
    using Allocator = std::function<std::shared_ptr<C_Node>()>;

    explicit C_List(Allocator allocator = Allocator());
    ~C_List() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;
    void EnableSignals(bool on) override;
    // The list's own switch, or else any item's.
    bool AreSignalsEnabled() const override;

    virtual bool operator!=(const C_Node& other) const;
    virtual void NotifyEvent();

    void Append(std::shared_ptr<C_Node> item);
    void Clear();
    void EraseAt(unsigned int index);
    std::shared_ptr<C_Node> GetAt(unsigned int index) const;
    unsigned int GetLength() const;

    static QString GetStaticTypeName();

    static const QString EditorLineEdit;
    static const QString EditorListView;
    static const QString EditorTreeView;

protected:
    void NotifyValueChangedWithValue() override;

private:
    std::vector<std::shared_ptr<C_Node>> m_items;
    Allocator m_allocator;
};

// The access mode stays undefined.
std::shared_ptr<C_List> CreateList(const QString& name, const QString& label, const QString& description,
                                   C_List::Allocator allocator, const QString& editor);

std::shared_ptr<C_List> CastToList(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
