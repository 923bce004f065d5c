/*
 * Declares a codec without settings of its own: SetParameters ignores its map and GetParameters
 * returns an empty one, so nothing has to be configured before Compress or Decompress.
 */
#pragma once

#include "Keel/I_Compression.h"

namespace RTE {

// Keeps the low 12 bits of every word, two words in three bytes.
class C_12bit : public I_Compression
{
public:
    static constexpr const char* Name = "12bit";
    static constexpr const char* Description = "Word to 12bit memory compression";

    // Failure codes have both signs, so a caller has to compare with Success rather than look for
    // a negative value.
    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        OddSourceSize = 2,
        DestinationTooSmall = 3,
        BadPackedSize = -3,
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
