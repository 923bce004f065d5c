#pragma once

#include "Keel/I_Compression.h"

#include <cstddef>

namespace RTE {

// Blocks as zlib streams at the default level. Large blocks are packed in slices on several
// threads and joined into one stream; its bytes depend only on the block, not on the threads.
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

    // Blocks of more than this many bytes are packed in slices of this size.
    static constexpr std::size_t SliceBytes = std::size_t(512) << 10;

    // Threads that pack the slices of a large block; 0 (the default) takes one per
    // processor, at most 8.
    void SetThreadCount(unsigned int count) { m_threadCount = count; }

private:
    unsigned int m_threadCount = 0;
};

} // namespace RTE
