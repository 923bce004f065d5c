#pragma once

#include "Keel/Parameter/C_NumericValueT.h"

#include <QtGlobal>

#include <memory>
#include <ostream>

namespace RTE::Parameter {

// A signed 64-bit integer parameter; it has no precision signal with a value.
class C_Integer : public C_NumericValueT<long long>
{
    Q_OBJECT

public:
    C_Integer();
    ~C_Integer() override;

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
    void ValueChanged(qint64 value);
    void RangeChanged(RTE::Parameter::IntegerRange range);
    void StepChanged(qint64 step);

protected:
    void NotifyValueChangedWithValue() override;
    void NotifyRangeChangedWithValue() override;
    void NotifyStepChangedWithValue() override;
    void NotifyPrecisionChangedWithValue() override;
};

std::ostream& operator<<(std::ostream& stream, const C_Integer& node);

// Name, label, description, range (bounds in either order), value, access mode, editor.
std::shared_ptr<C_Integer> CreateInteger(const QString& name, const QString& label, const QString& description,
                                         E_AccessMode accessMode, long long value, long long min, long long max,
                                         const QString& editor);
// Read-write, over the whole signed 64-bit range, edited in a spin box.
std::shared_ptr<C_Integer> CreateInteger(const QString& name, long long value);

std::shared_ptr<C_Integer> CastToInteger(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
