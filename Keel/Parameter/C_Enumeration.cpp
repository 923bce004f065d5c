/*
 * Manages a list of entries and a pointer to the current one, which is never null because a
 * placeholder stands in when there is no entry. Choosing an entry by name or value, adding the
 * first entry and erasing the current one while others remain go through Select, which stores the
 * choice and then notifies. Clearing and full copying set the pointer directly. Lookups by name
 * follow the case rule of the node, while lookups by value are exact.
 */
#include "Keel/Parameter/C_Enumeration.h"

#include "Keel/Parameter/HelperMethods.h"

#include <QMetaType>

#include <algorithm>

namespace RTE::Parameter {

// The constructor reads this string, so an enumeration with static storage in another source file
// could be built before it is initialised.
const QString C_Enumeration::ENTRY_INVALID = QStringLiteral("__invalid__");
const QString C_Enumeration::EditorComboBox = QStringLiteral("ComboBox");
const QString C_Enumeration::EditorListView = QStringLiteral("ListView");

// Starting with the placeholder lets GetCurrentValue and the setters dereference m_currentEntry
// without a null check.
C_Enumeration::C_Enumeration() : m_currentEntry(CreateInvalidEntry())
{
    static const bool registered = [] {
        qRegisterMetaType<EnumerationEntries>("RTE::Parameter::EnumerationEntries");
        qRegisterMetaType<EnumerationEntry>("RTE::Parameter::EnumerationEntry");
        qRegisterMetaType<std::shared_ptr<C_Enumeration>>("RTE::Parameter::Enumeration");
        return true;
    }();
    (void)registered;
}

C_Enumeration::~C_Enumeration() = default;

std::shared_ptr<C_EnumerationEntry> C_Enumeration::CreateInvalidEntry()
{
    // The placeholder has the value 0, which a real entry may have as well, so an empty
    // enumeration is recognised by the entry's name and not by its value.
    return Private::CreateEnumerationEntry(ENTRY_INVALID, ENTRY_INVALID, ENTRY_INVALID, 0);
}

QString C_Enumeration::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Enumeration::GetStaticTypeName()
{
    return QStringLiteral("Enumeration");
}

void C_Enumeration::CopyValues(std::shared_ptr<C_Node> source)
{
    const auto enumeration = CastToEnumeration(source);
    // Only the choice is taken over, matched by name, and a name unknown here leaves the current
    // entry alone. If the source has "fast" with value 3 and this node has "fast" with value 7,
    // the current value becomes 7.
    const QString name = enumeration->GetCurrentEntry()->GetName();
    if (Contains(name))
        SetCurrentEntry(name);
}

const EnumerationEntries& C_Enumeration::GetEntries() const
{
    return m_entries;
}

void C_Enumeration::AddEntry(std::shared_ptr<C_EnumerationEntry> entry)
{
    RTE_VERIFY(entry, QStringLiteral("Cannot add an empty enumeration entry."));
    // All entries are checked before the list is touched, so a refused entry changes nothing.
    // Names are compared exactly here, whatever the case rule, so "Fast" and "fast" count as
    // different.
    for (const auto& existing : m_entries) {
        if (existing->operator==(*entry) || existing->GetValue() == entry->GetValue()
            || existing->GetName() == entry->GetName())
            RTE_THROW(RTE::Exception, QStringLiteral("Enumeration entry not unique: %1 equals to %2")
                                          .arg(entry->GetName(), existing->GetName()));
    }
    m_entries.push_back(entry);
    // The first entry replaces the placeholder as the current one. Select already notifies of the
    // value change, so the other branch covers only the later additions.
    if (m_entries.size() == 1)
        Select(entry);
    else
        NotifyValueChanged();
    NotifyEntriesChangedWithValue();
}

void C_Enumeration::Clear()
{
    m_entries.clear();
    // Without this reset the node would go on reporting an entry that is no longer in its list.
    m_currentEntry = CreateInvalidEntry();
    NotifyEntriesChangedWithValue();
}

void C_Enumeration::Erase(const QString& name)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&name](const auto& entry) { return entry->GetName() == name; });
    if (found == m_entries.end())
        RTE_THROW(RTE::Exception, QStringLiteral("Cannot erase entry. Specified entry not available: %1").arg(name));
    const auto next = m_entries.erase(found);
    if (m_currentEntry->GetName() != name)
        return;
    // The choice passes to the entry that followed the erased one, or to the new last entry if
    // there was none: with A, B, C, erasing a current B selects C, and erasing a current C selects
    // B.
    if (m_entries.empty())
        m_currentEntry = CreateInvalidEntry();
    else
        Select(next != m_entries.end() ? *next : m_entries.back());
    NotifyEntriesChangedWithValue();
}

