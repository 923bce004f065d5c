/*
 * Defines a plain value type of three public coordinates that can be built from a vector,
 * compared, reduced to two dimensions, measured and stored. Short members are defined in place,
 * while distances, storage and printing are only declared. The extern lists at the end tell
 * including sources to link to the ready-made instantiations for the six permitted types.
 */
#pragma once

#include "Keel/Point2T.h"
#include "Keel/Vector3T.h"

#include <iosfwd>
#include <type_traits>

namespace Storage {
// A forward declaration is enough, because the header uses the class only by reference.
class Settings;
}

namespace Math {

// A three-dimensional position: a voxel, a particle, a vertex.
template <typename T>
struct Point3T
{
    // Any other type stops here with a readable message instead of failing later at link time.
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
                      std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "points hold unsigned char, unsigned short, int, unsigned int, float or double coordinates");

    // The member initialisers make a default point (0,0,0).
    Point3T() = default;
    Point3T(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a vector can be passed wherever a point of the same coordinate type is
    // expected.
    Point3T(const Vector3T<T>& vector) : x(vector.x), y(vector.y), z(vector.z) {}

    Point3T& operator=(const Vector3T<T>& vector)
    {
        x = vector.x;
        y = vector.y;
        z = vector.z;
        return *this;
    }

    // Compares exactly, without tolerance; a floating-point point with a NaN coordinate is unequal
    // even to itself.
    bool operator==(const Point3T& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Point3T& other) const { return !(*this == other); }
    // Also exact: 1e-12 is not null, but -0.0 is.
    bool IsNull() const { return x == T(0) && y == T(0) && z == T(0); }

    void Set(const T& x_, const T& y_, const T& z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    Point2T<T> ToPoint2() const { return Point2T<T>(x, y); }

    // Taken in double, so unsigned differences do not wrap.
    double DistanceTo(const Point3T& other) const;
    // Skips the square root, which is enough for comparing distances: (0,0,0) to (1,2,2) gives 9
    // here and 3 from DistanceTo.
    double DistanceToSqr(const Point3T& other) const;

    // Class "point3D" with "X", "Y", "Z".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Replaces all three coordinates, with zeros when the node has another class.
    void DeserializeFrom(const Storage::Settings& node);

    T x{};
    T y{};
    T z{};
};

// "(x,y,z)" in the stream's own number format; unsigned-char coordinates are written as characters.
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point3T<T>& point);

extern template struct Point3T<unsigned char>;
extern template struct Point3T<unsigned short>;
extern template struct Point3T<int>;
extern template struct Point3T<unsigned int>;
extern template struct Point3T<float>;
extern template struct Point3T<double>;

extern template std::ostream& operator<<(std::ostream&, const Point3T<unsigned char>&);
extern template std::ostream& operator<<(std::ostream&, const Point3T<unsigned short>&);
extern template std::ostream& operator<<(std::ostream&, const Point3T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Point3T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Point3T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Point3T<double>&);

} // namespace Math
