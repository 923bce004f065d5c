/*
 * Declares a node that stores one bool, together with the virtual accessors, the Qt signal that
 * carries the value, and the factory and cast helpers that work on shared pointers. Comparison,
 * dump and value copying take plain C_Node arguments, so trees of mixed nodes can be handled
 * through the base class.
 */
#pragma once

#include "Keel/Parameter/C_Node.h"

#include <memory>
#include <ostream>

namespace RTE::Parameter {

// A truth value.
class C_Bool : public C_Node
{
    Q_OBJECT

public:
    C_Bool();
    ~C_Bool() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    // The translated word "true" or "false".
    QString toString() const override;
    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual bool GetValue() const;
    virtual void SetValue(bool value);

    static QString GetStaticTypeName();

    static const QString EditorCheckBox;
    static const QString EditorCheckButton;
    static const QString EditorComboBox;

Q_SIGNALS:
    void ValueChanged(bool value);

protected:
    void NotifyValueChangedWithValue() override;

private:
    // The in-class initialiser gives the member a defined state before any constructor body runs.
    bool m_value = false;
};

std::ostream& operator<<(std::ostream& stream, const C_Bool& node);

std::shared_ptr<C_Bool> CreateBool(const QString& name, const QString& label, const QString& description,
                                   E_AccessMode accessMode, bool value, const QString& editor);
// Read-write, edited in a check box.
std::shared_ptr<C_Bool> CreateBool(const QString& name, bool value);

std::shared_ptr<C_Bool> CastToBool(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
