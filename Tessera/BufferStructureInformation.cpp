/*
 * Takes size, data type and mask flag from frame 0 and finds its kind by dynamic casts; later
 * frames that differ go unnoticed.
 */
#include "Tessera/BufferStructureInformation.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector3C.h"

namespace DataObjects {

BufferStructureInformation GetBufferStructureInformationForBuffer(const BufferApi::I_Buffer& buffer)
{
    BufferStructureInformation info;
    info.frameCount = buffer.GetNumberOfFrames();
    // If frame 0 is null the count is still returned, so a count above 0 does not prove that the
    // sizes were filled.
    const BufferApi::I_Frame* frame = info.frameCount > 0 ? buffer.GetFrame(0) : nullptr;
    if (!frame)
        return info;
    info.sizeX = frame->GetSizeX();
    info.sizeY = frame->GetSizeY();
    info.sizeZ = frame->GetSizeZ();
    info.dataType = frame->GetDataType();
    info.hasMask = frame->HasMask();
    // Images are tested for only when this cast fails, so isVector and isImage are never both set;
    // a frame of neither kind leaves both false.
    if (const auto* vector = dynamic_cast<const BufferApi::I_FrameVector*>(frame)) {
        info.isVector = true;
        info.isVector3C = dynamic_cast<const BufferApi::I_FrameVector3C*>(frame) != nullptr;
        info.gridX = static_cast<std::int32_t>(vector->GetGridX());
        info.gridY = static_cast<std::int32_t>(vector->GetGridY());
        info.gridZ = static_cast<std::int32_t>(vector->GetGridZ());
    } else {
        info.isImage = dynamic_cast<const BufferApi::I_FrameImage*>(frame) != nullptr;
    }
    return info;
}

} // namespace DataObjects
