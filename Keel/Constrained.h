#pragma once

#include "Keel/Exception.h"

#include <QString>

namespace Mv {

// Accepts every value but zero.
template <typename T>
struct NotZeroPredicate
{
    bool operator()(const T& value) const { return value != T{}; }
};

// Accepts values greater than zero (NaN is not).
template <typename T>
struct PositivePredicate
{
    bool operator()(const T& value) const { return value > T{}; }
};

// A value that satisfies the predicate from construction on; a refused value leaves the old one.
template <typename T, typename Predicate>
class Constrained
{
public:
    Constrained(const T& value) : m_value(Checked(value)) {}

    Constrained& operator=(const T& value)
    {
        m_value = Checked(value);
        return *this;
    }

    const T& get() const { return m_value; }
    operator T() const { return m_value; }

    friend bool operator==(const Constrained& a, const Constrained& b) { return a.m_value == b.m_value; }

private:
    static const T& Checked(const T& value)
    {
        if (!Predicate()(value))
            RTE_THROW(RTE::InvalidArgumentError,
                      QStringLiteral("Cannot assign new value that is not in accepted range"));
        return value;
    }

    T m_value;
};

} // namespace Mv
