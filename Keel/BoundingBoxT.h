#pragma once

#include "Keel/Point3T.h"
#include "Keel/RangeT.h"
#include "Keel/Size3T.h"

#include <limits>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// A closed axis-aligned box in space: measurement volumes, particle and object bounds. It is
// empty when the minimum exceeds the maximum on any axis; the default box is empty on every axis.
// Integer sums and differences wrap around in 32 bits.
template <typename T>
class BoundingBoxT
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "bounding boxes hold int, float or double coordinates");

public:
    BoundingBoxT() = default;
    BoundingBoxT(const T& x1, const T& x2, const T& y1, const T& y2, const T& z1, const T& z2);
    BoundingBoxT(const Point3T<T>& corner1, const Point3T<T>& corner2);
    // centre -/+ size / 2 per axis (truncated for int), not ordered.
    BoundingBoxT(const Point3T<T>& center, const Size3T<T>& size);
    BoundingBoxT(const RTE::RangeT<T>& rangeX, const RTE::RangeT<T>& rangeY, const RTE::RangeT<T>& rangeZ);

    const Point3T<T>& GetMin() const { return m_min; }
    const Point3T<T>& GetMax() const { return m_max; }

    // The componentwise smaller and larger of the two points.
    void Set(const Point3T<T>& corner1, const Point3T<T>& corner2);
    // The corner becomes p; the other corner moves along where it would fall behind p.
    void SetMin(const Point3T<T>& p);
    void SetMax(const Point3T<T>& p);
    void SetBoundsX(const T& a, const T& b);
    void SetBoundsY(const T& a, const T& b);
    void SetBoundsZ(const T& a, const T& b);

    // Extents: maximum - minimum where the minimum is below the maximum, else 0.
    T GetWidth() const;
    T GetHeight() const;
    T GetDepth() const;
    Size3T<T> GetSize() const;
    // The volume.
    T GetArea() const;
    T GetMaxDimension() const;
    Point3T<T> GetCenter() const;
    RTE::RangeT<T> GetRangeX() const;
    RTE::RangeT<T> GetRangeY() const;
    RTE::RangeT<T> GetRangeZ() const;

    bool IsEmpty() const;
    bool Contains(const BoundingBoxT& other) const;
    // On every axis the other's minimum or maximum lies within this box.
    bool PartiallyContains(const BoundingBoxT& other) const;

    // Class "BoundingBox" with the corners "Min" and "Max".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

private:
    Point3T<T> m_min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    Point3T<T> m_max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest(),
                     std::numeric_limits<T>::lowest()};
};

extern template class BoundingBoxT<int>;
extern template class BoundingBoxT<float>;
extern template class BoundingBoxT<double>;

} // namespace Math
