// libFuzzer target: every input is read as an IM7 file, and the buffer is read as a profile
// list, directly and through an image buffer, and as an XY plot list.
#include "im7_from_memory.h"

#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ProfileDataFromBuffer.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void ReadProfiles(const BufferApi::I_Buffer& buffer)
{
    const bool profiles = DataObjects::IsProfileDataBuffer(buffer);
    try {
        const DataObjects::ProfileDataList list = DataObjects::ProfileDataFromBuffer(buffer);
        if (!profiles)
            __builtin_trap();
        for (const DataObjects::ProfileData& profile : list)
            (void)profile.GetData();
    } catch (const RTE::Exception&) {
    }
    try {
        const std::unique_ptr<const DataObjects::ImageBufferVariant> images = DataObjects::GetImageBuffer(buffer);
        const auto list = DataObjects::ProfileDataFromImageBuffer(*images);
        if (list.has_value() != DataObjects::IsProfileDataBuffer(*images))
            __builtin_trap();
    } catch (const RTE::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer = ReadIM7FromMemory(data, size);
    if (!buffer)
        return 0;
    ReadProfiles(*buffer);
    try {
        for (const DataObjects::XYPlot& plot : DataObjects::XYPlotListFromBuffer(*buffer))
            (void)DataObjects::isXYPlotEquidistant(plot);
    } catch (const RTE::Exception&) {
    }
    return 0;
}
