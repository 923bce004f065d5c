#pragma once

#include <QString>

#include <array>

namespace Core3D {

// A material of a 3-D object. The texts and numbers are stored, copied and written unchanged;
// only the texture file is read, to count the textures that exist.
struct MaterialData
{
    QString name;
    std::array<float, 3> ambient{};
    std::array<float, 3> diffuse{};
    std::array<float, 3> specular{};
    float shininess = 0.0f;
    QString textureFile;
};

} // namespace Core3D
