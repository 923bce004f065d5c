#pragma once

#include "Keel/MemoryBlock.h"

#include <cstdint>
#include <memory>

namespace RTE {

// Bytes allocated on the heap and owned by the block; their contents are not initialised.
class HeapMemory : public MemoryBlock
{
public:
    explicit HeapMemory(std::uint64_t size);
    HeapMemory(const HeapMemory&) = delete;
    HeapMemory& operator=(const HeapMemory&) = delete;
    HeapMemory(HeapMemory&& other) noexcept;
    HeapMemory& operator=(HeapMemory&&) = delete;
    ~HeapMemory() override;

    void* get() const override;
    std::uint64_t size() const override;
    void release() override;

private:
    std::uint64_t m_size = 0;
    std::unique_ptr<unsigned char[]> m_data;
};

} // namespace RTE
