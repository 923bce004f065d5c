#pragma once

#include <cstdint>

namespace RTE {

// A block of raw bytes that data objects hold through an owning pointer.
class MemoryBlock
{
public:
    virtual ~MemoryBlock() = default;

    virtual void* get() const = 0;
    virtual std::uint64_t size() const = 0;
    virtual void release() = 0;
};

} // namespace RTE
