#pragma once

// Counts every allocation of the process, the libraries' included, and the heap bytes they hold:
// a benchmark that includes this (in its one unit) reads `allocations` before and after a call,
// or starts a new peak with `heap.StartPeak()` and reads `heap.peak` afterwards.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<std::size_t> allocations{0};

// Live and peak heap bytes of everything allocated through operator new.
struct HeapCount
{
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> peak{0};

    void Add(void* memory)
    {
        const std::size_t now = live += malloc_usable_size(memory);
        std::size_t seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    // The peak counts from the bytes live now; returns them.
    std::size_t StartPeak()
    {
        const std::size_t now = live;
        peak = now;
        return now;
    }
};

inline HeapCount heap;

} // namespace bench

void* operator new(std::size_t size)
{
    ++bench::allocations;
    if (void* memory = std::malloc(size ? size : 1)) {
        bench::heap.Add(memory);
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    if (memory)
        bench::heap.live -= malloc_usable_size(memory);
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    operator delete(memory);
}
