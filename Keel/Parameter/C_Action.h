#pragma once

#include "Keel/Parameter/C_Node.h"
#include "Keel/Parameter/I_ActionCallback.h"

#include <memory>
#include <ostream>

namespace RTE::Parameter {

// A button-like node: Execute runs the callback and notifies; without a callback it fails when
// the action needs one.
class C_Action : public C_Node
{
public:
    explicit C_Action(bool needsCallback = true);
    ~C_Action() override;

    bool operator==(const C_Node& other) const override;
    QString GetTypeName() const override;
    // Shares the source's callback object.
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual void Execute();
    virtual bool IsExecutable();
    virtual void SetCallback(std::shared_ptr<I_ActionCallback> callback);
    virtual void SetNeedsCallback(bool needsCallback);
    virtual bool NeedsCallback() const;

    static QString GetStaticTypeName();

    static const QString EditorPushButton;

protected:
    void NotifyValueChangedWithValue() override;

private:
    bool m_needsCallback;
    std::shared_ptr<I_ActionCallback> m_callback;
};

std::ostream& operator<<(std::ostream& stream, const C_Action& node);

// Needs a callback and has none yet.
std::shared_ptr<C_Action> CreateAction(const QString& name, const QString& label, const QString& description,
                                       E_AccessMode accessMode, const QString& editor);

std::shared_ptr<C_Action> CastToAction(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
