/*
 * Keeps one process-wide counter; relaxed ordering is enough because the total guards no other
 * data.
 */
#include "Keel/ReadWork.h"

#include <atomic>

namespace RTE {

namespace {

std::atomic<std::uint64_t> steps{0};

} // namespace

std::uint64_t ReadWork()
{
    return steps.load(std::memory_order_relaxed);
}

void AddReadWork(std::uint64_t count)
{
    steps.fetch_add(count, std::memory_order_relaxed);
}

} // namespace RTE
