/*
 * Implements a single number with its range, step and precision, for double and long long.
 * SetValue is the gate for the value: it checks against the current range, ignores an equal value,
 * stores and notifies. SetRange and CopyValues go through it, so a value moved by a new range or
 * taken from another node meets the same check and sends the same signals.
 */
#include "Keel/Parameter/C_NumericValueT.h"

#include "Keel/Parameter/HelperMethods.h"

#include <algorithm>
#include <sstream>

namespace RTE::Parameter {

using Private::NumberText;

QString RangeToString(const RTE::RangeT<double>& range)
{
    // The two-argument arg fills both placeholders in one pass, so the first text is never
    // searched for a placeholder.
    return QStringLiteral("%1-%2").arg(NumberText(range.min), NumberText(range.max));
}

QString RangeToString(const RTE::RangeT<long long>& range)
{
    return QStringLiteral("%1-%2").arg(NumberText(range.min), NumberText(range.max));
}

template <class T>
C_NumericValueT<T>::C_NumericValueT() = default;

template <class T>
C_NumericValueT<T>::~C_NumericValueT() = default;

template <class T>
bool C_NumericValueT<T>::operator==(const C_Node& other) const
{
    // Null for another kind or the other number type, so an integer and a double node are unequal
    // even when both hold 5.
    const auto* numeric = dynamic_cast<const C_NumericValueT<T>*>(&other);
    return numeric && C_Node::operator==(other) && m_value == numeric->m_value
        && m_range.min == numeric->m_range.min && m_range.max == numeric->m_range.max
        && m_step == numeric->m_step && m_precision == numeric->m_precision;
}

template <class T>
bool C_NumericValueT<T>::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

template <class T>
std::string C_NumericValueT<T>::dump() const
{
    std::ostringstream text;
    text << C_Node::dump() << " Value: " << m_value << " Range: " << m_range.min << "-" << m_range.max
         << " Precision: " << m_precision;
    return text.str();
}

template <class T>
QString C_NumericValueT<T>::toString() const
{
    return NumberText(m_value);
}

// Range, step, precision and texts stay this node's own. An equal value sends no signal, because
// SetValue returns early on it.
template <class T>
void C_NumericValueT<T>::CopyValues(std::shared_ptr<C_Node> source)
{
    // Another kind (or none) is silently ignored; the value still has to fit this range.
    if (const auto* numeric = dynamic_cast<const C_NumericValueT<T>*>(source.get()))
        SetValue(numeric->m_value);
}

template <class T>
const T& C_NumericValueT<T>::GetStep() const
{
    return m_step;
}

template <class T>
void C_NumericValueT<T>::SetStep(const T& step)
{
    if (step == m_step)
        return;
    m_step = step;
    NotifyStepChanged();
}

template <class T>
const T& C_NumericValueT<T>::GetValue() const
{
    return m_value;
}

template <class T>
const RTE::RangeT<T>& C_NumericValueT<T>::GetRange() const
{
    return m_range;
}

template <class T>
void C_NumericValueT<T>::SetRange(T a, T b)
{
    // Accepts the bounds in either order: SetRange(10, 0) stores 0 to 10.
    SetRange(RTE::RangeT<T>(std::min(a, b), std::max(a, b)));
}

// Pulls the value to the nearer bound when it falls outside. With value 8, a change from 0-10 to
// 0-5 calls SetValue(5), so ValueChanged goes out before RangeChanged, and its slots already see
// the new range.
template <class T>
void C_NumericValueT<T>::SetRange(const RTE::RangeT<T>& range)
{
    if (range.min == m_range.min && range.max == m_range.max)
        return;
    // The value is fitted against the new range; when it cannot be, the old range stays.
    const RTE::RangeT<T> previous = m_range;
    // Must be stored before SetValue runs, which checks against m_range. Moving from 0-10 to 20-30
    // with value 5 sets 20, which the old range would not contain.
    m_range = range;
    try {
        if (range.min > m_value)
            SetValue(range.min);
        else if (m_value > range.max)
            SetValue(range.max);
    } catch (...) {
        // Restored before the exception goes on to the caller; RangeChanged is then not emitted.
        m_range = previous;
        throw;
    }
    NotifyRangeChanged();
}

template <class T>
void C_NumericValueT<T>::SetValue(const T& value)
{
    // Comes before the equality test, so even the value already stored is checked against the
    // range.
    Private::VerifyInRange(value, m_range);
    if (value == m_value)
        return;
    m_value = value;
    NotifyValueChanged();
}

template <class T>
T C_NumericValueT<T>::FitToRange(const T& value) const
{
    // Only computes the fitted number; the stored value stays as it is.
    return Private::FitToRange(value, m_range);
}

template <class T>
void C_NumericValueT<T>::SetPrecision(unsigned int precision)
{
    if (precision == m_precision)
        return;
    m_precision = precision;
    NotifyPrecisionChanged();
}

template <class T>
unsigned int C_NumericValueT<T>::GetPrecision() const
{
    return m_precision;
}

// The templates are defined in this file alone, so these two lines provide the code that the
// concrete number kinds link against.
template class C_NumericValueT<double>;
template class C_NumericValueT<long long>;

} // namespace RTE::Parameter
