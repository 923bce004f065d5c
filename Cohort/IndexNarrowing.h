#pragma once

#include "Keel/Exception.h"

#include <cstdint>
#include <limits>

namespace SetApi::Private {

// A 64-bit element index as the 32-bit index that the set operations take; an index beyond
// 32 bits is refused with RTE::OutOfRangeError rather than narrowed onto another element.
inline unsigned int NarrowIndex(std::uint64_t index)
{
    if (index > std::numeric_limits<unsigned int>::max())
        RTE_THROW(RTE::OutOfRangeError,
                  QStringLiteral("Index %1 is beyond the 32-bit index range of a set").arg(index));
    return static_cast<unsigned int>(index);
}

} // namespace SetApi::Private
