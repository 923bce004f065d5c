#pragma once

// Byte fixtures of camera files, assembled by hand from the layout tables: Cine movie files
// (44-byte file header, 40-byte bitmap header, the setup block with its mark and the fields at
// their positions behind it, tagged blocks, the offsets table, stored images), MRAW side files
// and raw frames, and the hypersampling time-stamp files. Independent of the readers' records;
// the seed writers of the fuzz corpora and the benchmark use them too.

#include "SideStreamFixtures.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace CameraFixtures {

using SideStreamFixtures::Bytes;

// ---- Cine

struct CineShape
{
    std::int32_t firstImage = 0;
    std::int32_t width = 2;
    std::int32_t height = 3;
    std::uint16_t bitCount = 16;
    std::uint32_t compression = 0;
    std::uint32_t bitmapImageSize = 0;
    std::uint32_t realBitsPerPixel = 16;
    std::int32_t blackLevel = 0;
    std::int32_t whiteLevel = 65535;
    // Bytes between the setup offset and the "ST" mark.
    std::uint32_t markGap = 0;
    // Complete tagged blocks, head included.
    std::vector<QByteArray> blocks;
    // The pixel bytes of each stored image, and the stored image size (the byte count when 0).
    std::vector<QByteArray> images;
    std::uint32_t storedImageSize = 0;
    std::uint32_t annotationSize = 8;
    QByteArray annotation;
};

inline constexpr int CineSetupOffset = 84;
inline constexpr int CineSetupFieldBytes = 6974;

inline QByteArray CineTaggedBlock(std::uint16_t type, const QByteArray& content)
{
    return Bytes().u32(std::uint32_t(8 + content.size())).u16(type).u16(0).raw(content);
}

// Entries of (fraction, seconds).
inline QByteArray CineTimeStampBlock(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& stamps)
{
    Bytes content;
    for (const auto& [fraction, seconds] : stamps)
        content.u32(fraction).u32(seconds);
    return CineTaggedBlock(1002, content);
}

inline QByteArray CineExposureBlock(const std::vector<std::uint32_t>& exposures)
{
    Bytes content;
    for (const std::uint32_t exposure : exposures)
        content.u32(exposure);
    return CineTaggedBlock(1003, content);
}

// The fields behind the mark: the setup length at 0, the image width and height at 595 and 597,
// the auto-exposure rectangle at 694, bits per pixel at 754, the description at 1454, black and
// white at 5590 and 5594, the two trailing values at 6966; zeros elsewhere.
inline QByteArray CineSetupFields(const CineShape& shape)
{
    QByteArray fields(CineSetupFieldBytes, '\0');
    const auto put = [&](int at, const QByteArray& bytes) { fields.replace(at, bytes.size(), bytes); };
    put(0, Bytes().u16(std::uint16_t(shape.markGap + 2 + CineSetupFieldBytes)));
    put(595, Bytes().u16(std::uint16_t(shape.width)).u16(std::uint16_t(shape.height)));
    put(694, Bytes().i32(3).i32(65541).i32(-2).i32(0x7FFFFFFF));
    put(754, Bytes().u32(shape.realBitsPerPixel));
    put(1454, QByteArray("recorded by hand"));
    put(5590, Bytes().i32(shape.blackLevel).i32(shape.whiteLevel));
    put(6966, Bytes().u32(0xA1B2C3D4).u32(7));
    return fields;
}

inline QByteArray CineFile(const CineShape& shape)
{
    QByteArray setup = QByteArray(int(shape.markGap), '\0') + "ST" + CineSetupFields(shape);
    QByteArray blocks;
    for (const QByteArray& block : shape.blocks)
        blocks += block;
    const std::uint32_t offsetsAt = std::uint32_t(CineSetupOffset + setup.size() + blocks.size());
    std::uint64_t imageAt = offsetsAt + 8 * shape.images.size();
    Bytes offsets;
    QByteArray images;
    for (const QByteArray& pixels : shape.images) {
        offsets.u64(imageAt);
        Bytes stored;
        stored.u32(shape.annotationSize).raw(shape.annotation);
        stored.u32(shape.storedImageSize ? shape.storedImageSize : std::uint32_t(pixels.size())).raw(pixels);
        images += QByteArray(stored);
        imageAt += std::uint64_t(stored.size());
    }
    Bytes file;
    file.raw("CI").u16(44).u16(0).u16(1).i32(shape.firstImage).u32(std::uint32_t(shape.images.size()));
    file.i32(shape.firstImage).u32(std::uint32_t(shape.images.size())).u32(44).u32(CineSetupOffset).u32(offsetsAt);
    file.u32(0).u32(0);
    file.u32(40).i32(shape.width).i32(shape.height).u16(1).u16(shape.bitCount).u32(shape.compression);
    file.u32(shape.bitmapImageSize).i32(0).i32(0).u32(0).u32(0);
    file.raw(setup).raw(blocks).raw(offsets).raw(images);
    return file;
}

