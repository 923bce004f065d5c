/*
 * Declares a codec without settings: SetParameters ignores its map and GetParameters returns an
 * empty one. Its result codes share one int with those of the LZ4 library, so a new failure code
 * needs a positive value to stay apart from LZ4's negative ones.
 */
#pragma once

#include "Keel/I_Compression.h"

namespace RTE {

// Blocks in the LZ4 block format.
class C_LZ4 : public I_Compression
{
public:
    static constexpr const char* Name = "LZ4";
    static constexpr const char* Description = "LZ4 memory compression";

    // Negative codes other than these are LZ4's own decompression results.
    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        DestinationTooSmall = 2,
        BlockTooLarge = 3,
        EmptyBuffer = -1,
    };

    std::string GetPluginType() const override { return Name; }
    std::string GetPluginDescription() const override { return Description; }

    // Returns 0 for blocks too large for LZ4.
    std::size_t GetMaxCompressedSize(std::size_t n) const override;
    void SetParameters(const PluginParameters&) override {}
    PluginParameters GetParameters() const override { return {}; }
    int Compress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    int Decompress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    std::string GetErrorText(int code) const override;
};

} // namespace RTE
