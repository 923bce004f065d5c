/*
 * Declares a parameter node that holds one string, with free functions to create it, cast to it
 * and print it.
 */
#pragma once

#include "Keel/Parameter/C_Node.h"

#include <QVariant>

#include <memory>
#include <ostream>

namespace RTE::Parameter {

// One text.
class C_Text : public C_Node
{
    Q_OBJECT

public:
    C_Text();
    ~C_Text() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    QString toString() const override;
    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    // C_Node is the parameter type here too, so two text nodes can be compared through base
    // references.
    virtual bool operator!=(const C_Node& other) const;
    virtual QString GetValue() const;
    // Emits nothing when the new string equals the old one.
    virtual void SetValue(const QString& value);
    virtual QVariant toQVariant() const;

    static QString GetStaticTypeName();

    // Names for the preferred editor argument of CreateText, which takes a plain string and hands
    // it on as given.
    static const QString EditorDirectoryEdit;
    static const QString EditorFileEdit;
    static const QString EditorLineEdit;

Q_SIGNALS:
    void ValueChanged(QString value);

protected:
    void NotifyValueChangedWithValue() override;

private:
    // Starts as a null string, which compares equal to an empty one.
    QString m_value;
};

std::ostream& operator<<(std::ostream& stream, const C_Text& node);

std::shared_ptr<C_Text> CreateText(const QString& name, const QString& label, const QString& description,
                                   E_AccessMode accessMode, const QString& value, const QString& editor);

std::shared_ptr<C_Text> CastToText(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
