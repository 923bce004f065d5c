#pragma once

#include <cstdint>

namespace RTE {

// One colour entry as a plug-in parameter: blue, green, red and a reserved byte.
struct RGBQuadParameter
{
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;

    friend bool operator==(const RGBQuadParameter&, const RGBQuadParameter&) = default;
};

} // namespace RTE
