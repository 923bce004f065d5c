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

// A three-dimensional displacement, direction or normal. Integer sums, differences,
// negations and dot products wrap around in the width of the number type.
template <typename T>
class Vector3T : boost::additive<Vector3T<T>>
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double> || std::is_same_v<T, unsigned char> ||
                      std::is_same_v<T, unsigned short>,
                  "three-dimensional vectors hold int, unsigned int, float, double, unsigned char or "
                  "unsigned short components");

public:
    Vector3T() = default;
    Vector3T(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    Vector3T& operator=(T scalar)
    {
        x = y = z = scalar;
        return *this;
    }

    bool operator==(const Vector3T& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Vector3T& other) const { return !(*this == other); }
    bool IsNull() const { return x == T(0) && y == T(0) && z == T(0); }

    Vector3T& operator+=(const Vector3T& other)
    {
        x = Private::Add(x, other.x);
        y = Private::Add(y, other.y);
        z = Private::Add(z, other.z);
        return *this;
    }
    Vector3T& operator-=(const Vector3T& other)
    {
        x = Private::Sub(x, other.x);
        y = Private::Sub(y, other.y);
        z = Private::Sub(z, other.z);
        return *this;
    }
    Vector3T operator-() const { return Vector3T(Private::Negate(x), Private::Negate(y), Private::Negate(z)); }

    T Dot(const Vector3T& other) const
    {
        return Private::Add(Private::Add(Private::Mul(y, other.y), Private::Mul(x, other.x)),
                            Private::Mul(z, other.z));
    }

    // Scales to length 1; the zero vector stays as it is. Integer components are truncated,
    // so only a component as long as the whole vector survives.
    Vector3T& Normalize();
    Vector3T Normalized() const;

    // Every component within the tolerance of the other's; integer differences are exact.
    bool Equals(const Vector3T& other, double tolerance) const;

    // "(x, y, z)" with six significant digits.
    std::string ToString() const;

    // Class "Vector3d" with "V1", "V2", "V3"; reading ignores the class.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    T x{};
    T y{};
    T z{};
};

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Vector3T<T>& vector);

extern template class Vector3T<int>;
extern template class Vector3T<unsigned int>;
extern template class Vector3T<float>;
extern template class Vector3T<double>;

extern template std::ostream& operator<<(std::ostream&, const Vector3T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Vector3T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Vector3T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Vector3T<double>&);

} // namespace Math
