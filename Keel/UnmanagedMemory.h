#pragma once

#include "Keel/MemoryBlock.h"

#include <cstdint>

namespace RTE {

// Refers to bytes that someone else owns; it never frees them.
class UnmanagedMemory : public MemoryBlock
{
public:
    UnmanagedMemory(void* data, std::uint64_t size);
    UnmanagedMemory(const UnmanagedMemory&) = default;
    UnmanagedMemory& operator=(const UnmanagedMemory&) = default;
    ~UnmanagedMemory() override = default;

    void* get() const override;
    std::uint64_t size() const override;
    // Forgets pointer and size; a second call does nothing.
    void release() override;

private:
    void* m_data = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace RTE
