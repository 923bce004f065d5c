#pragma once

#include <cstddef>
#include <type_traits>

// One colour pixel; memory order blue, green, red, then a byte that is no colour.
struct RgbQuad
{
    unsigned char rgbBlue;
    unsigned char rgbGreen;
    unsigned char rgbRed;
    unsigned char rgbReserved;
};

namespace BufferApi {

enum E_DataType : int
{
    DT_UNKNOWN = 0,
    DT_BYTE = 1,
    DT_RGB = 2,
    DT_DOUBLE = 3,
    DT_FLOAT = 4,
    DT_INT32 = 5,
    DT_UINT32 = 6,
    DT_WORD = 7
};

template <class T>
constexpr E_DataType GetDataType()
{
    if constexpr (std::is_same_v<T, unsigned char>)
        return DT_BYTE;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return DT_WORD;
    else if constexpr (std::is_same_v<T, int>)
        return DT_INT32;
    else if constexpr (std::is_same_v<T, unsigned int>)
        return DT_UINT32;
    else if constexpr (std::is_same_v<T, float>)
        return DT_FLOAT;
    else if constexpr (std::is_same_v<T, double>)
        return DT_DOUBLE;
    else if constexpr (std::is_same_v<T, RgbQuad>)
        return DT_RGB;
    else
        return DT_UNKNOWN;
}

// Bytes per element; 0 for DT_UNKNOWN and values outside the enumeration.
std::size_t GetDataTypeSize(E_DataType type);

// The value truncated toward zero; NaN and values outside the int range give
// -2147483648, as the processor's conversion does.
int TruncateToInt(double value);

} // namespace BufferApi
