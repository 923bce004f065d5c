/*
 * Turns the shared number-list template into a list of 64-bit integers with its own type name,
 * editor names and typed signals. Elements, range and step are kept by C_NumericValueListT<long
 * long>, whose notify methods end in the overrides here. The free functions build a filled list or
 * cast a general node back to this kind.
 */
#include "Keel/Parameter/C_IntegerList.h"

#include "Keel/Parameter/HelperMethods.h"


namespace RTE::Parameter {

const QString C_IntegerList::EditorLineEdit = QStringLiteral("LineEdit");
const QString C_IntegerList::EditorListView = QStringLiteral("ListView");
const QString C_IntegerList::EditorTreeView = QStringLiteral("TreeView");

C_IntegerList::C_IntegerList()
{
    static const bool registered = [] {
        qRegisterMetaType<std::shared_ptr<C_IntegerList>>("RTE::Parameter::IntegerList");
        qRegisterMetaType<IntegerRange>("RTE::Parameter::IntegerRange");
        return true;
    }();
    (void)registered;
}

C_IntegerList::~C_IntegerList() = default;

QString C_IntegerList::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_IntegerList::GetStaticTypeName()
{
    return QStringLiteral("IntegerList");
}

void C_IntegerList::NotifyValueChangedWithValue()
{
    // Sends the whole list even when a single element changed. GetValues returns a reference, but
    // the signal takes its vector by value, so receivers work on a copy.
    Q_EMIT ValueChanged(GetValues());
}

void C_IntegerList::NotifyRangeChangedWithValue()
{
    Q_EMIT RangeChanged(GetRange());
}

void C_IntegerList::NotifyStepChangedWithValue()
{
    Q_EMIT StepChanged(GetStep());
}

// Needed only because the base hook is pure virtual; a precision change is announced by the
// argument-less signal alone.
void C_IntegerList::NotifyPrecisionChangedWithValue() {}

std::ostream& operator<<(std::ostream& stream, const C_IntegerList& node)
{
    return stream << node.dump();
}

std::shared_ptr<C_IntegerList> CreateIntegerList(const QString& name, std::size_t size, const QString& label,
                                                 const QString& description, E_AccessMode accessMode,
                                                 long long value, long long min, long long max,
                                                 const QString& editor)
{
    return Private::CreateNumberList<C_IntegerList>(name, size, label, description, accessMode, value, min, max,
                                                    editor);
}

std::shared_ptr<C_IntegerList> CastToIntegerList(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_IntegerList>(node);
}

} // namespace RTE::Parameter