std::shared_ptr<C_EnumerationEntry> C_Enumeration::GetCurrentEntry() const
{
    return m_currentEntry;
}

long long C_Enumeration::GetCurrentValue() const
{
    return m_currentEntry->GetValue();
}

void C_Enumeration::SetCurrentEntry(const QString& name)
{
    // Choosing the current entry again emits nothing. The comparison uses the case rule, so with
    // case ignored "FAST" counts as the current "fast".
    if (m_currentEntry->GetName().compare(name, m_caseSensitivity) == 0)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [this, &name](const auto& entry) {
        return entry->GetName().compare(name, m_caseSensitivity) == 0;
    });
    // An unknown name throws before Select is reached, so the previous choice stays and no signal
    // goes out.
    if (found == m_entries.end())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("The enumeration '%1' has no entry '%2'").arg(GetName(), name));
    Select(*found);
}

void C_Enumeration::SetCurrentEntry(long long value)
{
    if (m_currentEntry->GetValue() == value)
        return;
    // The placeholder is not part of m_entries, so the search can only end at an entry that was
    // added.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [value](const auto& entry) { return entry->GetValue() == value; });
    if (found == m_entries.end())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("The enumeration '%1' has no entry %2").arg(GetName()).arg(value));
    Select(*found);
}

void C_Enumeration::SetCurrentEntry_Detail(long long value, std::integral_constant<bool, false>)
{
    SetCurrentEntry(value);
}

void C_Enumeration::setCaseSensitivity(Qt::CaseSensitivity sensitivity)
{
    // Affects later lookups by name only; the current entry stays and nothing is emitted.
    m_caseSensitivity = sensitivity;
}

bool C_Enumeration::Contains(const QString& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [this, &name](const auto& entry) {
        return entry->GetName().compare(name, m_caseSensitivity) == 0;
    });
}

void C_Enumeration::CopyEverything(std::shared_ptr<C_Node> source)
{
    // Everything of the source is taken before anything of this one is dropped, so that a
    // refused source changes nothing and a copy from itself keeps its entries.
    const auto enumeration = CastToEnumeration(source);
    const EnumerationEntries sourceEntries = enumeration->GetEntries();
    const QString currentName = enumeration->GetCurrentEntry()->GetName();
    const Qt::CaseSensitivity sensitivity = enumeration->m_caseSensitivity;

    m_entries.clear();
    m_currentEntry = CreateInvalidEntry();
    for (const auto& sourceEntry : sourceEntries) {
        // New entry objects are made so that the two enumerations do not share any, and a later
        // edit in one does not show in the other.
        auto entry = Private::CreateEnumerationEntry(sourceEntry->GetName(), sourceEntry->GetLabel(),
                                                     sourceEntry->GetDescription(), sourceEntry->GetValue());
        entry->SetVisibilityLevel(sourceEntry->GetVisibilityLevel());
        // The entry constructor ends in read-only mode, so a source entry with another mode needs
        // it copied explicitly.
        entry->SetAccessMode(sourceEntry->GetAccessMode());
        m_entries.push_back(entry);
        // If the source has no entries, its current name is that of the placeholder, nothing is
        // matched and the placeholder set above remains.
        if (entry->GetName() == currentName)
            m_currentEntry = entry;
    }
    m_caseSensitivity = sensitivity;
    NotifyEntriesChangedWithValue();
    Q_EMIT ValueChanged(m_entries);
}

void C_Enumeration::NotifyEntriesChangedWithValue()
{
    // The signal switch is tested here, so the methods that change the list can call this without
    // checking it themselves.
    if (AreSignalsEnabled())
        Q_EMIT EntriesChanged(m_entries);
}

void C_Enumeration::NotifyValueChangedWithValue()
{
    // Carries the full list of entries, not the choice; a receiver interested in the selected
    // entry should connect to CurrentEntryChanged.
    Q_EMIT ValueChanged(m_entries);
}

void C_Enumeration::Select(const std::shared_ptr<C_EnumerationEntry>& entry)
{
    // Stored before any notification, so a handler that asks for the current entry gets the new
    // one.
    m_currentEntry = entry;
    NotifyValueChanged();
    // Emitted whether or not the node's signals are enabled.
    Q_EMIT CurrentEntryChanged(m_currentEntry);
}

std::shared_ptr<C_Enumeration> CreateEnumeration(const QString& name, const QString& label,
                                                 const QString& description, const QString& editor)
{
    // The new node reports the placeholder as its current entry until the first AddEntry.
    auto node = std::make_shared<C_Enumeration>();
    Private::SetTexts(*node, name, label, description);
    node->SetAccessMode(ReadWrite);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_Enumeration> CastToEnumeration(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Enumeration>(node);
}

} // namespace RTE::Parameter
