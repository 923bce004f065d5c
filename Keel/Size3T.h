#pragma once

#include <iosfwd>
#include <type_traits>

namespace Storage {
class Settings;
}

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

    void Set(T w, T h, T d)
    {
        width = w;
        height = h;
        depth = d;
    }

    // No class: "Width", "Height", "Depth"; a missing key reads as 0.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    T width{};
    T height{};
    T depth{};
};

// "width x height x depth"
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size3T<T>& size);

extern template struct Size3T<int>;
extern template struct Size3T<unsigned int>;
extern template struct Size3T<float>;
extern template struct Size3T<double>;

extern template std::ostream& operator<<(std::ostream&, const Size3T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Size3T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Size3T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Size3T<double>&);

} // namespace Math
