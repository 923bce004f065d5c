#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// The rule by which one value of a pixel type becomes a value of another. Every bound and
// every NaN is handled before a cast, so no cast ever sees a value its target cannot hold.
// For .cpp units only.
namespace DataObjects::Private {

// The nearest float to v, an infinity beyond the largest float (as the hardware rounds).
inline float NearestFloat(double v)
{
    // Half-way between the largest float and 2^128: from here on the nearest float is infinite.
    constexpr double overflow = 0x1.ffffffp127;
    if (v >= overflow)
        return std::numeric_limits<float>::infinity();
    if (v <= -overflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Whether S holds the lowest and largest value of the integer type T exactly (float does
// not hold the largest int and unsigned int).
template <class T, class S>
constexpr bool HoldsBoundsOf()
{
    return std::uint64_t(S(std::numeric_limits<T>::max())) == std::uint64_t(std::numeric_limits<T>::max());
}

// v clamped to the range of the integer type T, in S; NaN gives the lowest value. Written
// as selects that become vector minimum and maximum.
template <class T, class S>
S ClampToRangeOf(S v)
{
    static_assert(HoldsBoundsOf<T, S>());
    constexpr S lowest = S(std::numeric_limits<T>::lowest());
    constexpr S largest = S(std::numeric_limits<T>::max());
    const S clamped = v > lowest ? v : lowest; // NaN fails the comparison
    return clamped < largest ? clamped : largest;
}

// Floating-point to integer: at or below the lowest value the lowest, at or above the
// largest the largest, NaN the lowest (0 for the unsigned types), else truncated.
template <class T, class S>
T SaturateToInteger(S v)
{
    if constexpr (HoldsBoundsOf<T, S>()) {
        return static_cast<T>(ClampToRangeOf<T>(v));
    } else {
        // A float bound rounds up to the next power of two (2^31, 2^32), which the type
        // cannot hold: clamp to the float below it and select the largest value apart.
        static_assert(std::is_same_v<S, float>);
        constexpr S lowest = S(std::numeric_limits<T>::lowest());
        constexpr S largest = S(std::numeric_limits<T>::max());
        constexpr S below = largest - largest * (std::numeric_limits<S>::epsilon() / 2);
        S clamped = v > lowest ? v : lowest;
        clamped = clamped < below ? clamped : below;
        const T truncated = static_cast<T>(clamped);
        return v >= largest ? std::numeric_limits<T>::max() : truncated;
    }
}

// One value of S as a value of T.
template <class S, class T>
T ConvertValue(S v)
{
    if constexpr (std::is_same_v<S, T>) {
        return v;
    } else if constexpr (std::is_same_v<T, double>) {
        return static_cast<double>(v);
    } else if constexpr (std::is_same_v<T, float>) {
        if constexpr (std::is_same_v<S, double>) {
            constexpr double largest = std::numeric_limits<float>::max();
            if (v >= largest)
                return std::numeric_limits<float>::max();
            if (v <= -largest)
                return -std::numeric_limits<float>::max();
            return static_cast<float>(v);
        } else {
            // Integers: the nearest float, ties to even.
            return static_cast<float>(v);
        }
    } else if constexpr (std::is_floating_point_v<S>) {
        return SaturateToInteger<T>(v);
    } else {
        if (std::cmp_less(v, std::numeric_limits<T>::lowest()))
            return std::numeric_limits<T>::lowest();
        if (std::cmp_greater(v, std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

} // namespace DataObjects::Private
