/*
 * Holds a width and height pair with exact comparison, settings storage and stream output.
 * Settings and the stream are merely declared here, which keeps their full headers out of the code
 * that includes this one. The bodies that need them are compiled once, in the source file, for the
 * types named by the extern lines.
 */
#pragma once

#include <iosfwd>
#include <type_traits>

namespace Storage {
class Settings;
}

namespace Math {

// The extent of an image: width and height, stored as given (no checks, no unit).
template <typename T>
struct Size2T
{
    // Matches the instantiated types, so an unsupported one stops at compile time with a readable
    // message instead of at link time.
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double> || std::is_same_v<T, unsigned long long>,
                  "image sizes hold int, unsigned int, float, double or unsigned long long extents");

    Size2T() = default;
    Size2T(T w, T h) : width(w), height(h) {}

    // Compares member by member without a tolerance; a size holding a NaN is unequal even to
    // itself.
    bool operator==(const Size2T& other) const = default;

    void Set(T w, T h)
    {
        width = w;
        height = h;
    }

    // No class: "Width", "Height"; a missing key reads as 0.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    void DeserializeFrom(const Storage::Settings& node);

    // The braces make a default-constructed size 0 by 0 instead of indeterminate.
    T width{};
    T height{};
};

// "width x height"
template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size2T<T>& size);

// A further type needs a line in both lists here, in both lists of the source file and in the
// static_assert.
extern template struct Size2T<int>;
extern template struct Size2T<unsigned int>;
extern template struct Size2T<float>;
extern template struct Size2T<double>;
extern template struct Size2T<unsigned long long>;

extern template std::ostream& operator<<(std::ostream&, const Size2T<int>&);
extern template std::ostream& operator<<(std::ostream&, const Size2T<unsigned int>&);
extern template std::ostream& operator<<(std::ostream&, const Size2T<float>&);
extern template std::ostream& operator<<(std::ostream&, const Size2T<double>&);
extern template std::ostream& operator<<(std::ostream&, const Size2T<unsigned long long>&);

} // namespace Math
