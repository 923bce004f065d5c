/*
 * Defines a plain value type of three space coordinates and a time, all of the same number type.
 * Comparison and the reduction to three dimensions are defined in place, while storage and
 * printing are compiled elsewhere for the six permitted types. The members are public and
 * independent, so no call order or invariant ties them together.
 */
#pragma once

#include "Keel/Point3T.h"

#include <iosfwd>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// A position in space and time.
template <typename T>
struct Point4T
{
    // The permitted types are those instantiated below; a type added here alone would compile but
    // leave storage and printing unresolved when linking.
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
                      std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "points hold unsigned char, unsigned short, int, unsigned int, float or double coordinates");

    // Gives (0,0,0,0) through the member initialisers.
    Point4T() = default;
    Point4T(const T& x_, const T& y_, const T& z_, const T& t_) : x(x_), y(y_), z(z_), t(t_) {}

    // Time counts like a coordinate: (1,2,3,0) and (1,2,3,1) differ. The comparison is exact.
    bool operator==(const Point4T& other) const
    {
        return x == other.x && y == other.y && z == other.z && t == other.t;
    }
    bool operator!=(const Point4T& other) const { return !(*this == other); }
    // A point at the origin with a time other than 0 is not null.
    bool IsNull() const { return x == T(0) && y == T(0) && z == T(0) && t == T(0); }

    void Set(const T& x_, const T& y_, const T& z_, const T& t_)
    {
        x = x_;
        y = y_;
        z = z_;
        t = t_;
    }

    // Drops the time, so points that differ only in time become equal.
    Point3T<T> ToPoint3() const { return Point3T<T>(x, y, z); }

    // Class "point4D" with "X", "Y", "Z", "T".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Overwrites all four members, with zeros when the node has another class.
    void DeserializeFrom(const Storage::Settings& node);

    T x{};
    T y{};
    T z{};
    T t{};
};

// "(x,y,z,t)" in the stream's own number format; unsigned-char coordinates are written as characters.
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point4T<T>& point);

// Keeps including sources from instantiating the struct themselves; each line needs its
// counterpart in the source file.
extern template struct Point4T<unsigned char>;
extern template struct Point4T<unsigned short>;
extern template struct Point4T<int>;
extern template struct Point4T<unsigned int>;
extern template struct Point4T<float>;
extern template struct Point4T<double>;

extern template std::ostream& operator<<(std::ostream&, const Point4T<unsigned char>&);
extern template std::ostream& operator<<(std::ostream&, const Point4T<unsigned short>&);
extern template std::ostream& operator<<(std::ostream&, const Point4T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Point4T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Point4T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Point4T<double>&);

} // namespace Math
