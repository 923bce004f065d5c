#pragma once

#include <type_traits>

namespace DataObjects {

// Pixel types of image data, images and scalar fields; the numbers are those of
// BufferApi::E_DataType for the same element types.
enum E_DataType : int
{
    DT_BYTE = 1,
    DT_DOUBLE = 3,
    DT_FLOAT = 4,
    DT_INT32 = 5,
    DT_UINT32 = 6,
    DT_WORD = 7
};

template <class T>
constexpr E_DataType PixelTypeOf()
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
    else {
        static_assert(std::is_same_v<T, double>, "not a pixel type");
        return DT_DOUBLE;
    }
}

} // namespace DataObjects
