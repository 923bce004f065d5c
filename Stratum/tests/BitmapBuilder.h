#pragma once

// Assembles Windows bitmap files byte by byte from the format's layout (14-byte file
// header, information header, colour table, rows padded to 4 bytes), without the library's
// header struct, so that fixtures and reader cannot share one mistake.

#include "IM7FileBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

using im7test::Bytes;

struct Bitmap
{
    std::uint16_t bits = 24;
    std::int32_t width = 1;
    std::int32_t height = 1;
    // 40, 108 or 124 for a valid file.
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // Written at offsets 40, 44 and 48 of headers of 108 and more bytes.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // Entries blue, green, red, reserved.
    std::vector<std::array<std::uint8_t, 4>> palette;
    // Rows as stored (the first is the bottom row for positive heights), without padding.
    std::vector<Bytes> rows;
    // Bytes between the colour table and the pixel data.
    unsigned gap = 0;
};

// Bytes of one stored row: every depth is padded to whole 32-bit words.
inline std::size_t RowBytes(std::uint16_t bits, std::int32_t width)
{
    const std::uint64_t w = width < 0 ? std::uint64_t(-std::int64_t(width)) : std::uint64_t(width);
    return std::size_t((w * bits + 31) / 32 * 4);
}

inline Bytes BuildBitmap(const Bitmap& b)
{
    Bytes info;
    info.U32(b.headerSize).I32(b.width).I32(b.height).U8(1).U8(0).U8(b.bits & 0xFF).U8(b.bits >> 8);
    info.U32(b.compression).U32(0).I32(2835).I32(2835).U32(b.coloursUsed).U32(0);
    if (b.headerSize >= 52)
        info.U32(b.redMask).U32(b.greenMask).U32(b.blueMask);
    if (b.headerSize > info.size())
        info.Zeros(b.headerSize - info.size());
    Bytes table;
    for (const auto& entry : b.palette)
        table.U8(entry[0]).U8(entry[1]).U8(entry[2]).U8(entry[3]);
    Bytes pixels;
    for (const Bytes& row : b.rows) {
        pixels.Append(row);
        if (row.size() < RowBytes(b.bits, b.width))
            pixels.Zeros(RowBytes(b.bits, b.width) - row.size());
    }
    const std::uint32_t dataOffset = std::uint32_t(14 + info.size() + table.size() + b.gap);
    Bytes file;
    file.U8(0x42).U8(0x4D).U32(std::uint32_t(dataOffset + pixels.size())).U32(0).U32(dataOffset);
    file.Append(info).Append(table).Zeros(b.gap).Append(pixels);
    return file;
}

// Seed files of the bitmap reader: every depth from 1 to 32 bits, 5-5-5 and 5-6-5 pixels,
// all three header sizes and both row orders.
inline std::vector<std::pair<std::string, Bytes>> SeedBitmaps()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    const std::int32_t width = 5;
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        for (std::uint32_t headerSize : {40u, 108u, 124u}) {
            for (std::int32_t height : {3, -3}) {
                Bitmap b;
                b.bits = bits;
                b.width = width;
                b.height = height;
                b.headerSize = headerSize;
                if (bits <= 8) {
                    const unsigned entries = bits == 8 ? 20u : 1u << bits;
                    b.coloursUsed = bits == 8 ? entries : 0;
                    for (unsigned i = 0; i < entries; ++i)
                        b.palette.push_back({std::uint8_t(i * 13), std::uint8_t(i * 7), std::uint8_t(255 - i), 0});
                }
                if (bits == 16 && headerSize > 40) {
                    b.compression = 3;
                    b.redMask = 0xF800;
                    b.greenMask = 0x07E0;
                    b.blueMask = 0x001F;
                }
                if (bits == 32 && headerSize > 40) {
                    b.compression = 3;
                    b.redMask = 0xFF000000;
                    b.greenMask = 0x00FF0000;
                    b.blueMask = 0x0000FF00;
                }
                for (int y = 0; y < 3; ++y) {
                    Bytes row;
                    for (std::size_t i = 0; i < RowBytes(bits, width); ++i)
                        row.U8(unsigned(y * 31 + i * 17) % (bits == 8 ? 20u : 256u));
                    b.rows.push_back(row);
                }
                seeds.emplace_back(std::to_string(bits) + "bit-" + std::to_string(headerSize) +
                                       (height < 0 ? "-topdown" : "") + ".bmp",
                                   BuildBitmap(b));
            }
        }
    }
    return seeds;
}

} // namespace bmptest
