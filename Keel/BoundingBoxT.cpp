/*
 * Implements a closed box kept as two corners, m_min and m_max, that the other methods compute
 * from. Set and the SetBounds methods order their input, and SetMin and SetMax push the opposite
 * corner along, while the centre-and-size constructor stores what it computes. A box can therefore
 * be empty, with minimum above maximum, and the queries must cope: extents fall to 0 and ranges
 * are reordered. Arithmetic goes through the Private helpers rather than plain operators.
 */
#include "Keel/BoundingBoxT.h"

#include "Keel/CornerAxes.h"
#include "Keel/Settings.h"

namespace Math {

namespace {

// The comparison comes first because an empty box would otherwise yield a negative or wrapped
// size; the default int box runs from the largest int down to the lowest.
template <typename T>
T Extent(T minimum, T maximum)
{
    return minimum < maximum ? Private::Sub(maximum, minimum) : T(0);
}

// Integer division truncates toward zero, so 5 gives 2 and -5 gives -2.
template <typename T>
T HalfSize(T size)
{
    if constexpr (std::is_integral_v<T>)
        return size / 2;
    else
        return size * T(0.5);
}

// The smaller value as minimum, the larger as maximum.
template <typename T>
RTE::RangeT<T> Ordered(T a, T b)
{
    return b < a ? RTE::RangeT<T>(b, a) : RTE::RangeT<T>(a, b);
}

// Takes a and b by value, so callers may pass references to the very corners that are overwritten
// here.
template <typename T>
void SetAxis(Point3T<T>& minimum, Point3T<T>& maximum, T Point3T<T>::*axis, T a, T b)
{
    const RTE::RangeT<T> range = Ordered(a, b);
    minimum.*axis = range.min;
    maximum.*axis = range.max;
}

template <typename T>
bool WithinClosed(T value, T low, T high)
{
    return low <= value && value <= high;
}

} // namespace

template <typename T>
BoundingBoxT<T>::BoundingBoxT(const T& x1, const T& x2, const T& y1, const T& y2, const T& z1, const T& z2)
{
    Set(Point3T<T>(x1, y1, z1), Point3T<T>(x2, y2, z2));
}

template <typename T>
BoundingBoxT<T>::BoundingBoxT(const Point3T<T>& corner1, const Point3T<T>& corner2)
{
    Set(corner1, corner2);
}

// For int, centre 10 and size 5 give 8 to 12, an extent of 4, because the half is truncated. A
// size of -4 gives 12 to 8, which is an empty box.
template <typename T>
BoundingBoxT<T>::BoundingBoxT(const Point3T<T>& center, const Size3T<T>& size)
{
    const Point3T<T> half(HalfSize(size.width), HalfSize(size.height), HalfSize(size.depth));
    m_min = Point3T<T>(Private::Sub(center.x, half.x), Private::Sub(center.y, half.y), Private::Sub(center.z, half.z));
    m_max = Point3T<T>(Private::Add(center.x, half.x), Private::Add(center.y, half.y), Private::Add(center.z, half.z));
}

template <typename T>
BoundingBoxT<T>::BoundingBoxT(const RTE::RangeT<T>& rangeX, const RTE::RangeT<T>& rangeY,
                              const RTE::RangeT<T>& rangeZ)
{
    Set(Point3T<T>(rangeX.min, rangeY.min, rangeZ.min), Point3T<T>(rangeX.max, rangeY.max, rangeZ.max));
}

template <typename T>
void BoundingBoxT<T>::Set(const Point3T<T>& corner1, const Point3T<T>& corner2)
{
    m_min = corner1;
    m_max = corner2;
    Private::OrderCorners(m_min, m_max);
}

// On an axis from 0 to 10, a new minimum of 12 gives 12 to 12. On a default box the maximum
// follows on every axis, leaving the single point p.
template <typename T>
void BoundingBoxT<T>::SetMin(const Point3T<T>& p)
{
    m_min = p;
    for (auto axis : Private::Axes<Point3T<T>>::coordinates)
        if (m_max.*axis < p.*axis)
            m_max.*axis = p.*axis;
}

template <typename T>
void BoundingBoxT<T>::SetMax(const Point3T<T>& p)
{
    m_max = p;
    for (auto axis : Private::Axes<Point3T<T>>::coordinates)
        if (m_min.*axis > p.*axis)
            m_min.*axis = p.*axis;
}

// Touches one axis only, so a default box stays empty until all three axes have been set.
template <typename T>
void BoundingBoxT<T>::SetBoundsX(const T& a, const T& b)
{
    SetAxis(m_min, m_max, &Point3T<T>::x, a, b);
}

template <typename T>
void BoundingBoxT<T>::SetBoundsY(const T& a, const T& b)
{
    SetAxis(m_min, m_max, &Point3T<T>::y, a, b);
}

template <typename T>
void BoundingBoxT<T>::SetBoundsZ(const T& a, const T& b)
{
    SetAxis(m_min, m_max, &Point3T<T>::z, a, b);
}

template <typename T>
T BoundingBoxT<T>::GetWidth() const
{
    return Extent(m_min.x, m_max.x);
}

template <typename T>
T BoundingBoxT<T>::GetHeight() const
{
    return Extent(m_min.y, m_max.y);
}

template <typename T>
T BoundingBoxT<T>::GetDepth() const
{
    return Extent(m_min.z, m_max.z);
}

template <typename T>
Size3T<T> BoundingBoxT<T>::GetSize() const
{
    return Size3T<T>(GetWidth(), GetHeight(), GetDepth());
}

// One extent of 0 is enough to make the product 0, so a flat box and an empty one look alike here;
// IsEmpty tells them apart.
template <typename T>
T BoundingBoxT<T>::GetArea() const
{
    return Private::Mul(Private::Mul(GetWidth(), GetHeight()), GetDepth());
}

template <typename T>
T BoundingBoxT<T>::GetMaxDimension() const
{
    const T width = GetWidth();
    const T height = GetHeight();
    const T depth = GetDepth();
    const T larger = height > width ? height : width;
    return depth > larger ? depth : larger;
}

template <typename T>
Point3T<T> BoundingBoxT<T>::GetCenter() const
{
    return Point3T<T>(Private::Midpoint(m_min.x, m_max.x), Private::Midpoint(m_min.y, m_max.y),
                      Private::Midpoint(m_min.z, m_max.z));
}

// An empty axis comes back reordered as a valid range, 12 to 8 as 8 to 12, so ask IsEmpty first
// where that matters.
template <typename T>
RTE::RangeT<T> BoundingBoxT<T>::GetRangeX() const
{
    return Ordered(m_min.x, m_max.x);
}

template <typename T>
RTE::RangeT<T> BoundingBoxT<T>::GetRangeY() const
{
    return Ordered(m_min.y, m_max.y);
}

template <typename T>
RTE::RangeT<T> BoundingBoxT<T>::GetRangeZ() const
{
    return Ordered(m_min.z, m_max.z);
}

// The comparison is strict: a box with equal corners is a point and not empty, although its
// extents are 0.
template <typename T>
bool BoundingBoxT<T>::IsEmpty() const
{
    return m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z;
}

template <typename T>
bool BoundingBoxT<T>::Contains(const BoundingBoxT& other) const
{
    return Private::ContainsCorners(m_min, m_max, other.m_min, other.m_max);
}

template <typename T>
bool BoundingBoxT<T>::PartiallyContains(const BoundingBoxT& other) const
{
    for (auto axis : Private::Axes<Point3T<T>>::coordinates) {
        // Bounds count as inside, so 10 to 20 passes against 0 to 10. An axis of the other box
        // that reaches past both ends, such as -5 to 15, fails, so swapping the two boxes can
        // change the answer.
        if (!WithinClosed(other.m_min.*axis, m_min.*axis, m_max.*axis) &&
            !WithinClosed(other.m_max.*axis, m_min.*axis, m_max.*axis))
            return false;
    }
    return true;
}

template <typename T>
Storage::Settings& BoundingBoxT<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("BoundingBox"));
    node.Set(QStringLiteral("Min"), m_min);
    node.Set(QStringLiteral("Max"), m_max);
    return node;
}

template <typename T>
void BoundingBoxT<T>::DeserializeFrom(const Storage::Settings& node)
{
    // A node of another class sets both corners to the same point, which gives zero extents but
    // not an empty box.
    if (!node.IsClass(QStringLiteral("BoundingBox"))) {
        m_min = m_max = Point3T<T>();
        return;
    }
    const Point3T<T> maximum = node.Get(QStringLiteral("Max"), Point3T<T>());
    const Point3T<T> minimum = node.Get(QStringLiteral("Min"), Point3T<T>());
    Set(minimum, maximum);
}

// The member bodies live in this source file and the header declares these instantiations extern,
// so a further coordinate type needs a line here, one there and a wider static_assert.
template class BoundingBoxT<int>;
template class BoundingBoxT<float>;
template class BoundingBoxT<double>;

} // namespace Math
