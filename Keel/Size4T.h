#pragma once

#include "Keel/Size3T.h"

#include <iosfwd>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// The extent of a time series of volumes: width, height, depth and time, stored as given.
template <typename T>
struct Size4T
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "sizes in space and time hold int, unsigned int, float or double extents");

    Size4T() = default;
    Size4T(T w, T h, T d, T t) : width(w), height(h), depth(d), time(t) {}

    bool operator==(const Size4T& other) const
    {
        return width == other.width && height == other.height && depth == other.depth && time == other.time;
    }
    bool operator!=(const Size4T& other) const { return !(*this == other); }

    Size3T<T> ToSize3() const { return Size3T<T>(width, height, depth); }

    // No class: "Width", "Height", "Depth", "Time"; a missing key reads as 0.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    T width{};
    T height{};
    T depth{};
    T time{};
};

// "(width: w height: h depth: d time: t)"
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size4T<T>& size);

extern template struct Size4T<int>;
extern template struct Size4T<unsigned int>;
extern template struct Size4T<float>;
extern template struct Size4T<double>;

extern template std::ostream& operator<<(std::ostream&, const Size4T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Size4T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Size4T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Size4T<double>&);

} // namespace Math
