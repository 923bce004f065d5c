#pragma once

// The eight bytes in front of a packed block that the codec decoder target reads, which pick the
// codec and its settings:
//   byte 0  codec (Uncompressed, Zlib, LZ4, DEZ, 12bit, FixedBitsOfWord)
//   byte 1  bit 0: 12 (else 8) fixed bits, bit 1: wrapping, bits 2-5: fixed start, bit 6: 16 bits
//   2-3     columns, 4-5 rows (signed 16-bit, little-endian), 6-7 the output's capacity in bytes
#include "Keel/Compression12bit.h"
#include "Keel/CompressionDEZ.h"
#include "Keel/CompressionFixedBitsOfWord.h"
#include "Keel/CompressionLZ4.h"
#include "Keel/CompressionUncompressed.h"
#include "Keel/CompressionZlib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr std::size_t codecSettingsSize = 8;

inline bool IsFixedBitsCodec(const std::uint8_t* settings)
{
    return settings[0] % 6 == 5;
}

inline int CodecColumns(const std::uint8_t* settings)
{
    return std::int16_t(settings[2] | settings[3] << 8);
}

inline std::size_t CodecCapacity(const std::uint8_t* settings)
{
    return std::size_t(settings[6] | settings[7] << 8);
}

inline std::unique_ptr<RTE::I_Compression> MakeCodec(const std::uint8_t* settings)
{
    const int columns = CodecColumns(settings);
    const int rows = std::int16_t(settings[4] | settings[5] << 8);
    switch (settings[0] % 6) {
    case 0:
        return std::make_unique<RTE::C_Uncompressed>();
    case 1:
        return std::make_unique<RTE::C_Zlib>();
    case 2:
        return std::make_unique<RTE::C_LZ4>();
    case 3: {
        auto codec = std::make_unique<RTE::C_DEZ>();
        codec->SetParameters({{"Columns", columns}, {"Rows", rows}});
        return codec;
    }
    case 4:
        return std::make_unique<RTE::C_12bit>();
    default: {
        auto codec = std::make_unique<RTE::C_FixedBitsOfWord>();
        const int bits = settings[1] & 64 ? 16 : settings[1] & 1 ? 12 : 8;
        codec->SetParameters({{"FixedBits", bits},
                              {"FixedWrapping", bool(settings[1] & 2)},
                              {"FixedStart", (settings[1] >> 2) & 15},
                              {"Columns", columns},
                              {"Rows", rows}});
        return codec;
    }
    }
}
