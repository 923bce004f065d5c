// libFuzzer target: every input is read as an IM7/VC7 file, whole and as header information.
// Every byte of every plane read is looked at, so that memory checkers see planes that a
// read left unset.
#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/DataType.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

volatile unsigned sink;

void LookAtPlanes(const BufferApi::I_Buffer& buffer)
{
    unsigned sum = 0;
    for (unsigned f = 0; f < buffer.GetNumberOfFrames(); ++f) {
        const BufferApi::I_Frame& frame = *buffer.GetFrame(f);
        for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c)
            for (unsigned z = 0; z < frame.GetSizeZ(); ++z) {
                BufferApi::I_PlaneBase* plane = frame.GetPlane(int(c), z);
                const auto* bytes = plane ? static_cast<const std::uint8_t*>(plane->GetData()) : nullptr;
                if (!bytes)
                    continue;
                const std::size_t count = std::size_t(plane->GetWidth()) * plane->GetHeight()
                                        * BufferApi::GetDataTypeSize(plane->GetDataType());
                for (std::size_t i = 0; i < count; ++i)
                    sum = sum * 31 + bytes[i];
            }
    }
    if (sum % 2)
        sink = sink + 1;
}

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
