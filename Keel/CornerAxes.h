#pragma once

#include "Keel/GeometryArithmetic.h"
#include "Keel/Point2T.h"
#include "Keel/Point3T.h"
#include "Keel/Point4T.h"
#include "Keel/Size2T.h"
#include "Keel/Size3T.h"
#include "Keel/Size4T.h"

#include <array>
#include <utility>

// The per-axis rules that the rectangles and bounding boxes share, written once over the
// coordinates of their corner points (x, y, then z, then time).
namespace Math::Private {

template <class Point>
struct Axes;

template <class T>
struct Axes<Point2T<T>>
{
    using Value = T;
    using Size = Size2T<T>;
    static constexpr std::array<T Point2T<T>::*, 2> coordinates{&Point2T<T>::x, &Point2T<T>::y};
    static constexpr std::array<T Size2T<T>::*, 2> extents{&Size2T<T>::width, &Size2T<T>::height};
};

template <class T>
struct Axes<Point3T<T>>
{
    using Value = T;
    using Size = Size3T<T>;
    static constexpr std::array<T Point3T<T>::*, 3> coordinates{&Point3T<T>::x, &Point3T<T>::y, &Point3T<T>::z};
    static constexpr std::array<T Size3T<T>::*, 3> extents{&Size3T<T>::width, &Size3T<T>::height,
                                                           &Size3T<T>::depth};
};

template <class T>
struct Axes<Point4T<T>>
{
    using Value = T;
    using Size = Size4T<T>;
    static constexpr std::array<T Point4T<T>::*, 4> coordinates{&Point4T<T>::x, &Point4T<T>::y, &Point4T<T>::z,
                                                                &Point4T<T>::t};
    static constexpr std::array<T Size4T<T>::*, 4> extents{&Size4T<T>::width, &Size4T<T>::height,
                                                           &Size4T<T>::depth, &Size4T<T>::time};
};

// Exchanges the two coordinates of every axis on which the maximum is below the minimum;
// an axis with a NaN coordinate stays as it is.
template <class Point>
void OrderCorners(Point& minimum, Point& maximum)
{
    for (auto axis : Axes<Point>::coordinates)
        if (maximum.*axis < minimum.*axis)
            std::swap(minimum.*axis, maximum.*axis);
}

// Lowers the minimum and raises the maximum to take in the other pair of corners.
template <class Point>
void Unite(Point& minimum, Point& maximum, const Point& otherMinimum, const Point& otherMaximum)
{
    for (auto axis : Axes<Point>::coordinates) {
        if (otherMinimum.*axis < minimum.*axis)
            minimum.*axis = otherMinimum.*axis;
        if (otherMaximum.*axis > maximum.*axis)
            maximum.*axis = otherMaximum.*axis;
    }
}

template <class Point>
bool ContainsPoint(const Point& minimum, const Point& maximum, const Point& point)
{
    for (auto axis : Axes<Point>::coordinates)
        if (!(minimum.*axis <= point.*axis && point.*axis <= maximum.*axis))
            return false;
    return true;
}

template <class Point>
bool ContainsCorners(const Point& minimum, const Point& maximum, const Point& otherMinimum,
                     const Point& otherMaximum)
{
    for (auto axis : Axes<Point>::coordinates)
        if (!(otherMinimum.*axis >= minimum.*axis && otherMaximum.*axis <= maximum.*axis))
            return false;
    return true;
}

// minimum + size per axis, not ordered.
template <class Point>
Point AddSize(const Point& minimum, const typename Axes<Point>::Size& size)
{
    Point maximum;
    for (std::size_t i = 0; i < Axes<Point>::coordinates.size(); ++i) {
        const auto axis = Axes<Point>::coordinates[i];
        maximum.*axis = Add(minimum.*axis, size.*Axes<Point>::extents[i]);
    }
    return maximum;
}

// maximum - minimum per axis, without any test (an inverted pair gives negative or wrapped extents).
template <class Point>
typename Axes<Point>::Size Difference(const Point& minimum, const Point& maximum)
{
    typename Axes<Point>::Size size;
    for (std::size_t i = 0; i < Axes<Point>::coordinates.size(); ++i) {
        const auto axis = Axes<Point>::coordinates[i];
        size.*Axes<Point>::extents[i] = Sub(maximum.*axis, minimum.*axis);
    }
    return size;
}

} // namespace Math::Private
