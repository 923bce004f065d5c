/*
 * Implements a named integer that serves as one choice of an enumeration. The constructor fills in
 * the texts and then leaves the entry read-only, so SetValue throws until someone changes the
 * access mode. The free factory and C_Enumeration both create entries through the helper in
 * Private, which passes its arguments straight to that constructor.
 */
#include "Keel/Parameter/C_EnumerationEntry.h"

#include "Keel/Parameter/HelperMethods.h"

#include <QMetaType>

#include <sstream>

namespace RTE::Parameter {

C_EnumerationEntry::C_EnumerationEntry(const QString& name, const QString& label, const QString& description,
                                       long long value)
    : m_value(value)
{
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_EnumerationEntry>>("RTE::Parameter::EnumerationEntry");
        qRegisterMetaType<qint64>("int64_t");
        return true;
    }();
    (void)registered;
    // The entry is writable while its texts are set and is closed as the last step. The value
    // comes in through the initialiser, so it passes neither the access check nor the change
    // signal of SetValue.
    SetAccessMode(ReadWrite);
    SetName(name);
    SetDescription(description);
    SetLabel(label);
    SetAccessMode(ReadOnly);
}

C_EnumerationEntry::~C_EnumerationEntry() = default;

bool C_EnumerationEntry::operator==(const C_Node& other) const
{
    if (this == &other)
        return true;
    const auto* entry = dynamic_cast<const C_EnumerationEntry*>(&other);
    // A node of another class gives a null pointer and so compares unequal. Two entries with the
    // same value still differ if their base properties do.
    return entry && C_Node::operator==(other) && m_value == entry->m_value;
}

std::string C_EnumerationEntry::dump() const
{
    std::ostringstream text;
    // An entry with value 3 adds " EnumEntry: 3" to the text of the base class.
    text << C_Node::dump() << " EnumEntry: " << m_value;
    return text.str();
}

QString C_EnumerationEntry::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_EnumerationEntry::GetStaticTypeName()
{
    return QStringLiteral("EnumerationEntry");
}

// Copying values onto an entry leaves it as it is; C_Enumeration::CopyEverything builds new
// entries instead.
void C_EnumerationEntry::CopyValues(std::shared_ptr<C_Node>) {}

long long C_EnumerationEntry::GetValue() const
{
    return m_value;
}

void C_EnumerationEntry::SetValue(long long value)
{
    // Access is checked before equality, so a read-only entry throws even when given the value it
    // already has. On a writable one an equal value returns without a signal.
    if (GetAccessMode() == ReadOnly)
        RTE_THROW(RTE::Exception, QStringLiteral("C_EnumerationEntry::SetValue: Access denied."));
    if (value == m_value)
        return;
    m_value = value;
    NotifyValueChanged();
}

void C_EnumerationEntry::SetValue_Detail(long long value, std::integral_constant<bool, false>)
{
    SetValue(value);
}

void C_EnumerationEntry::NotifyValueChangedWithValue()
{
    Q_EMIT ValueChanged(m_value);
}

std::ostream& operator<<(std::ostream& stream, const C_EnumerationEntry& entry)
{
    return stream << entry.dump();
}

std::shared_ptr<C_EnumerationEntry> CreateEnumerationEntry(const QString& name)
{
    // Every entry made this way starts with the value 0, so AddEntry refuses a second one in the
    // same enumeration unless its value is changed first.
    return Private::CreateEnumerationEntry(name, QString(), QString(), 0);
}

std::shared_ptr<C_EnumerationEntry> CastToEnumerationEntry(std::shared_ptr<C_Node> node)
{
    // Names the exception type explicitly, where CastToEnumeration relies on the template's
    // default.
    return Private::CastTo<C_EnumerationEntry, RTE::VerificationFailed>(node);
}

std::shared_ptr<C_EnumerationEntry> Private::CreateEnumerationEntry(const QString& name, const QString& label,
                                                                    const QString& description, long long value,
                                                                    std::integral_constant<bool, false>)
{
    return std::make_shared<C_EnumerationEntry>(name, label, description, value);
}

} // namespace RTE::Parameter
