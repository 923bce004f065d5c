#pragma once

#include "Keel/Parameter/C_EnumerationEntry.h"

#include <Qt>

#include <list>
#include <memory>
#include <type_traits>

namespace RTE::Parameter {

using EnumerationEntry = std::shared_ptr<C_EnumerationEntry>;
using EnumerationEntries = std::list<std::shared_ptr<C_EnumerationEntry>>;

// A choice among unique entries (no two equal, none sharing a name or a value) with one current
// entry; without entries the current entry is an invalid placeholder named ENTRY_INVALID.
class C_Enumeration : public C_Node
{
    Q_OBJECT

public:
    C_Enumeration();
    ~C_Enumeration() override;

    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual const EnumerationEntries& GetEntries() const;
    virtual void AddEntry(std::shared_ptr<C_EnumerationEntry> entry);
    virtual void Clear();
    virtual void Erase(const QString& name);
    virtual std::shared_ptr<C_EnumerationEntry> GetCurrentEntry() const;
    virtual long long GetCurrentValue() const;
    virtual void SetCurrentEntry(const QString& name);
    virtual void SetCurrentEntry(long long value);
    virtual void setCaseSensitivity(Qt::CaseSensitivity sensitivity);
    virtual bool Contains(const QString& name) const;
    // Replaces the entries by new copies of the source's, with its current entry and case rule.
    virtual void CopyEverything(std::shared_ptr<C_Node> source);
    virtual void NotifyEntriesChangedWithValue();

    void SetCurrentEntry_Detail(long long value, std::integral_constant<bool, false> = {});

    static QString GetStaticTypeName();

    static const QString ENTRY_INVALID;
    static const QString EditorComboBox;
    static const QString EditorListView;

Q_SIGNALS:
    void ValueChanged(RTE::Parameter::EnumerationEntries entry);
    void EntriesChanged(RTE::Parameter::EnumerationEntries entries);
    void CurrentEntryChanged(RTE::Parameter::EnumerationEntry entry);

protected:
    void NotifyValueChangedWithValue() override;

private:
    static std::shared_ptr<C_EnumerationEntry> CreateInvalidEntry();
    void Select(const std::shared_ptr<C_EnumerationEntry>& entry);

    EnumerationEntries m_entries;
    std::shared_ptr<C_EnumerationEntry> m_currentEntry;
    Qt::CaseSensitivity m_caseSensitivity = Qt::CaseSensitive;
};

// Read-write, without entries.
std::shared_ptr<C_Enumeration> CreateEnumeration(const QString& name, const QString& label,
                                                 const QString& description, const QString& editor);

std::shared_ptr<C_Enumeration> CastToEnumeration(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
