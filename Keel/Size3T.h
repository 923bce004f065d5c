#pragma once

#include <type_traits>

namespace Math {

// The extent of a volume: width, height and depth, stored as given (no checks, no unit).
template <typename T>
struct Size3T
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "volume sizes hold int, unsigned int, float or double extents");

    Size3T() = default;
    Size3T(T w, T h, T d) : width(w), height(h), depth(d) {}

    T width{};
    T height{};
    T depth{};
};

} // namespace Math
