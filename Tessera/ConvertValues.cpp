#include "Tessera/ConvertValues.h"

#include "Tessera/PixelValueRule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

namespace DataObjects::Private {

template <class S, class T>
void convertValues(const S* source, T* target, std::uint64_t count)
{
    if constexpr (std::is_same_v<S, T>) {
        if (count != 0 && source != target)
            std::memmove(target, source, std::size_t(count) * sizeof(T));
    } else if constexpr (std::is_floating_point_v<S> && std::is_integral_v<T> && HoldsBoundsOf<T, S>()) {
        // The clamp of ClampToRangeOf, written out in the loop: so the optimiser keeps it in
        // S (vector minimum and maximum, NaN to the lowest value) ahead of one vector
        // conversion, which it does not for the inlined call. Types narrower than int pass
        // through int, which the vector conversion gives directly.
        using Truncated = std::conditional_t<(sizeof(T) < sizeof(int)), int, T>;
        constexpr S lowest = S(std::numeric_limits<T>::lowest());
        constexpr S largest = S(std::numeric_limits<T>::max());
        for (std::uint64_t i = 0; i < count; ++i)
            target[i] = static_cast<T>(static_cast<Truncated>(std::min(std::max(lowest, source[i]), largest)));
    } else {
        for (std::uint64_t i = 0; i < count; ++i)
            target[i] = ConvertValue<S, T>(source[i]);
    }
}

#define BRINDLE_CONVERT_FROM(S)                                                     \
    template void convertValues<S, unsigned char>(const S*, unsigned char*, std::uint64_t);   \
    template void convertValues<S, unsigned short>(const S*, unsigned short*, std::uint64_t); \
    template void convertValues<S, int>(const S*, int*, std::uint64_t);                       \
    template void convertValues<S, unsigned int>(const S*, unsigned int*, std::uint64_t);     \
    template void convertValues<S, float>(const S*, float*, std::uint64_t);                   \
    template void convertValues<S, double>(const S*, double*, std::uint64_t);

BRINDLE_CONVERT_FROM(unsigned char)
BRINDLE_CONVERT_FROM(unsigned short)
BRINDLE_CONVERT_FROM(int)
BRINDLE_CONVERT_FROM(unsigned int)
BRINDLE_CONVERT_FROM(float)
BRINDLE_CONVERT_FROM(double)

#undef BRINDLE_CONVERT_FROM

} // namespace DataObjects::Private
