// libFuzzer target: every input is read as a bitmap file and, when it is one, turned into
// a buffer in each colour mode.
#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/B2FIOHelpers.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct FreeBlock
{
    void operator()(void* block) const { std::free(block); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    std::unique_ptr<B2FIOHelpers::tagBITMAPINFOHEADER, FreeBlock> block;
    try {
        block.reset(B2FIOHelpers::ReadBMPtoMem(file));
    } catch (const RTE::Exception&) {
    }
    std::fclose(file);
    if (!block)
        return 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    B2FIOHelpers::GetBitmapSize(block.get(), width, height, stride);
    for (int mode = 0; mode < 4; ++mode) {
        try {
            std::unique_ptr<BufferApi::I_Buffer> buffer(
                B2FIOHelpers::CreateBufferFromBitmap(block.get(), B2FIOHelpers::RgbColorMode_t(mode)));
        } catch (const RTE::Exception&) {
        }
    }
    return 0;
}
