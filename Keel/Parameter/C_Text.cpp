/*
 * Implements the parameter node for a single string. SetValue is the central step: it drops
 * assignments that change nothing, and otherwise stores the string and starts the notification.
 * CopyValues and CreateText go through it as well. Equality and the dump extend the results of
 * C_Node with the string.
 */
#include "Keel/Parameter/C_Text.h"

#include "Keel/Parameter/HelperMethods.h"
#include "Keel/StringLatin1.h"

#include <QMetaType>

namespace RTE::Parameter {

const QString C_Text::EditorDirectoryEdit = QStringLiteral("DirectoryEdit");
const QString C_Text::EditorFileEdit = QStringLiteral("FileEdit");
const QString C_Text::EditorLineEdit = QStringLiteral("LineEdit");

C_Text::C_Text()
{
    // The static initializer runs once per process, so creating further nodes does not repeat the
    // registration of the pointer type with Qt.
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_Text>>("RTE::Parameter::Text");
        return true;
    }();
    (void)registered;
}

C_Text::~C_Text() = default;

// A node of another kind fails the cast and compares unequal; the string is compared only after
// the base part matches.
bool C_Text::operator==(const C_Node& other) const
{
    const auto* text = dynamic_cast<const C_Text*>(&other);
    return text && C_Node::operator==(other) && m_value == text->m_value;
}

bool C_Text::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

std::string C_Text::dump() const
{
    return C_Node::dump() + " Value: " + String::ToLatin1String(m_value);
}

QString C_Text::toString() const
{
    return m_value;
}

QString C_Text::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Text::GetStaticTypeName()
{
    return QStringLiteral("Text");
}

void C_Text::CopyValues(std::shared_ptr<C_Node> source)
{
    const auto* text = dynamic_cast<const C_Text*>(source.get());
    // A null source also fails the cast and ends up here. ThrowCopyError must not return, because
    // text is dereferenced next.
    if (!text)
        Private::ThrowCopyError(source.get(), *this);
    SetValue(text->m_value);
}

QString C_Text::GetValue() const
{
    return m_value;
}

void C_Text::SetValue(const QString& value)
{
    // Stops a signal when nothing changes, so a handler that writes the same value back does not
    // start a loop. Qt treats a null and an empty string as equal, so switching between them
    // counts as no change.
    if (value == m_value)
        return;
    m_value = value;
    NotifyValueChanged();
}

QVariant C_Text::toQVariant() const
{
    return QVariant(m_value);
}

// Supplies the typed signal for the base class's notification, with the string as it is at the
// time of the call.
void C_Text::NotifyValueChangedWithValue()
{
    Q_EMIT ValueChanged(m_value);
}

std::ostream& operator<<(std::ostream& stream, const C_Text& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_Text> CreateText(const QString& name, const QString& label, const QString& description,
                                   E_AccessMode accessMode, const QString& value, const QString& editor)
{
    auto node = std::make_shared<C_Text>();
    Private::SetTexts(*node, name, label, description);
    node->SetValue(value);
    node->SetAccessMode(accessMode);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_Text> CastToText(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Text>(node);
}

} // namespace RTE::Parameter
