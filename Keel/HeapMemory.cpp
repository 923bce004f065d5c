/*
 * Owns a heap array until it is released or moved from. After either, m_data is null and m_size is
 * 0: size() still answers, while get() and release() throw.
 */
#include "Keel/HeapMemory.h"

#include "Keel/Exception.h"

#include <new>
#include <utility>

namespace RTE {

HeapMemory::HeapMemory(std::uint64_t size) : m_size(size)
{
    if (size == 0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Memory size is zero"));
    m_data.reset(new unsigned char[size]);
}

// Moving the pointer empties the source, but an integer must be zeroed explicitly.
HeapMemory::HeapMemory(HeapMemory&& other) noexcept
    : m_size(std::exchange(other.m_size, 0))
    , m_data(std::move(other.m_data))
{
}

HeapMemory::~HeapMemory() = default;

void* HeapMemory::get() const
{
    if (!m_data)
        RTE_THROW(LogicError, QStringLiteral("Memory has already been released"));
    return m_data.get();
}

std::uint64_t HeapMemory::size() const
{
    return m_size;
}

void HeapMemory::release()
{
    if (!m_data)
        RTE_THROW(LogicError, QStringLiteral("Memory has already been released"));
    m_data.reset();
    m_size = 0;
}

} // namespace RTE
