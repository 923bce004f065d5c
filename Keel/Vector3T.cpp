/*
 * Normalizes, compares, prints and stores three-component vectors, compiled here for a fixed list
 * of number types. Normalized() runs Normalize() on a copy, Equals() applies one tolerance test to
 * each component, and the stream operator prints what ToString() returns.
 */
#include "Keel/Vector3T.h"

#include "Keel/Settings.h"

#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>

namespace Math {

namespace {

template <typename T>
bool WithinTolerance(T a, T b, double tolerance)
{
    // Integers are widened to double before subtracting, so unsigned 2 and 5 differ by 3 instead
    // of wrapping to a huge number. Floating-point values are subtracted in their own type, and a
    // NaN on either side gives false.
    if constexpr (std::is_integral_v<T>)
        return std::abs(static_cast<double>(a) - static_cast<double>(b)) <= tolerance;
    else
        return std::abs(a - b) <= tolerance;
}

} // namespace

template <typename T>
Vector3T<T>& Vector3T<T>::Normalize()
{
    // The grouping fixes the order of the additions; another order can change the last bits of a
    // floating-point result. (2, 3, 6) gives 49 and so length 7.
    const auto squared = (Private::Square(x) + Private::Square(y)) + Private::Square(z);
    if (squared == 0)
        return *this;
    const auto length = std::sqrt(squared);
    if (length == 0)
        return *this;
    x = Private::DivideByLength(x, length);
    y = Private::DivideByLength(y, length);
    z = Private::DivideByLength(z, length);
    return *this;
}

template <typename T>
Vector3T<T> Vector3T<T>::Normalized() const
{
    Vector3T copy(*this);
    return copy.Normalize();
}

template <typename T>
bool Vector3T<T>::Equals(const Vector3T& other, double tolerance) const
{
    // The tolerance bounds each axis, not the distance: with tolerance 1, offsets of 0.9 on all
    // three axes pass although the points are about 1.56 apart.
    return WithinTolerance(x, other.x, tolerance) && WithinTolerance(y, other.y, tolerance) &&
           WithinTolerance(z, other.z, tolerance);
}

template <typename T>
std::string Vector3T<T>::ToString() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "(" << x << ", " << y << ", " << z << ")";
    return text.str();
}

template <typename T>
Storage::Settings& Vector3T<T>::SerializeTo(Storage::Settings& node) const
{
    // The class name is the same for every number type, so stored data does not tell which one
    // wrote it.
    node.SetClass(QStringLiteral("Vector3d"));
    node.Set(QStringLiteral("V1"), x);
    node.Set(QStringLiteral("V2"), y);
    node.Set(QStringLiteral("V3"), z);
    return node;
}

template <typename T>
void Vector3T<T>::DeserializeFrom(const Storage::Settings& node)
{
    x = node.Get(QStringLiteral("V1"), T(0));
    y = node.Get(QStringLiteral("V2"), T(0));
    z = node.Get(QStringLiteral("V3"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Vector3T<T>& vector)
{
    return stream << vector.ToString();
}

// Code elsewhere can link the members defined above only for the types listed here.
template class Vector3T<int>;
template class Vector3T<unsigned int>;
template class Vector3T<float>;
template class Vector3T<double>;

template std::ostream& operator<<(std::ostream&, const Vector3T<int>&);
template std::ostream& operator<<(std::ostream&, const Vector3T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Vector3T<float>&);
template std::ostream& operator<<(std::ostream&, const Vector3T<double>&);

} // namespace Math
