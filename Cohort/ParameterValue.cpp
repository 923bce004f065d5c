/*
 * Holds one value under a kind tag and converts it on request to other kinds. Every SetValue goes
 * through Reset, which empties all members before the one of the new kind is filled, so the plain
 * getters give an empty or zero result for any other kind. The To conversions switch on the tag
 * and report success through an optional flag: scalar targets take the first element of a vector
 * or list, vector targets wrap a scalar into one element. ParameterList finds such values by name
 * with a linear search.
 */
#include "Cohort/ParameterValue.h"

#include <algorithm>

namespace SetApi {

namespace {

// Brings a double into the range of int, since casting a value outside it is undefined behaviour.
// Fractions are cut toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9 gives 2147483647.
int Clamped(double value)
{
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    if (value >= 2147483647.0)
        return 2147483647;
    // Only NaN differs from itself; it fails both comparisons above and would otherwise reach the
    // cast.
    if (value != value)
        return 0;
    return static_cast<int>(value);
}

QString NumberText(int value)
{
    return QString::number(value, 10);
}

QString NumberText(double value)
{
    // Six significant digits, so the text can lose precision: 0.123456789 becomes "0.123457" and
    // 1234567 becomes "1.23457e+06".
    return QString::number(value, 'g', 6);
}

void SetFlag(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

ParameterValue::ParameterValue(int value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(double value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(const QString& value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(const std::vector<int>& value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(const std::vector<double>& value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(const QList<QString>& value)
{
    SetValue(value);
}

ParameterValue::ParameterValue(const std::vector<QString>& value)
{
    SetValue(value);
}

// Skips Reset, which would mark the value as valid; the default state already has kind 0 and valid
// false.
ParameterValue ParameterValue::Unclassified(const QString& text)
{
    ParameterValue value;
    value.unclassifiedText = text;
    return value;
}

// Clears the members before the caller copies its argument, so that argument must not refer to one
// of them. The getters hold to this by returning copies; a getter returning a reference would let
// SetValue empty its own input.
void ParameterValue::Reset(Type kind)
{
    valid = true;
    type = kind;
    intValue = 0;
    doubleValue = 0.0;
    stringValue.clear();
    intVector.clear();
    doubleVector.clear();
    stringList.clear();
    unclassifiedText.clear();
}

void ParameterValue::SetValue(int value)
{
    Reset(Int);
    intValue = value;
}

void ParameterValue::SetValue(double value)
{
    Reset(Double);
    doubleValue = value;
}

void ParameterValue::SetValue(const QString& value)
{
    Reset(String);
    stringValue = value;
}

void ParameterValue::SetValue(const std::vector<int>& value)
{
    Reset(IntVector);
    intVector = value;
}

void ParameterValue::SetValue(const std::vector<double>& value)
{
    Reset(DoubleVector);
    doubleVector = value;
}

void ParameterValue::SetValue(const QList<QString>& value)
{
    Reset(StringList);
    stringList = value;
}

void ParameterValue::SetValue(const std::vector<QString>& value)
{
    // Stored as a StringList: there is no separate kind for a vector of strings.
    SetValue(QList<QString>(value.begin(), value.end()));
}

std::vector<QString> ParameterValue::GetStringVector() const
{
    return std::vector<QString>(stringList.begin(), stringList.end());
}

int ParameterValue::ToInt(bool* ok) const
{
    // Success is assumed first. Text conversions overwrite the flag with their own result, and the
    // cases that break out, an empty container or no kind, end at the false below.
    SetFlag(ok, true);
    switch (type) {
    case Int:
        return intValue;
    case Double:
        return Clamped(doubleValue);
    case String:
        // Text is parsed strictly as a decimal integer: "3.7" gives 0 and false, while a stored
        // double 3.7 gives 3 and true. Likewise "3000000000" fails, where the double is clamped.
        return stringValue.toInt(ok, 10);
    case IntVector:
        if (!intVector.empty())
            return intVector.front();
        break;
    case DoubleVector:
        if (!doubleVector.empty())
            return Clamped(doubleVector.front());
        break;
    case StringList:
        if (!stringList.isEmpty())
            return stringList.front().toInt(ok, 10);
        break;
    case None:
        break;
    }
    SetFlag(ok, false);
    return 0;
}

double ParameterValue::ToDouble(bool* ok) const
{
    SetFlag(ok, true);
    switch (type) {
    case Int:
        return intValue;
    case Double:
        return doubleValue;
    case String:
        return stringValue.toDouble(ok);
    case IntVector:
        if (!intVector.empty())
            return intVector.front();
        break;
    case DoubleVector:
        if (!doubleVector.empty())
            return doubleVector.front();
        break;
    case StringList:
        if (!stringList.isEmpty())
            return stringList.front().toDouble(ok);
        break;
    case None:
        break;
    }
    SetFlag(ok, false);
    return 0.0;
}

// Gives only the first element of a vector or list; ToStringList gives them all.
QString ParameterValue::ToString(bool* ok) const
{
    SetFlag(ok, true);
    switch (type) {
    case Int:
        return NumberText(intValue);
    case Double:
        return NumberText(doubleValue);
    case String:
        return stringValue;
    case IntVector:
        if (!intVector.empty())
            return NumberText(intVector.front());
        break;
    case DoubleVector:
        if (!doubleVector.empty())
            return NumberText(doubleVector.front());
        break;
    case StringList:
        if (!stringList.isEmpty())
            return stringList.front();
        break;
    case None:
        break;
    }
    SetFlag(ok, false);
    return QString();
}

std::vector<int> ParameterValue::ToIntVector(bool* ok) const
{
    SetFlag(ok, true);
    switch (type) {
    case Int:
        return {intValue};
    case Double:
        return {Clamped(doubleValue)};
    case String:
        // A text that is no integer still yields one element, 0, with the flag false; the result
        // is empty only for an empty container or no kind.
        return {stringValue.toInt(ok, 10)};
    case IntVector:
        if (!intVector.empty())
            return intVector;
        break;
    case DoubleVector:
        if (!doubleVector.empty()) {
            std::vector<int> result(doubleVector.size());
            std::transform(doubleVector.begin(), doubleVector.end(), result.begin(), &Clamped);
            return result;
        }
        break;
    case StringList:
        if (!stringList.isEmpty()) {
            bool all = true;
            std::vector<int> result;
            result.reserve(stringList.size());
            for (const QString& text : stringList) {
                // Each text has its own flag, as passing ok on would keep only the result of the
                // last one. A failed text leaves a 0 in its place, so positions stay aligned: "1",
                // "x", "3" give 1, 0, 3 and false.
                bool converted = false;
                result.push_back(text.toInt(&converted, 10));
                all = all && converted;
            }
            SetFlag(ok, all);
            return result;
        }
        break;
    case None:
        break;
    }
    SetFlag(ok, false);
    return {};
}

std::vector<double> ParameterValue::ToDoubleVector(bool* ok) const
{
    SetFlag(ok, true);
    switch (type) {
    case Int:
        // The explicit conversion is required, since braces do not allow the narrowing from int to
        // double.
        return {double(intValue)};
    case Double:
        return {doubleValue};
    case String:
        return {stringValue.toDouble(ok)};
    case IntVector:
        if (!intVector.empty())
            return std::vector<double>(intVector.begin(), intVector.end());
        break;
    case DoubleVector:
        if (!doubleVector.empty())
            return doubleVector;
        break;
    case StringList:
        if (!stringList.isEmpty()) {
            bool all = true;
            std::vector<double> result;
            result.reserve(stringList.size());
            for (const QString& text : stringList) {
                bool converted = false;
                // As in ToIntVector, a failed text keeps its place as 0.0 and turns the flag false
                // for the whole list.
                result.push_back(text.toDouble(&converted));
                all = all && converted;
            }
            SetFlag(ok, all);
            return result;
        }
        break;
    case None:
        break;
    }
    SetFlag(ok, false);
    return {};
}

QList<QString> ParameterValue::ToStringList(bool* ok) const
{
    SetFlag(ok, true);
    QList<QString> result;
    switch (type) {
    case Int:
        return {NumberText(intValue)};
    case Double:
        return {NumberText(doubleValue)};
    case String:
        return {stringValue};
    case IntVector:
        for (int value : intVector)
            result.append(NumberText(value));
        break;
    case DoubleVector:
        for (double value : doubleVector)
            result.append(NumberText(value));
        break;
    case StringList:
        result = stringList;
        break;
    case None:
        break;
    }
    // Empty containers and kind 0 both fall through to the failure below.
    if (!result.isEmpty())
        return result;
    SetFlag(ok, false);
    // Failure gives a list of one null string, not an empty list, so callers can take the first
    // element but must use the flag to notice the failure. ToStringVector passes this on.
    return {QString()};
}

std::vector<QString> ParameterValue::ToStringVector(bool* ok) const
{
    const QList<QString> list = ToStringList(ok);
    return std::vector<QString>(list.begin(), list.end());
}

bool ParameterList::Exists(const QString& name) const
{
    return std::any_of(parameters.begin(), parameters.end(), [&](const Parameter& p) { return p.name == name; });
}

// An unknown name gives a default value, which is not valid. An unclassified value is not valid
// either, so Exists is needed to tell the two apart.
ParameterValue ParameterList::GetValue(const QString& name) const
{
    for (const Parameter& parameter : parameters)
        if (parameter.name == name)
            return parameter.value;
    return ParameterValue();
}

} // namespace SetApi
