#pragma once

#include "Keel/CornerAxes.h"
#include "Keel/Settings.h"

#include <limits>
#include <ostream>
#include <type_traits>

namespace Math::Private {

// What the three- and four-dimensional rectangles share: a closed box from the lowest to the
// highest corner. Corners given as a pair are ordered per axis; adding a size is not, and the
// size is maximum - minimum without any clamp. The default box is inverted on every axis.
template <class Derived, class Point>
class RectangleND
{
    using T = typename Axes<Point>::Value;
    using Size = typename Axes<Point>::Size;
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "rectangles hold int, unsigned int, float or double coordinates");

public:
    RectangleND() { SetAll(std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()); }
    RectangleND(const Point& corner1, const Point& corner2) { Set(corner1, corner2); }
    // Maximum = minimum + size, not ordered.
    RectangleND(const Point& minimum, const Size& size) : m_min(minimum), m_max(AddSize(minimum, size)) {}

    void Set(const Point& corner1, const Point& corner2)
    {
        m_min = corner1;
        m_max = corner2;
        SwapMinMaxIfRequired();
    }
    void SetSize(const Size& size) { m_max = AddSize(m_min, size); }

    Point GetMin() const { return m_min; }
    Point GetMax() const { return m_max; }
    Size GetSize() const { return Difference(m_min, m_max); }

    Derived& operator|=(const Derived& other)
    {
        Unite(m_min, m_max, other.m_min, other.m_max);
        return static_cast<Derived&>(*this);
    }
    Derived& operator|=(const Point& point)
    {
        Unite(m_min, m_max, point, point);
        return static_cast<Derived&>(*this);
    }

    bool Contains(const Derived& other) const { return ContainsCorners(m_min, m_max, other.m_min, other.m_max); }
    bool Contains(const Point& point) const { return ContainsPoint(m_min, m_max, point); }

    bool operator==(const Derived& other) const { return m_min == other.m_min && m_max == other.m_max; }
    bool operator!=(const Derived& other) const { return !(*this == other); }

    // No class: the corners "TopLeft" (minimum) and "BottomRight" (maximum).
    Storage::Settings& SerializeTo(Storage::Settings& node) const
    {
        node.Set(QStringLiteral("TopLeft"), m_min);
        node.Set(QStringLiteral("BottomRight"), m_max);
        return node;
    }
    // A missing corner is reported on the node and keeps its value.
    void DeserializeFrom(const Storage::Settings& node)
    {
        node.Get(QStringLiteral("TopLeft"), m_min);
        node.Get(QStringLiteral("BottomRight"), m_max);
        SwapMinMaxIfRequired();
    }

    // "(p1: minimum p2: maximum)"
    friend std::ostream& operator<<(std::ostream& stream, const Derived& rectangle)
    {
        return stream << "(p1: " << rectangle.m_min << " p2: " << rectangle.m_max << ")";
    }

private:
    void SetAll(T minimum, T maximum)
    {
        for (auto axis : Axes<Point>::coordinates) {
            m_min.*axis = minimum;
            m_max.*axis = maximum;
        }
    }
    void SwapMinMaxIfRequired() { OrderCorners(m_min, m_max); }

    Point m_min;
    Point m_max;
};

} // namespace Math::Private
