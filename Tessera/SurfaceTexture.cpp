/*
 * Allocates a texture's pixel array and hands it over on a move, resetting the source's size with
 * it.
 */
#include "Tessera/SurfaceTexture.h"

#include <cstdint>
#include <utility>

namespace Core3D {

SurfaceTexture::SurfaceTexture(unsigned int textureWidth, unsigned int textureHeight)
    : width(textureWidth), height(textureHeight)
{
    // Multiplied in 64 bits: 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and leave no
    // array.
    const std::uint64_t count = std::uint64_t(width) * height;
    if (count != 0)
        pixels = std::make_shared<RgbQuad[]>(count);
}

SurfaceTexture::SurfaceTexture(SurfaceTexture&& other) noexcept
    : width(std::exchange(other.width, 0u)), height(std::exchange(other.height, 0u)),
      pixels(std::move(other.pixels))
{
}

SurfaceTexture& SurfaceTexture::operator=(SurfaceTexture&& other) noexcept
{
    if (this != &other) {
        width = std::exchange(other.width, 0u);
        height = std::exchange(other.height, 0u);
        pixels = std::move(other.pixels);
    }
    return *this;
}

} // namespace Core3D
