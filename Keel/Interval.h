#pragma once

#include "Keel/Exception.h"

#include <QString>

#include <optional>

namespace Mv {

// A closed interval whose bounds may each be unknown. Reading an unknown bound throws
// std::bad_optional_access.
template <typename T>
class Interval
{
public:
    Interval() = default;

    // Both bounds known; the lower must not lie above the upper.
    Interval(const T& lower, const T& upper) : m_lower(lower), m_upper(upper)
    {
        if (!(lower <= upper))
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("left is not <= right"));
    }

    bool hasLower() const { return m_lower.has_value(); }
    bool hasUpper() const { return m_upper.has_value(); }
    const T& lower() const { return m_lower.value(); }
    const T& upper() const { return m_upper.value(); }

    friend bool operator==(const Interval& a, const Interval& b)
    {
        return a.m_lower == b.m_lower && a.m_upper == b.m_upper;
    }

private:
    std::optional<T> m_lower;
    std::optional<T> m_upper;
};

} // namespace Mv
