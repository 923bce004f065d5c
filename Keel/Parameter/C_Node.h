#pragma once

#include <QObject>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace RTE::Parameter {

enum E_AccessMode : std::int32_t
{
    ReadOnly = 1,
    ReadWrite = 2,
    UndefinedAccessMode = 3,
};

enum E_VisibilityLevel : std::int32_t
{
    Visible4Customer = 0,
    Visible4Service = 1,
    Visible4Developer = 2,
};

std::ostream& operator<<(std::ostream& stream, const E_AccessMode& mode);
std::ostream& operator<<(std::ostream& stream, const E_VisibilityLevel& level);

// Common base of every parameter-tree node: name, label, description, access mode, visibility,
// preferred editor and a switch for its signals. Setters notify only when the stored state changes.
class C_Node : public QObject
{
    Q_OBJECT

public:
    ~C_Node() override;

    virtual bool operator==(const C_Node& other) const;
    virtual const QString& GetLabel() const;
    virtual const QString& GetName() const;
    virtual const QString& GetDescription() const;
    virtual E_AccessMode GetAccessMode() const;
    virtual E_VisibilityLevel GetVisibilityLevel() const;
    virtual QString GetPreferredEditor() const;
    virtual void SetPreferredEditor(const QString& editor);
    virtual std::string dump() const;
    virtual QString toString() const;
    virtual void SetLabel(QString label);
    virtual void SetName(QString name);
    virtual void SetDescription(QString description);
    virtual void SetAccessMode(E_AccessMode mode);
    virtual void SetVisibilityLevel(E_VisibilityLevel level);
    virtual QString GetTypeName() const;
    virtual void CopyValues(std::shared_ptr<C_Node> source) = 0;
    virtual void EnableSignals(bool on);
    virtual bool AreSignalsEnabled() const;

    static QString GetStaticTypeName();

Q_SIGNALS:
    void ValueChanged();
    void AccessModeChanged(RTE::Parameter::E_AccessMode mode);
    void VisibilityLevelChanged(RTE::Parameter::E_VisibilityLevel level);

protected:
    explicit C_Node(const QString& label = QString(), const QString& name = QString(),
                    const QString& description = QString(), E_AccessMode accessMode = UndefinedAccessMode,
                    E_VisibilityLevel visibilityLevel = Visible4Customer, const QString& preferredEditor = QString(),
                    bool signalsEnabled = true);

    virtual void NotifyValueChangedWithValue() = 0;
    virtual void NotifyValueChanged();
    virtual void NotifyAccessModeChanged();
    virtual void NotifyVisibilityLevelChanged();

private:
    // A list passes its own event on to its items.
    friend class C_List;

    QString m_label;
    QString m_name;
    QString m_description;
    E_AccessMode m_accessMode;
    E_VisibilityLevel m_visibilityLevel;
    QString m_preferredEditor;
    bool m_signalsEnabled;
};

// Two nodes of any kinds compare with the left one's operator==. C++20 also tries each member
// operator== with the operands reversed, which ties with the plain call whenever the two kinds
// differ (a double and an integer parameter); this exact match outranks both.
template <class Left, class Right>
    requires std::derived_from<Left, C_Node> && std::derived_from<Right, C_Node>
bool operator==(const Left& left, const Right& right)
{
    return static_cast<const C_Node&>(left).operator==(right);
}

} // namespace RTE::Parameter
