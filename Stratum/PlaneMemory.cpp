/*
 * Allocates and frees the raw element blocks of planes, choosing the C++ element type from the
 * runtime data type. PlaneMemory owns one such block: its constructor allocates, moving transfers
 * the block, and Release hands it out, after which the receiver must free it under the same type.
 */
#include "Stratum/PlaneMemory.h"

#include "Keel/Exception.h"
#include "Stratum/LargeBlockAdvice.h"

#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace BufferApi {

namespace {

// Calls action with a null pointer that serves only as a type tag and must not be dereferenced.
// Since the return type is deduced, action must return the same type for each element type.
template <class Action>
auto WithElementType(E_DataType type, Action action)
{
    switch (type) {
    case DT_BYTE:
        return action(static_cast<unsigned char*>(nullptr));
    case DT_RGB:
        return action(static_cast<RgbQuad*>(nullptr));
    case DT_DOUBLE:
        return action(static_cast<double*>(nullptr));
    case DT_FLOAT:
        return action(static_cast<float*>(nullptr));
    case DT_INT32:
        return action(static_cast<int*>(nullptr));
    case DT_UINT32:
        return action(static_cast<unsigned int*>(nullptr));
    case DT_WORD:
        return action(static_cast<unsigned short*>(nullptr));
    default:
        RTE_THROW(RTE::Exception, QStringLiteral("Component's data type is not supported."));
    }
}

} // namespace

// delete[] must see the type used with new[], so these cases have to match those of
// WithElementType. Null is ignored, which covers empty and released owners.
void FreePlaneMemory(E_DataType type, void* memory)
{
    if (!memory)
        return;
    switch (type) {
    case DT_BYTE:
        delete[] static_cast<unsigned char*>(memory);
        break;
    case DT_RGB:
        delete[] static_cast<RgbQuad*>(memory);
        break;
    case DT_DOUBLE:
        delete[] static_cast<double*>(memory);
        break;
    case DT_FLOAT:
        delete[] static_cast<float*>(memory);
        break;
    case DT_INT32:
        delete[] static_cast<int*>(memory);
        break;
    case DT_UINT32:
        delete[] static_cast<unsigned int*>(memory);
        break;
    case DT_WORD:
    default:
        delete[] static_cast<unsigned short*>(memory);
        break;
    }
}

namespace Private {

template <class T>
T* AllocateUnfilledPlaneMemory(unsigned width, unsigned height)
{
    static_assert(std::is_trivial_v<T>);
    // The product of two 32-bit sizes fits in 64 bits; the check below then keeps the byte count
    // from overflowing size_t.
    const std::uint64_t count = std::uint64_t(width) * height;
    T* memory = nullptr;
    if (count <= std::numeric_limits<std::size_t>::max() / sizeof(T))
        memory = new (std::nothrow) T[std::size_t(count)];
    if (!memory)
        RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));
    // Must come before the first write, since the advice is meant for untouched pages.
    AdviseLargeBlock(memory, std::size_t(count) * sizeof(T));
    return memory;
}

// The template body is visible only here, so other sources link against these instantiations; a
// new element type needs its own line.
template unsigned char* AllocateUnfilledPlaneMemory<unsigned char>(unsigned, unsigned);
template unsigned short* AllocateUnfilledPlaneMemory<unsigned short>(unsigned, unsigned);
template int* AllocateUnfilledPlaneMemory<int>(unsigned, unsigned);
template unsigned int* AllocateUnfilledPlaneMemory<unsigned int>(unsigned, unsigned);
template float* AllocateUnfilledPlaneMemory<float>(unsigned, unsigned);
template double* AllocateUnfilledPlaneMemory<double>(unsigned, unsigned);
template RgbQuad* AllocateUnfilledPlaneMemory<RgbQuad>(unsigned, unsigned);

PlaneMemory::PlaneMemory(E_DataType type, unsigned width, unsigned height)
    : m_type(type)
    , m_data(WithElementType(type, [&](auto* tag) { return static_cast<void*>(AllocateUnfilledPlaneMemory<std::remove_pointer_t<decltype(tag)>>(width, height)); }))
{
}

PlaneMemory::~PlaneMemory()
{
    FreePlaneMemory(m_type, m_data);
}

PlaneMemory::PlaneMemory(PlaneMemory&& other) noexcept
    : m_type(other.m_type)
    , m_data(std::exchange(other.m_data, nullptr))
{
}

PlaneMemory& PlaneMemory::operator=(PlaneMemory&& other) noexcept
{
    // Without this test, a self-move would free the block and then keep a dangling pointer to it.
    if (this != &other) {
        // Runs before m_type changes, because the old block must be freed under its old type.
        FreePlaneMemory(m_type, m_data);
        m_type = other.m_type;
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

void* PlaneMemory::Release()
{
    return std::exchange(m_data, nullptr);
}

} // namespace Private
} // namespace BufferApi
