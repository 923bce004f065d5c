#include "Keel/Parameter/C_Bool.h"

#include "Keel/Parameter/HelperMethods.h"

#include <QMetaType>

namespace RTE::Parameter {

const QString C_Bool::EditorCheckBox = QStringLiteral("CheckBox");
const QString C_Bool::EditorCheckButton = QStringLiteral("CheckButton");
const QString C_Bool::EditorComboBox = QStringLiteral("ComboBox");

C_Bool::C_Bool()
{
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_Bool>>("RTE::Parameter::Bool");
        return true;
    }();
    (void)registered;
}

C_Bool::~C_Bool() = default;

bool C_Bool::operator==(const C_Node& other) const
{
    const auto* node = dynamic_cast<const C_Bool*>(&other);
    return node && m_value == node->m_value && C_Node::operator==(other);
}

std::string C_Bool::dump() const
{
    return C_Node::dump() + " Value: " + (m_value ? "true" : "false");
}

QString C_Bool::toString() const
{
    return m_value ? tr("true") : tr("false");
}

QString C_Bool::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Bool::GetStaticTypeName()
{
    return QStringLiteral("Bool");
}

void C_Bool::CopyValues(std::shared_ptr<C_Node> source)
{
    SetValue(CastToBool(source)->m_value);
}

bool C_Bool::GetValue() const
{
    return m_value;
}

void C_Bool::SetValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    NotifyValueChanged();
}

void C_Bool::NotifyValueChangedWithValue()
{
    Q_EMIT ValueChanged(m_value);
}

std::ostream& operator<<(std::ostream& stream, const C_Bool& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_Bool> CreateBool(const QString& name, const QString& label, const QString& description,
                                   E_AccessMode accessMode, bool value, const QString& editor)
{
    auto node = std::make_shared<C_Bool>();
    Private::SetTexts(*node, name, label, description);
    node->SetAccessMode(accessMode);
    node->SetValue(value);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_Bool> CreateBool(const QString& name, bool value)
{
    return CreateBool(name, QString(), QString(), ReadWrite, value, C_Bool::EditorCheckBox);
}

std::shared_ptr<C_Bool> CastToBool(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Bool>(node);
}

} // namespace RTE::Parameter
