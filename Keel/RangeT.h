#pragma once

namespace RTE {

// A closed interval [min, max] of one number type. The bounds are kept as given:
// ordering or checking them is left to the users of the range.
template <typename T>
struct RangeT
{
    RangeT() = default;
    RangeT(const T& minimum, const T& maximum) : min(minimum), max(maximum) {}

    bool operator==(const RangeT& other) const { return min == other.min && max == other.max; }
    bool operator!=(const RangeT& other) const { return !(*this == other); }

    T min{};
    T max{};
};

} // namespace RTE
