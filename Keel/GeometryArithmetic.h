#pragma once

#include <type_traits>

// Sums, differences and products of the integer geometry types wrap around in the
// width of their type instead of overflowing; floating-point ones are the plain operations.
namespace Math::Private {

// The unsigned type in which integer arithmetic of T is carried out (T itself for floating point).
template <class T, bool = std::is_integral_v<T>>
struct Modular
{
    using type = T;
};

template <class T>
struct Modular<T, true>
{
    using type = std::make_unsigned_t<decltype(T() + T())>;
};

template <class T>
using ModularT = typename Modular<T>::type;

template <class T>
constexpr T Add(T a, T b)
{
    return static_cast<T>(static_cast<ModularT<T>>(a) + static_cast<ModularT<T>>(b));
}

template <class T>
constexpr T Sub(T a, T b)
{
    return static_cast<T>(static_cast<ModularT<T>>(a) - static_cast<ModularT<T>>(b));
}

template <class T>
constexpr T Mul(T a, T b)
{
    return static_cast<T>(static_cast<ModularT<T>>(a) * static_cast<ModularT<T>>(b));
}

template <class T>
constexpr T Negate(T a)
{
    return Sub(T(0), a);
}

// (a + b) / 2; integers are summed without overflow and the half truncated toward zero.
template <class T>
constexpr T Midpoint(T a, T b)
{
    if constexpr (std::is_integral_v<T>) {
        static_assert(sizeof(T) < sizeof(long long), "the sum of two values must fit into long long");
        return static_cast<T>((static_cast<long long>(a) + static_cast<long long>(b)) / 2);
    } else
        return (a + b) / 2;
}

// Lengths of float vectors are taken in float, of all others in double; integer squares
// are summed in double, so they cannot overflow.
template <class T>
using LengthT = std::conditional_t<std::is_same_v<T, float>, float, double>;

template <class T>
constexpr LengthT<T> Square(T a)
{
    const auto wide = static_cast<LengthT<T>>(a);
    return wide * wide;
}

// a / length in the length type, truncated toward zero for integers.
template <class T>
constexpr T DivideByLength(T a, LengthT<T> length)
{
    return static_cast<T>(static_cast<LengthT<T>>(a) / length);
}

} // namespace Math::Private
