#pragma once

#include <cstdint>
#include <vector>

namespace BufferApi {

class I_Buffer;

// The camera of each frame of a buffer, from the frames' "CameraName" texts.
class C_CameraFrameMapping
{
public:
    explicit C_CameraFrameMapping(const I_Buffer* buffer);
    C_CameraFrameMapping(const C_CameraFrameMapping&) = default;
    C_CameraFrameMapping(C_CameraFrameMapping&&) = default;
    C_CameraFrameMapping& operator=(const C_CameraFrameMapping&) = default;
    C_CameraFrameMapping& operator=(C_CameraFrameMapping&&) = default;

    // Camera number counting from 1, or -1.
    int GetCameraOfFrame(std::uint32_t frameIndex) const;
    // Ascending indices of the frames of that camera.
    std::vector<std::uint32_t> GetFramesOfCamera(int camera) const;

private:
    const I_Buffer* m_buffer;
};

} // namespace BufferApi
