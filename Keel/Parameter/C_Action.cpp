#include "Keel/Parameter/C_Action.h"

#include "Keel/Parameter/HelperMethods.h"

#include <utility>

namespace RTE::Parameter {

const QString C_Action::EditorPushButton = QStringLiteral("PushButton");

C_Action::C_Action(bool needsCallback) : m_needsCallback(needsCallback) {}

C_Action::~C_Action() = default;

bool C_Action::operator==(const C_Node& other) const
{
    const auto* action = dynamic_cast<const C_Action*>(&other);
    return action && m_callback == action->m_callback && C_Node::operator==(other);
}

QString C_Action::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Action::GetStaticTypeName()
{
    return QStringLiteral("Action");
}

void C_Action::CopyValues(std::shared_ptr<C_Node> source)
{
    SetCallback(CastToAction(source)->m_callback);
}

void C_Action::Execute()
{
    if (m_callback)
        m_callback->OnExecute();
    else if (m_needsCallback)
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Action is not executable: %1").arg(Private::DumpText(this)));
    NotifyValueChanged();
}

bool C_Action::IsExecutable()
{
    return static_cast<bool>(m_callback);
}

void C_Action::SetCallback(std::shared_ptr<I_ActionCallback> callback)
{
    if (callback == m_callback)
        return;
    m_callback = std::move(callback);
    NotifyValueChanged();
}

void C_Action::SetNeedsCallback(bool needsCallback)
{
    m_needsCallback = needsCallback;
}

bool C_Action::NeedsCallback() const
{
    return m_needsCallback;
}

void C_Action::NotifyValueChangedWithValue() {}

std::ostream& operator<<(std::ostream& stream, const C_Action& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_Action> CreateAction(const QString& name, const QString& label, const QString& description,
                                       E_AccessMode accessMode, const QString& editor)
{
    auto node = std::make_shared<C_Action>(true);
    Private::SetTexts(*node, name, label, description);
    node->SetAccessMode(accessMode);
    node->SetPreferredEditor(editor);
    return node;
}

std::shared_ptr<C_Action> CastToAction(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Action>(node);
}

} // namespace RTE::Parameter
