#pragma once

#include "Keel/Parameter/C_NumericValueListT.h"

#include <QtGlobal>

#include <memory>
#include <ostream>
#include <vector>

namespace RTE::Parameter {

// A list of signed 64-bit integers; it has no precision signal with a value.
class C_IntegerList : public C_NumericValueListT<long long>
{
    Q_OBJECT

public:
    C_IntegerList();
    ~C_IntegerList() override;

    QString GetTypeName() const override;

    static QString GetStaticTypeName();

    static const QString EditorLineEdit;
    static const QString EditorListView;
    static const QString EditorTreeView;

Q_SIGNALS:
    void ValueChanged(std::vector<qint64> values);
    void RangeChanged(RTE::Parameter::IntegerRange range);
    void StepChanged(qint64 step);

protected:
    void NotifyValueChangedWithValue() override;
    void NotifyRangeChangedWithValue() override;
    void NotifyStepChangedWithValue() override;
    void NotifyPrecisionChangedWithValue() override;
};

std::ostream& operator<<(std::ostream& stream, const C_IntegerList& node);

// size copies of value; the range is ordered, the elements are not tested against it.
std::shared_ptr<C_IntegerList> CreateIntegerList(const QString& name, std::size_t size, const QString& label,
                                                 const QString& description, E_AccessMode accessMode,
                                                 long long value, long long min, long long max,
                                                 const QString& editor);

std::shared_ptr<C_IntegerList> CastToIntegerList(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
