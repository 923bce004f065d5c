#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace BufferApi {
class I_Buffer;
}

namespace B2FIOHelpers {

// The 40-byte information header of a Windows device-independent bitmap, little-endian as
// in the file. A bitmap block starts with the whole information header as read (40, 108 or
// 124 bytes, as its first field says), followed by the colour table and the pixel rows.
#pragma pack(push, 1)
struct tagBITMAPINFOHEADER
{
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::int32_t xPixelsPerMeter;
    std::int32_t yPixelsPerMeter;
    std::uint32_t coloursUsed;
    std::uint32_t coloursImportant;
};
#pragma pack(pop)
static_assert(sizeof(tagBITMAPINFOHEADER) == 40);

// Compression values of a bitmap block that CreateBufferFromBitmap understands besides 0.
enum : std::uint32_t
{
    BitmapCompressionPlain = 1024,
    // 16-bit pixels in 5-6-5 form.
    BitmapCompression565 = 1025,
    // 32-bit pixels whose bytes are (ignored, blue, green, red).
    BitmapCompressionXBGR = 1026
};

// How CreateBufferFromBitmap turns colours into values.
enum RgbColorMode_t : int
{
    // Unsigned 16-bit image of red + green + blue.
    RgbColorMode_Sum = 0,
    // Unsigned 16-bit image of (587 green + 299 red + 114 blue) / 4.
    RgbColorMode_Luminance = 1,
    // RGB frame of the colours.
    RgbColorMode_RGB = 2,
    // Unsigned 16-bit image of the colour-table index (4 and 8 bits), else as RgbColorMode_Sum.
    RgbColorMode_Index = 3
};

// Reads a bitmap file from its start into one block allocated with malloc, which the caller
// releases with free; null when memory runs out. Files that are no bitmap, or that end
// before what their headers announce, raise RTE::Exception.
tagBITMAPINFOHEADER* ReadBMPtoMem(FILE* file);
// A new buffer, owned by the caller, with one frame of the bitmap: an RGB frame in
// RgbColorMode_RGB, else an unsigned 16-bit image (other mode values act as RgbColorMode_Sum).
// Raises for unsupported compressions and for colour indices beyond the colour table.
BufferApi::I_Buffer* CreateBufferFromBitmap(const tagBITMAPINFOHEADER* bitmap, RgbColorMode_t mode);
// Width, height (both absolute) and row stride of a block; returns the size of its pixel data.
std::uint32_t GetBitmapSize(const tagBITMAPINFOHEADER* bitmap, std::uint32_t& width, std::uint32_t& height,
                            std::uint32_t& stride);

// Checks that every frame of the buffer is an image or RGB frame and gives the sizes of
// frame 0, the frame count, the row count (size Y x size Z x frames) and whether the last
// frame is an RGB frame. Messages begin with typeName.
void CheckExport(const std::string& typeName, const BufferApi::I_Buffer* buffer, std::uint32_t& sizeX,
                 std::uint32_t& sizeY, std::uint32_t& sizeZ, std::uint32_t& frameCount, std::uint32_t& rowCount,
                 bool& rgb);
// The right shift that brings 16-bit pixel values toward 8 bits: request - 1 for a request
// other than 0, else the smallest shift that brings the largest "PIXEL" value to 256 or less.
int GetBitshift(const BufferApi::I_Buffer* buffer, int request);

} // namespace B2FIOHelpers
