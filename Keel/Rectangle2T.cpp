/*
 * Implements rectangles for four number types, stored as a lowest and a highest corner. Corners
 * given as a pair pass through one ordering step, while building from a size and intersecting skip
 * it, so an inverted rectangle can mark an empty result. The measuring functions share GetSize,
 * which treats an inverted axis as 0.
 */
#include "Keel/Rectangle2T.h"

#include "Keel/CornerAxes.h"
#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Rectangle2T<T>::Rectangle2T(T x1, T y1, T x2, T y2) : m_min(x1, y1), m_max(x2, y2)
{
    SwapMinMaxIfRequired();
}

template <typename T>
Rectangle2T<T>::Rectangle2T(const Point2T<T>& corner1, const Point2T<T>& corner2) : m_min(corner1), m_max(corner2)
{
    SwapMinMaxIfRequired();
}

template <typename T>
Rectangle2T<T>::Rectangle2T(const Point2T<T>& minimum, const Size2T<T>& size)
    : m_min(minimum), m_max(Private::AddSize(minimum, size))
{
}

template <typename T>
void Rectangle2T<T>::Set(const Point2T<T>& corner1, const Point2T<T>& corner2)
{
    m_min = corner1;
    m_max = corner2;
    SwapMinMaxIfRequired();
}

template <typename T>
void Rectangle2T<T>::SwapMinMaxIfRequired()
{
    Private::OrderCorners(m_min, m_max);
}

template <typename T>
Size2T<T> Rectangle2T<T>::GetSize() const
{
    // The comparison comes before the subtraction because unsigned values would wrap: minimum 5
    // and maximum 3 give 0, not a huge number.
    const auto extent = [](T minimum, T maximum) { return minimum >= maximum ? T(0) : Private::Sub(maximum, minimum); };
    return Size2T<T>(extent(m_min.x, m_max.x), extent(m_min.y, m_max.y));
}

template <typename T>
T Rectangle2T<T>::GetArea() const
{
    const Size2T<T> size = GetSize();
    return Private::Mul(size.width, size.height);
}

template <typename T>
T Rectangle2T<T>::GetMaxDimension() const
{
    const Size2T<T> size = GetSize();
    return size.height > size.width ? size.height : size.width;
}

template <typename T>
Point2T<double> Rectangle2T<T>::GetCenter() const
{
    // Half the size is added in double, so whole-number corners keep their fraction: 1 and 4 give
    // 1 + 1.5 = 2.5. On an inverted axis the result is the minimum.
    const Size2T<T> size = GetSize();
    return Point2T<double>(static_cast<double>(m_min.x) + static_cast<double>(size.width) * 0.5,
                           static_cast<double>(m_min.y) + static_cast<double>(size.height) * 0.5);
}

template <typename T>
bool Rectangle2T<T>::IsValid() const
{
    return m_max.x >= m_min.x && m_max.y >= m_min.y;
}

template <typename T>
Rectangle2T<T>& Rectangle2T<T>::operator&=(const Rectangle2T& other)
{
    // The result is deliberately not ordered. Intersecting 0..4 with 6..9 gives minimum 6 and
    // maximum 4, which IsValid reports as false; swapping them would turn the gap into a
    // rectangle.
    if (other.m_min.x > m_min.x)
        m_min.x = other.m_min.x;
    if (other.m_min.y > m_min.y)
        m_min.y = other.m_min.y;
    if (other.m_max.x < m_max.x)
        m_max.x = other.m_max.x;
    if (other.m_max.y < m_max.y)
        m_max.y = other.m_max.y;
    return *this;
}

template <typename T>
Rectangle2T<T>& Rectangle2T<T>::operator|=(const Rectangle2T& other)
{
    Private::Unite(m_min, m_max, other.m_min, other.m_max);
    return *this;
}

template <typename T>
Rectangle2T<T>& Rectangle2T<T>::operator|=(const Point2T<T>& point)
{
    // The point is passed as both corners, a rectangle without extent.
    Private::Unite(m_min, m_max, point, point);
    return *this;
}

template <typename T>
bool Rectangle2T<T>::Contains(const Rectangle2T& other) const
{
    return Private::ContainsCorners(m_min, m_max, other.m_min, other.m_max);
}

template <typename T>
bool Rectangle2T<T>::Contains(const Point2T<T>& point) const
{
    return Private::ContainsPoint(m_min, m_max, point);
}

template <typename T>
Storage::Settings& Rectangle2T<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("Rectangle"));
    node.Set(QStringLiteral("Min"), m_min);
    node.Set(QStringLiteral("Max"), m_max);
    return node;
}

template <typename T>
void Rectangle2T<T>::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(QStringLiteral("Rectangle"))) {
        // A node of another class replaces the old corners with two equal points, not with the
        // inverted default rectangle.
        m_min = m_max = Point2T<T>();
        return;
    }
    const Point2T<T> maximum = node.Get(QStringLiteral("Max"), Point2T<T>());
    const Point2T<T> minimum = node.Get(QStringLiteral("Min"), Point2T<T>());
    // Orders the corners again, so a rectangle stored inverted as 6..4 is read back as 4..6.
    Set(minimum, maximum);
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Rectangle2T<T>& rectangle)
{
    return stream << rectangle.GetMin() << "; " << rectangle.GetMax();
}

// The member definitions are visible only here, so another number type needs its instantiations
// here, the matching extern lines in the header and a place in the class's type check.
template class Rectangle2T<int>;
template class Rectangle2T<unsigned int>;
template class Rectangle2T<float>;
template class Rectangle2T<double>;

template std::ostream& operator<<(std::ostream&, const Rectangle2T<int>&);
template std::ostream& operator<<(std::ostream&, const Rectangle2T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Rectangle2T<float>&);
template std::ostream& operator<<(std::ostream&, const Rectangle2T<double>&);

} // namespace Math
