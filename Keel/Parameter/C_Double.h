#pragma once

#include "Keel/Parameter/C_NumericValueT.h"

#include <memory>
#include <ostream>

namespace RTE::Parameter {

// A 64-bit floating-point parameter; display precision 2 from construction on.
class C_Double : public C_NumericValueT<double>
{
    Q_OBJECT

public:
    C_Double();
    ~C_Double() override;

    QString GetTypeName() const override;
    QVariant toQVariant() const override;

    static QString GetStaticTypeName();

    static const QString EditorAdvancedSlider;
    static const QString EditorLabeledSlider;
    static const QString EditorLineEdit;
    static const QString EditorSlider;
    static const QString EditorSliderTicks;
    static const QString EditorSpinBox;
    static const QString EditorSpinBoxWrapAround;

Q_SIGNALS:
    void ValueChanged(double value);
    void RangeChanged(RTE::Parameter::DoubleRange range);
    void StepChanged(double step);
    void PrecisionChanged(unsigned int precision);

protected:
    void NotifyValueChangedWithValue() override;
    void NotifyRangeChangedWithValue() override;
    void NotifyStepChangedWithValue() override;
    void NotifyPrecisionChangedWithValue() override;
};

std::ostream& operator<<(std::ostream& stream, const C_Double& node);

// Name, label, description, range (bounds in either order), value, access mode, editor, precision.
std::shared_ptr<C_Double> CreateDouble(const QString& name, const QString& label, const QString& description,
                                       E_AccessMode accessMode, double value, double min, double max,
                                       const QString& editor, unsigned int precision);
// Read-write, over the whole finite double range, edited in a spin box with precision 2.
std::shared_ptr<C_Double> CreateDouble(const QString& name, double value);

std::shared_ptr<C_Double> CastToDouble(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
