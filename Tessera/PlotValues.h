#pragma once

#include <QList>

namespace DataObjects {

// Every value of a list passed through a conversion, as the plot lines and their reference
// data convert between raw and scaled values.
template <class List, class Convert>
QList<double> ConvertedValues(const List& values, Convert convert)
{
    QList<double> result;
    result.reserve(qsizetype(values.size()));
    for (double value : values)
        result.append(convert(value));
    return result;
}

} // namespace DataObjects
