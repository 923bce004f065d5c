// libFuzzer target: every input is read as an IM7/VC7 file, whole and as header information.
// Every byte of every plane read is looked at, so that memory checkers see planes that a
// read left unset.
#include "look_at_planes.h"

#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

void ReadOnce(const std::uint8_t* data, std::size_t size, bool whole)
{
    FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return;
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    try {
        if (whole) {
            BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), file, {});
            LookAtPlanes(*buffer);
        } else {
            BufferApi::C_BufferIM7Reader::ReadHeaderInformation(buffer.get(), file, true);
        }
    } catch (const RTE::Exception&) {
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadOnce(data, size, true);
    ReadOnce(data, size, false);
    return 0;
}
