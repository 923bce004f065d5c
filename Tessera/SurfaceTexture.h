#pragma once

#include "Stratum/DataType.h"

#include <memory>

namespace Core3D {

// A texture image of a 3-D object. Copies share the pixel array; a move hands it over and
// leaves an empty 0 x 0 texture behind.
struct SurfaceTexture
{
    SurfaceTexture() = default;
    // width x height zero pixels; no array when that is 0.
    SurfaceTexture(unsigned int textureWidth, unsigned int textureHeight);
    SurfaceTexture(const SurfaceTexture& other) = default;
    SurfaceTexture(SurfaceTexture&& other) noexcept;
    SurfaceTexture& operator=(const SurfaceTexture& other) = default;
    SurfaceTexture& operator=(SurfaceTexture&& other) noexcept;

    unsigned int width = 0;
    unsigned int height = 0;
    std::shared_ptr<RgbQuad[]> pixels;
};

} // namespace Core3D
