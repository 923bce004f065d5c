#pragma once

#include "Keel/PluginParameters.h"

#include <cstdint>

namespace RTE::Private {

// Takes a codec setting when the map holds the key with the setting's own alternative.
template <class T>
void TakeParameter(const PluginParameters& parameters, const char* key, T& member)
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
        return;
    if (const T* value = std::get_if<T>(&found->second))
        member = *value;
}

// Packed blocks hold 16-bit words little-endian, whatever the machine's byte order.
inline std::uint16_t LoadWord(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline void StoreWord(std::uint8_t* p, std::uint16_t w)
{
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

} // namespace RTE::Private
