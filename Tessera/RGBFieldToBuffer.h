#pragma once

#include "Tessera/ImageData.h"

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

// A caller's packed colour pixels: width x height of them, row after row, 4 bytes each
// (blue, green, red, a byte that is no colour). Empty when a size is 0 or data is null.
struct RGBField
{
    unsigned int width = 0;
    unsigned int height = 0;
    const unsigned char* data = nullptr;
};

// One 16-bit value per pixel: B + G + R with sum, else (587 G + 299 R + 114 B) >> 2.
ImageData<unsigned short> CreateImageDataWordFromRGBField(const RGBField& field, bool sum);
// A new buffer with one 16-bit image frame of those values.
std::unique_ptr<BufferApi::I_Buffer> CreateWordBufferFromRGBField(const RGBField& field, bool sum);
// A new buffer with one RGB frame holding the field's bytes.
std::unique_ptr<BufferApi::I_Buffer> CreateRGBBufferFromRGBField(const RGBField& field);

} // namespace DataObjects
