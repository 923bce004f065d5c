#include "Tessera/ConvertValues.h"

#include "Tessera/PixelValueRule.h"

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
