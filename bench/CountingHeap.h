#pragma once

// Counts the live and peak heap bytes of everything allocated through operator new. Replaces
// the global operators: include it in the one unit of a benchmark, and in no library.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

struct HeapCount
{
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> peak{0};

    void Add(void* p)
    {
        const std::size_t now = live += malloc_usable_size(p);
        std::size_t seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    // The peak above the bytes live now, from here on.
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
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    bench::heap.Add(p);
    return p;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    if (p)
        bench::heap.live -= malloc_usable_size(p);
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}
