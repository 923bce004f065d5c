/*
 * Gives the three-coordinate point its distances, its stored form and its printed form. The bodies
 * sit outside the header, so other sources can link against them only for the coordinate types
 * instantiated at the end. Writing and reading share one layout, a class name and three keys, and
 * have to change together.
 */
#include "Keel/Point3T.h"

#include "Keel/Settings.h"

#include <cmath>
#include <ostream>

namespace Math {

template <typename T>
double Point3T<T>::DistanceToSqr(const Point3T& other) const
{
    // Widening comes before subtracting: unsigned 2 and 5 give -3.0, not 4294967293.
    const double dx = static_cast<double>(x) - static_cast<double>(other.x);
    const double dy = static_cast<double>(y) - static_cast<double>(other.y);
    const double dz = static_cast<double>(z) - static_cast<double>(other.z);
    return (dx * dx + dy * dy) + dz * dz;
}

template <typename T>
double Point3T<T>::DistanceTo(const Point3T& other) const
{
    return std::sqrt(DistanceToSqr(other));
}

template <typename T>
Storage::Settings& Point3T<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("point3D"));
    node.Set(QStringLiteral("X"), x);
    node.Set(QStringLiteral("Y"), y);
    node.Set(QStringLiteral("Z"), z);
    return node;
}

template <typename T>
void Point3T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // A node of another class resets the point to zero, so no old coordinates survive and the
    // caller gets no error.
    if (!node.IsClass(QStringLiteral("point3D"))) {
        x = y = z = T(0);
        return;
    }
    x = node.Get(QStringLiteral("X"), T(0));
    y = node.Get(QStringLiteral("Y"), T(0));
    z = node.Get(QStringLiteral("Z"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point3T<T>& point)
{
    return stream << "(" << point.x << "," << point.y << "," << point.z << ")";
}

// A new coordinate type needs a line here, one in the header's extern list and a place in its
// static_assert.
template struct Point3T<unsigned char>;
template struct Point3T<unsigned short>;
template struct Point3T<int>;
template struct Point3T<unsigned int>;
template struct Point3T<float>;
template struct Point3T<double>;

// Instantiating the struct does not cover this free function template, so it needs a list of its
// own.
template std::ostream& operator<<(std::ostream&, const Point3T<unsigned char>&);
template std::ostream& operator<<(std::ostream&, const Point3T<unsigned short>&);
template std::ostream& operator<<(std::ostream&, const Point3T<int>&);
template std::ostream& operator<<(std::ostream&, const Point3T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Point3T<float>&);
template std::ostream& operator<<(std::ostream&, const Point3T<double>&);

} // namespace Math
