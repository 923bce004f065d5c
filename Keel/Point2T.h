/*
 * Defines a pair of coordinates that can be built and assigned from a vector, compared and stored
 * in settings. The small members are inline, while the settings and stream functions are compiled
 * once in the source file, which keeps their headers out of the files that include this one.
 */
#pragma once

#include "Keel/Vector2T.h"

#include <iosfwd>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// A two-dimensional position.
template <typename T>
struct Point2T
{
    // Rejects other types with a readable message at compile time; without it they would fail only
    // at link time, where the functions defined in the source file are missing.
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
                      std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "points hold unsigned char, unsigned short, int, unsigned int, float or double coordinates");

    Point2T() = default;
    Point2T(T x_, T y_) : x(x_), y(y_) {}
    // Not explicit, so a vector can be passed where a point is expected.
    Point2T(const Vector2T<T>& vector) : x(vector.x), y(vector.y) {}

    Point2T& operator=(const Vector2T<T>& vector)
    {
        x = vector.x;
        y = vector.y;
        return *this;
    }

    // Compares exactly, with no tolerance; a point with a NaN coordinate is unequal even to
    // itself.
    bool operator==(const Point2T& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point2T& other) const { return !(*this == other); }
    // Means the origin, not an unset point; a default-constructed point also answers true.
    bool IsNull() const { return x == T(0) && y == T(0); }

    void Set(const T& x_, const T& y_)
    {
        x = x_;
        y = y_;
    }

    // Class "point2D" with "X", "Y"; reads also the class "Point2" with "x", "y".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    // The braces set the coordinates to zero, which the defaulted constructor relies on.
    T x{};
    T y{};
};

// "(x,y)" in the stream's own number format; unsigned-char coordinates are written as characters.
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point2T<T>& point);

// Tells including files not to instantiate these themselves; the matching definitions stand in the
// source file, and the two lists must agree.
extern template struct Point2T<unsigned char>;
extern template struct Point2T<unsigned short>;
extern template struct Point2T<int>;
extern template struct Point2T<unsigned int>;
extern template struct Point2T<float>;
extern template struct Point2T<double>;

extern template std::ostream& operator<<(std::ostream&, const Point2T<unsigned char>&);
extern template std::ostream& operator<<(std::ostream&, const Point2T<unsigned short>&);
extern template std::ostream& operator<<(std::ostream&, const Point2T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Point2T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Point2T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Point2T<double>&);

} // namespace Math
