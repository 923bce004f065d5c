#pragma once

#include "Keel/Exception.h"
#include "Stratum/tests/TestSupport.h"

#include <QString>

#include <cmath>
#include <functional>
#include <type_traits>

// The message of the exception of class E that action raises; another class or none
// gives a text that names what happened instead.
template <class E>
QString RaisedBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception& e) {
        if constexpr (std::is_same_v<E, RTE::Exception>)
            return e.message();
        else if (dynamic_cast<const E*>(&e) != nullptr)
            return e.message();
        return QStringLiteral("<other class: ") + e.message() + QStringLiteral(">");
    }
    return QStringLiteral("<no exception>");
}

// Equal values, NaN equal to NaN and the sign of zero compared.
inline bool SameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}
