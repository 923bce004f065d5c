#pragma once

#include "Keel/Parameter/C_Node.h"

#include <QtGlobal>

#include <memory>
#include <ostream>
#include <type_traits>

namespace RTE::Parameter {

// One choice of an enumeration: its name is the key, its value a signed 64-bit number. A new entry
// is read-only and refuses SetValue until its access mode is switched to read-write.
class C_EnumerationEntry : public C_Node
{
    Q_OBJECT

public:
    explicit C_EnumerationEntry(const QString& name = QString(), const QString& label = QString(),
                                const QString& description = QString(), long long value = 0);
    ~C_EnumerationEntry() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual long long GetValue() const;
    virtual void SetValue(long long value);

    void SetValue_Detail(long long value, std::integral_constant<bool, false> = {});

    static QString GetStaticTypeName();

Q_SIGNALS:
    void ValueChanged(qint64 value);

protected:
    void NotifyValueChangedWithValue() override;

private:
    long long m_value;
};

std::ostream& operator<<(std::ostream& stream, const C_EnumerationEntry& entry);

// An entry with empty label and description and the value 0.
std::shared_ptr<C_EnumerationEntry> CreateEnumerationEntry(const QString& name);

// Refuses another kind with RTE::VerificationFailed.
std::shared_ptr<C_EnumerationEntry> CastToEnumerationEntry(std::shared_ptr<C_Node> node);

namespace Private {

std::shared_ptr<C_EnumerationEntry> CreateEnumerationEntry(const QString& name, const QString& label,
                                                           const QString& description, long long value,
                                                           std::integral_constant<bool, false> = {});

} // namespace Private

} // namespace RTE::Parameter