inline QByteArray Words(const std::vector<std::uint16_t>& values)
{
    Bytes bytes;
    for (const std::uint16_t value : values)
        bytes.u16(value);
    return bytes;
}

inline QByteArray Octets(const std::vector<std::uint16_t>& values)
{
    QByteArray bytes;
    for (const std::uint16_t value : values)
        bytes += char(value & 0xFF);
    return bytes;
}

// Two 12-bit values per 3 bytes, the first in the high 12 bits; a lone last value in 2 bytes.
inline QByteArray Packed12(const std::vector<std::uint16_t>& values)
{
    QByteArray bytes;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const unsigned a = values[i] & 0xFFF;
        const unsigned b = i + 1 < values.size() ? values[i + 1] & 0xFFF : 0;
        bytes += char(a >> 4);
        bytes += char((a & 0xF) << 4 | b >> 8);
        if (i + 1 < values.size())
            bytes += char(b & 0xFF);
    }
    return bytes;
}

// ---- MRAW

struct MRawShape
{
    std::uint32_t framesPerImage = 1;
    std::uint32_t bitsPerPixel = 16;
    std::uint32_t width = 4;
    std::uint32_t height = 2;
    std::uint32_t imageCount = 1;
    std::uint32_t startImage = 0;
    QByteArray rawDataPath = ".";
};

inline QByteArray MRawSideFile(const MRawShape& shape)
{
    return SideStreamFixtures::TextElementsFile(
        "MrawMetaData", {{"Version", "1"},
                         {"FramesPerImage", QByteArray::number(shape.framesPerImage)},
                         {"BitsPerPixel", QByteArray::number(shape.bitsPerPixel)},
                         {"ImageWidth", QByteArray::number(shape.width)},
                         {"ImageHeight", QByteArray::number(shape.height)},
                         {"ImageCount", QByteArray::number(shape.imageCount)},
                         {"StartImage", QByteArray::number(shape.startImage)},
                         {"RawDataPath", shape.rawDataPath}});
}

// ---- Hypersampling time stamps

struct TimeStampsShape
{
    std::int32_t version = 2;
    double leadingValue = 0.25;
    double startMicroseconds = 12.5;
    double frequency = 100000;
    double clockFrequency = 5000000;
    QByteArray unit = "ps";
    std::uint32_t degreesPerCycle = 720;
    std::vector<std::int64_t> exposures;
    std::vector<std::int64_t> cdms;
    // Bytes between the header and the exposure list.
    int gap = 0;
};

// The 324-byte header (offsets 0 to 68 as the table lists them, zeros to 324), then the lists.
inline QByteArray TimeStampsFile(const TimeStampsShape& shape)
{
    const std::uint64_t exposuresAt = 324 + std::uint64_t(shape.gap);
    Bytes bytes;
    bytes.i32(shape.version).f64(shape.leadingValue).f64(shape.startMicroseconds).f64(shape.frequency);
    bytes.f64(shape.clockFrequency).raw(shape.unit.leftJustified(8, '\0', true));
    bytes.u64(exposuresAt).i32(std::int32_t(shape.exposures.size()));
    bytes.u64(exposuresAt + 8 * shape.exposures.size()).i32(std::int32_t(shape.cdms.size()));
    bytes.u32(shape.degreesPerCycle).zeros(252).zeros(shape.gap);
    for (const std::int64_t exposure : shape.exposures)
        bytes.i64(exposure);
    for (const std::int64_t cdm : shape.cdms)
        bytes.i64(cdm);
    return bytes;
}

// The old file: a 40-byte archive header with "serialization" at 8, the leading value, the start
// ticks, then each list as an s64 count and u32 ticks.
inline QByteArray OldTimeStampsFile(double leadingValue, std::int32_t startTicks,
                                    const std::vector<std::uint32_t>& exposures, const std::vector<std::uint32_t>& cdms)
{
    Bytes bytes;
    bytes.u32(22).u32(0).raw("serialization").zeros(40 - 21).f64(leadingValue).i32(startTicks);
    bytes.i64(std::int64_t(exposures.size()));
    for (const std::uint32_t ticks : exposures)
        bytes.u32(ticks);
    bytes.i64(std::int64_t(cdms.size()));
    for (const std::uint32_t ticks : cdms)
        bytes.u32(ticks);
    return bytes;
}

} // namespace CameraFixtures
