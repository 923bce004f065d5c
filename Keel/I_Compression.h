#pragma once

#include "Keel/I_Plugin.h"
#include "Keel/PluginParameters.h"

#include <cstddef>
#include <string>

namespace RTE {

// A block codec. Failures come back as result codes (0 is success) with a text from GetErrorText;
// codecs never throw. On entry of Compress and Decompress *size holds the destination's capacity,
// on success the number of bytes written.
class I_Compression : public I_Plugin
{
public:
    static constexpr const char* Category = "Morvane.Compression";

    std::string GetPluginName() const final { return Category; }

    // Bytes that Compress may write for n source bytes; 0 for a nonzero n that the codec cannot take.
    virtual std::size_t GetMaxCompressedSize(std::size_t n) const = 0;
    virtual void SetParameters(const PluginParameters& parameters) = 0;
    virtual PluginParameters GetParameters() const = 0;
    virtual int Compress(const void* src, std::size_t n, void* dst, std::size_t* size) = 0;
    virtual int Decompress(const void* src, std::size_t n, void* dst, std::size_t* size) = 0;
    virtual std::string GetErrorText(int code) const = 0;
};

} // namespace RTE
