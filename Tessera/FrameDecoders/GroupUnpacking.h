#pragma once

#include <cstddef>
#include <cstdint>

namespace DataObjects::FrameDecoder::Private {

enum class BitOrder
{
    LeastSignificantFirst,
    MostSignificantFirst,
};

// The Bytes bytes at source as one number: the first byte lowest, or highest.
template <std::size_t Bytes, BitOrder Order>
inline std::uint64_t groupBits(const unsigned char* source)
{
    static_assert(Bytes <= 8);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < Bytes; ++i) {
        if constexpr (Order == BitOrder::LeastSignificantFirst)
            bits |= std::uint64_t(source[i]) << (8 * i);
        else
            bits = (bits << 8) | source[i];
    }
    return bits;
}

// Unpacks groups one after another: unpack(bits, pixels) writes the Pixels pixels of one
// group of Bytes bytes. One pass, no allocation.
template <std::size_t Bytes, std::size_t Pixels, BitOrder Order, class Unpack>
inline void unpackGroups(const unsigned char* __restrict source, std::size_t groups, std::uint16_t* __restrict pixels,
                         Unpack unpack)
{
    for (std::size_t g = 0; g < groups; ++g, source += Bytes, pixels += Pixels)
        unpack(groupBits<Bytes, Order>(source), pixels);
}

} // namespace DataObjects::FrameDecoder::Private
