/*
 * Finds the camera of a frame through a helper built for each query; nothing is cached, so a
 * changed buffer shows at once, and the buffer must outlive the mapping.
 */
#include "Stratum/CameraFrameMapping.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameTimesHelper.h"
#include "Stratum/I_Buffer.h"

namespace BufferApi {

C_CameraFrameMapping::C_CameraFrameMapping(const I_Buffer* buffer) : m_buffer(buffer)
{
    if (!m_buffer)
        RTE_THROW(RTE::Exception, QStringLiteral("Buffer must not be NULL."));
}

int C_CameraFrameMapping::GetCameraOfFrame(std::uint32_t frameIndex) const
{
    return C_FrameTimesHelper(m_buffer, frameIndex).GetCameraOfFrame();
}

// Asks GetCameraOfFrame for each frame, so -1 collects the frames without a camera number.
std::vector<std::uint32_t> C_CameraFrameMapping::GetFramesOfCamera(int camera) const
{
    std::vector<std::uint32_t> frames;
    const unsigned count = m_buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < count; ++i)
        if (GetCameraOfFrame(i) == camera)
            frames.push_back(i);
    return frames;
}

} // namespace BufferApi
