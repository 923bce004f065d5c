#pragma once

#include "Stratum/DataType.h"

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
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
                      std::is_same_v<T, unsigned int> || std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "not a pixel type");
    return E_DataType(BufferApi::GetDataType<T>());
}

} // namespace DataObjects
