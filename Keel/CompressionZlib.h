#pragma once

#include "Keel/I_Compression.h"

namespace RTE {

// Blocks as zlib streams at the default level.
class C_Zlib : public I_Compression
{
public:
    static constexpr const char* Name = "Zlib";
    static constexpr const char* Description = "Zlib memory compression";

    // Codes -1 to -6 are zlib's own results.
    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        BlockTooLarge = 2,
    };

    std::string GetPluginType() const override { return Name; }
    std::string GetPluginDescription() const override { return Description; }

    std::size_t GetMaxCompressedSize(std::size_t n) const override;
    void SetParameters(const PluginParameters&) override {}
    PluginParameters GetParameters() const override { return {}; }
    int Compress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    int Decompress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    std::string GetErrorText(int code) const override;
};

} // namespace RTE
