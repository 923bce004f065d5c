#include "Tessera/AllValuesValid.h"

#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/VectorBuffer.h"

#include <algorithm>

namespace DataObjects {

bool AllValuesValid(const Mask& mask)
{
    // Any nonzero byte is valid: a mask viewing a buffer plane may hold 255.
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    return std::find(bytes, bytes + mask.GetRawSize(), static_cast<unsigned char>(0)) == bytes + mask.GetRawSize();
}

bool AllValuesValid(const ImageVariant& image)
{
    return AllValuesValid(image.GetMask());
}

bool AllValuesValid(const ImageVolumeVariant& volume)
{
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        if (!AllValuesValid(volume.getPlane(z)))
            return false;
    }
    return true;
}

bool AllValuesValid(const ImageBufferVariant& buffer)
{
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        if (!AllValuesValid(buffer.getFrame(i)))
            return false;
    }
    return true;
}

bool AllValuesValid(const RGBImage& image)
{
    return AllValuesValid(image.GetMask());
}

bool AllValuesValid(const VectorField& field)
{
    return AllValuesValid(field.GetMask());
}

bool AllValuesValid(const VectorVolume& volume)
{
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        if (!AllValuesValid(volume.getPlane(z)))
            return false;
    }
    return true;
}

bool AllValuesValid(const VectorBuffer& buffer)
{
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        if (!AllValuesValid(buffer.getFrame(i)))
            return false;
    }
    return true;
}

bool AllValuesValid(const RGBImageBuffer& buffer)
{
    return std::all_of(buffer.begin(), buffer.end(), [](const auto& frame) { return AllValuesValid(*frame); });
}

} // namespace DataObjects
