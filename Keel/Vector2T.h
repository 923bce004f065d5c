#pragma once

#include "Keel/GeometryArithmetic.h"

#include <boost/operators.hpp>

#include <iosfwd>
#include <string>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// A two-dimensional displacement or direction. Integer sums, differences, negations and
// dot products wrap around in the width of the number type.
template <typename T>
class Vector2T : boost::additive<Vector2T<T>>
{
    static_assert(std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
                      std::is_same_v<T, unsigned int> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                      std::is_same_v<T, unsigned char>,
                  "two-dimensional vectors hold short, unsigned short, int, unsigned int, float, double "
                  "or unsigned char components");

public:
    Vector2T() = default;
    Vector2T(T x_, T y_) : x(x_), y(y_) {}

    Vector2T& operator=(T scalar)
    {
        x = y = scalar;
        return *this;
    }

    bool operator==(const Vector2T& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Vector2T& other) const { return !(*this == other); }
    bool IsNull() const { return x == T(0) && y == T(0); }

    Vector2T& operator+=(const Vector2T& other)
    {
        x = Private::Add(x, other.x);
        y = Private::Add(y, other.y);
        return *this;
    }
    Vector2T& operator-=(const Vector2T& other)
    {
        x = Private::Sub(x, other.x);
        y = Private::Sub(y, other.y);
        return *this;
    }
    Vector2T operator-() const { return Vector2T(Private::Negate(x), Private::Negate(y)); }

    T Dot(const Vector2T& other) const
    {
        return Private::Add(Private::Mul(x, other.x), Private::Mul(y, other.y));
    }

    // Scales to length 1; the zero vector stays as it is. Integer components are truncated,
    // so only a component as long as the whole vector survives.
    Vector2T& Normalize();
    Vector2T Normalized() const;

    // "( x, y)" with six significant digits.
    std::string ToString() const;

    // Class "Vector2D" with "V1", "V2"; reading ignores the class.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    T x{};
    T y{};
};

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Vector2T<T>& vector);

extern template class Vector2T<short>;
extern template class Vector2T<unsigned short>;
extern template class Vector2T<int>;
extern template class Vector2T<unsigned int>;
extern template class Vector2T<float>;
extern template class Vector2T<double>;

extern template std::ostream& operator<<(std::ostream&, const Vector2T<short>&);
extern template std::ostream& operator<<(std::ostream&, const Vector2T<unsigned short>&);
extern template std::ostream& operator<<(std::ostream&, const Vector2T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Vector2T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Vector2T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Vector2T<double>&);

} // namespace Math
