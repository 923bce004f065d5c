#include "Stratum/LargeBlockAdvice.h"

#include <sys/mman.h>

#include <cstdint>

namespace BufferApi::Private {

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;

} // namespace

void AdviseLargeBlock(void* block, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(hugePage - 1);
    // Only whole huge pages inside the block; the advice is a hint, so a refusal changes nothing.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace BufferApi::Private
