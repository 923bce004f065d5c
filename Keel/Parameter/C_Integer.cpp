/*
 * Gives the 64-bit number template its concrete integer kind, with a type name, editor names, a
 * QVariant form and signals that carry the value. State and checks live in C_NumericValueT<long
 * long>: a setter there stores the new state and calls a notify method, which emits the
 * argument-less signal and then reaches the overrides here for the typed one. The free functions
 * build a node from its settings or cast a general node back to this kind.
 */
#include "Keel/Parameter/C_Integer.h"

#include "Keel/Parameter/HelperMethods.h"

#include <limits>

namespace RTE::Parameter {

const QString C_Integer::EditorAdvancedSlider = QStringLiteral("AdvancedSlider");
const QString C_Integer::EditorLabeledSlider = QStringLiteral("LabeledSlider");
const QString C_Integer::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_Integer::EditorSlider = QStringLiteral("Slider");
const QString C_Integer::EditorSliderTicks = QStringLiteral("SliderTicks");
const QString C_Integer::EditorSpinBox = QStringLiteral("SpinBox");
const QString C_Integer::EditorSpinBoxWrapAround = QStringLiteral("SpinBoxWrapAround");

C_Integer::C_Integer()
{
    // The initialiser of a function-local static runs once, on the first construction, so later
    // nodes skip the registration.
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_Integer>>("RTE::Parameter::Integer");
        qRegisterMetaType<IntegerRange>("RTE::Parameter::IntegerRange");
        return true;
    }();
    (void)registered;
}

C_Integer::~C_Integer() = default;

QString C_Integer::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Integer::GetStaticTypeName()
{
    return QStringLiteral("Integer");
}

QVariant C_Integer::toQVariant() const
{
    return QVariant(static_cast<qlonglong>(GetValue()));
}

void C_Integer::NotifyValueChangedWithValue()
{
    Q_EMIT ValueChanged(GetValue());
}

void C_Integer::NotifyRangeChangedWithValue()
{
    Q_EMIT RangeChanged(GetRange());
}

void C_Integer::NotifyStepChangedWithValue()
{
    Q_EMIT StepChanged(GetStep());
}

// There is no typed precision signal, but the base hook is pure virtual and needs a body; the
// argument-less PrecisionChanged is still emitted.
void C_Integer::NotifyPrecisionChangedWithValue() {}

std::ostream& operator<<(std::ostream& stream, const C_Integer& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_Integer> CreateInteger(const QString& name, const QString& label, const QString& description,
                                         E_AccessMode accessMode, long long value, long long min, long long max,
                                         const QString& editor)
{
    return Private::CreateNumber<C_Integer>(name, label, description, accessMode, value, min, max, editor);
}

std::shared_ptr<C_Integer> CreateInteger(const QString& name, long long value)
{
    // With the full 64-bit span as its range, no value can fall outside until SetRange narrows it.
    return CreateInteger(name, QString(), QString(), ReadWrite, value, std::numeric_limits<long long>::min(),
                         std::numeric_limits<long long>::max(), C_Integer::EditorSpinBox);
}

std::shared_ptr<C_Integer> CastToInteger(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Integer>(node);
}

} // namespace RTE::Parameter
