#include "Tessera/ConvertValues.h"

#include "Tessera/PixelValueRule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace DataObjects::Private {

template <class S, class T>
void convertValues(const S* source, T* target, std::uint64_t count)
{
    if constexpr (std::is_same_v<S, T>) {
        if (count != 0 && source != target)
            std::memmove(target, source, std::size_t(count) * sizeof(T));
    } else if constexpr (std::is_floating_point_v<S> && std::is_integral_v<T> && HoldsBoundsOf<T, S>()) {
        // Clamped in S first, a block at a time, then converted: a clamp written into the
        // conversion is optimised into selects among converted values, which vectorise badly.
        constexpr std::uint64_t block = 1024;
        S clamped[block];
        for (std::uint64_t start = 0; start < count; start += block) {
            const std::uint64_t n = std::min(block, count - start);
            for (std::uint64_t i = 0; i < n; ++i)
                clamped[i] = ClampToRangeOf<T>(source[start + i]);
            for (std::uint64_t i = 0; i < n; ++i)
                target[start + i] = static_cast<T>(clamped[i]);
        }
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
