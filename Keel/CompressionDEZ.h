#pragma once

#include "Keel/I_Compression.h"

#include <cstdint>

namespace RTE {

// Lossless delta coding of 16-bit words, row by row, with nibble runs for flat areas and word runs
// for noisy ones. A packed block has no length: Decompress reports the bytes it used as "Size".
class C_DEZ : public I_Compression
{
public:
    static constexpr const char* Name = "DEZ";
    static constexpr const char* Description = "DEZ memory compression";

    enum Result : int
    {
        Success = 0,
        NoDestination = 1,
        ColumnsMissing = 2,
        GeometryMissing = 3,
        SourceTooShort = 4,
        DestinationTooSmall = 5,
        InvalidCode = 6,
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
    int m_rows = 0;
    int m_columns = 0;
    bool m_parallel = false;
    bool m_parallelAuto = false;
    unsigned long long m_packedSize = 0;
};

} // namespace RTE
