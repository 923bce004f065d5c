#pragma once

#include "Tessera/FrameDecoders/WideDecoding.h"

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

// The groups over vectors as far as they reach, the rest one by one.
template <std::size_t Bytes, std::size_t Pixels, BitOrder Order, class Unpack>
inline void unpackAllGroups(WideLoop wide, const unsigned char* source, std::size_t groups, std::uint16_t* pixels,
                            Unpack unpack)
{
    const std::size_t taken = wide(source, groups * Bytes, pixels);
    unpackGroups<Bytes, Pixels, Order>(source + taken, groups - taken / Bytes, pixels + taken / Bytes * Pixels, unpack);
}

} // namespace DataObjects::FrameDecoder::Private
