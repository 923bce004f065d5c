/*
 * Wraps a borrowed pointer and its size, both checked in the constructor; after release(), get()
 * throws while size() returns 0.
 */
#include "Keel/UnmanagedMemory.h"

#include "Keel/Exception.h"

namespace RTE {

UnmanagedMemory::UnmanagedMemory(void* data, std::uint64_t size) : m_data(data), m_size(size)
{
    if (!data)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Memory is null"));
    if (size == 0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Memory size is zero"));
}

void* UnmanagedMemory::get() const
{
    // Null means this object, or the one it was copied from, was released; other copies keep their
    // pointer.
    if (!m_data)
        RTE_THROW(LogicError, QStringLiteral("Memory has already been released"));
    return m_data;
}

std::uint64_t UnmanagedMemory::size() const
{
    return m_size;
}

void UnmanagedMemory::release()
{
    m_data = nullptr;
    m_size = 0;
}

} // namespace RTE
