// libFuzzer target: every input is read as an IM7/VC7 file, whole and as header information,
// from a stream on memory and from a file, which the reader reads at positions of its
// descriptor. Every byte of every plane read is looked at, so that memory checkers see planes
// that a read left unset.
#include "look_at_planes.h"

#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file in memory with a descriptor of its own, positioned at its start.
FILE* FileOf(const std::uint8_t* data, std::size_t size)
{
    const int descriptor = ::memfd_create("im7", MFD_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    FILE* file = ::fdopen(descriptor, "w+b");
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void ReadOnce(const std::uint8_t* data, std::size_t size, bool whole, bool onDescriptor)
{
    FILE* file = onDescriptor ? FileOf(data, size) : ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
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
    for (const bool onDescriptor : {false, true}) {
        ReadOnce(data, size, true, onDescriptor);
        ReadOnce(data, size, false, onDescriptor);
    }
    return 0;
}
