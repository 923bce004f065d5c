/*
 * Completes the numeric list template for double with a type name, editor names and Qt signals.
 * Each change hook reads the current state through a getter and emits the matching signal. The
 * factory builds the filled list first and applies the precision last.
 */
#include "Keel/Parameter/C_DoubleList.h"

#include "Keel/Parameter/HelperMethods.h"


namespace RTE::Parameter {

const QString C_DoubleList::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_DoubleList::EditorListView = QStringLiteral("ListView");
const QString C_DoubleList::EditorTreeView = QStringLiteral("TreeView");

C_DoubleList::C_DoubleList()
{
    // DoubleRange is registered by C_Double under the same name too. Qt accepts the repetition,
    // and it is needed because either class may be the first one constructed.
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_DoubleList>>("RTE::Parameter::DoubleList");
        qRegisterMetaType<DoubleRange>("RTE::Parameter::DoubleRange");
        return true;
    }();
    (void)registered;
    SetPrecision(2);
}

C_DoubleList::~C_DoubleList() = default;

QString C_DoubleList::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_DoubleList::GetStaticTypeName()
{
    return QStringLiteral("DoubleList");
}

void C_DoubleList::NotifyValueChangedWithValue()
{
    // Sends the whole list, not the index or value of a changed element, so a receiver that needs
    // the difference must compare for itself.
    Q_EMIT ValueChanged(GetValues());
}

void C_DoubleList::NotifyRangeChangedWithValue()
{
    Q_EMIT RangeChanged(GetRange());
}

void C_DoubleList::NotifyStepChangedWithValue()
{
    Q_EMIT StepChanged(GetStep());
}

void C_DoubleList::NotifyPrecisionChangedWithValue()
{
    Q_EMIT PrecisionChanged(GetPrecision());
}

std::ostream& operator<<(std::ostream& stream, const C_DoubleList& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_DoubleList> CreateDoubleList(const QString& name, std::size_t size, const QString& label,
                                               const QString& description, E_AccessMode accessMode, double value,
                                               double min, double max, const QString& editor,
                                               unsigned int precision)
{
    auto node = Private::CreateNumberList<C_DoubleList>(name, size, label, description, accessMode, value, min, max,
                                                        editor);
    // Overrides the constructor's precision of 2, which would otherwise stay in force whatever the
    // caller passed.
    node->SetPrecision(precision);
    return node;
}

std::shared_ptr<C_DoubleList> CastToDoubleList(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_DoubleList>(node);
}

} // namespace RTE::Parameter
