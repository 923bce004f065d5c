#pragma once

#include <cstddef>
#include <cstdint>

// The zlib slices target reads three bytes in front of the packed block: the number of threads
// (1 to 8) and the capacity, in units of 64 KiB (1 to 64) less up to 255 bytes, so that blocks
// of several slices, of exactly the capacity or shorter, come about.
constexpr std::size_t zlibSlicesSettingsSize = 3;

inline unsigned ZlibSlicesThreads(const std::uint8_t* settings)
{
    return 1u + settings[0] % 8u;
}

inline std::size_t ZlibSlicesCapacity(const std::uint8_t* settings)
{
    return (std::size_t(settings[1] % 64u) + 1) * (std::size_t(1) << 16) - settings[2];
}
