// libFuzzer target: every input is read as an older IMG, DEZ and VEC file, through the plug-in's
// header information and its import, which reads a file that is not of the older kind again as
// IM7/VC7. A ".vec" name lets the import look for vector formats in an image header. Every byte
// of every plane read is looked at, so that memory checkers see planes a read left unset.
#include "look_at_planes.h"

#include "Keel/Exception.h"
#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/I_Buffer.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

void ReadOnce(const std::uint8_t* data, std::size_t size, BufferApi::C_OldNoRixFormats& plugin, const QString& name,
              bool whole)
{
    FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return;
    try {
        std::unique_ptr<BufferApi::I_Buffer> buffer;
        if (whole) {
            BufferApi::FileParameters parameters{{"FileName", name}};
            buffer.reset(plugin.Import(file, parameters));
        } else {
            unsigned x = 0, y = 0, z = 0, frames = 0;
            buffer.reset(plugin.ImportInformation(file, name, x, y, z, frames, true));
        }
        if (buffer)
            LookAtPlanes(*buffer);
    } catch (const RTE::Exception&) {
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BufferApi::C_IMG image;
    BufferApi::C_VEC vector;
    ReadOnce(data, size, image, QStringLiteral("/data/a.img"), true);
    ReadOnce(data, size, vector, QStringLiteral("/data/a.vec"), true);
    ReadOnce(data, size, vector, QStringLiteral("/data/a.vec"), false);
    return 0;
}
