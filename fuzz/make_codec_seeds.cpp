// Writes a packed block of each codec as seed files of the codec decoder target, with the
// target's eight bytes of settings in front: codec_seeds <folder>.
#include "codec_settings.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One seed file: its name and the settings that go in front of the packed block. Columns and rows
// are 16-bit because each fills two of the eight settings bytes.
struct Seed
{
    const char* name;
    std::uint8_t codec;
    std::uint8_t options;
    std::uint16_t columns;
    std::uint16_t rows;
};

} // namespace

// The folder must exist already: the output streams create files but no folders.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: codec_seeds <folder>\n");
        return 2;
    }
    // In the options the shift binds before the or: 1 | 4 << 2 is 1 | 16 = 17, and 2 | 8 << 2 is
    // 34. Most seeds describe the 96 words as 16 columns by 6 rows; a few give other shapes for
    // the same words.
    const Seed seeds[] = {
        {"uncompressed", 0, 0, 16, 6},     {"zlib", 1, 0, 16, 6},         {"lz4", 2, 0, 16, 6},
        {"dez", 3, 0, 16, 6},              {"dez-one-row", 3, 0, 96, 0},  {"12bit", 4, 0, 16, 6},
        {"fixed8", 5, 0, 16, 6},           {"fixed12-start4", 5, 1 | 4 << 2, 16, 6},
        {"fixed8-wrapping", 5, 2 | 8 << 2, 16, 6}, {"fixed16", 5, 64, 16, 6}, {"fixed8-no-columns", 5, 0, 0, 1},
    };
    // Flat areas, slopes and noise, so that every code of the delta coder turns up.
    std::vector<std::uint8_t> words;
    // 32 words of 100, then a slope from 196 to 289 in steps of 3, then noise. The product wraps
    // at 32 bits and the shift leaves its top 12, so no word exceeds 4095.
    for (unsigned i = 0; i < 96; ++i) {
        const unsigned value = i < 32 ? 100 : i < 64 ? 100 + 3 * i : (i * 2654435761u) >> 20;
        words.push_back(std::uint8_t(value));
        words.push_back(std::uint8_t(value >> 8));
    }
    for (const Seed& seed : seeds) {
        // The unpacked size, 96 words of two bytes = 192. It has to fit the two bytes that the
        // settings have for it, so the words may not grow past 65535 bytes.
        const std::uint16_t capacity = std::uint16_t(words.size());
        const std::uint8_t settings[codecSettingsSize] = {seed.codec,
                                                          seed.options,
                                                          std::uint8_t(seed.columns),
                                                          std::uint8_t(seed.columns >> 8),
                                                          std::uint8_t(seed.rows),
                                                          std::uint8_t(seed.rows >> 8),
                                                          std::uint8_t(capacity),
                                                          std::uint8_t(capacity >> 8)};
        // Built from the very bytes that are written in front of the block, so the block and its
        // settings cannot disagree.
        const std::unique_ptr<RTE::I_Compression> codec = MakeCodec(settings);
        std::vector<std::uint8_t> packed(codec->GetMaxCompressedSize(words.size()));
        // Goes in as the room in the buffer and comes back as the length of the packed block; only
        // that many bytes are written, not the whole buffer.
        std::size_t size = packed.size();
        if (const int result = codec->Compress(words.data(), words.size(), packed.data(), &size)) {
            std::fprintf(stderr, "%s: %s\n", seed.name, codec->GetErrorText(result).c_str());
            return 1;
        }
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(settings), sizeof settings);
        out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    }
    return 0;
}
