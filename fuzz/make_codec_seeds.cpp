// Writes a packed block of each codec as seed files of the codec decoder target, with the
// target's eight bytes of settings in front: codec_seeds <folder>.
#include "Keel/Compression12bit.h"
#include "Keel/CompressionDEZ.h"
#include "Keel/CompressionFixedBitsOfWord.h"
#include "Keel/CompressionLZ4.h"
#include "Keel/CompressionUncompressed.h"
#include "Keel/CompressionZlib.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Seed
{
    const char* name;
    std::uint8_t codec;
    std::uint8_t options;
    std::uint16_t columns;
    std::uint16_t rows;
};

std::unique_ptr<RTE::I_Compression> MakeCodec(const Seed& seed)
{
    switch (seed.codec) {
    case 0:
        return std::make_unique<RTE::C_Uncompressed>();
    case 1:
        return std::make_unique<RTE::C_Zlib>();
    case 2:
        return std::make_unique<RTE::C_LZ4>();
    case 3: {
        auto codec = std::make_unique<RTE::C_DEZ>();
        codec->SetParameters({{"Columns", int(seed.columns)}, {"Rows", int(seed.rows)}});
        return codec;
    }
    case 4:
        return std::make_unique<RTE::C_12bit>();
    default: {
        auto codec = std::make_unique<RTE::C_FixedBitsOfWord>();
        codec->SetParameters({{"FixedBits", seed.options & 64 ? 16 : seed.options & 1 ? 12 : 8},
                              {"FixedWrapping", bool(seed.options & 2)},
                              {"FixedStart", (seed.options >> 2) & 15},
                              {"Columns", int(seed.columns)},
                              {"Rows", int(seed.rows)}});
        return codec;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: codec_seeds <folder>\n");
        return 2;
    }
    const Seed seeds[] = {
        {"uncompressed", 0, 0, 16, 6},     {"zlib", 1, 0, 16, 6},         {"lz4", 2, 0, 16, 6},
        {"dez", 3, 0, 16, 6},              {"dez-one-row", 3, 0, 96, 0},  {"12bit", 4, 0, 16, 6},
        {"fixed8", 5, 0, 16, 6},           {"fixed12-start4", 5, 1 | 4 << 2, 16, 6},
        {"fixed8-wrapping", 5, 2 | 8 << 2, 16, 6}, {"fixed16", 5, 64, 16, 6}, {"fixed8-no-columns", 5, 0, 0, 1},
    };
    // Flat areas, slopes and noise, so that every code of the delta coder turns up.
    std::vector<std::uint8_t> words;
    for (unsigned i = 0; i < 96; ++i) {
        const unsigned value = i < 32 ? 100 : i < 64 ? 100 + 3 * i : (i * 2654435761u) >> 20;
        words.push_back(std::uint8_t(value));
        words.push_back(std::uint8_t(value >> 8));
    }
    for (const Seed& seed : seeds) {
        const std::unique_ptr<RTE::I_Compression> codec = MakeCodec(seed);
        std::vector<std::uint8_t> packed(codec->GetMaxCompressedSize(words.size()));
        std::size_t size = packed.size();
        if (const int result = codec->Compress(words.data(), words.size(), packed.data(), &size)) {
            std::fprintf(stderr, "%s: %s\n", seed.name, codec->GetErrorText(result).c_str());
            return 1;
        }
        const std::uint16_t capacity = std::uint16_t(words.size());
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        const std::uint8_t settings[8] = {seed.codec,
                                          seed.options,
                                          std::uint8_t(seed.columns),
                                          std::uint8_t(seed.columns >> 8),
                                          std::uint8_t(seed.rows),
                                          std::uint8_t(seed.rows >> 8),
                                          std::uint8_t(capacity),
                                          std::uint8_t(capacity >> 8)};
        out.write(reinterpret_cast<const char*>(settings), sizeof settings);
        out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    }
    return 0;
}
