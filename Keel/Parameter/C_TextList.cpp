/*
 * Implements the parameter node for an ordered list of strings. SetValue and SetValues compare
 * first and notify only on a difference, whereas CopyValues notifies each time it completes.
 * SetSize and the reading form of ValuesToString change the list without starting a notification
 * themselves. The writing form of ValuesToString also supplies the value part of the dump.
 */
#include "Keel/Parameter/C_TextList.h"

#include "Keel/Parameter/HelperMethods.h"
#include "Keel/StringLatin1.h"

#include <QMetaType>
#include <QStringList>

namespace RTE::Parameter {

const QString C_TextList::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_TextList::EditorListView = QStringLiteral("ListView");
const QString C_TextList::EditorTreeView = QStringLiteral("TreeView");

C_TextList::C_TextList()
{
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_TextList>>("RTE::Parameter::TextList");
        return true;
    }();
    (void)registered;
}

C_TextList::~C_TextList() = default;

// The order of the entries counts: a, b and b, a are different lists.
bool C_TextList::operator==(const C_Node& other) const
{
    const auto* list = dynamic_cast<const C_TextList*>(&other);
    return list && C_Node::operator==(other) && m_values == list->m_values;
}

bool C_TextList::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

std::string C_TextList::dump() const
{
    return C_Node::dump() + " Value: " + ValuesToString();
}

QString C_TextList::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_TextList::GetStaticTypeName()
{
    return QStringLiteral("TextList");
}

void C_TextList::CopyValues(std::shared_ptr<C_Node> source)
{
    const auto list = CastToTextList(source);
    // Copying a list onto itself skips the assignment, but the notification below still goes out.
    if (list.get() != this)
        m_values = list->m_values;
    NotifyValueChanged();
}

std::size_t C_TextList::GetSize() const
{
    return m_values.size();
}

QString C_TextList::GetValue(std::size_t index) const
{
    // Reading past the end is allowed and gives a null string, so callers can probe an index
    // without checking the size.
    return index < m_values.size() ? m_values[index] : QString();
}

std::vector<QString> C_TextList::GetValues() const
{
    return m_values;
}

void C_TextList::SetValue(std::size_t index, const QString& value)
{
    // Has to come before the element access, since operator[] does no range check: with three
    // entries, index 3 is rejected and 2 is the last one accepted.
    Private::VerifyIndex(index, m_values.size());
    if (m_values[index] == value)
        return;
    m_values[index] = value;
    NotifyValueChanged();
}

// Takes the same arguments in the other order and shares the range check and the comparison of the
// main overload.
void C_TextList::SetValue(const QString& value, std::size_t index)
{
    SetValue(index, value);
}

void C_TextList::SetValues(const std::vector<QString>& values)
{
    if (values == m_values)
        return;
    m_values = values;
    NotifyValueChanged();
}

void C_TextList::SetSize(std::size_t size, const QString& fill)
{
    // Growing keeps the present entries and uses fill for the new ones only; shrinking cuts from
    // the end. A list of a, b resized to 3 with x becomes a, b, x.
    m_values.resize(size, fill);
}

std::string C_TextList::ValuesToString() const
{
    // A space inside an entry cannot be told from a separator afterwards: the two entries "a b"
    // and "c" give "a b c", which reads back as three.
    return String::ToLatin1String(QStringList(m_values.begin(), m_values.end()).join(QLatin1Char(' ')));
}

void C_TextList::ValuesToString(const std::string& text)
{
    m_values.clear();
    // Empty parts are kept, so two spaces between a and b give a, an empty entry and b, and an
    // empty text gives one empty entry. Going through c_str() ends the text at the first null
    // character.
    const QStringList parts = QString::fromLatin1(text.c_str()).split(QLatin1Char(' '));
    m_values.assign(parts.begin(), parts.end());
}

void C_TextList::NotifyValueChangedWithValue()
{
    Q_EMIT ValueChanged(m_values);
}

std::ostream& operator<<(std::ostream& stream, const C_TextList& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_TextList> CreateTextList(const QString& name, std::size_t size, const QString& label,
                                           const QString& description, E_AccessMode accessMode,
                                           const QString& value, const QString& editor)
{
    auto node = std::make_shared<C_TextList>();
    Private::SetTexts(*node, name, label, description);
    // The list is empty at this point, so all size entries receive value.
    node->SetSize(size, value);
    node->SetAccessMode(accessMode);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_TextList> CastToTextList(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_TextList>(node);
}

} // namespace RTE::Parameter
