/*
 * Implements a list of numbers that share one range, step and precision, for double and long long.
 * SetValue checks index and range before it stores an element, and the setters of the shared
 * settings notify only on a real change. Notifications pass through the base classes, which emit
 * the plain signal and then call the typed hook of the concrete list. CopyValues takes over the
 * elements alone and leaves this list's own settings in place.
 */
#include "Keel/Parameter/C_NumericValueListT.h"

#include "Keel/Parameter/HelperMethods.h"

#include <sstream>

namespace RTE::Parameter {

template <class T>
C_NumericValueListT<T>::C_NumericValueListT() = default;

template <class T>
C_NumericValueListT<T>::~C_NumericValueListT() = default;

template <class T>
bool C_NumericValueListT<T>::operator==(const C_Node& other) const
{
    // The cast gives null for any other kind, including a list of the other number type, and the
    // && chain then stops before list is used.
    const auto* list = dynamic_cast<const C_NumericValueListT<T>*>(&other);
    return list && C_Node::operator==(other) && m_values == list->m_values && m_range.min == list->m_range.min
        && m_range.max == list->m_range.max && m_step == list->m_step;
}

template <class T>
bool C_NumericValueListT<T>::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

template <class T>
std::string C_NumericValueListT<T>::dump() const
{
    std::ostringstream text;
    text << C_Node::dump() << " Value: ";
    for (const T& value : m_values)
        text << value << " ";
    // The precision is printed but not applied to the numbers. A range from -5 to 5 reads "-5-5".
    text << "Range: " << m_range.min << "-" << m_range.max << " Precision: " << m_precision;
    return text.str();
}

template <class T>
void C_NumericValueListT<T>::CopyValues(std::shared_ptr<C_Node> source)
{
    const auto* list = dynamic_cast<const C_NumericValueListT<T>*>(source.get());
    // A null source ends up here as well, since the cast of a null pointer is null. ThrowCopyError
    // must not return, because list is dereferenced below.
    if (!list)
        Private::ThrowCopyError(source.get(), *this);
    if (list != this)
        m_values = list->m_values;
    // Notifies even when the elements were equal or the list was copied onto itself.
    NotifyValueChanged();
}

template <class T>
void C_NumericValueListT<T>::SetPrecision(unsigned int precision)
{
    if (precision == m_precision)
        return;
    m_precision = precision;
    NotifyPrecisionChanged();
}

template <class T>
unsigned int C_NumericValueListT<T>::GetPrecision() const
{
    return m_precision;
}

template <class T>
const T& C_NumericValueListT<T>::GetValue(std::size_t index) const
{
    Private::VerifyIndex(index, m_values.size());
    return m_values[index];
}

// A write through the returned reference is neither range-checked nor announced; SetValue does
// both. Resizing the list can invalidate the reference.
template <class T>
T& C_NumericValueListT<T>::operator[](std::size_t index)
{
    Private::VerifyIndex(index, m_values.size());
    return m_values[index];
}

template <class T>
const T& C_NumericValueListT<T>::operator[](std::size_t index) const
{
    Private::VerifyIndex(index, m_values.size());
    return m_values[index];
}

template <class T>
std::size_t C_NumericValueListT<T>::GetSize() const
{
    return m_values.size();
}

template <class T>
const std::vector<T>& C_NumericValueListT<T>::GetValues() const
{
    return m_values;
}

template <class T>
const RTE::RangeT<T>& C_NumericValueListT<T>::GetRange() const
{
    return m_range;
}

template <class T>
const T& C_NumericValueListT<T>::GetStep() const
{
    return m_step;
}

template <class T>
void C_NumericValueListT<T>::SetValue(std::size_t index, const T& value)
{
    Private::VerifyIndex(index, m_values.size());
    // Checked before the equality test, so setting an element to the value it already has is still
    // tested. After the range shrinks from 0-10 to 0-5, a stored 8 set to 8 again is checked
    // against 0-5.
    Private::VerifyInRange(value, m_range);
    if (m_values[index] == value)
        return;
    m_values[index] = value;
    NotifyValueChanged();
}

template <class T>
void C_NumericValueListT<T>::SetRange(const RTE::RangeT<T>& range)
{
    if (range.min == m_range.min && range.max == m_range.max)
        return;
    m_range = range;
    NotifyRangeChanged();
}

template <class T>
void C_NumericValueListT<T>::SetSize(std::size_t size, T fill)
{
    // Growing from 2 to 4 appends two copies of fill; shrinking drops elements from the end, and
    // the remaining ones keep their values.
    m_values.resize(size, fill);
}

template <class T>
void C_NumericValueListT<T>::SetStep(const T& step)
{
    if (step == m_step)
        return;
    m_step = step;
    NotifyStepChanged();
}

template <class T>
T C_NumericValueListT<T>::FitToRange(const T& value) const
{
    return Private::FitToRange(value, m_range);
}

// The member definitions are visible only in this file, so a further number type needs its own
// line here and in the header to link.
template class C_NumericValueListT<double>;
template class C_NumericValueListT<long long>;

} // namespace RTE::Parameter
