/*
 * Allocates and frees element arrays with new[] and delete[], which must stay paired across both
 * functions.
 */
#include "Tessera/ElementMemory.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace DataObjects::Private {

template <class T>
T* AllocateElements(unsigned width, unsigned height)
{
    // Multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32.
    const std::uint64_t count = std::uint64_t(width) * height;
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::bad_array_new_length();
    return new T[std::size_t(count)];
}

template <class T>
void FreeElements(T* elements) noexcept
{
    delete[] elements;
}

// The templates are defined only here, so each element type used elsewhere needs its instantiation
// in this list.
#define BRINDLE_ELEMENT_MEMORY(T)                                                   \
    template T* AllocateElements<T>(unsigned, unsigned);                            \
    template void FreeElements<T>(T*) noexcept;

BRINDLE_ELEMENT_MEMORY(unsigned char)
BRINDLE_ELEMENT_MEMORY(unsigned short)
BRINDLE_ELEMENT_MEMORY(int)
BRINDLE_ELEMENT_MEMORY(unsigned int)
BRINDLE_ELEMENT_MEMORY(float)
BRINDLE_ELEMENT_MEMORY(double)

#undef BRINDLE_ELEMENT_MEMORY

} // namespace DataObjects::Private
