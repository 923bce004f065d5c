/*
 * Declares the list node for double on top of the numeric list template, adding the signals, the
 * hooks that emit them, and the factory and cast helpers.
 */
#pragma once

#include "Keel/Parameter/C_NumericValueListT.h"

#include <memory>
#include <ostream>
#include <vector>

namespace RTE::Parameter {

// A list of 64-bit floating-point numbers; display precision 2 from construction on.
class C_DoubleList : public C_NumericValueListT<double>
{
    Q_OBJECT

public:
    C_DoubleList();
    ~C_DoubleList() override;

    QString GetTypeName() const override;

    // Gives the type name without an object; GetTypeName returns the same string through the
    // virtual call.
    static QString GetStaticTypeName();

    static const QString EditorLineEdit;
    static const QString EditorListView;
    static const QString EditorTreeView;

Q_SIGNALS:
    void ValueChanged(std::vector<double> values);
    // The parameter type is spelled with its full namespace because moc records it as text, and
    // that text has to match the name registered in the constructor for string-based lookups to
    // find it.
    void RangeChanged(RTE::Parameter::DoubleRange range);
    void StepChanged(double step);
    void PrecisionChanged(unsigned int value);

protected:
    // These overrides only emit; storing the new state is done before they are called.
    void NotifyValueChangedWithValue() override;
    void NotifyRangeChangedWithValue() override;
    void NotifyStepChangedWithValue() override;
    void NotifyPrecisionChangedWithValue() override;
};

std::ostream& operator<<(std::ostream& stream, const C_DoubleList& node);

// size copies of value; the range is ordered, the elements are not tested against it.
std::shared_ptr<C_DoubleList> CreateDoubleList(const QString& name, std::size_t size, const QString& label,
                                               const QString& description, E_AccessMode accessMode, double value,
                                               double min, double max, const QString& editor,
                                               unsigned int precision);

std::shared_ptr<C_DoubleList> CastToDoubleList(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
