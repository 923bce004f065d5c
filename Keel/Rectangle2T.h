#pragma once

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"

#include <iosfwd>
#include <limits>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// A closed axis-aligned rectangle from its lowest to its highest corner. Corners given as a pair
// are ordered per axis; adding a size or intersecting may leave it inverted (not valid). The default
// rectangle is inverted on both axes, so uniting with it changes nothing.
template <typename T>
class Rectangle2T
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "rectangles hold int, unsigned int, float or double coordinates");

public:
    Rectangle2T() = default;
    Rectangle2T(T x1, T y1, T x2, T y2);
    Rectangle2T(const Point2T<T>& corner1, const Point2T<T>& corner2);
    // Maximum = minimum + size, not ordered.
    Rectangle2T(const Point2T<T>& minimum, const Size2T<T>& size);

    void Set(const Point2T<T>& corner1, const Point2T<T>& corner2);

    const Point2T<T>& GetMin() const { return m_min; }
    const Point2T<T>& GetMax() const { return m_max; }

    // Per axis maximum - minimum, 0 where the rectangle is inverted or flat.
    Size2T<T> GetSize() const;
    T GetArea() const;
    T GetMaxDimension() const;
    Point2T<double> GetCenter() const;
    bool IsValid() const;

    Rectangle2T& operator&=(const Rectangle2T& other);
    Rectangle2T& operator|=(const Rectangle2T& other);
    Rectangle2T& operator|=(const Point2T<T>& point);

    bool Contains(const Rectangle2T& other) const;
    bool Contains(const Point2T<T>& point) const;

    bool operator==(const Rectangle2T& other) const { return m_min == other.m_min && m_max == other.m_max; }
    bool operator!=(const Rectangle2T& other) const { return !(*this == other); }

    // Class "Rectangle" with the corners "Min" and "Max".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

private:
    void SwapMinMaxIfRequired();

    Point2T<T> m_min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    Point2T<T> m_max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest()};
};

// "(x1,y1); (x2,y2)"
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Rectangle2T<T>& rectangle);

extern template class Rectangle2T<int>;
extern template class Rectangle2T<unsigned int>;
extern template class Rectangle2T<float>;
extern template class Rectangle2T<double>;

extern template std::ostream& operator<<(std::ostream&, const Rectangle2T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Rectangle2T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Rectangle2T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Rectangle2T<double>&);

} // namespace Math
