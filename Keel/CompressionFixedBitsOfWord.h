/*
 * Declares the codec and its settings, which start as one row of 8-bit values taken from bit 0 and
 * clamped. The settings decide the packed layout and are not stored in the block, so the unpacking
 * side needs the same width and geometry.
 */
#pragma once

#include "Keel/I_Compression.h"

#include <cstdint>

namespace RTE {

// Keeps an 8- or 12-bit field of every word, row by row, clamping or wrapping values that do not fit.
class C_FixedBitsOfWord : public I_Compression
{
public:
    static constexpr const char* Name = "FixedBitsOfWord";
    static constexpr const char* Description = "Word to 8 or 12 bit compression";

    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        SourceTooShort = 2,
        DestinationTooSmall = 3,
    };

    std::string GetPluginType() const override { return Name; }
    std::string GetPluginDescription() const override { return Description; }

    std::size_t GetMaxCompressedSize(std::size_t n) const override;
    void SetParameters(const PluginParameters& parameters) override;
    PluginParameters GetParameters() const override;
    int Compress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    int Decompress(const void* src, std::size_t n, void* dst, std::size_t* size) override;
    std::string GetErrorText(int code) const override;

private:
    int m_fixedBits = 8;
    // Number of low bits dropped from each word when packing at 8 or 12 bits.
    int m_fixedStart = 0;
    bool m_fixedWrapping = false;
    int m_columns = 0;
    int m_rows = 1;
};

} // namespace RTE
