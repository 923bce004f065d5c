/*
 * Keeps an ordered vector of shared nodes and applies comparing, dumping and signal switching to
 * the items as well as to the list itself. Items come in through Append or through CopyValues,
 * which drops the old ones and has the allocator make a fresh node for each source item. Ownership
 * is shared: GetAt hands out the node that is in the list, so a change to it shows there too. No
 * item may be null, since the loops dereference them unchecked.
 */
#include "Keel/Parameter/C_List.h"

#include "Keel/Parameter/HelperMethods.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace RTE::Parameter {

const QString C_List::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_List::EditorListView = QStringLiteral("ListView");
const QString C_List::EditorTreeView = QStringLiteral("TreeView");

// The allocator may be left empty; only CopyValues needs it.
C_List::C_List(Allocator allocator) : m_allocator(std::move(allocator)) {}

C_List::~C_List() = default;

bool C_List::operator==(const C_Node& other) const
{
    const auto* list = dynamic_cast<const C_List*>(&other);
    // The size test must come before the loop, which indexes both vectors with one counter.
    if (!list || !C_Node::operator==(other) || list->m_items.size() != m_items.size())
        return false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!(*list->m_items[i] == *m_items[i]))
            return false;
    }
    return true;
}

bool C_List::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

std::string C_List::dump() const
{
    std::ostringstream text;
    text << C_Node::dump() << " ";
    for (std::size_t i = 0; i < m_items.size(); ++i)
        text << "[" << i << "]" << m_items[i]->dump() << " ";
    return text.str();
}

QString C_List::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_List::GetStaticTypeName()
{
    return QStringLiteral("List");
}

void C_List::CopyValues(std::shared_ptr<C_Node> source)
{
    RTE_VERIFY(m_allocator, QStringLiteral("Allocator for list entry is NULL."));
    // Copying a list onto itself has to stop here, because the clear below would empty the source
    // as well.
    if (source.get() == this)
        return;
    const auto list = CastToList(source);
    m_items.clear();
    for (const auto& sourceItem : list->m_items) {
        auto item = m_allocator();
        RTE_VERIFY(item, QStringLiteral("Allocator for list entry returned no item."));
        m_items.push_back(item);
        item->CopyValues(sourceItem);
    }
}

// Reaches nested lists too, as the call is virtual. An item appended later keeps its own switch.
void C_List::EnableSignals(bool on)
{
    C_Node::EnableSignals(on);
    for (const auto& item : m_items)
        item->EnableSignals(on);
}

bool C_List::AreSignalsEnabled() const
{
    // The notify methods of C_Node test the stored flag, not this method, so true may come from an
    // item alone while the list's own ValueChanged stays silent.
    return C_Node::AreSignalsEnabled()
        || std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->AreSignalsEnabled(); });
}

// Goes one level deep: a nested list emits its own signal but does not pass the event on to its
// items.
void C_List::NotifyEvent()
{
    NotifyValueChanged();
    for (const auto& item : m_items)
        item->NotifyValueChanged();
}

void C_List::Append(std::shared_ptr<C_Node> item)
{
    RTE_VERIFY(item, QStringLiteral("Cannot append an empty list item."));
    m_items.push_back(std::move(item));
    NotifyValueChanged();
}

void C_List::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    NotifyValueChanged();
}

void C_List::EraseAt(unsigned int index)
{
    RTE_VERIFY(index < m_items.size(), QStringLiteral("Invalid index"));
    // Items behind the erased one move down by one, so after erasing index 1 the old item 2 is
    // found at 1.
    m_items.erase(m_items.begin() + index);
}

std::shared_ptr<C_Node> C_List::GetAt(unsigned int index) const
{
    if (index >= m_items.size())
        RTE_THROW(RTE::Exception, QStringLiteral("Index %1 is out of range.").arg(index));
    return m_items[index];
}

unsigned int C_List::GetLength() const
{
    return static_cast<unsigned int>(m_items.size());
}

void C_List::NotifyValueChangedWithValue() {}

std::shared_ptr<C_List> CreateList(const QString& name, const QString& label, const QString& description,
                                   C_List::Allocator allocator, const QString& editor)
{
    auto node = std::make_shared<C_List>(std::move(allocator));
    Private::SetTexts(*node, name, label, description);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_List> CastToList(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_List>(node);
}

} // namespace RTE::Parameter
