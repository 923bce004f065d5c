/*
 * Declares the codec that stores a block as it is. It has no settings, so SetParameters ignores
 * its map and GetParameters returns an empty one.
 */
#pragma once

#include "Keel/I_Compression.h"

namespace RTE {

// Copies blocks unchanged.
class C_Uncompressed : public I_Compression
{
public:
    static constexpr const char* Name = "Uncompressed";
    static constexpr const char* Description = "Uncompressed memory compression";

    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        DestinationTooSmall = 2,
    };

    std::string GetPluginType() const override { return Name; }
    std::string GetPluginDescription() const override { return Description; }

    // Exact rather than an upper bound: Compress writes n bytes, and it refuses a destination with
    // less room than that.
    std::size_t GetMaxCompressedSize(std::size_t n) const override { return n; }
    void SetParameters(const PluginParameters&) override {}
    PluginParameters GetParameters() const override { return {}; }
    int Compress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    int Decompress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    std::string GetErrorText(int code) const override;
};

} // namespace RTE
