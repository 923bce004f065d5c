/*
 * Completes the numeric template for double by supplying the type name, the editor names, the
 * QVariant form and the Qt signals. The change hooks inherited from the base are overridden to
 * emit those signals, which are declared in this class because Qt's moc does not support class
 * templates. Both factories end in the longer CreateDouble.
 */
#include "Keel/Parameter/C_Double.h"

#include "Keel/Parameter/HelperMethods.h"

#include <limits>

namespace RTE::Parameter {

const QString C_Double::EditorAdvancedSlider = QStringLiteral("AdvancedSlider");
const QString C_Double::EditorLabeledSlider = QStringLiteral("LabeledSlider");
const QString C_Double::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_Double::EditorSlider = QStringLiteral("Slider");
const QString C_Double::EditorSliderTicks = QStringLiteral("SliderTicks");
const QString C_Double::EditorSpinBox = QStringLiteral("SpinBox");
const QString C_Double::EditorSpinBoxWrapAround = QStringLiteral("SpinBoxWrapAround");

C_Double::C_Double()
{
    // A function-local static runs the lambda once, on the first construction, and C++ makes that
    // thread-safe. Registration lets Qt carry these types through queued connections.
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_Double>>("RTE::Parameter::Double");
        qRegisterMetaType<DoubleRange>("RTE::Parameter::DoubleRange");
        return true;
    }();
    (void)registered;
    SetPrecision(2);
}

C_Double::~C_Double() = default;

QString C_Double::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Double::GetStaticTypeName()
{
    return QStringLiteral("Double");
}

QVariant C_Double::toQVariant() const
{
    return QVariant(GetValue());
}

void C_Double::NotifyValueChangedWithValue()
{
    // The value is read through the getter at the moment of emission, so receivers get what is
    // stored by then.
    Q_EMIT ValueChanged(GetValue());
}

void C_Double::NotifyRangeChangedWithValue()
{
    Q_EMIT RangeChanged(GetRange());
}

void C_Double::NotifyStepChangedWithValue()
{
    Q_EMIT StepChanged(GetStep());
}

void C_Double::NotifyPrecisionChangedWithValue()
{
    Q_EMIT PrecisionChanged(GetPrecision());
}

std::ostream& operator<<(std::ostream& stream, const C_Double& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_Double> CreateDouble(const QString& name, const QString& label, const QString& description,
                                       E_AccessMode accessMode, double value, double min, double max,
                                       const QString& editor, unsigned int precision)
{
    auto node = Private::CreateNumber<C_Double>(name, label, description, accessMode, value, min, max, editor);
    // CreateNumber takes no precision, so it is set afterwards and replaces the 2 from the
    // constructor.
    node->SetPrecision(precision);
    return node;
}

std::shared_ptr<C_Double> CreateDouble(const QString& name, double value)
{
    // lowest() is the most negative finite double. min() would be the smallest positive normal one
    // and would shut zero and all negative numbers out of the range.
    return CreateDouble(name, QString(), QString(), ReadWrite, value, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), C_Double::EditorSpinBox, 2);
}

std::shared_ptr<C_Double> CastToDouble(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Double>(node);
}

} // namespace RTE::Parameter
